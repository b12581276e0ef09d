/*
 * Exercises a debounced settings store against real files in a temporary folder, then the
 * MessagePack codec it can use in place of JSON. The store tests follow one path: a read loads the
 * file or falls back to a default, later changes are held in memory and written after a delay, and
 * a broken file is backed up before it is reset. ShelfStore exposes counters, recorded pauses,
 * thread lists and failure counts, so a test can provoke an error and then check the result, the
 * log and the bytes on disk. Tasks are driven to completion with waitForTask, which also brings
 * their exceptions into the test.
 */
#include "utils/store/generic_settings_manager.h"

#include "compression/compress_backup_file.h"
#include "store_test_support.h"
#include "support/small_tmpfs.h"
#include "support/test_support.h"
#include "utils/store/atomic_write.h"
#include "utils/store/config_write_failures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <numeric>

using namespace std::chrono_literals;

namespace {

// A file that cannot be opened gives empty bytes, so a missing store file shows up as a mismatch
// against the expected content.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The one entry of a 7-Zip archive, read with the real tool.
QByteArray unpackSingleEntry(const QString& archive) {
    QProcess process;
    // The -so switch sends the unpacked entry to standard output, so nothing is written beside the
    // archive and the folder listings checked by the tests stay unchanged.
    process.start(QStringLiteral(HALYX_SEVEN_ZIP_HINT), {QStringLiteral("x"), archive, QStringLiteral("-so")});
    process.waitForFinished(30000);
    return process.readAllStandardOutput();
}

// Uses the two-space layout expected on disk. Tests compare whole files with this, so a change to
// the store's indentation or key order breaks them even when the data is equal.
QByteArray prettyJson(const Shelf& shelf) { return QByteArray::fromStdString(shelfToJson(shelf).dump(2)); }

// The fallback passed to most reads. It differs from dune, so a test can tell a value loaded from
// disk from one that was reset.
const Shelf defaultShelf{QStringLiteral("default"), {}};
const Shelf dune{QStringLiteral("sci-fi"), {QStringLiteral("Dune")}};

// Gives the store tests their folder, a store factory and a log capture. The log belongs to the
// fixture, so it collects across several stores in one test; loops that count messages clear it
// first.
class GenericSettingsManagerTest : public TempFolderTest {
protected:
    QString storeFile() const { return path(QStringLiteral("shelf.json")); }
    // The default delay is short so that debounced writes finish quickly. Tests that must prove a
    // write did not come from the timer pass 10s instead.
    std::unique_ptr<ShelfStore> makeStore(std::chrono::milliseconds delay = 40ms,
                                          FileFormat format = FileFormat::json) const {
        auto store = std::make_unique<ShelfStore>(path(), delay, format);
        // With a packer set, backups end up as .7z. Tests that construct ShelfStore directly skip
        // this step and find the plain .bak copy.
        store->packBackupsWith(&compressBackupFile);
        return store;
    }
    QStringList backups() const {
        // The wildcard takes .bak and .7z names alike, and would also list a leftover partial
        // backup. Sorting by name matches the numbers only while they have one digit.
        return QDir(path()).entryList({QStringLiteral("shelf.json_backup*")}, QDir::Files, QDir::Name);
    }
    LogCapture log;
};

}  // namespace

TEST_F(GenericSettingsManagerTest, MissingFileStartsFromTheDefaultAndWritesIt) {
    auto store = makeStore();
    // The file is checked straight after the read completes, so the read must not finish before
    // the default has been written.
    EXPECT_EQ(waitForTask(store->read(defaultShelf)), defaultShelf);
    EXPECT_EQ(store->settingsFile(), storeFile());
    EXPECT_EQ(readBytes(storeFile()), prettyJson(defaultShelf));
    // Writing goes through a neighbouring .tmp file, which must be gone once the write has
    // succeeded.
    EXPECT_FALSE(QFileInfo::exists(storeFile() + QStringLiteral(".tmp")));
    EXPECT_TRUE(log->contains(LogLevel::info, QStringLiteral("shelf.json does not exist, creating default state.")));
    EXPECT_TRUE(backups().isEmpty());
}

TEST_F(GenericSettingsManagerTest, MissingFolderIsCreated) {
    // Both a and b are missing, so creating only the last folder would not be enough.
    ShelfStore store(path(QStringLiteral("a/b")), 40ms);
    waitForTask(store.read(defaultShelf));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("a/b/shelf.json"))));
}

