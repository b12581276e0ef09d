/*
 * Checks the small widgets around the mod list: mod icons, the download button and its progress
 * display, the add and refresh buttons, and the guards that disable a control when a folder cannot
 * be written. Most tests give a widget a fresh container, change provider state and read the
 * widget back. Fixed flag providers stand in for the game and folder checks, and a scripted file
 * picker answers the add button. Where work is asynchronous, the test runs the event loop until
 * the state has settled. Tests that touch the installer or settings use a settings folder of their
 * own.
 */
#include "widgets/mod_controls/ui/mod_download_button.h"
#include "widgets/mod_controls/ui/mod_list_buttons.h"
#include "widgets/mod_controls/ui/mod_pictures.h"

#include "halyx/activity/activity_state.h"
#include "halyx/activity/download_activity.h"
#include "halyx/downloads/download_manager.h"
#include "halyx/downloads/pending_download_clicks.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings_test_support.h"
#include "halyx/state/game_folder_chain.h"
#include "mod_manager/install/batch_installation.h"
#include "mod_manager/version_checker_notifier.h"
#include "support/test_support.h"
#include "widgets/controls/disable.h"
#include "widgets/dialogs/file_pickers.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QPushButton>

using namespace std::chrono_literals;

namespace {

// A scripted file picker: pickFiles() returns whatever the test put in `files` and counts the
// call, and the other pickers answer as if cancelled.
class ModControlsAnswers final : public FilePickers {
public:
    QStringList files;
    int asked = 0;
    QString pickFolder(QWidget*, const QString&, const QString&) override { return {}; }
    QString pickFile(QWidget*, const QString&, const QString&, const QStringList&) override { return {}; }
    QStringList pickFiles(QWidget*, const QString&, const QString&, const QStringList&) override {
        ++asked;
        return files;
    }
    QString pickSaveFile(QWidget*, const QString&, const QString&, const QStringList&) override { return {}; }
};

// A provider with a constant answer that still arrives through a coroutine, like a real check.
// Widgets are given its address, so tests declare the flag before the widget and it is destroyed
// after it.
AsyncProvider<bool> modControlsFixedFlag(const QString& name, bool value) {
    return AsyncProvider<bool>(name, [value](Ref&) -> QCoro::Task<bool> { co_return value; });
}

// Waits until the flag has delivered its value. Before that, a widget sees a pending check and not
// yet true or false.
bool modControlsSettled(ProviderContainer& container, const AsyncProvider<bool>& flag) {
    return runUntil([&] { return container.read(flag).hasValue(); });
}

}  // namespace

class ModControlsUiTest : public TempFolderTest {};

TEST_F(ModControlsUiTest, ModIconOfSize32DecodesAt64By64AndNothingWithoutAFile) {
    // Wider than high on purpose: the decoded image must still come out square.
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const QString file = path(QStringLiteral("icon.png"));
    ASSERT_TRUE(picture.save(file));

    ModIcon icon(file, 32, QMargins(2, 2, 2, 2));
    // The margins add to the icon's size: 32 + 2 + 2 = 36 each way.
    EXPECT_EQ(icon.sizeHint(), QSize(36, 36));
    ASSERT_TRUE(runUntil([&] { return icon.isDecoded(); }));
    // Decoded at twice the logical size of 32, not at the file's 300 by 200.
    EXPECT_EQ(icon.image().size(), QSize(64, 64));

    std::unique_ptr<ModIcon> none(ModIcon::fromVariant(std::nullopt, 32));
    // Without a variant there is nothing to load, so the icon counts as decoded at once, with a
    // null image.
    EXPECT_TRUE(none->isDecoded());
    EXPECT_TRUE(none->image().isNull());
    ModIcon broken(writeFile(QStringLiteral("bad.png"), "no picture"), 32);
    // A file that is no picture also ends as decoded. Code that waits for isDecoded() is therefore
    // not left hanging, and the null image tells the failure.
    ASSERT_TRUE(runUntil([&] { return broken.isDecoded(); }));
    EXPECT_TRUE(broken.image().isNull());
}

