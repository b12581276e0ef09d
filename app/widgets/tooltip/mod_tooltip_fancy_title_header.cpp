/*
 * Paints a title strip behind a content widget and keeps both in the colours of an icon. A new
 * icon first gets the current theme's colours, then generatePalette starts a look-up whose answer
 * reaches applyPalette from the event loop. The colour getters prefer paletteTheme_ and fall back
 * to currentTheme, so setting or clearing that one field switches the whole strip. A generation
 * number ties each answer to the request it belongs to.
 */
#include "widgets/tooltip/mod_tooltip_fancy_title_header.h"

#include "themes/palette_theme.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr double topRadius = 6;

QColor faded(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

}  // namespace

ModTooltipFancyTitleHeader::ModTooltipFancyTitleHeader(const std::optional<QString>& iconPath, QWidget* content,
                                                       ProviderContainer* container, QWidget* parent)
    : QWidget(parent), iconPath_(iconPath), content_(content), container_(container) {
    setObjectName(QStringLiteral("modTooltipFancyTitleHeader"));
    auto* layout = new QVBoxLayout(this);
    // The 1-wide border on the top, left and bottom, then 4 above and below the row.
    layout->setContentsMargins(1, 1 + 4, 0, 1 + 4);
    if (content_) layout->addWidget(content_);
    // Gives the content readable colours until the look-up answers.
    applyColors();
    generatePalette();
}

void ModTooltipFancyTitleHeader::setIconPath(const std::optional<QString>& iconPath) {
    // The same path starts no look-up, so paletteGenerated is not emitted for it.
    if (iconPath == iconPath_) return;
    iconPath_ = iconPath;
    // Drops the old icon's colours at once, so they are never shown with the new icon.
    paletteTheme_.reset();
    applyColors();
    generatePalette();
}

// Looked up anew on each call. Without a container the answer depends on the strip's parents at
// that moment, so a strip built without a parent may get other colours once it sits in a card.
HalyxThemeData ModTooltipFancyTitleHeader::currentTheme() const {
    if (container_ != nullptr) return tooltipThemeData(container_);
    const HideTooltipsWhileScrolling* wrapper = HideTooltipsWhileScrolling::of(this);
    return tooltipThemeData(wrapper != nullptr ? wrapper->container() : nullptr);
}

void ModTooltipFancyTitleHeader::generatePalette() {
    // The constructor's request is 1 and the first icon change makes it 2; an answer that still
    // carries 1 is then dropped.
    const quint64 generation = ++generation_;
    QCoro::Task<std::optional<ColorPalette>> generating = ModIconPalettes::generatePalette(iconPath_);
    QCoro::connect(std::move(generating), this, [this, generation](const std::optional<ColorPalette>& palette) {
        // A look-up that ends at once (a cached palette, no icon, a decode quicker than this
        // thread) would otherwise answer inside the constructor, before anyone could listen.
        QMetaObject::invokeMethod(
            this, [this, generation, palette] { applyPalette(generation, palette); }, Qt::QueuedConnection);
    });
}

void ModTooltipFancyTitleHeader::applyPalette(quint64 generation, const std::optional<ColorPalette>& palette) {
    // A later icon has taken over.
    if (generation != generation_) return;
    // Without a usable palette paletteTheme_ stays empty. The colours are applied all the same,
    // since the strip may have gained a parent with a theme by now, and the signal is sent either
    // way.
    const std::optional<HalyxTheme> theme = toHalyxTheme(palette, currentTheme().colorScheme);
    if (theme) paletteTheme_ = convertToThemeData(*theme);
    applyColors();
    emit paletteGenerated();
}

QColor ModTooltipFancyTitleHeader::backgroundColor() const {
    if (paletteTheme_) return paletteTheme_->colorScheme.surface;
    return currentTheme().colorScheme.surfaceContainerLow;
}

QColor ModTooltipFancyTitleHeader::borderColor() const {
    return faded(paletteTheme_ ? paletteTheme_->colorScheme.onSurface : currentTheme().colorScheme.onSurface, 0.15);
}

QColor ModTooltipFancyTitleHeader::textColor() const {
    return paletteTheme_ ? paletteTheme_->colorScheme.onSurface : currentTheme().colorScheme.onSurface;
}

void ModTooltipFancyTitleHeader::applyColors() {
    if (content_ == nullptr) return;
    // Everything inside draws in the icon's theme.
    QPalette palette = content_->palette();
    if (paletteTheme_) {
        // The icon's theme replaces the whole palette, while the fallback changes only the two
        // text roles and keeps the rest.
        palette = paletteTheme_->palette();
    } else {
        palette.setColor(QPalette::WindowText, textColor());
        palette.setColor(QPalette::Text, textColor());
    }
    content_->setPalette(palette);
    update();
}

void ModTooltipFancyTitleHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    // Rounded at the top, square at the bottom.
    QPainterPath shape;
    shape.moveTo(box.left(), box.bottom());
    shape.lineTo(box.left(), box.top() + topRadius);
    // Qt counts angles anticlockwise from three o'clock: the arc starts at 180, the left side, and
    // turns -90 to reach the top.
    shape.arcTo(QRectF(box.left(), box.top(), 2 * topRadius, 2 * topRadius), 180, -90);
    shape.lineTo(box.right() - topRadius, box.top());
    shape.arcTo(QRectF(box.right() - 2 * topRadius, box.top(), 2 * topRadius, 2 * topRadius), 90, -90);
    shape.lineTo(box.right(), box.bottom());
    shape.closeSubpath();
    painter.fillPath(shape, backgroundColor());

    // The border runs along the top, the left and the bottom; the right side stays open.
    QPainterPath border;
    // A 1-wide pen is centred on its path, so moving the path in by half a pixel keeps the whole
    // line inside the widget.
    const QRectF line = box.adjusted(0.5, 0.5, -0.5, -0.5);
    // Starts at the bottom right and goes round by the left and the top. The path is not closed,
    // which is what leaves the right side open below the corner.
    border.moveTo(line.right(), line.bottom());
    border.lineTo(line.left(), line.bottom());
    border.lineTo(line.left(), line.top() + topRadius);
    border.arcTo(QRectF(line.left(), line.top(), 2 * topRadius, 2 * topRadius), 180, -90);
    border.lineTo(line.right() - topRadius, line.top());
    border.arcTo(QRectF(line.right() - 2 * topRadius, line.top(), 2 * topRadius, 2 * topRadius), 90, -90);
    painter.strokePath(border, QPen(borderColor(), 1));
}

#include "moc_mod_tooltip_fancy_title_header.cpp"
