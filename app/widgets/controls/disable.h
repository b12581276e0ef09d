#pragma once

#include <QWidget>

class QGraphicsOpacityEffect;

// A wrapper that can switch its child off: enabled, the child as it is; disabled, the child at
// half opacity with every pointer input (clicks, hover, wheel) absorbed before it reaches it.
class Disable final : public QWidget {
    Q_OBJECT

public:
    // Where the dimming goes: on a holder of the wrapper's own, so an effect the child sets on
    // itself is left alone; or on the child itself, one widget fewer, for a child that never
    // has an effect of its own.
    enum class Dims { holder, child };

    explicit Disable(QWidget* child, bool isEnabled = true, QWidget* parent = nullptr, Dims dims = Dims::holder);

    QWidget* child() const { return child_; }
    bool isChildEnabled() const { return enabled_; }
    void setChildEnabled(bool enabled);
    // The child's opacity now: 1 or 0.5.
    double childOpacity() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Absorber;
    QWidget* child_;
    QWidget* look_ = nullptr;
    Absorber* absorber_ = nullptr;
    QGraphicsOpacityEffect* opacity_ = nullptr;
    bool enabled_ = true;
};

// Whether a Disable around `widget` (up to its window) keeps it switched off: such a widget
// takes no keyboard action either.
bool isDisabledByWrapper(const QWidget* widget);

// `wrapper(child)` when `condition`, else `child`.
template <class Wrapper>
QWidget* conditionalWrap(bool condition, Wrapper&& wrapper, QWidget* child) {
    return condition ? wrapper(child) : child;
}