TEST_F(GenericSettingsManagerTest, ValuesSurviveARoundTripInEitherFormat) {
    // Covers text that needs care in either encoding: non-ASCII letters, quotes that JSON must
    // escape, an empty string inside the list, and a line break.
    const Shelf unusual{QStringLiteral("Ünïcødé \"quoted\" 書"),
                        {QStringLiteral("a"), QString(), QStringLiteral("c\nd")}};
    for (const FileFormat format : {FileFormat::json, FileFormat::msgpack}) {
        SCOPED_TRACE(fileFormatName(format).toStdString());
        // Both formats use the same file name, so without a fresh folder the MessagePack pass
        // would start by reading the JSON left by the first pass.
        QDir(path()).removeRecursively();
        QDir().mkpath(path());
        {
            // The first store is destroyed at the end of this block, so the value read afterwards
            // can only come from the file and not from memory.
            auto store = makeStore(40ms, format);
            waitForTask(store->read(defaultShelf));
            waitForTask(store->scheduleWrite(unusual));
        }
        auto reopened = makeStore(40ms, format);
        EXPECT_EQ(waitForTask(reopened->read(defaultShelf)), unusual);
        // Read and decoded off this thread, and the same value as decoding here gives.
        ASSERT_EQ(reopened->readThreads.size(), 1U);
        EXPECT_NE(reopened->readThreads[0], QThread::currentThread());
        ASSERT_EQ(reopened->decodeThreads.size(), 1U);
        EXPECT_NE(reopened->decodeThreads[0], QThread::currentThread());
        EXPECT_EQ(reopened->deserialize(readBytes(storeFile())), unusual);
        EXPECT_TRUE(backups().isEmpty());
        // Decoding correctly is not enough: the bytes on disk are fixed for each format as well,
        // so files stay in the expected encoding.
        const QByteArray bytes = readBytes(storeFile());
        if (format == FileFormat::json) {
            EXPECT_EQ(bytes, prettyJson(unusual));
        } else {
            EXPECT_EQ(bytes, encodeMsgpack(shelfToJson(unusual)));
        }
    }
    EXPECT_EQ(fileFormatName(FileFormat::msgpack), QStringLiteral("FileFormat.msgpack"));
}

TEST_F(GenericSettingsManagerTest, LaterReadsServeTheHeldValueUntilAForcedRead) {
    writeFile(QStringLiteral("shelf.json"), prettyJson(dune));
    auto store = makeStore();
    EXPECT_EQ(waitForTask(store->read(defaultShelf)), dune);
    EXPECT_TRUE(log->contains(LogLevel::info, QStringLiteral("shelf.json successfully loaded from disk.")));

    const Shelf changedOutside{QStringLiteral("outside"), {}};
    writeFile(QStringLiteral("shelf.json"), prettyJson(changedOutside));
    // The file has changed, yet the held value is returned. The read counter staying at 1 shows
    // that the disk was not consulted at all.
    EXPECT_EQ(waitForTask(store->read(defaultShelf)), dune);
    EXPECT_EQ(store->reads, 1);
    // The second argument forces a new read, which replaces the held value with what is on disk.
    EXPECT_EQ(waitForTask(store->read(defaultShelf, true)), changedOutside);
    EXPECT_EQ(store->reads, 2);
}

TEST_F(GenericSettingsManagerTest, ABurstOfChangesIsWrittenOnceWithTheLastValue) {
    // The delay must be longer than the whole burst: three changes with 30ms after each take about
    // 90ms, so no write is due before the check that follows the loop.
    auto store = makeStore(150ms);
    waitForTask(store->read(defaultShelf));
    const int writesAfterRead = store->writes;

    std::vector<QCoro::Task<>> futures;
    QElapsedTimer sinceLast;
    for (int i = 1; i <= 3; ++i) {
        futures.push_back(store->scheduleWrite(Shelf{QStringLiteral("shelf %1").arg(i), {}}));
        // Restarted for each change, so after the loop it measures from the last one. This is what
        // shows that a new change restarts the delay.
        sinceLast.start();
        // The condition is never true, so this simply lets 30ms pass between changes.
        waitUntil([] { return false; }, 30ms);
    }
    EXPECT_EQ(store->writes, writesAfterRead);
    // All three tasks must complete although there is only one write: callers whose value was
    // superseded are served by the write of the last value.
    for (auto& future : futures) waitForTask(std::move(future));
    // Allows the timer to fire up to 5ms early. Had the delay counted from the first change, only
    // about 90ms would have passed since the last one.
    EXPECT_GE(sinceLast.elapsed(), 150 - 5);
    EXPECT_EQ(store->writes, writesAfterRead + 1);
    EXPECT_EQ(readBytes(storeFile()), prettyJson(Shelf{QStringLiteral("shelf 3"), {}}));
    EXPECT_EQ(store->cachedValue(), (Shelf{QStringLiteral("shelf 3"), {}}));
}

TEST_F(GenericSettingsManagerTest, AChangeMadeWhileAWriteRunsCompletesOnlyOnceItIsWritten) {
    auto store = makeStore(100ms);
    waitForTask(store->read(defaultShelf));
    const Shelf second{QStringLiteral("second"), {}};
    std::optional<QCoro::Task<>> secondFuture;
    bool secondDone = false;
    // The hook runs as a write begins, which places the second change exactly inside the first
    // write without relying on timing.
    store->beforeWrite = [&] {
        // The hook can run again for the second write. Without this check it would schedule once
        // more and replace the task that is being awaited.
        if (!secondFuture) secondFuture = store->scheduleWrite(second);
    };
    waitForTask(store->scheduleWrite(dune));
    ASSERT_TRUE(secondFuture.has_value());
    // The first write took the value held when it started; the second change still waits.
    EXPECT_EQ(readBytes(storeFile()), prettyJson(dune));
    // If this task were already done, its caller would believe the second value was saved while
    // the file still holds the first.
    EXPECT_FALSE(secondFuture->isReady());

    // The check runs in the continuation, so the file is inspected as soon as the task completes.
    // A lambda's captures live in the closure and not in the coroutine frame, so observe must
    // outlive the task it returns.
    auto observe = [&]() -> QCoro::Task<> {
        co_await std::move(*secondFuture);
        secondDone = true;
        EXPECT_EQ(readBytes(storeFile()), prettyJson(second));
    };
    waitForTask(observe());
    EXPECT_TRUE(secondDone);
}

