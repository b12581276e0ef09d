/*
 * Puts a dashed outline over a child widget by laying a transparent overlay on top of it. The
 * outer widget holds the drawing settings in painter_, and the overlay reads them afresh at each
 * paint. Colour changes and resizes therefore have to be passed on to the overlay by hand.
 */
#include "widgets/controls/dotted_border.h"

#include <QPainter>
#include <QResizeEvent>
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
        border_->painter_.paint(painter, size());
    }

private:
    DottedBorder* border_;
};

DottedBorder::DottedBorder(QWidget* child, const QColor& color, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dottedBorder"));
    painter_.strokeWidth = 3;
    painter_.dashPattern = {12, 8};
    painter_.color = color;
    painter_.borderType = BorderType::Rect;
    painter_.radius = 6;
    painter_.strokeCap = Qt::RoundCap;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(child);
    frame_ = new Frame(this);
    frame_->raise();
}

void DottedBorder::setColor(const QColor& color) {
    DashedPainter next = painter_;
    next.color = color;
    // Compared before painter_ is overwritten; afterwards both sides would be equal and a new
    // colour would not show.
    const bool repaint = next.shouldRepaint(painter_);
    painter_ = next;
    if (repaint) frame_->update();
}

void DottedBorder::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The overlay is not in the layout, so nothing else gives it the new size.
    frame_->setGeometry(rect());
    frame_->raise();
}

#include "moc_dotted_border.cpp"