TEST_F(ModControlsUiTest, ModTypeIconShowsTotalConversionFirstAndNothingForOtherMods) {
    // Pins the language, because the tooltip texts below are compared in English.
    ScopedAppLanguage english(QLocale::English);
    ModVariant both;
    // Both flags are set to show which wins: total conversion decides the icon and the tooltip.
    both.modInfo.isTotalConversion = true;
    both.modInfo.isUtility = true;
    ModVariant utility;
    utility.modInfo.isUtility = true;
    const ModVariant plain;

    EXPECT_EQ(ModTypeIcon::iconName(both), QStringLiteral("assets/images/icon-death-star.svg"));
    EXPECT_TRUE(ModTypeIcon::getTooltipText(both).startsWith(QStringLiteral("Total Conversion mods")));
    EXPECT_EQ(ModTypeIcon::iconName(utility), QStringLiteral("assets/images/icon-utility-mod.svg"));
    EXPECT_EQ(ModTypeIcon::getTooltipText(utility),
              QStringLiteral("This mod declares that it may be added to or removed from a save at will."));
    EXPECT_EQ(ModTypeIcon::getTooltipText(plain), QString());
    ModTypeIcon none(plain);
    // A mod of neither type takes no room in the layout at all.
    EXPECT_EQ(none.sizeHint(), QSize(0, 0));
    ModTypeIcon marked(both);
    EXPECT_EQ(marked.sizeHint(), QSize(24, 24));
    EXPECT_NE(MovingTooltip::of(&marked), nullptr);

    ModDownloadSpinner spinner(20);
    EXPECT_TRUE(spinner.isSpinning());
    // A known progress value turns the endless spinner into a fixed display.
    spinner.setProgress(0.5);
    EXPECT_FALSE(spinner.isSpinning());
}

TEST_F(ModControlsUiTest, DownloadButtonStartsAtOnceAndReturnsToIdle) {
    ScopedAppLanguage english(QLocale::English);
    ScopedContainer container;
    const DownloadTarget target{QStringLiteral("mod_a"), std::nullopt, std::nullopt, std::nullopt};
    int pressed = 0;
    ModDownloadButtonOptions options;
    options.label = QStringLiteral("Update");
    options.tooltipText = QStringLiteral("Download the update");
    options.onPressed = [&] { ++pressed; };
    // The options are passed while `options` stays usable; it is copied again further down for the
    // framed button.
    ModDownloadButton button(*container, target, options);
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(button.toolTip(), QStringLiteral("Download the update"));

    button.click();
    EXPECT_EQ(pressed, 1);
    // No download exists yet at this point. The click alone puts the button into the starting
    // phase, which also disables it against a second press.
    EXPECT_EQ(button.status().phase, ModDownloadPhase::starting);
    EXPECT_FALSE(button.isEnabled());
    EXPECT_EQ(button.toolTip(), QStringLiteral("Starting…"));
    // isVisibleTo() asks whether the spinner would show if the button did. The button itself is
    // never shown here, so isVisible() would be false regardless.
    EXPECT_TRUE(button.spinner()->isVisibleTo(&button));

    Download download;
    download.id = QStringLiteral("1");
    // The transfer is complete but isInstallComplete is still false, and that combination reads as
    // installing.
    download.taskStatus = DownloadStatus::completed;
    ModInfo info;
    // Written in capitals while the target says mod_a: the download is matched to the target
    // without regard to case.
    info.id = QStringLiteral("MOD_A");
    download.modInfo = info;
    (*container).notifier(downloadManager).setState({download});
    EXPECT_EQ(button.toolTip(), QStringLiteral("Installing…"));
    download.isInstallComplete = true;
    (*container).notifier(downloadManager).setState({download});
    // Only the finished installation brings the button back to idle, enabled and without its
    // spinner.
    EXPECT_EQ(button.status().phase, ModDownloadPhase::idle);
    EXPECT_TRUE(button.isEnabled());
    EXPECT_FALSE(button.spinner()->isVisibleTo(&button));

    // Framed content replaces the text while idle; a busy button says its phase.
    ModDownloadButtonOptions framed = options;
    framed.tooltipContent = [] { return new QWidget; };
    // A different mod id keeps this button clear of the download recorded for mod_a.
    ModDownloadButton withContent(*container, DownloadTarget{QStringLiteral("mod_b"), {}, {}, {}}, framed);
    const MovingTooltip* idleTooltip = MovingTooltip::of(&withContent);
    ASSERT_NE(idleTooltip, nullptr);
    // The copied options still carry a tooltip text, yet the framed content takes its place and
    // the text is empty.
    EXPECT_TRUE(idleTooltip->text().isEmpty());
    withContent.click();
    // The tooltip is looked up again after the click instead of reusing idleTooltip, as the change
    // of phase may have replaced it.
    ASSERT_NE(MovingTooltip::of(&withContent), nullptr);
    EXPECT_EQ(withContent.toolTip(), QStringLiteral("Starting…"));

    // Without a press action the button stays disabled and marks nothing.
    ModDownloadButton inert(*container, target, ModDownloadButtonOptions{});
    EXPECT_FALSE(inert.isEnabled());
}

