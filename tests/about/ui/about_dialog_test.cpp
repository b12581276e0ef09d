#include "about/ui/about_dialog.h"

#include "support/test_support.h"
#include "toolbar/shell_actions.h"
#include "utils/constants.h"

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
    ASSERT_TRUE(runUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == u"aboutDialog" && widget->isVisible()) shown = qobject_cast<QDialog*>(widget);
        }
        return shown != nullptr;
    }));
    EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("aboutTitle"))->text(),
              QStringLiteral("Halyx v") + Constants::currentVersionText());
    shown->reject();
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

}  // namespace
