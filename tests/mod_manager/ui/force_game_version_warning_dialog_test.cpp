/*
 * Drives the dialog that offers to rewrite the game version a mod declares, from the call that
 * opens it to the files on disk. The usual path is startWithMods, a call that returns a pending
 * task, openDialog to pick up the dialog, a button press, and only then waitForTask, because the
 * task ends after the answer. With the warning turned off no dialog opens, and without a known
 * game version only an error shows.
 */
#include "mod_manager/ui/force_game_version_warning_dialog.h"

#include "halyx/app_state.h"
#include "mod_manager/ui/mod_menus_test_support.h"
#include "starsector_json/starsector_json_reader.h"
#include "widgets/controls/snack_bar.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>

namespace {

const QString forceUiGame = QStringLiteral("0.98a-RC8");

class ForceDialogTest : public ModManagerWindowFixture {
protected:
    // Mods "oldA" (enabled) and "oldB" (disabled) for 0.95a, "fitsC" for the game's version.
    void startWithMods(std::optional<QString> gameVersion = forceUiGame, bool warn = true) {
        addVariant(QStringLiteral("OldA"), QStringLiteral("mod_info.json"),
                   modInfo(QStringLiteral("oldA"), QStringLiteral("1.0"), QStringLiteral("[]"), QStringLiteral("0.95a")));
        addVariant(QStringLiteral("OldB"), QStringLiteral("mod_info.json"),
                   modInfo(QStringLiteral("oldB"), QStringLiteral("2.0"), QStringLiteral("[]"), QStringLiteral("0.95a")));
        addVariant(QStringLiteral("FitsC"), QStringLiteral("mod_info.json"),
                   modInfo(QStringLiteral("fitsC"), QStringLiteral("3.0"), QStringLiteral("[]"), forceUiGame));
        writeEnabledMods({QStringLiteral("oldA"), QStringLiteral("fitsC")});
        // Comes after the mod folders and the enabled list are written, so that they are there to
        // be loaded.
        start();
        // Changes two fields of a copy and leaves the other settings as they are. A null version
        // stands for a game version that is not known; warn set to false makes the rewrite go
        // ahead without asking.
        waitForTask(container->notifier(appSettings).update([gameVersion, warn](const Settings& settings) {
            Settings changed = settings;
            changed.lastStarsectorVersion = gameVersion;
            changed.showForceUpdateWarning = warn;
            return changed;
        }));
        runUntil([&] { return container->read(ModState::gameRunningChecker).hasValue(); }, std::chrono::seconds(5));
        // The manager call in the first test passes no window, so the dialog has to be reached
        // through what is registered here.
        container->notifier(AppState::appContext).set(QPointer<QObject>(window.get()));
        installForceGameVersionWarningDialog(*container);
    }
    // The opening call hands back only a task, so the dialog is looked for among the visible
    // top-level widgets until it turns up. Returns null when the wait runs out, so callers check
    // before using it.
    ForceGameVersionWarningDialog* openDialog() {
        ForceGameVersionWarningDialog* found = nullptr;
        runUntil([&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<ForceGameVersionWarningDialog*>(widget);
                if (dialog && dialog->isVisible()) found = dialog;
            }
            return found != nullptr;
        });
        return found;
    }
    // Reads the file itself, so a change kept only in memory would not count. A file without
    // "gameVersion" gives an empty string, not nullopt.
    std::optional<QString> declared(const QString& folder) {
        const Json json = parseStarsectorJson(
            QString::fromUtf8(readAllBytes(mods + QLatin1Char('/') + folder + QStringLiteral("/mod_info.json"))));
        return QString::fromStdString(json.value("gameVersion", std::string()));
    }
    // The label holds HTML; a QTextDocument drops the tags so that whole sentences can be
    // compared.
    static QString plainBody(ForceGameVersionWarningDialog* dialog) {
        QTextDocument document;
        document.setHtml(dialog->bodyLabel()->text());
        return document.toPlainText();
    }
};