TEST_F(ModControlsUiTest, ProgressIndicatorReadsMegabytes) {
    // 1572864 is 1.5 × 1048576 and 3145728 is 3 × 1048576, so a megabyte means 1024 × 1024 bytes
    // here. The bar stands at 1572864 / 3145728 = 0.5.
    HalyxDownloadProgress progress{1572864, 3145728, false, std::nullopt};
    HalyxDownloadProgressIndicator indicator(progress);
    EXPECT_EQ(indicator.text(), QStringLiteral("1.50 MB / 3.00 MB"));
    EXPECT_EQ(indicator.barValue(), 0.5);
    // With the indeterminate flag set, the given text replaces the sizes and the bar has no value.
    // The total of 0 is thus not used as a divisor for a shown fraction.
    HalyxDownloadProgress unknown{0, 0, true, QStringLiteral("Extracting")};
    HalyxDownloadProgressIndicator endless(unknown);
    EXPECT_EQ(endless.text(), QStringLiteral("Extracting"));
    EXPECT_EQ(endless.barValue(), std::nullopt);
}

namespace {

// qInstallMessageHandler() takes a plain function pointer, which cannot capture anything, so the
// handler finds the test's list through this pointer. It is null outside the one test that sets
// it.
QStringList* fontWarningsSink = nullptr;

void recordFontWarning(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (fontWarningsSink) *fontWarningsSink << message;
}

}  // namespace

TEST_F(ModControlsUiTest, ProgressTextIsSmallerAlsoWhenTheThemeSizesFontsInPixels) {
    // The themes size the application's font in pixels: it has no point size then.
    const QFont previous = QApplication::font();
    QFont pixels = previous;
    pixels.setPixelSize(20);
    QApplication::setFont(pixels);
    QStringList warnings;
    fontWarningsSink = &warnings;
    // Installed after the font change, so the list holds only messages from building, reading and
    // destroying the indicator.
    const QtMessageHandler previousHandler = qInstallMessageHandler(recordFontWarning);
    int textPixels = 0;
    {
        HalyxDownloadProgressIndicator indicator(HalyxDownloadProgress{0, 0, true, std::nullopt});
        // If no label is found, textPixels stays 0 and the size check fails instead of passing
        // unnoticed.
        for (auto* label : indicator.findChildren<QLabel*>()) textPixels = label->font().pixelSize();
    }
    // The handler goes back before the pointer is cleared and before any check runs, so later
    // messages take their usual way again.
    qInstallMessageHandler(previousHandler);
    fontWarningsSink = nullptr;
    QApplication::setFont(previous);
    // 20 pixels must shrink to 17. A size worked out from points would fail here, since QFont
    // reports a point size of -1 for a font set in pixels.
    EXPECT_EQ(textPixels, 17);
    // Qt warns about the point size when it is set to zero or less, which is the trace that
    // scaling the missing point size would leave.
    EXPECT_TRUE(warnings.filter(QStringLiteral("Point size")).isEmpty()) << warnings.join(u'\n').toStdString();
}

