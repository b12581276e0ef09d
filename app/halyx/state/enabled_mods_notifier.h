#pragma once

#include "halyx/state/state_inputs.h"
#include "models/enabled_mods.h"
#include "utils/state/async_mutex.h"
#include "utils/state/channel.h"
#include "utils/state/provider_container.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

// The game's enabled_mods.json in the mods folder: the ids of the mods the game loads. The
// content is read when the provider is built and again whenever the file changes on disk (the
// game's own launcher edits it too); Halyx writes it only through enableMod and disableMod.
// Reads and writes of the file take turns under one lock.
class EnabledModsNotifier final : public AsyncNotifier<EnabledMods> {
public:
    static constexpr const char* fileName = "enabled_mods.json";
    static constexpr std::chrono::milliseconds defaultPollInterval{1500};

    explicit EnabledModsNotifier(const OptionalPathProvider& modsFolder,
                                 std::chrono::milliseconds pollInterval = defaultPollInterval);
    ~EnabledModsNotifier() override;
    Q_DISABLE_COPY_MOVE(EnabledModsNotifier)

    QCoro::Task<EnabledMods> build(Ref& ref) override;

    // Adds the id to the file (or, with `enabled` false, removes it), then publishes the new
    // content. Does nothing when no mods folder is configured; a failed write reaches the
    // caller and changes nothing.
    QCoro::Task<> enableMod(QString modId, bool enabled = true);
    QCoro::Task<> disableMod(QString modId);

    // Reads the file again, after the operations already waiting for the lock. Returns at once.
    void refreshEnabledMods();

    // The file inside a mods folder.
    static QString enabledModsFile(const QString& modsFolder);
    // The file's content, read with the game's lenient JSON reader. Throws when it cannot be
    // read or understood.
    static EnabledMods readEnabledModsFile(const QString& file);
    // Replaces the file atomically with the content, indented by two spaces. Throws
    // FileSystemException.
    static void writeEnabledModsFile(const QString& file, const EnabledMods& content);

    // Whether the file (or its absence) has been read since the notifier was made; before that the
    // content is the empty value the first build starts with.
    bool hasReadFile() const { return held_.has_value(); }
    // The first read is news even when its content equals that empty value: views that wait for
    // the file hear of it.
    bool updateShouldNotify(const AsyncValue<EnabledMods>& previous, const AsyncValue<EnabledMods>& next) const {
        return firstRead_ || !(previous == next);
    }

    // The poll of the file is running.
    bool isPolling() const { return poll_ && !poll_->isClosed(); }

private:
    QCoro::Task<> refresh();
    QCoro::Task<> changeMod(QString modId, bool enabled);
    void ensurePoll(const QString& file);
    void closePoll();
    void publish(EnabledMods content);
    static QCoro::Task<> forwardPollEvents(Channel<std::optional<QString>> events, LifetimeToken alive,
                                           EnabledModsNotifier* notifier);

    const OptionalPathProvider& modsFolder_;
    std::chrono::milliseconds pollInterval_;
    std::optional<Ref> ref_;
    std::optional<EnabledMods> held_;
    bool firstRead_ = false;
    AsyncMutex lock_;
    std::optional<Channel<std::optional<QString>>> poll_;
};

// "EnabledMods(enabledMods: {a, b})".
QString describeEnabledMods(const EnabledMods& content);
