/*
 * Drives the toast through its buttons, found by object name, and records what its callback
 * receives. Each case builds a new toast, presses the listed buttons in order and expects a single
 * answer and a hidden toast at the end.
 */
#include "april_fools_2026_toast.h"

#include "support/test_support.h"
#include "widgets/controls/animated_gradient_border.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(AprilFools2026ToastTest, EveryWayThroughGivesItsOneAnswerAndTheToastLeaves) {
    const struct {
        QStringList presses;
        bool answer;
    } cases[] = {
        {{QStringLiteral("enable")}, true},
        {{QStringLiteral("noThanks"), QStringLiteral("okFine")}, true},
        {{QStringLiteral("noThanks"), QStringLiteral("stillNo")}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.presses.join(QLatin1Char(' ')).toStdString());
        QList<bool> answers;
        // The callback writes to answers by reference, so the list is declared before the toast
        // and outlives it.
        AprilFools2026Toast toast([&](bool show) { answers << show; });
        toast.show();
        EXPECT_EQ(toast.text(), QStringLiteral("New! Dezuz Aded is now available in Halyx."));
        EXPECT_NE(toast.findChild<AnimatedGradientBorder*>(), nullptr);
        for (const QString& name : c.presses) {
            // Looked up anew for each press, since the press before may have replaced the buttons.
            auto* button = toast.findChild<QPushButton*>(name);
            ASSERT_NE(button, nullptr) << name.toStdString();
            ASSERT_TRUE(button->isVisible()) << name.toStdString();
            QTest::mouseClick(button, Qt::LeftButton);
            QCoreApplication::processEvents();
            if (name == QStringLiteral("noThanks")) {
                // Changed in place: the admission, and only its two buttons.
                EXPECT_TRUE(toast.hasDeclinedOnce());
                EXPECT_TRUE(toast.isVisible());
                EXPECT_EQ(toast.text(), QStringLiteral("Ok, it's actually an April Fool's joke. It's completely offline "
                                                       "and harmless, promise."));
                EXPECT_EQ(toast.findChild<QPushButton*>(QStringLiteral("enable")), nullptr);
                EXPECT_EQ(toast.findChild<QPushButton*>(QStringLiteral("noThanks")), nullptr);
                // The first refusal is not an answer yet: the callback must wait for the second
                // choice.
                EXPECT_TRUE(answers.isEmpty());
            }
        }
        // Comparing the whole list catches a missing or repeated answer as well as a wrong one.
        EXPECT_EQ(answers, QList<bool>{c.answer});
        EXPECT_FALSE(toast.isVisible());
    }
}

}  // namespace