TEST_F(GenericSettingsManagerTest, BrokenFilesAreBackedUpPackedAndReset) {
    struct Case {
        const char* name;
        QByteArray content;
        FileFormat format;
        QString expectedError;
    };
    // Each case pairs a kind of damage with a fragment of the error it must log. They cover wrong
    // top-level types, syntax and encoding errors, a missing field and excessive depth, and all
    // must end in the same backup and reset.
    const QList<Case> cases{
        {"an empty array", "[]", FileFormat::json, QStringLiteral("Expected a JSON object, got array")},
        {"an empty file", "", FileFormat::json, QStringLiteral("parse error")},
        {"cut-off JSON", "{\"name\": \"sci", FileFormat::json, QStringLiteral("parse error")},
        {"malformed UTF-8", "{\"name\": \"\xff\xfe\", \"books\": []}", FileFormat::json, QStringLiteral("UTF-8")},
        {"a missing field", "{\"name\": \"x\"}", FileFormat::json, QStringLiteral("books")},
        {"containers nested too deep",
         "{\"name\": \"x\", \"books\": [], \"notes\": " + QByteArray(100000, '[') + QByteArray(100000, ']') + "}",
         FileFormat::json, QStringLiteral("Nested deeper than 512 levels")},
        {"MessagePack without a map", QByteArray::fromHex("93010203"), FileFormat::msgpack,
         QStringLiteral("Expected decoded msgpack payload to be a Map, got array")},
        {"cut-off MessagePack", QByteArray::fromHex("82a46e616d65"), FileFormat::msgpack,
         QStringLiteral("unexpected end of data")},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A backup left by the previous case would occupy number 1 and break the name checks
        // below.
        QDir(path()).removeRecursively();
        QDir().mkpath(path());
        // Exactly one error is expected per case, so messages from earlier cases must not be
        // counted.
        log->entries.clear();
        writeFile(QStringLiteral("shelf.json"), testCase.content);

        auto store = makeStore(40ms, testCase.format);
        EXPECT_EQ(waitForTask(store->read(defaultShelf)), defaultShelf);

        const QStringList errors = log->messages(LogLevel::error);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Error reading from disk, creating backup and then wiping: ")));
        EXPECT_TRUE(errors[0].contains(testCase.expectedError)) << errors[0].toStdString();
        // The log names the plain backup file, while the listing below shows only the .7z. The
        // copy is made first and packed afterwards, and the plain copy does not remain.
        EXPECT_TRUE(log->contains(LogLevel::info,
                                  QStringLiteral("Backup of shelf.json created at ") + store->getBackupFile(1)));
        EXPECT_EQ(backups(), QStringList{QStringLiteral("shelf.json_backup_1.7z")});
        EXPECT_EQ(unpackSingleEntry(store->getBackupArchiveFile(1)), testCase.content);
        // Encodes the default through the store itself, so the check holds for JSON and
        // MessagePack cases alike.
        EXPECT_EQ(store->serialize(defaultShelf), readBytes(storeFile()));
    }
}

