#pragma once

// The small round pieces the category views share: a colour circle and the "None" mark.

#include <QAbstractButton>
#include <QColor>

#include <optional>

// A circle filled with a colour (transparent when none); a thicker on-surface border when it is
// marked (the current colour, or its picker is open), else a thin one in `border`.
class CategoryColorCircle final : public QAbstractButton {
    Q_OBJECT

public:
    CategoryColorCircle(std::optional<QColor> color, int diameter, QWidget* parent = nullptr);

    const std::optional<QColor>& color() const { return color_; }
    void setColor(std::optional<QColor> color);
    void setMarked(bool marked);
    bool isMarked() const { return marked_; }
    // No border unless marked (the palette's swatches).
    void setBorderless(bool borderless) { borderless_ = borderless; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> color_;
    bool marked_ = false;
    bool borderless_ = false;
};

// The "None" mark: a circle crossed from lower left to upper right, stroked 2 wide when selected.
class StrikethroughCircle final : public QAbstractButton {
    Q_OBJECT

public:
    explicit StrikethroughCircle(std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> color_;
    bool selected_ = false;
};