TEST_F(ModControlsUiTest, AddButtonIsDisabledWhileTheGameRuns) {
    ScopedAppLanguage english(QLocale::English);
    ScopedContainer container;
    const auto running = modControlsFixedFlag(QStringLiteral("test.modControls.running"), true);
    const auto writable = modControlsFixedFlag(QStringLiteral("test.modControls.writable"), true);
    // The flag is settled before the button is built, so its state can be checked at once, without
    // waiting.
    ASSERT_TRUE(modControlsSettled(*container, running));
    // The folder is writable in this case, so the disabled state can only come from the running
    // game.
    AddNewModsButton button(*container, {QString(), {}, &running, &writable});
    EXPECT_FALSE(button.button()->isEnabled());
    EXPECT_EQ(button.button()->toolTip(), QStringLiteral("Game is running"));

    const auto stopped = modControlsFixedFlag(QStringLiteral("test.modControls.stopped"), false);
    ASSERT_TRUE(modControlsSettled(*container, stopped));
    AddNewModsButton labelled(*container, {QStringLiteral("Add"), {}, &stopped, &writable});
    EXPECT_TRUE(labelled.button()->isEnabled());
    // A labelled button already says what it does, so its tooltip holds only the tip. The bare one
    // below has to name the action first.
    EXPECT_EQ(labelled.button()->toolTip(), QStringLiteral("Tip: drag'n'drop to install mods!"));
    AddNewModsButton bare(*container, {QString(), {}, &stopped, &writable});
    EXPECT_EQ(bare.button()->toolTip(), QStringLiteral("Add new mod(s)\n\nTip: drag'n'drop to install mods!"));
}

TEST_F(ModControlsUiTest, WriteGuardDisablesItsChildOnlyWhenTheFolderIsNotWritable) {
    ScopedAppLanguage english(QLocale::English);
    ScopedContainer container;
    const auto locked = modControlsFixedFlag(QStringLiteral("test.modControls.locked"), false);
    const auto open = modControlsFixedFlag(QStringLiteral("test.modControls.open"), true);
    // Both guards are built while their flags may still be pending, so the checks below also show
    // that a guard follows a value that arrives later. Each guard is held by a unique_ptr because
    // it is made without a parent.
    auto lockedGuard = std::unique_ptr<QWidget>(disableIfCannotWriteMods(*container, new QPushButton, &locked));
    auto openGuard = std::unique_ptr<QWidget>(disableIfCannotWriteGameFolder(*container, new QPushButton, &open));
    ASSERT_TRUE(modControlsSettled(*container, locked));
    ASSERT_TRUE(modControlsSettled(*container, open));
    // The guard is handed out as a plain QWidget; the cast reaches the Disable wrapper that holds
    // the button's enabled state.
    EXPECT_FALSE(static_cast<Disable*>(lockedGuard.get())->isChildEnabled());
    EXPECT_TRUE(static_cast<Disable*>(openGuard.get())->isChildEnabled());
    EXPECT_TRUE(MovingTooltip::of(lockedGuard.get())->text().contains(QStringLiteral("write permission")));
    EXPECT_FALSE(MovingTooltip::of(lockedGuard.get())->text().contains(QStringLiteral("administrator")));
}

// The installer reads the settings: they live in a folder of the test's own.
class ModControlsInstallTest : public SettingsFolderTest {};

