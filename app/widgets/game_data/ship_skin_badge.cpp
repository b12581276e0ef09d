/*
 * Measures and paints a small rounded text mark through free functions, which the widget's size
 * hint and paint event also call, so a caller that paints the mark itself gets the same result.
 * Measuring and painting take their font from one helper, so the text fits the box measured for
 * it. The text is looked up at each call, while the accessible name and tooltip are given once, in
 * the constructor.
 */
#include "widgets/game_data/ship_skin_badge.h"

#include "l10n/app_localizations.h"
#include "widgets/controls/control_theme.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int skinBadgeFontPixels = 10;
constexpr int skinBadgePaddingX = 4;
constexpr int skinBadgePaddingY = 1;
constexpr qreal skinBadgeRadius = 4;

// Takes the widget's font but fixes its size in pixels, so the mark does not grow with a larger
// font around it.
QFont skinBadgeFont(const QWidget* widget) {
    QFont font = widget->font();
    font.setPixelSize(skinBadgeFontPixels);
    return font;
}

}  // namespace

QString shipSkinBadgeText() { return appText("shipCard.skinBadge"_msg); }

QString shipSkinBadgeTooltip() { return appText("shipCard.skinBadgeTooltip"_msg); }

QSize shipSkinBadgeSize(const QWidget* context) {
    const QFontMetrics metrics(skinBadgeFont(context));
    // The padding counts on both sides: a text 20 wide and 12 high gives 28 by 14.
    return QSize(metrics.horizontalAdvance(shipSkinBadgeText()) + 2 * skinBadgePaddingX,
                 metrics.height() + 2 * skinBadgePaddingY);
}

void paintShipSkinBadge(QPainter& painter, const QRect& area, const QWidget* context) {
    const HalyxThemeData& theme = controlThemeData(context);
    // The painter may be a caller's, in the middle of its own drawing, so its state is put back at
    // the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.colorScheme.secondaryContainer);
    painter.drawRoundedRect(QRectF(area), skinBadgeRadius, skinBadgeRadius);
    painter.setFont(skinBadgeFont(context));
    // The pen was off so that the fill has no outline; text needs one.
    painter.setPen(theme.colorScheme.onSecondaryContainer);
    painter.drawText(area, Qt::AlignCenter, shipSkinBadgeText());
    painter.restore();
}

ShipSkinBadge::ShipSkinBadge(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("shipSkinBadge"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text());
    // The pointer shows over the badge even where the row around it hides it.
    setCursor(Qt::ArrowCursor);
    MovingTooltip::text(this, shipSkinBadgeTooltip());
}

QString ShipSkinBadge::text() const { return shipSkinBadgeText(); }

QSize ShipSkinBadge::sizeHint() const { return shipSkinBadgeSize(this); }

void ShipSkinBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintShipSkinBadge(painter, rect(), this);
}

#include "moc_ship_skin_badge.cpp"
