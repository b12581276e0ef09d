/*
 * Keeps the settings record as state in memory and in step with a file. Local changes go through
 * applyChange, which sets the state at once, and then into a pending record that a single-shot
 * timer writes when changes pause. What another process wrote arrives through the folder watcher
 * or as the result of a write, and adoptFileState makes it the state. Retiring the container
 * writes the pending record one last time; after that neither side reaches the other.
 */
#include "halyx/settings/app_settings_notifier.h"

#include "halyx/settings/settings_file_manager.h"
#include "utils/game/game_folder_paths.h"
#include "utils/logging.h"
#include "utils/logging/logging_setup.h"
#include "utils/map_diff.h"

#include <QFileInfo>

// Pairs with the extern template declaration in the header; without it, code using
// ValueNode<Settings> would not link.
template class ValueNode<Settings>;

namespace {

// Logging keeps its own copy of the crash-report choice; it is reconfigured in the background.
QCoro::Task<> applyCrashReportingToLogging(bool allowed) {
    // Failures end here as a warning, because the callers drop the task and would never see the
    // exception.
    try {
        auto task = modifyLoggingSettings([allowed](const LoggingSettings& settings) {
            return settings.copyWith({.allowSentryReporting = allowed});
        });
        co_await task;
    } catch (...) {
        Fimber::w(QStringLiteral("Error reading crash reporting setting."), std::current_exception());
    }
}

}  // namespace

Settings recalculatePathsIfNeeded(const Settings& previous, const Settings& next) {
    // An unset or unchanged game folder leaves the derived folders alone, so a mods folder changed
    // by itself is kept.
    if (!next.gameDir || next.gameDir == previous.gameDir) return next;
    Settings result = next;
    if (!next.hasCustomModsDir) result.modsDir = generateModsFolderPath(*next.gameDir);
    // The custom core folder lives apart, in customCoreFolderPath.
    result.gameCoreDir = generateGameCorePath(*next.gameDir);
    return result;
}

AppSettingNotifier::AppSettingNotifier(SettingsFileManager* fileManager, std::chrono::milliseconds writeDelay)
    : fileManager_(fileManager), writeDelay_(writeDelay) {
    writeTimer_.setSingleShot(true);
    // A coarse timer may fire early; the quiet time is what collapses a burst into one write.
    writeTimer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&writeTimer_, &QTimer::timeout, [this] { writePending(); });
}

// Drops a write that is still waiting; onContainerRetired is the place that makes it early.
AppSettingNotifier::~AppSettingNotifier() { writeTimer_.stop(); }

SettingsFileManager& AppSettingNotifier::fileManager() {
    return fileManager_ != nullptr ? *fileManager_ : SettingsFileManager::instance();
}

Settings AppSettingNotifier::build(Ref&) {
    Settings settings;
    if (!settingsLoaded_) {
        try {
            const std::optional<Settings> loaded = fileManager().loadSync();
            if (!loaded) {
                // The state becomes what writeSync returns, which may differ from the record
                // passed in.
                settings = fileManager().writeSync(Settings());
                Fimber::w(QStringLiteral("Failed to load settings, using defaults."));
            } else {
                settings = *loaded;
            }
        } catch (...) {
            Fimber::w(QStringLiteral("Error building settings notifier"), std::current_exception());
            throw;
        }
        // Set only once loading succeeded, so after a build that threw, the next one reads the
        // file again.
        settingsLoaded_ = true;
        fileWatcher_ = std::make_unique<QFileSystemWatcher>();
        // The file is replaced by a rename, which only its folder sees.
        fileWatcher_->addPath(QFileInfo(fileManager().settingsFile()).absolutePath());
        QObject::connect(fileWatcher_.get(), &QFileSystemWatcher::directoryChanged, [this] { pickUpFileChanges(); });
    } else if (current_) {
        // Built again: the file would only give an older state.
        settings = *current_;
    }
    // A choice not made yet counts as no.
    applyCrashReportingToLogging(settings.allowCrashReporting.value_or(false));
    const Settings result = applyDefaultsIfNeeded(settings);
    current_ = result;
    return result;
}

Settings AppSettingNotifier::applyDefaultsIfNeeded(const Settings& settings) {
    Settings withGameFolder = settings;
    bool changed = false;
    if (!settings.gameDir || settings.gameDir->isEmpty()) {
        withGameFolder.gameDir = defaultGamePath();
        changed = true;
    }
    // The loaded record serves as the previous one, so a default game folder filled in above
    // counts as new and the core and mods folders are derived from it.
    const Settings result = recalculatePathsIfNeeded(settings, withGameFolder);
    if (result != withGameFolder) changed = true;
    // Only the file write is scheduled here; the state itself is set by build returning the
    // result.
    if (changed) scheduleWriteSettingsUnawaited(result);
    return result;
}

void AppSettingNotifier::setCurrent(const Settings& settings) {
    // Set together with the state, so that a later build starts from the latest record.
    current_ = settings;
    setState(settings);
}

