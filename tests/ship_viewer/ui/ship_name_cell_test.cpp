#include "ship_viewer/ui/ship_name_cell.h"

#include "support/test_support.h"
#include "widgets/controls/control_theme.h"
#include "widgets/game_data/ship_skin_badge.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

void movePointer(QWidget* widget, const QPoint& at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

QString tooltipOf(const QWidget* widget) {
    const MovingTooltip* tooltip = widget != nullptr ? MovingTooltip::of(const_cast<QWidget*>(widget)) : nullptr;
    return tooltip != nullptr ? tooltip->text() : QString();
}

}  // namespace

// A skin's cell paints its name and then the badge in the theme's colours, in either language;
// the pointer on the badge gets the skin hint, on a cut name the whole name, elsewhere nothing.
TEST(ShipNameCellTest, PaintsTheNameAndTheBadgeAndHintsOnHover) {
    for (const QLocale::Language language : {QLocale::English, QLocale::Chinese}) {
        SCOPED_TRACE(QLocale::languageToString(language).toStdString());
        const ScopedAppLanguage scoped(language);
        QWidget window;
        window.resize(400, 40);
        auto* cell = new ShipNameCell(QStringLiteral("Kobal (B19)"), true, &window);
        cell->resize(cell->sizeHint());
        window.show();

        EXPECT_EQ(shipSkinBadgeText(), language == QLocale::Chinese ? QStringLiteral("涂装") : QStringLiteral("Skin"));
        EXPECT_EQ(cell->accessibleName(), QStringLiteral("Kobal (B19) ") + shipSkinBadgeText());
        const QRect name = cell->nameRect();
        const QRect badge = cell->badgeRect();
        EXPECT_EQ(badge.size(), shipSkinBadgeSize(cell));
        EXPECT_GT(badge.left(), name.right());
        // At its wanted size the name is drawn whole.
        EXPECT_EQ(cell->fontMetrics().elidedText(cell->name(), Qt::ElideRight, name.width()), cell->name());
        EXPECT_LE(badge.right(), cell->rect().right());
        EXPECT_TRUE(cell->findChildren<QWidget*>().isEmpty());

        const QImage shown = cell->grab().toImage();
        const HalyxThemeData& theme = controlThemeData(cell);
        EXPECT_EQ(shown.pixelColor(badge.left() + 2, badge.center().y()).rgb(),
                  theme.colorScheme.secondaryContainer.rgb());
        bool nameInked = false;
        const QRgb background = shown.pixel(name.left(), name.top());
        for (int x = name.left(); x <= name.right() && !nameInked; ++x) {
            nameInked = shown.pixel(x, name.center().y()) != background;
        }
        EXPECT_TRUE(nameInked);

        movePointer(cell, badge.center());
        QWidget* hint = cell->hoverStandIn();
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->objectName(), QStringLiteral("shipSkinBadgeHint"));
        EXPECT_EQ(tooltipOf(hint), shipSkinBadgeTooltip());
        EXPECT_EQ(hint->cursor().shape(), Qt::ArrowCursor);
        // The whole name fits: no hint over it.
        movePointer(cell, name.center());
        EXPECT_EQ(cell->hoverStandIn(), nullptr);

        // Narrowed, the name is cut and the badge stays whole at the cell's edge.
        cell->resize(badge.width() + 40, cell->height());
        EXPECT_EQ(cell->badgeRect().right(), cell->rect().right());
        EXPECT_LT(cell->nameRect().width(), name.width());
        movePointer(cell, cell->nameRect().center());
        ASSERT_NE(cell->hoverStandIn(), nullptr);
        EXPECT_EQ(cell->hoverStandIn()->objectName(), QStringLiteral("shipNameCutText"));
        EXPECT_EQ(tooltipOf(cell->hoverStandIn()), QStringLiteral("Kobal (B19)"));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(cell, &leave);
        EXPECT_EQ(cell->hoverStandIn(), nullptr);
    }
}

// A ship that is no skin shows only its name, over the whole cell.
TEST(ShipNameCellTest, AShipThatIsNoSkinShowsOnlyItsName) {
    QWidget window;
    auto* cell = new ShipNameCell(QStringLiteral("Wolf"), false, &window);
    cell->resize(200, 20);
    window.show();
    EXPECT_FALSE(cell->showsSkinBadge());
    EXPECT_TRUE(cell->badgeRect().isEmpty());
    EXPECT_EQ(cell->nameRect(), cell->rect());
    EXPECT_EQ(cell->accessibleName(), QStringLiteral("Wolf"));
    EXPECT_GE(cell->sizeHint().width(), cell->fontMetrics().horizontalAdvance(QStringLiteral("Wolf")));
    movePointer(cell, QPoint(5, 10));
    EXPECT_EQ(cell->hoverStandIn(), nullptr);
}
