/*
 * Checks the dialog that asks which variants of a mod to delete, and the deletion that follows an
 * answer. Some tests build the dialog directly from a variant list and read its labels, rows and
 * preselection. Others open it through its coroutine over a page, press a button and then look at
 * the mods folder and the trash. Each test adds its mod folders before start(), and asks for
 * variants only after it. The last test skips the dialog and calls the reporting deletion directly
 * to read its snack bar.
 */
#include "widgets/mod_controls/ui/delete_mod_folders_dialog.h"

#include "mod_manager/mod_folder_deletion_test_support.h"
#include "support/test_support.h"
#include "widgets/controls/checkbox_with_label.h"
#include "widgets/controls/controls_test_support.h"
#include "widgets/controls/snack_bar.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

namespace {

class DeleteModFoldersDialogTest : public ModFolderDeletionFixture {
protected:
    // Dialogs go first, then the page, then the base fixture, so no widget of a test outlives what
    // the fixture takes down.
    void TearDown() override {
        // topLevelWidgets() returns its own list, so deleting inside the loop does not disturb the
        // iteration. A QDialog with a parent is still a window by default, so one left open over
        // the page is found here too.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog*>(widget)) delete widget;
        }
        page.reset();
        ModFolderDeletionFixture::TearDown();
    }

    // The mod's state on disk is carried by the file name alone: an inactive variant gets the same
    // content under the .disabled suffix.
    void addMod(const QString& folder, const QString& id, const QString& version, bool active = true) {
        addVariant(folder, active ? QStringLiteral("mod_info.json") : QStringLiteral("mod_info.json.disabled"),
                   modInfo(id, version));
    }
    // Counts only a visible dialog, so one that was closed but not yet deleted reads as no dialog.
    DeleteModFoldersDialog* openDialog() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<DeleteModFoldersDialog*>(widget); dialog && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }
    // Asks about the variants of `id` over the page; `finished` turns true when the question
    // has been answered. Returns the dialog once it shows.
    DeleteModFoldersDialog* ask(const QString& id, bool& finished) {
        // The lambda captures nothing and takes all it needs as parameters, because a coroutine
        // copies its parameters into its frame, while captures would die with the lambda object
        // when ask() returns. `done` still points at the caller's variable, which therefore has to
        // live until the question is answered.
        auto asking = [](DeleteModFoldersDialogTest* self, QList<ModVariant> offered, bool* done) -> QCoro::Task<> {
            auto showing =
                showDeleteModFoldersConfirmationDialog(std::move(offered), self->page.get(), *self->container);
            co_await showing;
            *done = true;
        };
        // The task object ends with this function while the dialog is still open. The coroutine
        // carries on without it and sets `finished` later.
        auto task = asking(this, variantsOf(id), &finished);
        // Null when the dialog does not show in time, so callers assert on the result before they
        // use it.
        return runUntil([&] { return openDialog() != nullptr; }) ? openDialog() : nullptr;
    }
    // Gives an empty string when there is no host, no notice or no label, so a missing snack bar
    // fails the text comparison instead of dereferencing null.
    QString snackText() {
        SnackBarHost* host = SnackBarHost::of(page.get());
        auto* label = host && host->notice() ? host->notice()->findChild<QLabel*>() : nullptr;
        return label ? label->text() : QString();
    }

    std::unique_ptr<QWidget> page = std::make_unique<QWidget>();
};

TEST_F(DeleteModFoldersDialogTest, OneEnabledVariantIsPreselectedAndNamedInTheSingular) {
    addMod(QStringLiteral("solo"), QStringLiteral("solo"), QStringLiteral("1.0"));
    writeEnabledMods({QStringLiteral("solo")});
    start();
    // The sole variant is ticked although it is enabled. With several variants, as in the next
    // test, the enabled one starts unticked.
    DeleteModFoldersDialog dialog(variantsOf(QStringLiteral("solo")), currentMods());
    EXPECT_EQ(dialog.titleLabel()->text(), QStringLiteral("Delete Mod"));
    EXPECT_EQ(dialog.deleteButton()->text(), QStringLiteral("Delete 1 Mod"));
    EXPECT_TRUE(dialog.deleteButton()->isEnabled());
    EXPECT_EQ(dialog.warningLabel()->text(),
              QStringLiteral("This will delete the mod folder on disk. This action cannot be undone."));
    EXPECT_EQ(dialog.row(0)->value(), true);
    // The name line, its enabled mark and the folder, as plain text.
    EXPECT_EQ(dialog.row(0)->findChild<QLabel*>(QStringLiteral("deleteModName"))->text(), QStringLiteral("solo v1.0"));
    EXPECT_EQ(dialog.row(0)->findChild<QLabel*>(QStringLiteral("deleteModEnabled"))->text(),
              QStringLiteral(" (enabled)"));
    EXPECT_EQ(dialog.row(0)->findChild<QLabel*>(QStringLiteral("deleteModFolder"))->text(),
              mods + QStringLiteral("/solo"));
    // One variant is below the count at which the select-all button is made, so the accessor gives
    // null.
    EXPECT_EQ(dialog.selectAllButton(), nullptr);
}

