/*
 * Checks the about dialog by the widgets it builds. One test opens it through the shared shell
 * actions and has to look for it among the application's top-level widgets, because that call
 * hands back no pointer. The other two build the dialog directly, own it through a unique_ptr and
 * read its labels without showing it.
 */
#include "about/ui/about_dialog.h"

#include "support/test_support.h"
#include "toolbar/shell_actions.h"
#include "utils/constants.h"
#include "utils/logging/crash_reporting.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(AboutDialog, TheAboutButtonsHandOverOpensTheAboutDialog) {
    ShellActions::instance().showAboutDialog(nullptr, QStringLiteral("Halyx"));
    QDialog* shown = nullptr;
    // An assertion, not an expectation, because shown is dereferenced below and would be null if
    // no dialog came up.
    ASSERT_TRUE(runUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == u"aboutDialog" && widget->isVisible()) shown = qobject_cast<QDialog*>(widget);
        }
        return shown != nullptr;
    }));
    EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("aboutTitle"))->text(),
              QStringLiteral("Halyx v") + Constants::currentVersionText());
    shown->reject();
    // This search leaves out visibility, so a dialog that is only hidden still counts: it must be
    // gone from the widget list, not merely closed.
    EXPECT_TRUE(runUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == u"aboutDialog") return false;
        }
        return true;
    }));
}

TEST(AboutDialog, TheAboutDialogIsTitledWithNameAndVersion) {
    std::unique_ptr<QDialog> dialog(createHalyxAboutDialog(nullptr, QStringLiteral("Halyx")));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("aboutTitle"))->text(),
              QStringLiteral("Halyx v") + Constants::currentVersionText());
    EXPECT_LE(dialog->findChild<QScrollArea*>()->widget()->maximumWidth(), 700);
}

// The privacy policy says what this build does: without a report service it sends nothing,
// and it never claims that errors are uploaded.
TEST(AboutDialog, ThePrivacyPolicyOfABuildWithoutAReportServiceSaysItSendsNothing) {
    // The texts checked below hold only for a build without a report address, so any other build
    // stops here.
    ASSERT_TRUE(crashReportDsn().isEmpty());
    std::unique_ptr<QDialog> dialog(createHalyxAboutDialog(nullptr, QStringLiteral("Halyx")));
    QStringList texts;
    for (const QLabel* label : dialog->findChildren<QLabel*>()) texts << label->text();
    // Joining the labels lets a sentence be found whichever label holds it.
    const QString all = texts.join(u'\n');
    EXPECT_FALSE(all.contains(QStringLiteral("uploaded to servers"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("This build of Halyx sends no crash or error reports")))
        << all.toStdString();
}

}  // namespace
