#pragma once

#include <QColor>
#include <QWidget>

// A dashed frame around a child: the child inset by 2 on every side, and over the whole area
// a rectangle stroked 3 wide in dashes of 12 with gaps of 8, with round caps. The frame
// ignores the pointer.
class DottedBorder final : public QWidget {
    Q_OBJECT

public:
    DottedBorder(QWidget* child, const QColor& color, QWidget* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);

    static constexpr double strokeWidth = 3;
    static constexpr double dashLength = 12;
    static constexpr double gapLength = 8;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Frame;
    Frame* frame_ = nullptr;
    QColor color_;
};
