/*
 * Drives the confirmation dialog for install links through its widgets: which tiles appear and in
 * what order, which are ticked, what the title and button say, and which entries come back. Each
 * test builds entries with one helper and wraps them in a shared value that the dialog observes,
 * so replacing the value updates an open dialog. Changes are given a moment of event loop time
 * before the result is read. The last test also passes a container, because it follows the "always
 * install" choice into the stored settings.
 */
#include "halyx/links/ui/deep_link_confirmation_dialog.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings_test_support.h"
#include "widgets/controls/checkbox_with_label.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// A left click in the middle of the widget, as the user makes it.
void tap(QWidget* widget) {
    // Sent straight to the widget, the events do not depend on window focus or on the real
    // pointer, so this also works offscreen.
    const QPointF centre = QRectF(widget->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // The buttons argument is the state after the event: the left button is held during the press
    // and no longer held at the release, hence NoButton here.
    QMouseEvent release(QEvent::MouseButtonRelease, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Builds an entry as if its link had already been resolved. The defaults give an installable mod:
// not installed, no error, no required version.
ResolvedModEntry entry(const QString& url, bool installed = false, std::optional<QString> error = {},
                       std::optional<QString> requiredVersion = {}, std::optional<QString> name = {}) {
    const QUrl parsed(url);
    ResolvedModEntry resolved;
    // The kind of source follows the ending of the address: broken.version becomes a version file,
    // Main.zip a direct download.
    resolved.entry = DeepLinkModEntry{parsed,
                                      url.endsWith(QLatin1String(".version")) ? DeepLinkModSource::versionFile
                                                                               : DeepLinkModSource::directDownload,
                                      std::nullopt, std::move(requiredVersion)};
    // Left empty by the tests here, which is why the expected tile names come from the address:
    // Main.zip shows as "Main" and broken.version as "broken".
    resolved.modName = std::move(name);
    resolved.version = QStringLiteral("2.5");
    resolved.downloadUrl = parsed;
    resolved.alreadyInstalled = installed;
    resolved.error = std::move(error);
    return resolved;
}

class DeepLinkConfirmationDialogTest : public SettingsFolderTest {
protected:
    // findChildren follows the order of the object tree, so the list shows the order in which
    // tiles are held as children, not their measured positions on screen.
    QStringList tileNames(const DeepLinkConfirmationDialog& dialog) const {
        QStringList names;
        for (QLabel* label : dialog.findChildren<QLabel*>(QStringLiteral("deepLinkTileName"))) {
            names << label->text();
        }
        return names;
    }
    // Finds a tile by the entry's key, which stays the same wherever sorting puts the tile. Gives
    // null when no tile carries the key.
    QWidget* tileOf(const DeepLinkConfirmationDialog& dialog, const QString& key) const {
        for (QWidget* tile : dialog.findChildren<QWidget*>(QStringLiteral("deepLinkTile"))) {
            if (tile->property("entryKey").toString() == key) return tile;
        }
        return nullptr;
    }
    // Runs the event loop briefly so that queued updates and layout work are done before the next
    // check.
    void settle() { runFor(std::chrono::milliseconds(20)); }
};

TEST_F(DeepLinkConfirmationDialogTest, OneInstallableMod) {
    auto data = std::make_shared<DeepLinkConfirmValue>(DeepLinkConfirmData{{entry(QStringLiteral("https://a.example/One.zip"))}, {}});
    DeepLinkConfirmationDialog dialog(data, nullptr);
    EXPECT_EQ(dialog.titleLabel()->text(), QStringLiteral("Install Mod from Link"));
    // The doubled ampersand is how Qt writes a literal one in button text; a single one would mark
    // a keyboard shortcut. The user sees one.
    EXPECT_EQ(dialog.confirmButton()->text(), QStringLiteral("Download && Install (1)"));
    EXPECT_TRUE(dialog.confirmButton()->isEnabled());
    EXPECT_TRUE(dialog.findChild<QCheckBox*>(QStringLiteral("deepLinkTileCheck"))->isChecked());
}

TEST_F(DeepLinkConfirmationDialogTest, DependenciesInStatusOrderWithInstalledLastAndFailedUnselectable) {
    const ResolvedModEntry installed = entry(QStringLiteral("https://a.example/Installed.zip"), true);
    const ResolvedModEntry failed = entry(QStringLiteral("https://a.example/broken.version"), false,
                                          QStringLiteral("Couldn't fetch the mod's version file (HTTP 404)."));
    const ResolvedModEntry needed = entry(QStringLiteral("https://a.example/Needed.zip"), false, {}, QStringLiteral("1.1"));
    // The dependencies go in as installed, failed, needed, the reverse of the order expected
    // below, so a dialog that kept the given order would fail.
    auto data = std::make_shared<DeepLinkConfirmValue>(
        DeepLinkConfirmData{{entry(QStringLiteral("https://a.example/Main.zip"))}, {installed, failed, needed}});
    DeepLinkConfirmationDialog dialog(data, nullptr);
    EXPECT_EQ(dialog.titleLabel()->text(), QStringLiteral("Install Mods from Link"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("deepLinkDependencies"))->text(), QStringLiteral("Dependencies (3)"));
    EXPECT_EQ(tileNames(dialog), (QStringList{QStringLiteral("Main"), QStringLiteral("Needed"), QStringLiteral("broken"),
                                              QStringLiteral("Installed")}));
    // Two of the four entries count: Main and Needed start ticked, Installed starts unticked and
    // the failed one cannot be chosen.
    EXPECT_EQ(dialog.confirmButton()->text(), QStringLiteral("Download && Install (2)"));
    QWidget* installedTile = tileOf(dialog, installed.key());
    ASSERT_TRUE(installedTile);
    EXPECT_FALSE(installedTile->findChild<QCheckBox*>()->isChecked());
    EXPECT_EQ(installedTile->findChild<QLabel*>(QStringLiteral("deepLinkTileDetail"))->text(), QStringLiteral("Already installed"));
    QWidget* failedTile = tileOf(dialog, failed.key());
    EXPECT_FALSE(failedTile->findChild<QCheckBox*>());
    EXPECT_TRUE(failedTile->findChild<QLabel*>(QStringLiteral("deepLinkTileError")));
    EXPECT_EQ(failedTile->findChild<QLabel*>(QStringLiteral("deepLinkTileDetail"))->text(), *failed.error);
    // Selecting by key goes round the missing checkbox, so this shows that a failed entry is kept
    // out of the result even then.
    dialog.setSelected(failed.key(), true);
    EXPECT_FALSE(dialog.chosenEntries().contains(failed));
    // A required version reads "Requires ≥ " for a dependency.
    QWidget* neededVersion = tileOf(dialog, needed.key())->findChild<QWidget*>(QStringLiteral("deepLinkTileVersion"));
    ASSERT_TRUE(neededVersion);
    EXPECT_TRUE(neededVersion->findChildren<QLabel*>().last()->text() == QStringLiteral("Requires ≥ 1.1"));

    // Ticking the installed one returns it with the others.
    dialog.setSelected(installed.key(), true);
    // Main, Needed and now Installed; the failed entry is still left out.
    EXPECT_EQ(dialog.chosenEntries().size(), 3);
}

TEST_F(DeepLinkConfirmationDialogTest, NothingSelectedAndNewEntriesWhileOpen) {
    const ResolvedModEntry first = entry(QStringLiteral("https://a.example/First.zip"));
    auto data = std::make_shared<DeepLinkConfirmValue>(DeepLinkConfirmData{{first}, {}});
    DeepLinkConfirmationDialog dialog(data, nullptr);
    tileOf(dialog, first.key())->findChild<QCheckBox*>()->setChecked(false);
    settle();
    EXPECT_EQ(dialog.confirmButton()->text(), QStringLiteral("No mods selected"));
    EXPECT_FALSE(dialog.confirmButton()->isEnabled());

    const ResolvedModEntry second = entry(QStringLiteral("https://a.example/Second.zip"));
    // The new value repeats the first entry, so the dialog must tell an entry it already knows
    // from one that has just arrived.
    data->set(DeepLinkConfirmData{{first, second}, {}});
    settle();
    // The user's untick of the first survives the update, while the new entry arrives ticked. That
    // leaves one selected of two, which is why the title is plural but the button says 1.
    EXPECT_EQ(dialog.selectedKeys(), QSet<QString>{second.key()});
    EXPECT_EQ(dialog.titleLabel()->text(), QStringLiteral("Install Mods from Link"));
    EXPECT_EQ(dialog.confirmButton()->text(), QStringLiteral("Download && Install (1)"));
}

TEST_F(DeepLinkConfirmationDialogTest, AlwaysInstallIsStoredOnlyOnConfirm) {
    // Shared by both dialogs, so the cancelled one and the confirmed one are judged against the
    // same settings.
    ProviderContainer container;
    const ResolvedModEntry one = entry(QStringLiteral("https://a.example/One.zip"));
    {
        auto data = std::make_shared<DeepLinkConfirmValue>(DeepLinkConfirmData{{one}, {}});
        DeepLinkConfirmationDialog dialog(data, &container);
        dialog.resize(500, 400);
        dialog.show();
        settle();
    dialog.show();
    settle();
        tap(dialog.alwaysInstallBox());
        settle();
        // Makes sure the tap took effect; if the box had stayed unticked, the unchanged setting
        // after cancelling would prove nothing.
        ASSERT_EQ(dialog.alwaysInstallBox()->value(), true);
        dialog.cancelButton()->click();
        settle();
        EXPECT_FALSE(container.read(appSettings).deepLinkSkipConfirmation);
    }
    auto data = std::make_shared<DeepLinkConfirmValue>(DeepLinkConfirmData{{one}, {}});
    DeepLinkConfirmationDialog dialog(data, &container);
    dialog.resize(500, 400);
    dialog.show();
    settle();
    tap(dialog.alwaysInstallBox());
    settle();
    ASSERT_EQ(dialog.alwaysInstallBox()->value(), true);
    dialog.confirmButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Polled because the setting may arrive after the click has returned, whereas the dialog's
    // result is already there.
    EXPECT_TRUE(runUntil([&] { return container.read(appSettings).deepLinkSkipConfirmation; }));
    EXPECT_EQ(dialog.chosenEntries(), QList<ResolvedModEntry>{one});
}

}  // namespace
