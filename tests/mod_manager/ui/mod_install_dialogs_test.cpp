/*
 * Builds the install selection dialog and the installation error dialog from hand-made choices and
 * failures, then reads their labels, check boxes and buttons. Each choice carries an int, so
 * selectedValues() shows which choices are selected as plain numbers. Clicks go to check boxes
 * alone; the install button is read but not pressed, so nothing is installed.
 */
#include "mod_manager/ui/mod_install_dialogs.h"

#include "support/plain_text_check.h"
#include "support/test_support.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

// The id also serves as the mod's name and as the folder part of both paths, so two calls with the
// same id describe two copies of one mod.
ModInstallChoice<int> choiceOf(const QString& id, const QString& version, bool installed, int value,
                               const QString& description = {}) {
    ModInfo info{id, id, Version::parse(version)};
    info.description = description;
    info.gameVersion = QStringLiteral("0.97a");
    ModInstallChoice<int> choice{{SourcedFile{id + QStringLiteral("/mod_info.json"), {}, id + QStringLiteral("/mod_info.json")}, info},
                                 std::nullopt, value};
    // The installed variant is made from the same info as the offered one, so both have the same
    // version: "1.0" leads to the label "(already installed: v1.0)".
    if (installed) choice.existingVariant = ModVariant{info};
    return choice;
}

// An installed mod starts unselected, which gives "Install 0 of 1 mods". One click on the
// replace-all box must then change the status text, check the row, enable the button and put 7
// among the selected values.
TEST(ModInstallSelectionDialog, AnInstalledModIsOfferedForReplacementThroughReplaceAll) {
    ModInstallSelectionDialog dialog({choiceOf(QStringLiteral("mod"), QStringLiteral("1.0"), true, 7)},
                                     QStringLiteral("0.98a"), {});
    EXPECT_EQ(dialog.titleLabel()->text(), QStringLiteral("Install 0 of 1 mods"));
    EXPECT_EQ(dialog.installButton()->text(), QStringLiteral("No mods selected"));
    EXPECT_FALSE(dialog.installButton()->isEnabled());
    ASSERT_NE(dialog.replaceAllCheckBox(), nullptr);
    EXPECT_EQ(dialog.replaceAllCheckBox()->checkState(), Qt::Unchecked);
    EXPECT_EQ(dialog.choiceStatusLabel(0)->text(), QStringLiteral("(already installed: v1.0)"));

    dialog.replaceAllCheckBox()->click();
    EXPECT_EQ(dialog.choiceStatusLabel(0)->text(), QStringLiteral("(existing mod will be replaced)"));
    EXPECT_TRUE(dialog.choiceCheckBox(0)->isChecked());
    EXPECT_TRUE(dialog.installButton()->isEnabled());
    EXPECT_EQ(dialog.installButton()->text(), QStringLiteral("Install 1 mods"));
    EXPECT_EQ(dialog.selectedValues(), QList<int>{7});
}