TEST_F(DeleteModFoldersDialogTest, TheDisabledVersionsArePreselectedAndDeselectingAllDisablesTheButton) {
    addMod(QStringLiteral("alpha-a"), QStringLiteral("alpha"), QStringLiteral("1.0"));
    addMod(QStringLiteral("alpha-b"), QStringLiteral("alpha"), QStringLiteral("0.9"), false);
    addMod(QStringLiteral("alpha-c"), QStringLiteral("alpha"), QStringLiteral("0.8"), false);
    // The list of enabled mods holds ids, not folders. Three folders share the id alpha, and only
    // alpha-a has an active mod_info.json, which makes it the enabled variant.
    writeEnabledMods({QStringLiteral("alpha")});
    start();
    DeleteModFoldersDialog dialog(variantsOf(QStringLiteral("alpha")), currentMods());
    // The window has to be shown because the test sends real clicks to its rows further down.
    ASSERT_TRUE(controlsShowWindow(dialog));
    EXPECT_EQ(dialog.titleLabel()->text(), QStringLiteral("Delete Mods"));
    EXPECT_EQ(dialog.deleteButton()->text(), QStringLiteral("Delete 2 Mods"));
    EXPECT_EQ(dialog.selectedFolders(),
              (QStringList{mods + QStringLiteral("/alpha-b"), mods + QStringLiteral("/alpha-c")}));
    EXPECT_EQ(dialog.row(0)->value(), false);

    // A click on the text toggles the row.
    controlsClick(dialog.row(1)->findChild<QLabel*>(QStringLiteral("deleteModName")));
    // Title and button follow the number of ticked rows, not the number of variants: 2 ticked,
    // then 1 after this click, then 0.
    EXPECT_EQ(dialog.deleteButton()->text(), QStringLiteral("Delete 1 Mod"));
    EXPECT_EQ(dialog.titleLabel()->text(), QStringLiteral("Delete Mod"));
    controlsClick(dialog.row(2));
    // Zero takes the plural form, and it is the one count that disables the button.
    EXPECT_EQ(dialog.deleteButton()->text(), QStringLiteral("Delete 0 Mods"));
    EXPECT_FALSE(dialog.deleteButton()->isEnabled());
    EXPECT_EQ(dialog.warningLabel()->text(),
              QStringLiteral("This will delete the mod folders on disk. This action cannot be undone."));
}

TEST_F(DeleteModFoldersDialogTest, MoreThanFiveVariantsOfferSelectAllAndDeselectAll) {
    // Six variants of one id, versions 1.0 to 1.5, each in its own folder and all disabled, so no
    // enabled variant affects the selection.
    for (int i = 0; i < 6; ++i) {
        addMod(QStringLiteral("many-%1").arg(i), QStringLiteral("many"), QStringLiteral("1.%1").arg(i), false);
    }
    addMod(QStringLiteral("oxle"), QString::fromLatin1(DeleteModFoldersDialog::companionModId), QStringLiteral("2.0"));
    start();
    const QList<ModVariant> six = variantsOf(QStringLiteral("many"));
    ASSERT_EQ(six.size(), 6);
    // The first five of the six test the limit from below: 5 rows get no select-all button, 6 rows
    // do.
    DeleteModFoldersDialog five(six.mid(0, 5), currentMods());
    EXPECT_EQ(five.selectAllButton(), nullptr);

    DeleteModFoldersDialog dialog(six, currentMods());
    ASSERT_NE(dialog.selectAllButton(), nullptr);
    dialog.deselectAllButton()->click();
    EXPECT_TRUE(dialog.selectedFolders().isEmpty());
    EXPECT_EQ(dialog.row(3)->value(), false);
    dialog.selectAllButton()->click();
    EXPECT_EQ(dialog.selectedFolders().size(), 6);
    EXPECT_EQ(dialog.deleteButton()->text(), QStringLiteral("Delete 6 Mods"));

    // The companion mod warns about the portraits it holds.
    DeleteModFoldersDialog companion(variantsOf(QString::fromLatin1(DeleteModFoldersDialog::companionModId)),
                                     currentMods());
    const QLabel* warning = companion.findChild<QLabel*>(QStringLiteral("deleteModCompanionWarning"));
    ASSERT_NE(warning, nullptr);
    EXPECT_FALSE(warning->pixmap().isNull());
    // The dialog for the ordinary mod must not carry the warning, which ties it to the companion
    // id.
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("deleteModCompanionWarning")), nullptr);
}

