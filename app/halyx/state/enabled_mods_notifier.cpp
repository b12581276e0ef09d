/*
 * Keeps the list of enabled mods in step with enabled_mods.json. A build returns the content last
 * held, or an empty one, without touching the file, and queues a refresh behind its own lock. That
 * refresh finds the mods folder, creates the file if there is none, starts the poll and publishes
 * what it read. Events of the poll queue further refreshes, while enabling or disabling a mod
 * reads, edits, writes and publishes in one turn of the same lock. New content goes through
 * publish, which also keeps it in held_; a failed read sets an error state instead.
 */
#include "halyx/state/enabled_mods_notifier.h"

#include "starsector_json/starsector_json_reader.h"
#include "utils/store/atomic_write.h"
#include "utils/files/file_helpers.h"
#include "utils/logging.h"

#include <QDir>
#include <QFileInfo>

#include <qcoro/qcorotimer.h>

QString describeEnabledMods(const EnabledMods& content) {
    return QStringLiteral("EnabledMods(enabledMods: {") + content.enabledMods.join(QStringLiteral(", ")) +
           QStringLiteral("})");
}

EnabledModsNotifier::EnabledModsNotifier(const OptionalPathProvider& modsFolder,
                                         std::chrono::milliseconds pollInterval)
    : modsFolder_(modsFolder), pollInterval_(pollInterval) {}

// Closing the channel ends the wait in forwardPollEvents, which would otherwise stay suspended.
EnabledModsNotifier::~EnabledModsNotifier() { closePoll(); }

QString EnabledModsNotifier::enabledModsFile(const QString& modsFolder) {
    return QDir(modsFolder).filePath(QLatin1String(fileName));
}

EnabledMods EnabledModsNotifier::readEnabledModsFile(const QString& file) {
    const QString text = readAsStringUtf8OrLatin1(file);
    return EnabledMods::fromJson(parseStarsectorJson(text));
}

void EnabledModsNotifier::writeEnabledModsFile(const QString& file, const EnabledMods& content) {
    writeFileAtomically(file, jsonEncodePrettily(toJson(content)).toUtf8());
}

QCoro::Task<EnabledMods> EnabledModsNotifier::build(Ref& ref) {
    ref_.emplace(ref);
    // A new build may be for another mods folder: the next refresh polls the file it finds.
    closePoll();
    auto locking = lock_.lock();
    // Waits for a refresh or change already under way, so that held_ below includes its result.
    const AsyncMutex::Guard guard = co_await locking;
    // Queued behind the lock this build holds; it replaces the content as soon as it ran.
    refreshEnabledMods();
    co_return held_ ? EnabledMods(*held_) : EnabledMods();
}

void EnabledModsNotifier::refreshEnabledMods() {
    // Detached: the refresh reports its own problems.
    refresh();
}