TEST_F(ForceDialogTest, SwitchingToAVariantForAnotherVersionAsksFirstAndSwitchesOnlyAfterForce) {
    startWithMods();
    auto switching = manager().changeActiveModVariantWithForceModGameVersionDialogIfNeeded(
        modById(QStringLiteral("oldB")), variantOf(QStringLiteral("oldB"), QStringLiteral("2.0")));
    ForceGameVersionWarningDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Force to 0.98a-RC8?"));
    EXPECT_TRUE(plainBody(dialog).startsWith(QStringLiteral("oldB was made for Starsector 0.95a, but you can try running it in 0.98a-RC8.")));
    EXPECT_TRUE(dialog->bodyLabel()->text().contains(QStringLiteral("<b>oldB</b>")));
    // The switch is still waiting for the answer, so the mod must not be enabled yet. After Force,
    // both the rewrite and the switch are done by the time the task ends.
    EXPECT_FALSE(enabledIdsOnDisk().contains(QStringLiteral("oldB")));
    ASSERT_NE(dialog->forceButton(), nullptr);
    dialog->forceButton()->click();
    waitForTask(std::move(switching));
    EXPECT_EQ(declared(QStringLiteral("OldB")), forceUiGame);
    EXPECT_TRUE(enabledIdsOnDisk().contains(QStringLiteral("oldB")));
}

TEST_F(ForceDialogTest, CancelChangesNothing) {
    startWithMods();
    // Taken before the dialog opens and compared after the task has ended, so a late write would
    // show.
    const auto before = snapshot();
    auto asking = showForceGameVersionWarningDialog(*container, window.get(), std::nullopt,
                                                    QList<Mod>{modById(QStringLiteral("oldA")), modById(QStringLiteral("oldB")),
                                                               modById(QStringLiteral("fitsC"))});
    ForceGameVersionWarningDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Force 2 mods to 0.98a-RC8?"));
    // Three mods are passed, but "fitsC" already declares 0.98a-RC8 and drops out, which also
    // gives the 2 in the title.
    EXPECT_EQ(dialog->targets().size(), 2);
    dialog->cancelButton()->click();
    waitForTask(std::move(asking));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ForceDialogTest, WithTheWarningOffTheFilesAreRewrittenWithoutADialog) {
    startWithMods(forceUiGame, /*warn=*/false);
    waitForTask(showForceGameVersionWarningDialog(*container, window.get(), std::nullopt,
                                                  QList<Mod>{modById(QStringLiteral("oldA")), modById(QStringLiteral("oldB")),
                                                             modById(QStringLiteral("fitsC"))}));
    for (QWidget* widget : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<ForceGameVersionWarningDialog*>(widget), nullptr);
    EXPECT_EQ(declared(QStringLiteral("OldA")), forceUiGame);
    EXPECT_EQ(declared(QStringLiteral("OldB")), forceUiGame);
}

TEST_F(ForceDialogTest, WithoutAGameVersionOnlyTheErrorShows) {
    startWithMods(std::nullopt);
    auto asking = showForceGameVersionWarningDialog(*container, window.get(),
                                                    variantOf(QStringLiteral("oldB"), QStringLiteral("2.0")), std::nullopt);
    ForceGameVersionWarningDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Error"));
    EXPECT_EQ(plainBody(dialog), QStringLiteral("Could not determine current Starsector version."));
    EXPECT_EQ(dialog->forceButton(), nullptr);
    EXPECT_EQ(dialog->cancelButton(), nullptr);
    // There is no Force or Cancel button to press here, so reject() closes the error and lets the
    // task end.
    dialog->reject();
    waitForTask(std::move(asking));
}

TEST_F(ForceDialogTest, AFailureOnTheSecondFileLeavesTheFirstForcedAndShowsTheError) {
    startWithMods();
    const QList<Mod> list{modById(QStringLiteral("oldA")), modById(QStringLiteral("oldB"))};
    const QByteArray broken = "{ \"id\": ";
    // Damaged only after the mods were fetched, so the dialog still opens for them and the failure
    // comes when the file is to be rewritten.
    writeFile(QStringLiteral("Starsector/mods/OldB/mod_info.json"), broken);
    auto asking = showForceGameVersionWarningDialog(*container, window.get(), std::nullopt, list);
    ForceGameVersionWarningDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->forceButton()->click();
    waitForTask(std::move(asking));
    // A finished file is not rolled back when a later one fails: "oldA" stays at 0.98a-RC8 while
    // "oldB" keeps its broken bytes.
    EXPECT_EQ(declared(QStringLiteral("OldA")), forceUiGame);
    EXPECT_EQ(readAllBytes(mods + QStringLiteral("/OldB/mod_info.json")), broken);
    SnackBarHost* host = SnackBarHost::of(window.get());
    ASSERT_NE(host, nullptr);
    ASSERT_NE(host->content(), nullptr);
    auto* label = qobject_cast<QLabel*>(host->content());
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("Failed to force the game version: "))) << label->text().toStdString();
}

}  // namespace
