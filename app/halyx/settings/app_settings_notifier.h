#pragma once

// The current settings, behind the provider `appSettings`. Everything in Halyx reads settings
// from it (most readers select one field, listeners through settingsSelector) and changes them
// only through AppSettingNotifier::update; the file is written 300 ms after the last change.
// Changes that another Halyx on the same configuration folder writes to the file become the
// state too.

#include "halyx/settings/settings.h"
#include "halyx/settings/settings_enums.h"
#include "utils/state/completer.h"
#include "utils/state/provider_container.h"

#include <QFileSystemWatcher>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class SettingsFileManager;

class AppSettingNotifier final : public Notifier<Settings> {
public:
    static constexpr std::chrono::milliseconds defaultWriteDelay{300};

    // `fileManager` null means SettingsFileManager::instance(), taken at the first build.
    explicit AppSettingNotifier(SettingsFileManager* fileManager = nullptr,
                                std::chrono::milliseconds writeDelay = defaultWriteDelay);
    ~AppSettingNotifier() override;
    AppSettingNotifier(const AppSettingNotifier&) = delete;
    AppSettingNotifier& operator=(const AppSettingNotifier&) = delete;

    // Loads the file once (defaults, written at once, when there is none or it is unreadable),
    // copies the crash-report choice into logging, and fills in the game folder and the
    // folders derived from it when none is set. From then on it watches the file's folder for
    // another process's writes.
    Settings build(Ref& ref) override;

    // Calls `change` once, at once, with the current settings. An equal result changes
    // nothing and completes at once. Otherwise the result (with the mods and core folders
    // derived again when the game folder changed) is the state before this returns, and the
    // task completes with it once the file has been written: one write for every burst of
    // changes less than the write delay apart, failing every waiting caller when it fails.
    QCoro::Task<Settings> update(std::function<Settings(const Settings&)> change);
    // The same for a caller that does not wait for the file: the state changes at once and the
    // write follows with the burst, with nobody left waiting for it.
    void updateUnawaited(const std::function<Settings(const Settings&)>& change);

    std::chrono::milliseconds writeDelay() const { return writeDelay_; }

    // The container was given up (a soft restart): the waiting write, the newest state, is
    // made now; later changes are not written, they would overwrite the new state's.
    void onContainerRetired();

private:
    SettingsFileManager& fileManager();
    void setCurrent(const Settings& settings);
    // Sets the changed settings as the state; none when `change` changed nothing.
    std::optional<Settings> applyChange(const std::function<Settings(const Settings&)>& change);
    Settings applyDefaultsIfNeeded(const Settings& settings);
    QCoro::Task<> scheduleWriteSettings(const Settings& settings);
    // The same without a waiter: nobody would ever resume a future that is dropped at once.
    void scheduleWriteSettingsUnawaited(const Settings& settings);
    void writePending();
    // Another process's changes, read from the file, become the state (and the waiting write's
    // record): the fields this process changed and has not written yet keep its values.
    void pickUpFileChanges();
    void adoptFileState(const Settings& settings);

    SettingsFileManager* fileManager_;
    std::chrono::milliseconds writeDelay_;
    bool settingsLoaded_ = false;
    // The state last set by this notifier; a later build starts from it instead of the file.
    std::optional<Settings> current_;
    QTimer writeTimer_;
    std::optional<Settings> pendingRecord_;
    std::optional<Completer<>> pendingWrite_;
    bool retired_ = false;
    std::unique_ptr<QFileSystemWatcher> fileWatcher_;
};

// From a previous record to the next: when the next one sets a game folder other than the
// previous one's, its core folder, and unless it uses a custom mods folder its mods folder,
// are derived from the game folder.
Settings recalculatePathsIfNeeded(const Settings& previous, const Settings& next);

extern const NotifierProvider<AppSettingNotifier> appSettings;
// Instantiated once, in app_settings_notifier.cpp.
extern template class ValueNode<Settings>;

// One settings field, or a small projection of the settings (a function returning a value with
// operator==), as a provider that is news only when it changes:
// `settingsSelector<&Settings::useTopToolbar>()`. Pages listen through it to the fields they
// show, so an unrelated settings write rebuilds nothing.
template <auto part>
const auto& settingsSelector() {
    return selector<appSettings, part>();
}

// The viewers' only-enabled-mods switch.
extern const Provider<bool> onlyEnabledModsProvider;
// The catalog's summary mode in force: the chosen one while AI features are on, else never.
extern const Provider<AiSummaryMode> effectiveCatalogAiSummaryModeProvider;