std::optional<Settings> AppSettingNotifier::applyChange(const std::function<Settings(const Settings&)>& change) {
    // A copy, since setCurrent replaces the state while the old record is still needed for the
    // logged comparison.
    const Settings current = state();
    Settings next = change(current);
    if (next == current) {
        Fimber::v([next] { return QStringLiteral("No settings change: ") + next.toString(); });
        return std::nullopt;
    }

    if (current.allowCrashReporting != next.allowCrashReporting) {
        const bool allowed = next.allowCrashReporting.value_or(false);
        Fimber::i(allowed ? QStringLiteral("Crash reporting enabled.") : QStringLiteral("Crash reporting disabled."));
        applyCrashReportingToLogging(allowed);
    }

    next = recalculatePathsIfNeeded(current, next);
    setCurrent(next);
    Fimber::i(QStringLiteral("Settings updated: ") + compareWith(toJson(current), toJson(next)).toString());
    return next;
}

QCoro::Task<Settings> AppSettingNotifier::update(std::function<Settings(const Settings&)> change) {
    const std::optional<Settings> next = applyChange(change);
    if (!next) co_return state();
    auto written = scheduleWriteSettings(*next);
    co_await written;
    // Each caller gets the record its own change produced, even when the write also covered later
    // changes.
    co_return *next;
}

void AppSettingNotifier::updateUnawaited(const std::function<Settings(const Settings&)>& change) {
    if (const std::optional<Settings> next = applyChange(change)) scheduleWriteSettingsUnawaited(*next);
}

void AppSettingNotifier::onContainerRetired() {
    writeTimer_.stop();
    // The new container's notifier reads the file itself; this one's state is left alone.
    retired_ = true;
    fileWatcher_.reset();
    // Still writes although retired_ is set, since writePending does not check it; changes that
    // come back with this write are ignored by adoptFileState.
    writePending();
}

QCoro::Task<> AppSettingNotifier::scheduleWriteSettings(const Settings& settings) {
    if (retired_) {
        Fimber::w(QStringLiteral("A settings change was not written: the application restarted."));
        Completer<> refused;
        refused.completeError(std::make_exception_ptr(
            HalyxException(QStringLiteral("Settings changed after the application restarted."))));
        return refused.future();
    }
    scheduleWriteSettingsUnawaited(settings);
    // The call above guarantees a completer that is not completed yet. A whole burst shares it, so
    // its callers all wait for the same write.
    return pendingWrite_->future();
}

void AppSettingNotifier::scheduleWriteSettingsUnawaited(const Settings& settings) {
    if (retired_) {
        Fimber::w(QStringLiteral("A settings change was not written: the application restarted."));
        return;
    }
    // Callers already waiting now wait for this write, of the newer record.
    writeTimer_.stop();
    pendingRecord_ = settings;
    if (!pendingWrite_ || pendingWrite_->isCompleted()) pendingWrite_.emplace();
    // Starting over postpones the write: with the default 300 ms, changes at 0, 200 and 400 ms
    // lead to one write at about 700 ms.
    writeTimer_.start(writeDelay_);
}

void AppSettingNotifier::writePending() {
    if (!pendingWrite_ || !pendingRecord_) return;
    // Completer and record are taken out before writing, so a change made while the outcome is
    // handled starts a new burst with its own completer.
    Completer<> completer = *pendingWrite_;
    const Settings record = *pendingRecord_;
    pendingWrite_.reset();
    pendingRecord_.reset();
    try {
        const Settings written = fileManager().writeSync(record);
        // Another process's changes came with the write.
        if (written != record) adoptFileState(mergeChangedFields(record, written, state()));
        completer.complete();
    } catch (...) {
        // writeSync has logged it; every caller of the burst learns of it.
        completer.completeError(std::current_exception());
    }
}

void AppSettingNotifier::pickUpFileChanges() {
    if (retired_ || !current_) return;
    try {
        // The watcher also reports this process's own writes and other files in the folder, so a
        // call may find nothing to adopt.
        if (const std::optional<Settings> merged = fileManager().pickUpChangesSync(state())) adoptFileState(*merged);
    } catch (...) {
        Fimber::w(QStringLiteral("Error reading the settings another process wrote."), std::current_exception());
    }
}

void AppSettingNotifier::adoptFileState(const Settings& settings) {
    const Settings current = state();
    if (retired_ || settings == current) return;
    // Adopted settings bypass applyChange, so logging has to be told of a changed choice here as
    // well.
    if (current.allowCrashReporting != settings.allowCrashReporting) {
        applyCrashReportingToLogging(settings.allowCrashReporting.value_or(false));
    }
    // The waiting write would otherwise put back what the other process replaced.
    if (pendingRecord_) pendingRecord_ = settings;
    // No write is scheduled for the adopted record; if one was already waiting, it now carries
    // these settings.
    setCurrent(settings);
    Fimber::i(QStringLiteral("Settings changed by another process: ") +
              compareWith(toJson(current), toJson(settings)).toString());
}

const NotifierProvider<AppSettingNotifier> appSettings(QStringLiteral("appSettings"));

const Provider<bool> onlyEnabledModsProvider(QStringLiteral("onlyEnabledModsProvider"),
                                             [](Ref& ref) { return ref.watch(appSettings).onlyEnabledMods; });

const Provider<AiSummaryMode> effectiveCatalogAiSummaryModeProvider(
    QStringLiteral("effectiveCatalogAiSummaryModeProvider"), [](Ref& ref) {
        const Settings& settings = ref.watch(appSettings);
        // The stored mode is not touched while AI features are off, so turning them on again
        // brings the user's choice back.
        return settings.enableAiFeatures ? settings.catalogAiSummaryMode : AiSummaryMode::never;
    });
