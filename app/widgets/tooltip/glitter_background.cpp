/*
 * Paints an animated background beneath a content widget that fills the view. The animation state
 * asks for the pointer position, advances its frames and triggers a repaint for each one. It is
 * told separately whether the app is resumed and whether this view is visible with its background
 * switched on, so both must be kept up to date.
 */
#include "widgets/tooltip/glitter_background.h"

#include "halyx/shell/navigation.h"
#include "utils/state/provider_container.h"

#include <QCursor>
#include <QPainter>
#include <QVBoxLayout>

GlitterBackground::GlitterBackground(QWidget* content, double speed, GlitterLocation location,
                                     ProviderContainer& container, QWidget* parent)
    : QWidget(parent), content_(content), location_(location), animation_(speed) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (content_) layout->addWidget(content_);

    // Polled once per frame instead of tracking mouse moves, so the content keeps every event.
    animation_.setPointerSource([this]() -> std::optional<QPointF> {
        // With the pointer elsewhere the animation gets no position at all, rather than one
        // outside the view.
        if (!underMouse()) return std::nullopt;
        return QPointF(mapFromGlobal(QCursor::pos()));
    });
    connect(&animation_, &GlitterBackgroundState::frameAdvanced, this, qOverload<>(&QWidget::update));
    container.listen(
        appLifecycleProvider, this,
        [this](const AppLifecycleState& state) { animation_.setMoving(state == AppLifecycleState::resumed); },
        /*fireImmediately=*/true);
}

GlitterBackground::~GlitterBackground() = default;

void GlitterBackground::setContent(QWidget* content) {
    if (content_ == content) return;
    // This only takes the old content out of the layout; it stays a child of this widget.
    if (content_) layout()->removeWidget(content_);
    content_ = content;
    if (content_) layout()->addWidget(content_);
}

void GlitterBackground::setAppearance(const GlitterAppearance& appearance) {
    if (appearance == appearance_) return;
    appearance_ = appearance;
    // The effect is prepared only for a background that is shown, and before followVisibility()
    // can start the animation.
    if (appearance_.shown) animation_.ensureEffect(appearance_.style);
    followVisibility();
    update();
}

// Called after a show, a hide and a change of appearance, since each can alter one half of the
// condition.
void GlitterBackground::followVisibility() { animation_.setVisible(isVisible() && appearance_.shown); }

void GlitterBackground::paintEvent(QPaintEvent*) {
    if (!appearance_.shown) return;
    QPainter painter(this);
    animation_.paint(painter, QSizeF(size()), appearance_.colors);
}

void GlitterBackground::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    animation_.updateSize(QSizeF(size()));
}

void GlitterBackground::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    followVisibility();
}

void GlitterBackground::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    followVisibility();
}

#include "moc_glitter_background.cpp"
