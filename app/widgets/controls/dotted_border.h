#pragma once

#include "widgets/controls/painters.h"

#include <QColor>
#include <QWidget>

// A dashed frame around a child: the child inset by 2 on every side, and over the whole area
// a DashedPainter (a rectangle stroked 3 wide in dashes of 12 with gaps of 8, round caps). The
// frame ignores the pointer.
class DottedBorder final : public QWidget {
    Q_OBJECT

public:
    DottedBorder(QWidget* child, const QColor& color, QWidget* parent = nullptr);

    QColor color() const { return painter_.color; }
    void setColor(const QColor& color);
    const DashedPainter& dashedPainter() const { return painter_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Frame;
    Frame* frame_ = nullptr;
    DashedPainter painter_;
};
