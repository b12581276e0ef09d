#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The running processes of the system, as the game-running detectors read them. On Linux the
// /proc file system answers; tests give a list of their own.
class ProcessList {
public:
    virtual ~ProcessList() = default;

    // The ids of the running processes. Throws when the system does not give them.
    virtual QList<qint64> processIds() = 0;
    // The program file the process runs; none when it cannot be read (another user's or a
    // kernel process) or the process has ended.
    virtual std::optional<QString> executablePath(qint64 processId) = 0;
    // The process's arguments, the program first; none when they cannot be read.
    virtual std::optional<QStringList> commandLine(qint64 processId) = 0;
};

// The processes as /proc (or another folder of the same layout) shows them.
class ProcFsProcessList final : public ProcessList {
public:
    explicit ProcFsProcessList(QString procFolder = QStringLiteral("/proc")) : procFolder_(std::move(procFolder)) {}

    QList<qint64> processIds() override;
    std::optional<QString> executablePath(qint64 processId) override;
    std::optional<QStringList> commandLine(qint64 processId) override;

private:
    QString procFolder_;
};
