/*
 * Renders a card, a plain frame and a label side by side under an application style sheet built
 * from converted theme data, then compares single pixels of the grabbed window. The card colour is
 * replaced first, so a match can only come from the value put into the theme data.
 */
#include "widgets/layout/halyx_card.h"

#include "themes/halyx_theme.h"
#include "themes/theme_conversion.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class HalyxCardTest : public ::testing::Test {
protected:
    // The sheet belongs to the application, not to the window, so it would outlive this test and
    // style the widgets of later ones.
    void TearDown() override { qApp->setStyleSheet(QString()); }
};

// The app style sheet paints a card in the theme's card colour with rounded corners, and
// leaves every other widget beside it as it was.
TEST_F(HalyxCardTest, TheAppStyleSheetPaintsCardsAndOnlyCards) {
    HalyxThemeData data = convertToThemeData(starsectorHalyxTheme());
    const QColor cardColor(0x21, 0x7a, 0x3c);
    data.cardTheme.color = cardColor;
    qApp->setStyleSheet(data.styleSheet());

    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    auto* row = new QHBoxLayout(&window);
    auto* card = new HalyxCard(&window);
    card->setFixedSize(80, 40);
    auto* frame = new QFrame(&window);
    frame->setFixedSize(80, 40);
    auto* label = new QLabel(QStringLiteral(" "), &window);
    label->setFixedSize(80, 40);
    row->addWidget(card);
    row->addWidget(frame);
    row->addWidget(label);
    window.show();

    // The image covers the whole window, so a point inside a widget has to be mapped to window
    // coordinates before its pixel is read.
    const QImage painted = window.grab().toImage();
    const auto colourAt = [&painted](const QWidget* widget, QPoint at) {
        return painted.pixelColor(widget->mapTo(widget->window(), at)).rgb();
    };
    EXPECT_EQ(colourAt(card, QPoint(40, 20)), cardColor.rgb());
    // The corner is rounded off.
    EXPECT_NE(colourAt(card, QPoint(0, 0)), cardColor.rgb());
    EXPECT_NE(colourAt(frame, QPoint(40, 20)), cardColor.rgb());
    EXPECT_NE(colourAt(label, QPoint(40, 20)), cardColor.rgb());
}

}  // namespace
