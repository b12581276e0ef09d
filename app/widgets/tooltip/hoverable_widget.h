#pragma once

// A box that knows whether the pointer is over it: it tints its background while hovered and
// tells the widgets inside it (HoverData), so a row can show its hover actions without each
// part tracking the pointer.

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class HoverableWidget;

// The hover flag of the nearest HoverableWidget around a widget.
struct HoverData {
    bool isHovering = false;

    bool operator==(const HoverData&) const = default;

    // None when `widget` is inside no HoverableWidget.
    static std::optional<HoverData> of(const QWidget* widget);
    // Runs `changed` whenever the flag of the nearest HoverableWidget around `dependant` changes,
    // for as long as `dependant` lives; false when there is none.
    static bool watch(QWidget* dependant, std::function<void(bool isHovering)> changed);
};

class HoverableWidget final : public QWidget {
    Q_OBJECT

public:
    // Builds the child; it gets the box, so the parts it makes can read or watch the flag.
    using ChildBuilder = std::function<QWidget*(HoverableWidget* box)>;

    // `hoverColor` none: black at 20 % opacity. With `onTap`, the box shows the click cursor and
    // a click on it calls `onTap`; the click still reaches the widgets behind.
    explicit HoverableWidget(const ChildBuilder& child, std::optional<QColor> hoverColor = std::nullopt,
                             std::function<void()> onTap = {}, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(HoverableWidget)

    bool isHovering() const { return hovering_; }
    QColor hoverColor() const { return hoverColor_; }
    QWidget* child() const { return child_; }
    // The nearest box around `widget` (itself included), or null.
    static HoverableWidget* around(const QWidget* widget);

signals:
    void hoveringChanged(bool isHovering);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setHovering(bool hovering);

    QWidget* child_ = nullptr;
    QColor hoverColor_;
    std::function<void()> onTap_;
    bool hovering_ = false;
    bool pressed_ = false;
};
