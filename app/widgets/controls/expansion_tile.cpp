/*
 * Builds a tile from a clickable header and a body that is shown or hidden beneath it. A click on
 * the header goes through setExpanded, which changes the state, shows or hides the body, asks for
 * repaints and then reports to the callback. The header keeps no state of its own: it reads the
 * options once while being built and asks the tile whether it is open each time the arrow is
 * painted. The tile paints the rounded surface and cuts its children to the same shape with a
 * mask.
 */
#include "widgets/controls/expansion_tile.h"

#include "widgets/controls/control_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

class HalyxExpansionTile::Header final : public QWidget {
public:
    // Reads the tile's options_ straight away, so the tile must have stored them before it creates
    // its header.
    explicit Header(HalyxExpansionTile* tile) : QWidget(tile), tile_(tile) {
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the header when the pointer enters or leaves, which paintEvent needs to
        // show and remove its tint.
        setAttribute(Qt::WA_Hover);
        auto* row = new QHBoxLayout(this);
        // Compact: two less than the toolkit's tile above and below.
        row->setContentsMargins(tile->options_.tilePadding);
        row->setSpacing(12);
        arrow_ = new QWidget;
        arrow_->setFixedSize(20, 20);
        arrow_->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (tile->options_.arrowLeading) row->addWidget(arrow_);
        if (tile->options_.leading) row->addWidget(tile->options_.leading);
        if (tile->options_.titleWidget) {
            row->addWidget(tile->options_.titleWidget, 1);
            if (!tile->options_.arrowLeading) row->addWidget(arrow_);
            // The arrow is a bare QWidget without a class of its own; this filter catches its
            // paint events and does the drawing.
            arrow_->installEventFilter(this);
            // With a title widget no text labels are made, so the subtitle option has no effect on
            // the header.
            return;
        }
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* title = new QLabel(tile->options_.title);
        title->setTextFormat(Qt::PlainText);
        title->setFont(controlThemeData(tile).textTheme.style(TextStyleRole::titleSmall).toFont(font()));
        texts->addWidget(title);
        if (!tile->options_.subtitle.isEmpty()) {
            auto* subtitle = new QLabel(tile->options_.subtitle);
            subtitle->setObjectName(QStringLiteral("expansionTileSubtitle"));
            subtitle->setTextFormat(Qt::PlainText);
            subtitle->setFont(controlThemeData(tile).textTheme.style(TextStyleRole::bodySmall).toFont(font()));
            texts->addWidget(subtitle);
        }
        row->addLayout(texts, 1);
        if (!tile->options_.arrowLeading) row->addWidget(arrow_);
        arrow_->installEventFilter(this);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The release must still be over the header, so pressing, dragging away and letting go
        // does not toggle the tile.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            tile_->setExpanded(!tile_->isExpanded());
        }
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == arrow_ && event->type() == QEvent::Paint) {
            QPainter painter(arrow_);
            painter.setRenderHint(QPainter::Antialiasing);
            QPen pen(controlThemeData(this).colorScheme.onSurfaceVariant, 2);
            pen.setCapStyle(Qt::RoundCap);
            painter.setPen(pen);
            // The middle of the 20 by 20 arrow widget. When open, the line runs (5, 12.5), (10,
            // 7.5), (15, 12.5) and points up; when closed it is mirrored and points down.
            const QPointF c(10, 10);
            if (tile_->isExpanded()) {
                painter.drawPolyline(QPolygonF({c + QPointF(-5, 2.5), c + QPointF(0, -2.5), c + QPointF(5, 2.5)}));
            } else {
                painter.drawPolyline(QPolygonF({c + QPointF(-5, -2.5), c + QPointF(0, 2.5), c + QPointF(5, -2.5)}));
            }
            // Ends the paint event here, so the arrow's own handler does not run after the
            // drawing.
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override {
        if (!underMouse()) return;
        QPainter painter(this);
        painter.fillRect(rect(), colorWithOpacity(controlThemeData(this).colorScheme.onSurface, 0.08));
    }

private:
    HalyxExpansionTile* tile_;
    QWidget* arrow_;
};

HalyxExpansionTile::HalyxExpansionTile(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("halyxExpansionTile"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new Header(this);
    column->addWidget(header_);
    body_ = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(options_.childrenPadding);
    // Adding a child to the layout also makes it a child widget of the body, so hiding the body
    // hides them together.
    for (QWidget* child : options_.children) bodyLayout->addWidget(child);
    column->addWidget(body_);
    expanded_ = options_.initiallyExpanded;
    // Set directly rather than through setExpanded, so the starting state is not reported to
    // onExpansionChanged.
    body_->setVisible(expanded_);
}

QWidget* HalyxExpansionTile::header() const { return header_; }

void HalyxExpansionTile::setExpanded(bool expanded) {
    // An unchanged state is not reported, which also ends the loop if the callback sets the same
    // state again.
    if (expanded == expanded_) return;
    expanded_ = expanded;
    body_->setVisible(expanded);
    header_->update();
    update();
    // Called last, so a callback that asks isExpanded gets the new state and the body is already
    // switched.
    if (options_.onExpansionChanged) options_.onExpansionChanged(expanded);
}

void HalyxExpansionTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor surface = options_.collapsedBackgroundColor.value_or(
        options_.backgroundColor.value_or(controlThemeData(this).colorScheme.surfaceContainerLow));
    painter.setPen(Qt::NoPen);
    painter.setBrush(surface);
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

void HalyxExpansionTile::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Children are clipped to the rounded surface.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    // A mask belongs to one size, so it is rebuilt at each resize. It cuts off child widgets as
    // well, which painting a rounded background alone would not do.
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void HalyxExpansionTile::setSubtitle(const QString& subtitle) {
    options_.subtitle = subtitle;
    // The header makes this label only when it was built with a non-empty subtitle and without a
    // title widget. An empty text set later clears the label but does not remove it.
    if (auto* label = findChild<QLabel*>(QStringLiteral("expansionTileSubtitle"))) label->setText(subtitle);
}

#include "moc_expansion_tile.cpp"
