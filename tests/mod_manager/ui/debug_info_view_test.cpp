/*
 * Builds mods from in-memory variants and checks the debug text and the dialog that shows it. The
 * first test feeds the cards to the view directly; the second goes through showDebugViewDialog and
 * follows the dialog from opening to deletion. Neither passes the versions highest first, so the
 * expected order cannot come from the input.
 */
#include "mod_manager/ui/debug_info_view.h"

#include "support/test_support.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/controls_test_support.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

ModVariant debugViewVariant(const QString& name, const QString& version) {
    ModVariant variant;
    variant.modInfo.id = QStringLiteral("dbgview");
    variant.modInfo.name = name;
    variant.modInfo.version = Version::parse(version);
    variant.modFolder = QStringLiteral("/nowhere/") + version;
    return variant;
}

TEST(DebugInfoView, CardsHighestFirstInOneSelectableTextWithOutsideTextKeptPlain) {
    // One name holds a tag and another an ampersand. If the names were read as HTML, the tag would
    // be missing from the plain text below.
    const Mod mod(QStringLiteral("dbgview"), true,
                  {debugViewVariant(QStringLiteral("Old <b>name</b>"), QStringLiteral("1.0")),
                   debugViewVariant(QStringLiteral("New & shiny"), QStringLiteral("3.0")),
                   debugViewVariant(QStringLiteral("Middle"), QStringLiteral("2.0"))});
    DebugInfo view(debugInfoCards(mod, {}, std::nullopt));
    const QString text = view.textView()->document()->toPlainText();
    const qsizetype newest = text.indexOf(QStringLiteral("New & shiny 3.0"));
    const qsizetype middle = text.indexOf(QStringLiteral("Middle 2.0"));
    const qsizetype oldest = text.indexOf(QStringLiteral("Old <b>name</b> 1.0"));
    // indexOf gives -1 for a missing text, which would pass as the smallest position. With newest
    // at 0 or more, the two comparisons also prove that the other names were found.
    ASSERT_GE(newest, 0) << text.toStdString();
    EXPECT_LT(newest, middle);
    EXPECT_LT(middle, oldest);
    EXPECT_EQ(text.count(QStringLiteral("Version Checker - Remote (cached lookup)")), 3);
    EXPECT_TRUE(view.textView()->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST(DebugInfoView, TheDialogIsTitledWithTheHighestVersionAndClosesOnAPressBesideIt) {
    ScopedContainer container;
    QWidget window;
    window.resize(800, 600);
    window.show();
    const Mod mod(QStringLiteral("dbgview"), true,
                  {debugViewVariant(QStringLiteral("Old"), QStringLiteral("1.0")),
                   debugViewVariant(QStringLiteral("New"), QStringLiteral("3.0"))});
    // QPointer turns null when the dialog is deleted, which is how the end of the test tells that
    // it closed.
    QPointer<QDialog> dialog = showDebugViewDialog(*container, &window, mod);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("New"));
    dialog->ensurePolished();
    // The surface differs from what a dialog would be painted with otherwise.
    EXPECT_NE(QApplication::palette().color(QPalette::Window), controlThemeData(dialog).colorScheme.surface);
    EXPECT_EQ(dialog->palette().color(QPalette::Window), controlThemeData(dialog).colorScheme.surface);
    controlsClick(dialog, QPoint(4, 4));
    EXPECT_FALSE(dialog.isNull());
    // The press at (4, 4) in the dialog left it open; this one lands on the window behind it.
    // Deletion may come later through the event loop, hence the wait.
    controlsClick(&window, QPoint(5, 5));
    EXPECT_TRUE(runUntil([&] { return dialog.isNull(); }));
}

}  // namespace
