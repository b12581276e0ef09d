#include "ship_viewer/ui/ship_name_cell.h"

#include "widgets/game_data/ship_skin_badge.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Between the name and the badge.
constexpr int shipNameBadgeGap = 6;

// The name's width rounded up: the fractional advance the text is drawn and cut by.
int nameAdvance(const QFont& font, const QString& name) {
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(name)));
}

}  // namespace

ShipNameCell::ShipNameCell(QString name, bool isSkin, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), isSkin_(isSkin) {
    setObjectName(QStringLiteral("shipNameCell"));
    setAccessibleName(isSkin_ ? name_ + QLatin1Char(' ') + shipSkinBadgeText() : name_);
    // Without tracking, Qt sends move events only while a button is held, and hovering would offer
    // nothing.
    setMouseTracking(true);
}

QSize ShipNameCell::sizeHint() const {
    int width = nameAdvance(font(), name_);
    int height = QFontMetrics(font()).height();
    if (isSkin_) {
        const QSize badge = shipSkinBadgeSize(this);
        width += shipNameBadgeGap + badge.width();
        height = std::max(height, badge.height());
    }
    return {width, height};
}

QSize ShipNameCell::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    // A name narrower than the ellipsis needs just its own width; a longer one may shrink to the
    // ellipsis and one spare pixel.
    int width = std::min(nameAdvance(font(), name_), metrics.horizontalAdvance(QChar(0x2026)) + 1);
    if (isSkin_) width += shipNameBadgeGap + shipSkinBadgeSize(this).width();
    return {width, sizeHint().height()};
}

QRect ShipNameCell::nameRect() const {
    const QRect area = rect();
    if (!isSkin_) return area;
    // The badge keeps its full width and the name gives way. With a 30 px badge in a 100 px cell
    // the room is 64: an 80 px name is cut to 64, while a 40 px name stays 40 and the badge starts
    // at 46.
    const int room = std::max(0, area.width() - shipNameBadgeGap - shipSkinBadgeSize(this).width());
    const int width = std::min(nameAdvance(font(), name_), room);
    return {area.left(), area.top(), width, area.height()};
}

QRect ShipNameCell::badgeRect() const {
    if (!isSkin_) return {};
    const QSize badge = shipSkinBadgeSize(this);
    const QRect name = nameRect();
    // QRect::right() is the last pixel inside the rectangle, hence the added 1.
    return {name.right() + 1 + shipNameBadgeGap, rect().top() + (height() - badge.height()) / 2, badge.width(),
            badge.height()};
}

void ShipNameCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect name = nameRect();
    const QString shown = QFontMetrics(font()).elidedText(name_, Qt::ElideRight, name.width());
    painter.drawText(name, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), shown);
    if (isSkin_) paintShipSkinBadge(painter, badgeRect(), this);
}

void ShipNameCell::mouseMoveEvent(QMouseEvent* event) {
    offerStandIn(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void ShipNameCell::leaveEvent(QEvent* event) {
    dropStandIn();
    QWidget::leaveEvent(event);
}

void ShipNameCell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    dropStandIn();
}

void ShipNameCell::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        dropStandIn();
        updateGeometry();
    }
}

void ShipNameCell::offerStandIn(const QPoint& at) {
    const QRect badge = badgeRect();
    const QRect name = nameRect();
    Part part = Part::none;
    if (badge.contains(at)) {
        part = Part::badge;
    } else if (name.contains(at) && nameAdvance(font(), name_) > name.width()) {
        part = Part::name;
    }
    if (part == standInPart_ && standIn_.widget() != nullptr) return;
    dropStandIn();
    if (part == Part::none) return;
    standInPart_ = part;
    if (part == Part::badge) {
        // The pointer shows over the badge even where the row around it hides it.
        standIn_.show(this, badge, QStringLiteral("shipSkinBadgeHint"), shipSkinBadgeTooltip(), Qt::ArrowCursor);
    } else {
        standIn_.show(this, name, QStringLiteral("shipNameCutText"), name_);
    }
}

void ShipNameCell::dropStandIn() {
    standInPart_ = Part::none;
    standIn_.drop();
}

#include "moc_ship_name_cell.cpp"
