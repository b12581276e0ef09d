#include "widgets/dotted_border.h"

#include <QPainter>
#include <QResizeEvent>
#include <QPainterPath>
#include <QVBoxLayout>

// Drawn above the child, so the dashes stay visible wherever the child paints.
class DottedBorder::Frame final : public QWidget {
public:
    explicit Frame(DottedBorder* border) : QWidget(border), border_(border) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(border_->color());
        pen.setWidthF(strokeWidth);
        pen.setCapStyle(Qt::RoundCap);
        // Qt measures the pattern in pen widths.
        pen.setDashPattern({dashLength / strokeWidth, gapLength / strokeWidth});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The stroke lies on the outline; inset by half of it so none is clipped away.
        const double half = strokeWidth / 2;
        QPainterPath outline;
        outline.addRect(QRectF(rect()).adjusted(half, half, -half, -half));
        painter.drawPath(outline);
    }

private:
    DottedBorder* border_;
};

DottedBorder::DottedBorder(QWidget* child, const QColor& color, QWidget* parent) : QWidget(parent), color_(color) {
    setObjectName(QStringLiteral("dottedBorder"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(child);
    frame_ = new Frame(this);
    frame_->raise();
}

void DottedBorder::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    frame_->update();
}

void DottedBorder::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    frame_->setGeometry(rect());
    frame_->raise();
}
