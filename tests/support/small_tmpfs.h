#pragma once

// A small file system of the test's own that can be filled up: the real way to meet a full
// disk. It is a tmpfs mounted on a folder by the test itself, which needs root (CI runs as
// root); where mounting is not allowed the test is skipped and says why.
//
//     SmallTmpfs disk(path(QStringLiteral("full")));
//     SKIP_UNLESS_MOUNTED(disk);
//     ... put the files the test needs on it ...
//     disk.fill();
//     ... every new byte written there fails with ENOSPC ...

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

class SmallTmpfs {
public:
    // Mounts a tmpfs of `bytes` on `folder` (created when missing; what it held is hidden
    // while mounted).
    explicit SmallTmpfs(const QString& folder, qint64 bytes = 1 << 20);
    // Unmounts it; what was written there is gone.
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool isMounted() const { return mounted_; }
    // Why it is not mounted.
    const QString& failure() const { return failure_; }

    // The mount's folder, or a path below it.
    QString path(const QString& relative = {}) const;

    // Takes all the space that is left, but `leaveFree` bytes, with a hidden filler file at
    // the mount's root.
    void fill(qint64 leaveFree = 0);
    // Gives the space of the filler back.
    void freeUp();

private:
    QString folder_;
    QString failure_;
    bool mounted_ = false;
};

#define SKIP_UNLESS_MOUNTED(disk)                                                                   \
    do {                                                                                          \
        if (!(disk).isMounted()) GTEST_SKIP() << "no small file system to fill up: "              \
                                              << (disk).failure().toStdString();                  \
    } while (false)