QCoro::Task<> EnabledModsNotifier::refresh() {
    // Suspends on this notifier's lock and file: the container must outlive it.
    const ProviderComputationHold hold = container().holdWhileRunning();
    const LifetimeToken alive = lifetimeToken();
    auto locking = lock_.lock();
    const AsyncMutex::Guard guard = co_await locking;
    // The wait for the lock may have outlasted the notifier, so no member is touched before the
    // token is checked.
    if (alive.expired() || !ref_) co_return;

    // Copied because build replaces ref_ before it takes the lock: the member can change while
    // this coroutine is suspended below.
    Ref ref = *ref_;
    std::optional<QString> modsFolder;
    std::exception_ptr failure;
    try {
        auto watching = watchSettled(ref, modsFolder_);
        modsFolder = co_await watching;
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed provider, no configured folder and a path that is no directory all end alike: an
    // empty list is published and no file is created.
    if (failure || !modsFolder || !QFileInfo(*modsFolder).isDir()) {
        publish(EnabledMods());
        co_return;
    }

    const QString file = enabledModsFile(*modsFolder);
    if (!QFileInfo::exists(file)) {
        try {
            QDir().mkpath(QFileInfo(file).absolutePath());
            // Only where none exists: the game's launcher may have written one meanwhile.
            writeNewFileAtomically(file, QByteArray::fromStdString(toJson(EnabledMods()).dump()));
        } catch (...) {
            Fimber::e(QStringLiteral("Failed to create enabled mods file at ") + file, std::current_exception());
        }
    }
    ensurePoll(file);
    // Still absent when the creation above failed, which was only logged. That counts as an empty
    // list, not as a read error.
    if (!QFileInfo::exists(file)) {
        publish(EnabledMods());
        co_return;
    }

    try {
        publish(readEnabledModsFile(file));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Shown as the provider's error; the previous content stays readable beside it.
        Fimber::e(QStringLiteral("Failed to read ") + file, failure);
        setState(AsyncValue<EnabledMods>::error(failure, held_));
    }
}

void EnabledModsNotifier::ensurePoll(const QString& file) {
    // A running poll is kept whatever file is passed, so a change of folder takes effect only
    // after closePoll, which build calls.
    if (isPolling()) return;
    poll_.emplace();
    // Both run until the channel closes.
    pollFileForModification(file, *poll_, static_cast<int>(pollInterval_.count()));
    forwardPollEvents(*poll_, lifetimeToken(), this);
}

// Static, with the channel and the token taken by value, so the loop needs nothing of the notifier
// until it knows that it is still there.
QCoro::Task<> EnabledModsNotifier::forwardPollEvents(Channel<std::optional<QString>> events,
                                                     LifetimeToken alive, EnabledModsNotifier* notifier) {
    while (true) {
        auto receiving = events.receive();
        const std::optional<std::optional<QString>> event = co_await receiving;
        // An empty outer optional means the channel is closed. The path inside an event is not
        // looked at: any event leads to a full refresh.
        if (!event || alive.expired()) co_return;
        notifier->refreshEnabledMods();
    }
}

void EnabledModsNotifier::closePoll() {
    if (poll_) poll_->close();
    poll_.reset();
}

QCoro::Task<> EnabledModsNotifier::enableMod(QString modId, bool enabled) {
    auto changing = changeMod(std::move(modId), enabled);
    co_await changing;
}

QCoro::Task<> EnabledModsNotifier::disableMod(QString modId) {
    auto changing = changeMod(std::move(modId), false);
    co_await changing;
}

QCoro::Task<> EnabledModsNotifier::changeMod(QString modId, bool enabled) {
    const ProviderComputationHold hold = container().holdWhileRunning();
    auto locking = lock_.lock();
    // Held until the content is published, so no refresh or second change can come between the
    // read and the write and lose an edit.
    const AsyncMutex::Guard guard = co_await locking;
    auto reading = container().future(modsFolder_);
    const std::optional<QString> modsFolder = co_await reading;
    if (!modsFolder) co_return;

    const QString file = enabledModsFile(*modsFolder);
    // The game's launcher may have changed the file since the last poll: start from what is on
    // disk now, so its edit is kept.
    EnabledMods current = held_.value_or(EnabledMods());
    if (QFileInfo::exists(file)) {
        try {
            current = readEnabledModsFile(file);
        } catch (const std::exception& error) {
            Fimber::w(QStringLiteral("Could not read ") + file +
                          QStringLiteral(" before changing it; starting from the last content read."),
                      error);
        }
    }
    EnabledMods next = current;
    if (enabled) {
        // From [a, b], enabling b leaves [a, b] and enabling c gives [a, b, c]; disabling a turns
        // [a, b, a] into [b]. The file is written even when the list stays the same.
        if (!next.enabledMods.contains(modId)) next.enabledMods.append(modId);
    } else {
        next.enabledMods.removeAll(modId);
    }
    Fimber::d(QStringLiteral("Writing enabled mods to enabled_mods.json: ") + describeEnabledMods(next));
    // Must come before publish: if it throws, held_ and the state still match the old file.
    writeEnabledModsFile(file, next);
    // Taken before the content is moved away.
    const qsizetype count = next.enabledMods.size();
    publish(std::move(next));
    Fimber::i((enabled ? QStringLiteral("Enabled mod ") : QStringLiteral("Disabled mod ")) + modId +
              QStringLiteral(" in enabled_mods.json. ") + QString::number(count) + QStringLiteral(" now enabled."));
}

void EnabledModsNotifier::publish(EnabledMods content) {
    // Has to be worked out before held_ is filled. It is true only around the first setData, for
    // updateShouldNotify: a first empty list is news, a second one is not.
    firstRead_ = !held_;
    held_ = content;
    setData(std::move(content));
    firstRead_ = false;
}