TEST_F(GenericSettingsManagerTest, AReadAskedForABackupMakesItOfTheBytesReadBeforeGivingTheValue) {
    struct Case {
        const char* name;
        QByteArray content;
        // Age of an existing backup, or no value when the folder starts without one.
        std::optional<int> lastBackupMinutesAgo;
        bool expectNewBackup;
        Shelf expected;
    };
    // The limit used below is 30 minutes. A backup 5 minutes old is recent enough and none is
    // added; one 45 minutes old is not. A broken file gets a backup whatever the age, because its
    // content is about to be wiped.
    const QList<Case> cases{
        {"no backup yet", prettyJson(dune), std::nullopt, true, dune},
        {"a recent backup", prettyJson(dune), 5, false, dune},
        {"an old backup", prettyJson(dune), 45, true, dune},
        // Backed up once, not again for the wipe.
        {"a broken file", "{broken", std::nullopt, true, defaultShelf},
        {"a broken file with a recent backup", "{broken", 5, true, defaultShelf},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QDir(path()).removeRecursively();
        QDir().mkpath(path());
        writeFile(QStringLiteral("shelf.json"), testCase.content);
        if (testCase.lastBackupMinutesAgo) {
            QFile old(writeFile(QStringLiteral("shelf.json_backup_1.bak"), "older"));
            // Qt sets file times only on an open file. ReadWrite keeps the content, whereas
            // WriteOnly would truncate it and lose the text compared at the end.
            ASSERT_TRUE(old.open(QIODevice::ReadWrite));
            ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTime().addSecs(-60 * *testCase.lastBackupMinutesAgo),
                                        QFileDevice::FileModificationTime));
        }
        const qsizetype before = backups().size();
        // No packer is set here, so the new backup stays a plain file that can be compared byte
        // for byte.
        ShelfStore store(path(), 40ms);
        EXPECT_EQ(waitForTask(store.read(defaultShelf, false, 30min)), testCase.expected);
        ASSERT_EQ(backups().size(), before + (testCase.expectNewBackup ? 1 : 0));
        if (testCase.expectNewBackup) {
            // The new backup takes the next number: 1 when there was none before, 2 when the
            // prepared one exists.
            EXPECT_EQ(readBytes(store.getBackupFile(before + 1)), testCase.content);
            // A write right after the read leaves the backup as it was.
            waitForTask(store.performWriteSettingsToDisk(Shelf{QStringLiteral("later"), {}}));
            EXPECT_EQ(readBytes(store.getBackupFile(before + 1)), testCase.content);
        }
        if (testCase.lastBackupMinutesAgo) {
            EXPECT_EQ(readBytes(store.getBackupFile(1)), "older");
        }
    }
}

TEST_F(GenericSettingsManagerTest, NestingBelowTheBoundIsRead) {
    const int depth = storeJsonMaxDepth - 1;  // the object around it is the first level
    // The notes field is not part of a Shelf and is ignored when read, so the nesting can be
    // tested while the result still equals dune.
    writeFile(QStringLiteral("shelf.json"), "{\"name\": \"sci-fi\", \"books\": [\"Dune\"], \"notes\": " +
                                                QByteArray(depth, '[') + QByteArray(depth, ']') + "}");
    auto store = makeStore();
    EXPECT_EQ(waitForTask(store->read(defaultShelf)), dune);
    // A file taken for broken would have left a backup and an error, so both must be absent.
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_TRUE(log->messages(LogLevel::error).isEmpty());
}

TEST_F(GenericSettingsManagerTest, ANewBackupNeverReplacesAnOlderOne) {
    writeFile(QStringLiteral("shelf.json"), prettyJson(dune));
    auto store = makeStore();
    waitForTask(store->read(defaultShelf));
    waitForTask(store->createBackup());  // a backup of the good state
    ASSERT_EQ(backups(), QStringList{QStringLiteral("shelf.json_backup_1.7z")});

    writeFile(QStringLiteral("shelf.json"), "{broken");
    // The read has to be forced, since the store still holds dune and would otherwise not notice
    // the broken file.
    EXPECT_EQ(waitForTask(store->read(defaultShelf, true)), defaultShelf);
    // And a backup of the reset state later on.
    waitForTask(store->createBackup());

    EXPECT_EQ(backups(),
              (QStringList{QStringLiteral("shelf.json_backup_1.7z"), QStringLiteral("shelf.json_backup_2.7z"),
                           QStringLiteral("shelf.json_backup_3.7z")}));
    // The three archives tell the story in order: the good state, the broken bytes saved before
    // the wipe, and the default written by the reset.
    EXPECT_EQ(unpackSingleEntry(store->getBackupArchiveFile(1)), prettyJson(dune));
    EXPECT_EQ(unpackSingleEntry(store->getBackupArchiveFile(2)), "{broken");
    EXPECT_EQ(unpackSingleEntry(store->getBackupArchiveFile(3)), prettyJson(defaultShelf));
}

TEST_F(GenericSettingsManagerTest, ABackupTakesTheFirstFreeNumber) {
    writeFile(QStringLiteral("shelf.json"), prettyJson(dune));
    // Numbers 1, 2 and 4 are taken, one as a plain file and two as archives. The new backup must
    // go to 3, so a number counts as used in either form and the gap is filled before going past
    // 4.
    writeFile(QStringLiteral("shelf.json_backup_1.bak"), "one");
    writeFile(QStringLiteral("shelf.json_backup_2.7z"), "two");
    writeFile(QStringLiteral("shelf.json_backup_4.7z"), "four");
    auto store = makeStore();
    waitForTask(store->read(defaultShelf));
    waitForTask(store->createBackup());
    EXPECT_EQ(unpackSingleEntry(store->getBackupArchiveFile(3)), prettyJson(dune));
    EXPECT_EQ(readBytes(store->getBackupFile(1)), "one");
    EXPECT_EQ(readBytes(store->getBackupArchiveFile(2)), "two");
    EXPECT_EQ(readBytes(store->getBackupArchiveFile(4)), "four");
}

