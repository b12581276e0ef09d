#pragma once

// Halyx's own files that could not be written (a read-only file or folder, a full disk).
// Changes are kept in memory and would be lost at the close without a word, so the user is
// told, once per run: the first failure is kept until the shell takes it and shows it; later
// failures are only logged where they happen.

#include <QObject>
#include <QString>

#include <exception>
#include <mutex>
#include <optional>

struct ConfigWriteFailure {
    // The folder that could not be written, and why.
    QString folder;
    QString reason;

    bool operator==(const ConfigWriteFailure&) const = default;
};

class ConfigWriteFailures final : public QObject {
    Q_OBJECT

public:
    static ConfigWriteFailures& instance();
    Q_DISABLE_COPY_MOVE(ConfigWriteFailures)

    // Notes that writing `file` failed with `error`: the folder is the full disk's, else the
    // file's. Only the first failure of the run is kept and announced.
    void report(const QString& file, const std::exception_ptr& error);

    // The first failure, for the one who shows it; none once taken (or before any failure).
    std::optional<ConfigWriteFailure> takeUnshown();
    bool hasReported() const;

    // Tests only: as at the start of a run.
    void resetForTests();

signals:
    // The first failure of the run was reported; emitted once.
    void reported();

private:
    ConfigWriteFailures() = default;

    mutable std::mutex mutex_;
    bool reported_ = false;
    std::optional<ConfigWriteFailure> unshown_;
};
