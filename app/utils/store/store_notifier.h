#pragma once

#include "utils/state/async_mutex.h"
#include "utils/store/generic_settings_manager.h"
#include "utils/logging.h"
#include "utils/state/provider_container.h"

#include <QDateTime>

#include <boost/core/demangle.hpp>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <concepts>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeinfo>

// A notifier that takes this on makes its listeners hear of every state it sets, also of one
// equal to the one before (the state container asks updateShouldNotify).
class NotifyOnNewState {
public:
    // True unless both are the very same object.
    template <class V>
    bool updateShouldNotify(const V& previous, const V& next) const {
        return &previous != &next;
    }
};

// The base of every notifier whose state lives in a store file. The first build reads the
// file (and backs it up when the last backup is older than 30 minutes); later builds give the
// held state. Changes go through updateState, one at a time, and are written after the
// store's quiet time. A subclass gives createSettingsManager and createDefaultState:
//
//     class CategoryManagerNotifier final : public GenericSettingsAsyncNotifier<Categories> {
//         std::unique_ptr<GenericAsyncSettingsManager<Categories>> createSettingsManager() override {
//             return std::make_unique<CategorySettingsManager>();
//         }
//         Categories createDefaultState() override { return {}; }
//     };
//
// Change the state only through updateState: it keeps the held state, the file and the
// listeners in step.
template <class T>
requires std::equality_comparable<T>
class GenericSettingsAsyncNotifier : public AsyncNotifier<T>, public NotifyOnNewState {
public:
    // A backup older than this is renewed at the first build.
    static constexpr std::chrono::minutes backupInterval{30};

    QCoro::Task<T> build(Ref& ref) override;

    // Applies `mutator` (current state -> new state, at once or as a task) after every
    // update asked for before it. A new state equal to the current one changes nothing and is
    // not written, unless `skipChangeCheck`. Waits for the first load: a store that could not
    // be read is never overwritten by a change made without its contents. A mutator must not
    // call updateState of its own notifier.
    template <class Mutator>
    QCoro::Task<T> updateState(Mutator mutator, bool skipChangeCheck = false);

    // The container was given up (a soft restart): a change made from now on is not written,
    // it would overwrite what the new state writes.
    void onContainerRetired() {
        if (settingsManager_) settingsManager_->stopWriting();
    }

    // The store, made on first use by createSettingsManager, packing its backups with the
    // container's packer.
    GenericAsyncSettingsManager<T>& settingsManager() {
        if (!settingsManager_) {
            settingsManager_ = createSettingsManager();
            settingsManager_->packBackupsWith(this->container().read(backupPacker));
        }
        return *settingsManager_;
    }

protected:
    virtual std::unique_ptr<GenericAsyncSettingsManager<T>> createSettingsManager() = 0;
    // The state when the file is missing or cannot be understood, or when none is held yet.
    virtual T createDefaultState() = 0;
    // The state read at the first build, brought up to date before it becomes the state (for
    // a store whose defaults change between runs or languages). A result unequal to what was
    // read is written.
    virtual T upgradeLoadedState(const T& loaded) { return loaded; }

private:
    QString notifierName() const { return QString::fromStdString(boost::core::demangle(typeid(*this).name())); }

    std::unique_ptr<GenericAsyncSettingsManager<T>> settingsManager_;
    bool isLoaded_ = false;
    // The state last set; the container's state is not readable inside a build.
    std::optional<T> heldState_;
    AsyncMutex updateLock_;
};

template <class T>
requires std::equality_comparable<T> QCoro::Task<T> GenericSettingsAsyncNotifier<T>::build(Ref&) {
    // Rebuilding never reads the file again: the held state is newer than it.
    // A copy: QCoro moves from a non-const lvalue given to co_return.
    if (isLoaded_ && heldState_) co_return T(*heldState_);
    Fimber::i(QStringLiteral("Building settings notifier: ") + notifierName());
    std::exception_ptr failure;
    std::optional<T> loaded;
    try {
        // The backup is made on the worker beside the decode, of the bytes read: it exists
        // when this build gives its state and holds the file before any write of it.
        loaded = co_await settingsManager().read(createDefaultState(), false,
                                                 std::chrono::duration_cast<std::chrono::milliseconds>(backupInterval));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Fimber::w(QStringLiteral("Error building settings notifier"), failure);
        std::rethrow_exception(failure);
    }
    T upgraded = upgradeLoadedState(*loaded);
    if (!(upgraded == *loaded)) {
        // The write runs after the quiet time; its failure is logged by the store.
        settingsManager().scheduleWrite(upgraded);
    }
    heldState_ = upgraded;
    isLoaded_ = true;
    co_return upgraded;
}

template <class T>
requires std::equality_comparable<T>
template <class Mutator>
QCoro::Task<T> GenericSettingsAsyncNotifier<T>::updateState(Mutator mutator, bool skipChangeCheck) {
    const ProviderComputationHold hold = this->container().holdWhileRunning();
    auto locking = updateLock_.lock();
    const AsyncMutex::Guard guard = co_await locking;
    std::exception_ptr failure;
    try {
        if (!isLoaded_) co_await this->future();
        const T current = heldState_ ? *heldState_ : createDefaultState();
        std::optional<T> next;
        if constexpr (std::is_same_v<std::invoke_result_t<Mutator&, const T&>, QCoro::Task<T>>) {
            next = co_await mutator(current);
        } else {
            next = mutator(current);
        }
        if (!skipChangeCheck && *next == current) {
            Fimber::v([] { return QStringLiteral("No settings change detected."); });
            co_return *next;
        }
        heldState_ = *next;
        this->setData(*next);
        // The write runs after the quiet time; its failure is logged by the store.
        settingsManager().scheduleWrite(*next);
        co_return *next;
    } catch (...) {
        failure = std::current_exception();
    }
    const LoggedError error(failure);
    Fimber::e(QStringLiteral("Error during settings update: ") + error.text(), error);
    std::rethrow_exception(failure);
}