TEST_F(ModControlsInstallTest, WriteGuardsNameAMissingFolderAndWhereToPickIt) {
    ScopedContainer container;
    // This path is never created, whereas the next one is created without a mods folder inside.
    // The two cases must be explained differently.
    const QString gone = path(QStringLiteral("Gone/Starsector"));
    const QString bare = path(QStringLiteral("Bare/Starsector"));
    QDir().mkpath(bare);
    struct Case {
        const char* label;
        QLocale::Language language;
        QString gameFolder;
        QString modsGuardSays;
        // The game folder's guard, when it has something of its own to say.
        QString gameGuardSays;
    };
    // The whole sentence, including where to pick the folder. The Chinese case compares just its
    // first part, which is enough because the tooltip is searched with contains().
    const QString goneText =
        QStringLiteral("The game folder ") + gone +
        QStringLiteral(" does not exist. Pick the Starsector folder under Game Folder on the Settings page.");
    const QList<Case> cases = {
        {"the game folder does not exist", QLocale::English, gone, goneText, goneText},
        {"the same in Chinese", QLocale::Chinese, gone,
         QStringLiteral("游戏目录 ") + gone + QStringLiteral(" 不存在。"),
         QStringLiteral("游戏目录 ") + gone + QStringLiteral(" 不存在。")},
        {"the game folder has no mods folder", QLocale::English, bare,
         QStringLiteral("The mods folder ") + bare + QStringLiteral("/mods does not exist. Pick the Starsector folder"),
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScopedAppLanguage language(c.language);
        // All cases share one container, so each one changes the game folder through the settings,
        // as a user would, and the providers recompute from there.
        waitForTask((*container).notifier(appSettings).update([&c](const Settings& settings) {
            Settings changed = settings;
            changed.gameDir = c.gameFolder;
            return changed;
        }));
        // A provider can still hold the previous case's value while it reloads. The wait therefore
        // asks for the expected folder and for all three checks to have a value and no reload
        // under way.
        ASSERT_TRUE(runUntil([&] {
            const auto& game = (*container).read(GameFolderChain::gameFolder);
            const auto& mods = (*container).read(GameFolderChain::canWriteToModsFolder);
            const auto& vmparams = (*container).read(GameFolderChain::canWriteToStarsectorFolder);
            return game.hasValue() && !game.isLoading() && *game.valueOrNull() == c.gameFolder && mods.hasValue() &&
                   !mods.isLoading() && vmparams.hasValue() && !vmparams.isLoading();
        }));
        // The application's own checks, over the real folders.
        auto modsGuard = std::unique_ptr<QWidget>(disableIfCannotWriteMods(*container, new QPushButton));
        auto gameGuard = std::unique_ptr<QWidget>(disableIfCannotWriteGameFolder(*container, new QPushButton));
        EXPECT_FALSE(static_cast<Disable*>(modsGuard.get())->isChildEnabled());
        EXPECT_FALSE(static_cast<Disable*>(gameGuard.get())->isChildEnabled());
        const QString modsTip = MovingTooltip::of(modsGuard.get())->text();
        EXPECT_TRUE(modsTip.contains(c.modsGuardSays)) << modsTip.toStdString();
        // A folder that does not exist must not be explained as a permission problem, which would
        // send the user after the wrong cause.
        EXPECT_FALSE(modsTip.contains(QStringLiteral("write permission"))) << modsTip.toStdString();
        // An empty expectation means that this case makes no claim about the game folder's
        // tooltip. Searching for an empty string would succeed with any text and prove nothing.
        if (!c.gameGuardSays.isEmpty()) {
            const QString gameTip = MovingTooltip::of(gameGuard.get())->text();
            EXPECT_TRUE(gameTip.contains(c.gameGuardSays)) << gameTip.toStdString();
            EXPECT_FALSE(gameTip.contains(QStringLiteral("write permission"))) << gameTip.toStdString();
        }
    }
}

TEST_F(ModControlsInstallTest, AddButtonSendsArchivesAsOneBatchAndEachModInfoFolderAsItsOwnEntry) {
    ScopedContainer container;
    const auto stopped = modControlsFixedFlag(QStringLiteral("test.modControls.notRunning"), false);
    const auto writable = modControlsFixedFlag(QStringLiteral("test.modControls.canWrite"), true);
    ASSERT_TRUE(modControlsSettled(*container, stopped));
    ModControlsAnswers answers;
    // The scripted picker is declared before the scope that puts it in use, so it outlives that
    // scope.
    ScopedFilePickers scoped(answers);
    AddNewModsButton button(*container, {QString(), {}, &stopped, &writable});
    // The shell's follower of the download list: an entry joining it is an activity started.
    QObject follower;
    connectDownloadsToActivity(*container, &follower);

    // An empty answer is what a cancelled picker gives: the question was asked once, and no entry
    // may appear.
    answers.files = {};
    button.button()->click();
    EXPECT_EQ(answers.asked, 1);
    EXPECT_TRUE((*container).read(downloadManager).isEmpty());

    // Maps each source in the current batch to whether it has a download entry. A map makes the
    // comparison independent of the order of entries, and without a batch it is simply empty.
    const auto batchSources = [&] {
        QMap<QString, bool> sources;
        if (const auto batch = (*container).read(batchInstallationProvider))
            for (const auto& entry : batch->entries) sources.insert(entry->source, entry->download != nullptr);
        return sources;
    };
    // Archives go to the installer together, as one batch without a download entry.
    const QString first = writeFile(QStringLiteral("a.zip"), "not really a zip");
    const QString second = writeFile(QStringLiteral("b.7z"), "not really a 7z");
    answers.files = {first, second};
    button.button()->click();
    const QMap<QString, bool> archives{{first, false}, {second, false}};
    ASSERT_TRUE(runUntil([&] { return batchSources() == archives; }))
        << QStringList(batchSources().keys()).join(QStringLiteral(", ")).toStdString() << " started "
        << (*container).read(ActivityState::startedCount);
    // Two archives, one activity: had they been sent one by one, the count would be 2.
    EXPECT_EQ((*container).read(ActivityState::startedCount), 1);
    EXPECT_TRUE((*container).read(downloadManager).isEmpty());
    // The first batch has to finish before the next pick, so that the folder's entry is seen as a
    // batch of its own and not beside the archives.
    ASSERT_TRUE(runUntil([&] { return (*container).read(batchInstallationProvider)->isFinished(); }, 60s));

    // A picked mod_info.json stands for its folder, with an installation entry of its own.
    const QString modInfo = writeFile(QStringLiteral("mods/ModB/mod_info.json.disabled"), "{}");
    answers.files = {modInfo};
    button.button()->click();
    // Read right after the click without running the event loop, so the entry must be added during
    // the click itself.
    const QList<Download> downloads = (*container).read(downloadManager);
    ASSERT_EQ(downloads.size(), 1);
    EXPECT_EQ(downloads.first().displayName, QStringLiteral("mod_info.json.disabled"));
    // The entry keeps the path of the picked file, while the batch below has its folder, path
    // mods/ModB, as the source.
    EXPECT_EQ(downloads.first().url, modInfo);
    const QMap<QString, bool> folder{{path(QStringLiteral("mods/ModB")), true}};
    ASSERT_TRUE(runUntil([&] { return batchSources() == folder; }));
    // The archives' batch started one activity, the folder's installation entry another.
    EXPECT_TRUE(runUntil([&] { return (*container).read(ActivityState::startedCount) == 2; }))
        << (*container).read(ActivityState::startedCount);
    ASSERT_TRUE(runUntil([&] { return (*container).read(batchInstallationProvider)->isFinished(); }, 60s));
}

TEST_F(ModControlsInstallTest, RefreshTurnsWhileBusyAndAPressForgetsCachesAndReloads) {
    ScopedAppLanguage english(QLocale::English);
    ScopedContainer container;
    RefreshModsButton button(*container);
    EXPECT_EQ(MovingTooltip::of(&button)->text(), QStringLiteral("Refresh mods and recheck versions"));
    // A new button may start out busy with the first load, so the test waits for rest before it
    // looks at the effect of its own calls.
    ASSERT_TRUE(runUntil([&] { return !button.isBusy(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(button.isEnabled());

    // The caller can declare itself busy too. That disables the button and turns its icon although
    // no refresh was pressed.
    button.setCallerBusy(true);
    EXPECT_FALSE(button.isEnabled());
    const double before = button.rotation();
    // The angle is compared with an earlier reading because its value depends on timing; any
    // change proves that it turns.
    ASSERT_TRUE(runUntil([&] { return button.rotation() != before; }));
    button.setCallerBusy(false);
    ASSERT_TRUE(runUntil([&] { return !button.isBusy(); }, std::chrono::seconds(60)));

    // This flag and the icon cache are static and shared across tests, so the flag is set to a
    // known value here and cleared again after the checks.
    VersionCheckerAsyncProvider::clearCacheOnNextCheck = false;
    // A made-up entry: its disappearance shows that the press emptied the cache, whatever else was
    // stored there.
    ModVariant::iconCache().insert(QStringLiteral("modcontrols_refresh"), QStringLiteral("/x/icon.png"));
    int invalidated = 0;
    (*container).notifier(refreshChangelogInvalidator).set([&](ProviderContainer&) { ++invalidated; });
    button.click();
    // Checked before the event loop runs again: the press must mark the caches as stale at once,
    // ahead of the reload that depends on it.
    EXPECT_TRUE(VersionCheckerAsyncProvider::clearCacheOnNextCheck);
    EXPECT_EQ(ModVariant::iconCache().find(QStringLiteral("modcontrols_refresh")), std::nullopt);
    EXPECT_EQ(invalidated, 1);
    VersionCheckerAsyncProvider::clearCacheOnNextCheck = false;
    // Lets the reload come to rest while the button and the container still exist.
    ASSERT_TRUE(runUntil([&] { return !button.isBusy(); }, std::chrono::seconds(60)));
}
