#include "widgets/controls/disable.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>

// Lies over the child while disabled and takes every pointer event itself.
class Disable::Absorber final : public QWidget {
public:
    explicit Absorber(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_NoSystemBackground); }

protected:
    bool event(QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::HoverEnter:
            case QEvent::HoverMove:
            case QEvent::HoverLeave:
                event->accept();
                return true;
            default: return QWidget::event(event);
        }
    }
};

Disable::Disable(QWidget* child, bool isEnabled, QWidget* parent, Dims dims) : QWidget(parent), child_(child) {
    setObjectName(QStringLiteral("disable"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // One item in each: a spacing of its own spares asking the style (and its sheet) for one.
    layout->setSpacing(0);
    if (dims == Dims::child) {
        look_ = child;
    } else {
        // Made inside the wrapper: a widget made without a parent is set up as a window first.
        look_ = new QWidget(this);
        auto* lookLayout = new QVBoxLayout(look_);
        lookLayout->setContentsMargins(0, 0, 0, 0);
        lookLayout->setSpacing(0);
        lookLayout->addWidget(child);
    }
    layout->addWidget(look_);
    // The absorber is made when the child is first switched off: most wrappers never are.
    setChildEnabled(isEnabled);
}

void Disable::setChildEnabled(bool enabled) {
    enabled_ = enabled;
    if (enabled) {
        // No effect at all while enabled: an opacity effect costs a render pass per paint.
        if (opacity_) look_->setGraphicsEffect(nullptr);
        opacity_ = nullptr;
        if (absorber_ != nullptr) absorber_->hide();
    } else {
        if (!opacity_) {
            opacity_ = new QGraphicsOpacityEffect(look_);
            opacity_->setOpacity(0.5);
            look_->setGraphicsEffect(opacity_);
        }
        if (absorber_ == nullptr) absorber_ = new Absorber(this);
        absorber_->setGeometry(rect());
        absorber_->show();
        absorber_->raise();
    }
}

bool isDisabledByWrapper(const QWidget* widget) {
    for (const QWidget* at = widget; at != nullptr && !at->isWindow(); at = at->parentWidget()) {
        if (const auto* wrapper = qobject_cast<const Disable*>(at); wrapper != nullptr && !wrapper->isChildEnabled()) {
            return true;
        }
    }
    return false;
}

double Disable::childOpacity() const { return opacity_ ? opacity_->opacity() : 1.0; }

void Disable::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (absorber_ != nullptr) absorber_->setGeometry(rect());
}

#include "moc_disable.cpp"