TEST(ModInstallSelectionDialog, TheInstalledMarkIsOneWholeTextWithOrWithoutAVersion) {
    struct Case {
        QLocale::Language language;
        bool installedHasVersion;
        const char* expected;
    };
    const Case cases[] = {
        {QLocale::English, true, "(already installed: v1.0)"},
        {QLocale::English, false, "(already installed)"},
        {QLocale::Chinese, true, "（已安装：v1.0）"},
        {QLocale::Chinese, false, "（已安装）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Declared before the dialog, so the language is in place when the dialog makes its texts
        // and is destroyed only after the dialog is.
        const ScopedAppLanguage language(c.language);
        ModInstallChoice<int> choice = choiceOf(QStringLiteral("mod"), QStringLiteral("1.0"), true, 1);
        // Only the installed copy loses its version, while the offered one keeps 1.0. A label that
        // still said v1.0 would be reading the wrong one.
        if (!c.installedHasVersion) choice.existingVariant->modInfo.version.reset();
        ModInstallSelectionDialog dialog({choice}, std::nullopt, {});
        EXPECT_EQ(dialog.choiceStatusLabel(0)->text().toStdString(), c.expected);
    }
}

TEST(ModInstallSelectionDialog, CheckingTheOtherCopyOfTheSameModUnchecksTheFirst) {
    // The copies differ only in their values, 1 and 2, so selectedValues() is what tells them
    // apart.
    ModInstallSelectionDialog dialog({choiceOf(QStringLiteral("twin"), QStringLiteral("1.0"), false, 1),
                                      choiceOf(QStringLiteral("twin"), QStringLiteral("1.0"), false, 2)},
                                     std::nullopt, {{QStringLiteral("bad.zip"), QStringLiteral("Not a supported archive format")}});
    EXPECT_TRUE(dialog.choiceCheckBox(0)->isChecked());
    EXPECT_FALSE(dialog.choiceCheckBox(1)->isChecked());
    EXPECT_EQ(dialog.replaceAllCheckBox(), nullptr);
    dialog.choiceCheckBox(1)->click();
    EXPECT_FALSE(dialog.choiceCheckBox(0)->isChecked());
    EXPECT_TRUE(dialog.choiceCheckBox(1)->isChecked());
    EXPECT_EQ(dialog.selectedValues(), QList<int>{2});
    // The total counts mods, not rows: two copies of "twin" make 1 of 1.
    EXPECT_EQ(dialog.titleLabel()->text(), QStringLiteral("Install 1 of 1 mods"));
}

// With no choice to offer, the title gives up its count for a failure text, and the install button
// stays disabled.
TEST(ModInstallSelectionDialog, OnlyFailedSourcesLeaveOnlyCancel) {
    ModInstallSelectionDialog dialog({}, std::nullopt, {{QStringLiteral("page.zip"), QStringLiteral("web page")}});
    EXPECT_EQ(dialog.titleLabel()->text(), QStringLiteral("Couldn't install this file"));
    EXPECT_FALSE(dialog.installButton()->isEnabled());
    EXPECT_TRUE(dialog.cancelButton()->isEnabled());
}

TEST(ModInstallSelectionDialog, TextsFromTheArchiveReadAsWritten) {
    // Every text of the choice comes from a mod_info.json inside the archive.
    const QString markup = QStringLiteral("<b>HX</b><font color=red>RED</font>");
    ModInfo info{QStringLiteral("evil") + markup, QStringLiteral("Evil ") + markup, Version::parse(QStringLiteral("1.0") + markup)};
    info.description = QStringLiteral("Says ") + markup + QStringLiteral(". More.");
    info.gameVersion = QStringLiteral("0.97a") + markup;
    info.author = QStringLiteral("Author ") + markup;
    const QString folder = QStringLiteral("Evil") + markup;
    ModInstallChoice<int> choice{{SourcedFile{folder + QStringLiteral("/mod_info.json"), {}, folder + QStringLiteral("/mod_info.json")}, info},
                                 std::nullopt, 1};
    choice.existingVariant = ModVariant{info};
    ModInstallSelectionDialog dialog({choice}, QStringLiteral("0.98a"), {{folder + QStringLiteral(".zip"), markup}});
    dialog.show();

    EXPECT_EQ(placesDrawingMarkup(&dialog, markup, QStringLiteral("HX")), QStringList());
    // The version is there as written, not as bold and red text.
    bool versionShown = false;
    // The check above would also pass if the dialog dropped the texts altogether. This loop
    // therefore asks for at least one label that renders "v1.0" followed by the literal tags.
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        versionShown = versionShown || renderedAsRead(label->text(), label->textFormat())
                                           .contains(QStringLiteral("v1.0") + markup);
    }
    EXPECT_TRUE(versionShown);
}

TEST(ModInstallationErrorDialog, ListsEveryFailureWithItsButtons) {
    ModInstallFailure first{QStringLiteral("/mods"), std::make_exception_ptr(HalyxException(QStringLiteral("boom"))),
                            ModInfo{QStringLiteral("a"), QStringLiteral("Alpha"), Version::parse(QStringLiteral("1.0"))},
                            QStringLiteral("/downloads/a.zip"), std::nullopt};
    // The copy shares the exception object through its exception_ptr, so the two failures differ
    // only in the mod's name.
    ModInstallFailure second = first;
    second.modInfo->name = QStringLiteral("Beta");
    ModInstallationErrorDialog dialog({first, second});
    EXPECT_TRUE(dialog.introLabel()->text().contains(QStringLiteral("There were errors while installing.")));
    // Stops the test here on a wrong count, because the lines below index both entries.
    ASSERT_EQ(dialog.failureButtons().size(), 2);
    EXPECT_EQ(dialog.failureButtons()[0].first->text(), QStringLiteral("Show mod file"));
    EXPECT_EQ(dialog.failureButtons()[1].second->text(), QStringLiteral("Open Starsector mods folder"));
}

}  // namespace