TEST_F(DeleteModFoldersDialogTest, OneTickOfTwoCopiesMovesOneFolderAndTheListReloads) {
    addMod(QStringLiteral("beta"), QStringLiteral("beta"), QStringLiteral("1.0"), false);
    // Same id and same version as the first copy, so the folder path is all that tells the two
    // rows apart. That is why the row is unticked by path below.
    addMod(QStringLiteral("beta copy"), QStringLiteral("beta"), QStringLiteral("1.0"), false);
    start();
    ASSERT_TRUE(controlsShowWindow(*page));
    bool finished = false;
    DeleteModFoldersDialog* dialog = ask(QStringLiteral("beta"), finished);
    ASSERT_NE(dialog, nullptr);
    // Two rows for the two copies of one version; untick the first.
    ASSERT_EQ(dialog->selectedFolders().size(), 2);
    dialog->setSelected(mods + QStringLiteral("/beta"), false);
    dialog->deleteButton()->click();
    ASSERT_TRUE(runUntil([&] { return finished; }));
    // The folder list is awaited separately from the answer, since it is what shows that the mod
    // left the mods folder.
    ASSERT_TRUE(runUntil([&] { return folderNames() == QStringList{QStringLiteral("beta")}; }));
    EXPECT_EQ(trashed(), QStringList{QStringLiteral("beta copy")});
    EXPECT_TRUE(exists(QStringLiteral("beta/mod_info.json.disabled")));
}

TEST_F(DeleteModFoldersDialogTest, CancelAndAnEmptyListChangeNothing) {
    addMod(QStringLiteral("gamma"), QStringLiteral("gamma"), QStringLiteral("1"));
    start();
    const auto before = snapshot();
    // With nothing to offer, the task has to finish by itself. If a dialog opened here, nobody
    // would answer it and the wait would not succeed.
    waitForTask(showDeleteModFoldersConfirmationDialog({}, page.get(), *container));
    EXPECT_EQ(openDialog(), nullptr);

    bool finished = false;
    DeleteModFoldersDialog* dialog = ask(QStringLiteral("gamma"), finished);
    ASSERT_NE(dialog, nullptr);
    dialog->cancelButton()->click();
    ASSERT_TRUE(runUntil([&] { return finished; }));
    // No signal announces that nothing was deleted, so the event loop runs a little longer to let
    // an unwanted deletion show up before the snapshots are compared.
    runFor(std::chrono::milliseconds(50));
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(trashed().isEmpty());
}

TEST_F(DeleteModFoldersDialogTest, TheModsFolderIsRefusedWithASnackBarAndAFailedTrashSaysWhy) {
    addMod(QStringLiteral("delta"), QStringLiteral("delta"), QStringLiteral("1"));
    start();
    ASSERT_TRUE(controlsShowWindow(*page));
    const auto before = snapshot();
    // The path passed is the mods folder itself. The refusal must come before anything is touched,
    // which the snapshot confirms.
    waitForTask(deleteModFolderReporting(*container, mods, page.get()));
    EXPECT_EQ(snackText(), QStringLiteral("Did you just try to delete your mods folder? No! Bad!"));
    EXPECT_EQ(snapshot(), before);

    makeTheTrashRefuse();
    waitForTask(deleteModFolderReporting(*container, mods + QStringLiteral("/delta"), page.get()));
    // Only the start is compared, because the reason that follows the folder name is not fixed by
    // this test.
    EXPECT_TRUE(snackText().startsWith(QStringLiteral("Failed to delete delta: "))) << snackText().toStdString();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(folderNames(), QStringList{QStringLiteral("delta")});
}

}  // namespace