TEST_F(GenericSettingsManagerTest, AStoreResetSevenTimesKeepsItsNewestFiveBackups) {
    auto store = makeStore();
    for (int reset = 1; reset <= 7; ++reset) {
        // Each reset gets different content, so the surviving backups can be identified by what
        // they hold.
        writeFile(QStringLiteral("shelf.json"), "{broken " + QByteArray::number(reset));
        EXPECT_EQ(waitForTask(store->read(defaultShelf, true)), defaultShelf);
    }
    const QStringList kept = backups();
    ASSERT_EQ(kept.size(), NumberedBackups::kept) << kept.join(QStringLiteral(", ")).toStdString();
    QSet<QByteArray> contents;
    for (const QString& name : kept) contents.insert(unpackSingleEntry(path(name)));
    // Compares contents instead of numbers, because a number freed by removing an old backup may
    // be used again. Seven resets with five kept leave 3 to 7.
    EXPECT_EQ(contents, (QSet<QByteArray>{"{broken 3", "{broken 4", "{broken 5", "{broken 6", "{broken 7"}));
    EXPECT_TRUE(log->contains(LogLevel::info, QStringLiteral("Removed old backup ")));
}

TEST_F(GenericSettingsManagerTest, OnAFullDiskAWriteFailsAndTheStoreFileStaysWhole) {
    // A tiny file system of its own can be filled completely without affecting the rest of the
    // machine. The test is skipped where it cannot be mounted.
    SmallTmpfs disk(path(QStringLiteral("disk")), 256 * 1024);
    SKIP_UNLESS_MOUNTED(disk);
    ShelfStore store(disk.path(), 40ms);
    // The file is missing, so this read writes dune while there is still room. That gives the
    // later failure an intact file to preserve.
    EXPECT_EQ(waitForTask(store.read(dune)), dune);
    const QByteArray before = readBytes(disk.path(QStringLiteral("shelf.json")));
    ASSERT_EQ(before, prettyJson(dune));
    disk.fill();

    EXPECT_THROW(waitForTask(store.scheduleWrite(defaultShelf)), DiskFullException);
    EXPECT_EQ(readBytes(disk.path(QStringLiteral("shelf.json"))), before);
    // Hidden files are listed too, so a partial temporary file left by the failed write would be
    // found. The filler is the only extra entry.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral(".filler"), QStringLiteral("shelf.json")}));
    EXPECT_TRUE(
        log->contains(LogLevel::error, QStringLiteral("Error serializing and saving settings data to shelf.json: "
                                                      "The disk is full: no space left in ") +
                                           disk.path()));
}

TEST_F(GenericSettingsManagerTest, AReadOnlyStoreFileOrFolderIsLeftAsItIsAndTheFailureReportedOnce) {
    // Permission bits do not stop a process such as root, so the test must run without those
    // rights for the writes to fail. A true result means there is nothing left to do in this
    // process.
    if (rerunWithoutPermissionOverrides()) return;
    const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    struct Case {
        const char* name;
        bool lockFolder;
        QString reason;
    };
    const Case cases[] = {
        {"read-only file", false, QStringLiteral("shelf.json is read-only")},
        {"read-only folder", true, QStringLiteral("Permission denied")},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The failure record is shared by the whole process, so a report from an earlier case
        // could hide or add to this one.
        ConfigWriteFailures::instance().resetForTests();
        const QString folder = path(QString::fromLatin1(testCase.name));
        ShelfStore store(folder, 10ms);
        EXPECT_EQ(waitForTask(store.read(dune)), dune);
        const QString file = folder + QStringLiteral("/shelf.json");
        const QString locked = testCase.lockFolder ? folder : file;
        const QFileDevice::Permissions unlockedMode = QFile::permissions(locked);
        // A locked folder keeps its execute bit for the owner. Without it the files inside could
        // not be reached, and the checks on content and mode would fail.
        QFile::setPermissions(locked, testCase.lockFolder ? readOnly | QFileDevice::ExeOwner : readOnly);
        // Taken after locking, so the later comparison shows that the failed write did not loosen
        // the file's mode.
        const QFileDevice::Permissions mode = QFile::permissions(file);
        const QStringList listing = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        int reports = 0;
        const QMetaObject::Connection counting = QObject::connect(
            &ConfigWriteFailures::instance(), &ConfigWriteFailures::reported, [&reports] { ++reports; });
        EXPECT_THROW(waitForTask(store.scheduleWrite(defaultShelf)), FileSystemException);
        // A second failure with another value must still throw to its caller, but must not raise a
        // second report for the same folder.
        EXPECT_THROW(waitForTask(store.scheduleWrite(Shelf{QStringLiteral("empty"), {}})), FileSystemException);
        // The connected lambda refers to the local counter, so it must be disconnected before that
        // variable goes out of scope.
        QObject::disconnect(counting);

        EXPECT_EQ(reports, 1);
        const std::optional<ConfigWriteFailure> failure = ConfigWriteFailures::instance().takeUnshown();
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->folder, folder);
        EXPECT_TRUE(failure->reason.contains(testCase.reason)) << failure->reason.toStdString();
        EXPECT_EQ(readBytes(file), prettyJson(dune));
        EXPECT_EQ(QFile::permissions(file), mode);
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), listing);
        // Gives back write access, so the temporary folder can be removed after the test.
        QFile::setPermissions(locked, unlockedMode);
    }
    ConfigWriteFailures::instance().resetForTests();
}

