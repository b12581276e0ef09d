/*
 * Holds the first failed write of a run until someone takes it for display. report() fills a slot
 * and then emits a signal; takeUnshown() empties the slot. A separate flag stays set afterwards,
 * so a later failure is neither stored nor announced. One mutex guards both.
 */
#include "utils/store/config_write_failures.h"

#include "utils/logging.h"
#include "utils/store/atomic_write.h"

#include <QFileInfo>

ConfigWriteFailures& ConfigWriteFailures::instance() {
    static ConfigWriteFailures failures;
    return failures;
}

void ConfigWriteFailures::report(const QString& file, const std::exception_ptr& error) {
    QString folder = QFileInfo(file).absolutePath();
    try {
        if (error) std::rethrow_exception(error);
    } catch (const DiskFullException& full) {
        folder = full.folder();
    } catch (...) {
    }
    {
        const std::lock_guard lock(mutex_);
        if (reported_) return;
        reported_ = true;
        unshown_ = ConfigWriteFailure{folder, LoggedError(error).text()};
    }
    // Emitted after the lock is released: a directly connected slot may call takeUnshown(), which
    // locks the same non-recursive mutex.
    emit reported();
}

std::optional<ConfigWriteFailure> ConfigWriteFailures::takeUnshown() {
    const std::lock_guard lock(mutex_);
    return std::exchange(unshown_, std::nullopt);
}

bool ConfigWriteFailures::hasReported() const {
    const std::lock_guard lock(mutex_);
    return reported_;
}

void ConfigWriteFailures::resetForTests() {
    const std::lock_guard lock(mutex_);
    reported_ = false;
    unshown_.reset();
}

#include "moc_config_write_failures.cpp"
