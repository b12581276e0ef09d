/*
 * Stacks the given widgets in a vertical splitter whose dividers are drawn as dashed lines.
 * ViewerSplitter exists only to supply its own handle type, which tracks hovering and pressing to
 * choose the line's strength. The pane wraps the splitter in a margin and passes its drag signal
 * on.
 */
#include "widgets/layout/viewer_split_pane.h"

#include <QEvent>
#include <QPainter>
#include <QSplitterHandle>
#include <QVBoxLayout>

namespace {

class ViewerSplitHandle final : public QSplitterHandle {
public:
    ViewerSplitHandle(Qt::Orientation orientation, QSplitter* parent) : QSplitterHandle(orientation, parent) {
        // Without this attribute Qt sends the handle no hover events.
        setAttribute(Qt::WA_Hover);
    }

protected:
    // Only notes the state and repaints; each event still goes to the base class, which does the
    // dragging.
    bool event(QEvent* event) override {
        switch (event->type()) {
            case QEvent::HoverEnter: hovered_ = true; update(); break;
            case QEvent::HoverLeave: hovered_ = false; update(); break;
            case QEvent::MouseButtonPress: pressed_ = true; update(); break;
            case QEvent::MouseButtonRelease: pressed_ = false; update(); break;
            default: break;
        }
        return QSplitterHandle::event(event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor color = palette().color(QPalette::WindowText);
        if (!hovered_ && !pressed_) color.setAlphaF(0.4f);
        QPen pen(color, 1, Qt::DashLine);
        painter.setPen(pen);
        // The orientation is the splitter's, not the line's: a vertical splitter has flat, wide
        // handles, so the line runs across. A handle 16 high gets it at y = 8.
        if (orientation() == Qt::Vertical) {
            const int y = height() / 2;
            painter.drawLine(0, y, width(), y);
        } else {
            const int x = width() / 2;
            painter.drawLine(x, 0, x, height());
        }
    }

private:
    bool hovered_ = false;
    bool pressed_ = false;
};

class ViewerSplitter final : public QSplitter {
public:
    ViewerSplitter() : QSplitter(Qt::Vertical) {}

protected:
    // QSplitter calls this while a widget is being added, so the splitter must be of this type
    // before the first addWidget.
    QSplitterHandle* createHandle() override { return new ViewerSplitHandle(orientation(), this); }
};

}  // namespace

ViewerSplitPane::ViewerSplitPane(QList<QWidget*> areas, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("viewerSplitPane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    splitter_ = new ViewerSplitter;
    splitter_->setHandleWidth(16);
    splitter_->setChildrenCollapsible(false);
    for (QWidget* area : areas) splitter_->addWidget(area);
    // Runs after all areas are added, since count() tells which one is last: three areas get the
    // factors 0, 0 and 1.
    for (int i = 0; i < splitter_->count(); ++i) splitter_->setStretchFactor(i, i + 1 == splitter_->count() ? 1 : 0);
    layout->addWidget(splitter_);
    // QSplitter emits this for moved handles, not for setSizes, so restoring kept sizes does not
    // report a change.
    connect(splitter_, &QSplitter::splitterMoved, this, &ViewerSplitPane::splitChanged);
}

QSize ViewerSplitPane::sizeHint() const { return {QWidget::sizeHint().width(), 500}; }

#include "moc_viewer_split_pane.cpp"