TEST_F(GenericSettingsManagerTest, AReadErrorIsRetriedAndNeverResetsTheFile) {
    writeFile(QStringLiteral("shelf.json"), prettyJson(dune));
    {
        auto store = makeStore();
        // Two failures and then success: the third attempt reads the file, after pauses of 50ms
        // and 100ms.
        store->readFailuresLeft = 2;
        EXPECT_EQ(waitForTask(store->read(defaultShelf)), dune);
        EXPECT_EQ(store->pauses, (std::vector<std::chrono::milliseconds>{50ms, 100ms}));
        EXPECT_EQ(log->messages(LogLevel::warning).size(), 2);
        EXPECT_TRUE(
            log->contains(LogLevel::warning, QStringLiteral("Transient error reading shelf.json (attempt 2): ")));
    }
    {
        // A new store is needed, because the first one already holds the value and would not read
        // again.
        auto store = makeStore();
        store->readFailuresLeft = 100;
        EXPECT_THROW(waitForTask(store->read(defaultShelf)), FileSystemException);
        // One first attempt and five retries, with the pause doubling from 50ms to 800ms before
        // the error is passed on.
        EXPECT_EQ(store->reads, 6);
        EXPECT_EQ(store->pauses, (std::vector<std::chrono::milliseconds>{50ms, 100ms, 200ms, 400ms, 800ms}));
        // A file that cannot be read may still be good, so the store must not write the default
        // over it, unlike with a file whose content is broken.
        EXPECT_EQ(store->writeAttempts, 0);
        EXPECT_FALSE(store->cachedValue().has_value());
    }
    EXPECT_EQ(readBytes(storeFile()), prettyJson(dune));
    EXPECT_TRUE(backups().isEmpty());
}

