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

QFont skinBadgeFont(const QWidget* widget) {
    QFont font = widget->font();
    font.setPixelSize(skinBadgeFontPixels);
    return font;
}

}  // namespace

ShipSkinBadge::ShipSkinBadge(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("shipSkinBadge"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text());
    // The pointer shows over the badge even where the row around it hides it.
    setCursor(Qt::ArrowCursor);
    MovingTooltip::text(this, appText("shipCard.skinBadgeTooltip"_msg));
}

QString ShipSkinBadge::text() const { return appText("shipCard.skinBadge"_msg); }

QSize ShipSkinBadge::sizeHint() const {
    const QFontMetrics metrics(skinBadgeFont(this));
    return QSize(metrics.horizontalAdvance(text()) + 2 * skinBadgePaddingX, metrics.height() + 2 * skinBadgePaddingY);
}

void ShipSkinBadge::paintEvent(QPaintEvent*) {
    const HalyxThemeData& theme = controlThemeData(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.colorScheme.secondaryContainer);
    painter.drawRoundedRect(QRectF(rect()), skinBadgeRadius, skinBadgeRadius);
    painter.setFont(skinBadgeFont(this));
    painter.setPen(theme.colorScheme.onSecondaryContainer);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

#include "moc_ship_skin_badge.cpp"