TEST_F(GenericSettingsManagerTest, LockCollisionsAreRetriedOnTheirSchedule) {
    struct Case {
        const char* name;
        int failures;
        int error;
        int expectedAttempts;
        std::vector<std::chrono::milliseconds> expectedPauses;
        bool succeeds;
    };
    // EBUSY and EAGAIN count as passing collisions and are retried; EACCES fails on the first
    // attempt. There is one pause fewer than there are attempts: 3 and 2, 6 and 5, 1 and 0.
    const QList<Case> cases{
        {"two collisions, then success", 2, EBUSY, 3, {50ms, 100ms}, true},
        {"a lasting collision", 100, EAGAIN, 6, {50ms, 100ms, 200ms, 400ms, 800ms}, false},
        {"no rights: not retried", 100, EACCES, 1, {}, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        log->entries.clear();
        writeFile(QStringLiteral("shelf.json"), prettyJson(defaultShelf));
        // With a 10s delay the debounce timer stays out of the way, and waitForPendingWrites
        // starts the write.
        auto store = makeStore(10s);
        waitForTask(store->read(defaultShelf));
        store->writeFailuresLeft = testCase.failures;
        store->writeFailureError = testCase.error;
        // Counts only the attempts made from here on.
        store->writeAttempts = 0;

        auto scheduled = store->scheduleWrite(dune);
        if (testCase.succeeds) {
            waitForTask(store->waitForPendingWrites());
            waitForTask(std::move(scheduled));
            EXPECT_EQ(readBytes(storeFile()), prettyJson(dune));
        } else {
            // The error must reach both the one who waits for the flush and the one who scheduled
            // the change.
            EXPECT_THROW(waitForTask(store->waitForPendingWrites()), FileSystemException);
            EXPECT_THROW(waitForTask(std::move(scheduled)), FileSystemException);
            EXPECT_EQ(readBytes(storeFile()), prettyJson(defaultShelf));
        }
        EXPECT_EQ(store->writeAttempts, testCase.expectedAttempts);
        EXPECT_EQ(store->pauses, testCase.expectedPauses);
        const QStringList warnings = log->messages(LogLevel::warning);
        // One warning per pause: the last failing attempt throws and announces no retry.
        ASSERT_EQ(warnings.size(), qsizetype(testCase.expectedPauses.size()));
        for (qsizetype i = 0; i < warnings.size(); ++i) {
            // Attempts are counted from 1, so the first warning reads attempt 1 and ends with a
            // retry in 50ms.
            EXPECT_TRUE(
                warnings[i].startsWith(QStringLiteral("Transient lock writing shelf.json (attempt %1): ").arg(i + 1)));
            EXPECT_TRUE(warnings[i].endsWith(
                QStringLiteral(". Retrying in %1ms.").arg(testCase.expectedPauses[std::size_t(i)].count())));
        }
        EXPECT_FALSE(QFileInfo::exists(storeFile() + QStringLiteral(".tmp")));
    }
}

TEST_F(GenericSettingsManagerTest, AFailedDebouncedWriteIsLoggedAndFailsItsCallers) {
    auto store = makeStore(20ms);
    waitForTask(store->read(defaultShelf));
    store->writeFailuresLeft = 1;
    // This error is not retried, so a single failure is enough to fail the write.
    store->writeFailureError = EACCES;
    EXPECT_THROW(waitForTask(store->scheduleWrite(dune)), FileSystemException);
    EXPECT_TRUE(
        log->contains(LogLevel::error,
                      QStringLiteral("Error serializing and saving settings data to shelf.json: The file is in use")));
    EXPECT_EQ(readBytes(storeFile()), prettyJson(defaultShelf));
    // The value is still held, and the next change writes it.
    waitForTask(store->scheduleWrite(dune));
    // The value scheduled again equals the one already held, so a write must not be skipped merely
    // because nothing changed in memory.
    EXPECT_EQ(readBytes(storeFile()), prettyJson(dune));
}

TEST_F(GenericSettingsManagerTest, WaitingForPendingWritesWritesAtOnce) {
    auto store = makeStore(10s);
    waitForTask(store->read(defaultShelf));
    const int writesAfterRead = store->writes;

    // Nothing pending: returns at once and writes nothing.
    waitForTask(store->waitForPendingWrites());
    EXPECT_EQ(store->writes, writesAfterRead);

    auto future = store->scheduleWrite(dune);
    QElapsedTimer timer;
    timer.start();
    waitForTask(store->waitForPendingWrites());
    waitForTask(std::move(future));
    // Half of the 10s delay: finishing earlier proves that the wait was cut short.
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(store->writes, writesAfterRead + 1);
    EXPECT_EQ(readBytes(storeFile()), prettyJson(dune));
}

TEST_F(GenericSettingsManagerTest, FlushingWritesThePendingChangesOfEveryStore) {
    auto first = std::make_unique<ShelfStore>(path(QStringLiteral("one")), 10s);
    // This store sits between the two that succeed, so stopping at the first failure would leave
    // changes unsaved.
    auto failing = std::make_unique<ShelfStore>(path(QStringLiteral("two")), 10s);
    auto second = std::make_unique<ShelfStore>(path(QStringLiteral("three")), 10s);
    auto untouched = std::make_unique<ShelfStore>(path(QStringLiteral("four")), 10s);
    // Each read writes the default to its own folder, which gives the failing store known content
    // to keep and the untouched one a write count of 1.
    for (auto* store : {first.get(), failing.get(), second.get(), untouched.get()}) {
        waitForTask(store->read(defaultShelf));
    }
    const Shelf other{QStringLiteral("other"), {}};
    auto firstFuture = first->scheduleWrite(dune);
    failing->writeFailuresLeft = 1;
    failing->writeFailureError = EACCES;
    auto failingFuture = failing->scheduleWrite(dune);
    auto secondFuture = second->scheduleWrite(other);

    QElapsedTimer timer;
    timer.start();
    // Does not throw although one store fails. That error goes to the log and to the caller who
    // scheduled the change.
    waitForTask(GenericAsyncSettingsManagerBase::flushAllPendingWrites());
    EXPECT_LT(timer.elapsed(), 5000);
    waitForTask(std::move(firstFuture));
    waitForTask(std::move(secondFuture));
    EXPECT_THROW(waitForTask(std::move(failingFuture)), FileSystemException);
    EXPECT_EQ(readBytes(path(QStringLiteral("one/shelf.json"))), prettyJson(dune));
    EXPECT_EQ(readBytes(path(QStringLiteral("three/shelf.json"))), prettyJson(other));
    EXPECT_EQ(readBytes(path(QStringLiteral("two/shelf.json"))), prettyJson(defaultShelf));
    EXPECT_EQ(untouched->writes, 1);  // only the default written by its read
    EXPECT_TRUE(log->contains(LogLevel::error, QStringLiteral("Could not write the pending changes of shelf.json")));
}

TEST_F(GenericSettingsManagerTest, LastBackupTimeIsTheNewestOfTheStoresBackups) {
    auto store = makeStore();
    waitForTask(store->read(defaultShelf));
    EXPECT_FALSE(store->lastBackupTime().has_value());

    const QDateTime older = QDateTime::currentDateTime().addSecs(-3600);
    const QDateTime newer = QDateTime::currentDateTime().addSecs(-600);
    // Fatal gtest assertions may only be used in functions returning void, which this lambda does.
    // A failure leaves the lambda, not the test.
    auto stamp = [&](const QString& name, const QDateTime& time) {
        QFile file(writeFile(name, "x"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    };
    stamp(QStringLiteral("shelf.json_backup_1.bak"), older);
    // Compares whole seconds, since the file system may store times less precisely than QDateTime.
    EXPECT_EQ(store->lastBackupTime()->toSecsSinceEpoch(), older.toSecsSinceEpoch());
    stamp(QStringLiteral("shelf.json_backup_2.7z"), newer);
    // Names of other stores, or not of a backup, do not count.
    stamp(QStringLiteral("other.json_backup_3.7z"), QDateTime::currentDateTime());
    // The files that must be ignored carry the current time, so counting any of them would move
    // the result past the one stamped ten minutes ago.
    stamp(QStringLiteral("shelf.json_backup_x.7z"), QDateTime::currentDateTime());
    stamp(QStringLiteral("shelf.json_backup_4.7z.tmp"), QDateTime::currentDateTime());
    EXPECT_EQ(store->lastBackupTime()->toSecsSinceEpoch(), newer.toSecsSinceEpoch());
}

TEST_F(GenericSettingsManagerTest, ASwitchedFileIsResolvedAgainByTheNextRead) {
    auto store = makeStore(10s);
    waitForTask(store->read(defaultShelf));
    // Drops both the resolved path and the held value. The plain read below therefore goes to disk
    // without being forced.
    store->resetResolvedFile();
    EXPECT_TRUE(store->settingsFile().isEmpty());
    EXPECT_FALSE(store->cachedValue().has_value());
    writeFile(QStringLiteral("shelf.json"), prettyJson(dune));
    EXPECT_EQ(waitForTask(store->read(defaultShelf)), dune);
}

TEST(Msgpack, NumericKeysBecomeTextAtEveryDepth) {
    // {1: "a", "list": [{2: true, 2.5: nil}], -3: {4: 5}}
    const QByteArray bytes = QByteArray::fromHex("8301a161a46c697374918202c3cb4004000000000000c0fd810405");
    const Json decoded = decodeMsgpack(bytes);
    const Json expected = Json::parse(R"({"1": "a", "list": [{"2": true, "2.5": null}], "-3": {"4": 5}})");
    EXPECT_EQ(decoded, expected);
    // A map sorted by key would put "-3" first, because the minus sign sorts before digits.
    EXPECT_EQ(decoded.begin().key(), "1");  // order kept
}

TEST(Msgpack, EncodedValuesDecodeWithoutLoss) {
    // The integers lie on both sides of the limits where MessagePack changes width, such as 127
    // and 128 or -32 and -33. The big value is the largest unsigned 64-bit number, which a signed
    // type could not hold.
    const Json value = Json::parse(R"({
        "text": "Ünïcødé 書", "empty": "", "long": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
        "ints": [0, 1, 127, 128, 255, 256, 65535, 65536, 4294967296, -1, -32, -33, -129, -32769, -2147483649],
        "big": 18446744073709551615, "reals": [0.5, -1.25e300, 3.0], "flags": [true, false], "nothing": null,
        "nested": {"a": [[], {}], "b": {"c": [1, {"d": "e"}]}}
    })");
    EXPECT_EQ(decodeMsgpack(encodeMsgpack(value)), value);
}

TEST(Msgpack, MalformedInputIsRejected) {
    for (const char* hex : {"", "92", "a5616263", "c1", "d40101", "0101", "dc0010"}) {
        SCOPED_TRACE(hex);
        // Bad input must throw instead of returning a partly decoded value. The hex text in the
        // trace tells which input failed.
        EXPECT_THROW(decodeMsgpack(QByteArray::fromHex(hex)), MsgpackException);
    }
}

TEST(Msgpack, DeepNestingFailsInsteadOfExhaustingTheStack) {
    // One byte per level: a damaged cache file of a few megabytes asks for millions of levels.
    for (const char open : {'\x91', '\x81'}) {
        QByteArray deep(4'000'000, open);
        deep.append('\xc0');
        EXPECT_THROW(decodeMsgpack(deep), MsgpackException);
    }
    // Exactly as many nested lists as are allowed, around a nil, must still decode, so the limit
    // itself is included.
    QByteArray allowed(msgpackMaxDepth, '\x91');
    allowed.append('\xc0');
    Json value = decodeMsgpack(allowed);
    int depth = 0;
    // Follows the only element of each list down and stops at the null in the middle, so the count
    // equals the number of lists.
    for (const Json* level = &value; level->is_array(); level = &level->front()) ++depth;
    EXPECT_EQ(depth, msgpackMaxDepth);
}

TEST(Msgpack, ListKeyWithBytesThatAreNotUtf8BecomesText) {
    // {["\xff"]: 1}: the key's text form replaces the stray byte instead of failing the file.
    const Json decoded = decodeMsgpack(QByteArray::fromHex("8191a1ff01"));
    // The three bytes are U+FFFD, the Unicode replacement character, in UTF-8. The whole list,
    // brackets and quotes included, becomes the key's text.
    EXPECT_EQ(decoded, Json::parse("{\"[\\\"\xef\xbf\xbd\\\"]\": 1}"));
}

TEST(Msgpack, KeysNestedInKeysAreRefused) {
    // {{{…{1: 1}: 1}…}: 1}: each level's key text escapes the one inside it, doubling in
    // size, so 60 levels would need more than any memory.
    QByteArray nested(60, '\x81');
    // One byte is the innermost key and the other 60 are the values, one per map. The input is
    // thus complete, and it is refused for its nesting and not for ending early.
    nested.append(QByteArray(61, '\x01'));
    EXPECT_THROW(decodeMsgpack(nested), MsgpackException);
    // One level: a list or map key still becomes its text, and may hold maps with plain keys.
    EXPECT_EQ(decodeMsgpack(QByteArray::fromHex("8192a161810102"
                                                "03")),
              Json::parse(R"({"[\"a\",{\"1\":2}]": 3})"));
}
