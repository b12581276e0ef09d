/*
 * Checks how a settings notifier loads, changes, saves and backs up its state, using a small shelf
 * store on real files. A container builds the notifier, the notifier creates its store, and the
 * store reads the file; updates then go through updateState, which sets the state and leaves the
 * write to the store. Writes follow after a quiet time, so tests call waitForPendingWrites before
 * they look at the file or the write count. The fixture shares one folder, log, container and
 * provider, and a test that needs a fresh build reads the same provider through a container of its
 * own. The last tests check when listeners hear a state equal to the one before.
 */
#include "utils/store/store_notifier.h"

#include "compression/compress_backup_file.h"

#include "store_test_support.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// Gives empty bytes when the file cannot be opened, which no shelf's JSON equals.
QByteArray storedBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Tests compare files byte for byte with this text, so its two-space indentation must match what
// the store writes.
QByteArray shelfJson(const Shelf& shelf) { return QByteArray::fromStdString(shelfToJson(shelf).dump(2)); }

// Differs from the default state in both fields, so a shelf read from the file cannot be mistaken
// for a reset one.
const Shelf duneShelf{QStringLiteral("sci-fi"), {QStringLiteral("Dune")}};

class ShelfNotifier final : public GenericSettingsAsyncNotifier<Shelf> {
public:
    ShelfNotifier(QString folder, int readFailures) : folder_(std::move(folder)), readFailures_(readFailures) {}
    // Points into the store that createSettingsManager hands over as a unique_ptr. It is null
    // until that has run and must not be used once the owner is gone.
    ShelfStore* store = nullptr;

    QCoro::Task<Shelf> addBook(QString book) {
        // The book is captured by value because the mutator can run after addBook has returned,
        // once the first load or an earlier update is done. It changes a copy, which leaves the
        // held shelf intact for the comparison of old and new state.
        return updateState([book](const Shelf& shelf) {
            Shelf changed = shelf;
            changed.books << book;
            return changed;
        });
    }

protected:
    std::unique_ptr<GenericAsyncSettingsManager<Shelf>> createSettingsManager() override {
        // A quiet time of 20 ms keeps the tests short, yet leaves room to act before a write
        // starts.
        auto made = std::make_unique<ShelfStore>(folder_, 20ms);
        // Set before the store is handed over, so that even its first read can fail.
        made->readFailuresLeft = readFailures_;
        store = made.get();
        return made;
    }
    Shelf createDefaultState() override { return Shelf{QStringLiteral("default"), {}}; }

private:
    QString folder_;
    int readFailures_;
};

class StoreNotifierTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        // Has to come before the first build: a backup made in a container without a packer stays
        // a plain copy.
        container.notifier(backupPacker).set(&compressBackupFile);
        const QString folder = path();
        // The lambda reads readFailuresAtStart through this when a notifier is created, so a test
        // can still set it after SetUp. The folder is copied in.
        provider = std::make_unique<AsyncNotifierProvider<ShelfNotifier>>(QStringLiteral("shelf"), [this, folder] {
            return std::make_unique<ShelfNotifier>(folder, readFailuresAtStart);
        });
    }
    // A .bak copy that nothing packs would hold this up until the wait's limit of ten seconds, so
    // tests that leave one remove it themselves.
    void TearDown() override {
        // A backup started by a build is packed in the background: let it finish in the folder.
        waitUntil([&] { return QDir(path()).entryList({QStringLiteral("*.bak")}, QDir::Files).isEmpty(); });
        // Leaves ownedContainer empty, so the container reference must not be used after this.
        retireDrained(std::move(ownedContainer));
    }
    QString storeFile() const { return path(QStringLiteral("shelf.json")); }
    ShelfNotifier& notifier() { return container.notifier(*provider); }
    // Usable only once the notifier has created its store, after a build or an update, because the
    // pointer is dereferenced unchecked.
    ShelfStore& store() { return *notifier().store; }
    // Runs the event loop until the provider's value is there. A failed build comes out as its
    // exception.
    Shelf build() { return waitForTask(container.future(*provider)); }
    QStringList backups() const {
        return QDir(path()).entryList({QStringLiteral("shelf.json_backup*")}, QDir::Files, QDir::Name);
    }
    // How many backups there are, each number once: the archive tool creates the archive while
    // the copy it packs is still there, so for a moment one backup has both forms.
    qsizetype backupCount() const {
        // The number is what stands between the last underscore and the next dot:
        // shelf.json_backup_1.bak and shelf.json_backup_1.7z both give 1 and count once.
        QSet<QString> numbers;
        for (const QString& name : backups())
            numbers.insert(name.section(QLatin1Char('_'), -1).section(QLatin1Char('.'), 0, 0));
        return numbers.size();
    }

    int readFailuresAtStart = 0;
    // Declared ahead of the containers and the provider, so it is destroyed after them.
    LogCapture log;
    std::unique_ptr<ProviderContainer> ownedContainer = std::make_unique<ProviderContainer>();
    // Bound to the object made on the line above, so the two members must keep this order.
    ProviderContainer& container = *ownedContainer;
    std::unique_ptr<AsyncNotifierProvider<ShelfNotifier>> provider;
};

}  // namespace

TEST_F(StoreNotifierTest, TheFirstBuildReadsTheFileAndLaterBuildsGiveTheHeldState) {
    writeFile(QStringLiteral("shelf.json"), shelfJson(duneShelf));
    EXPECT_EQ(build(), duneShelf);
    EXPECT_TRUE(container.read(*provider).hasData());
    EXPECT_TRUE(log->contains(LogLevel::info, QStringLiteral("Building settings notifier: ")));
    EXPECT_TRUE(log->contains(LogLevel::info, QStringLiteral("ShelfNotifier")));

    // The file changes behind the notifier's back. The rebuild must still give Dune, and the read
    // count of 1 shows that the file was not opened again.
    writeFile(QStringLiteral("shelf.json"), shelfJson(Shelf{QStringLiteral("outside"), {}}));
    container.invalidate(*provider);
    EXPECT_EQ(build(), duneShelf);
    EXPECT_EQ(store().reads, 1);
}

TEST_F(StoreNotifierTest, AFailedReadIsAnErrorStateAndTheNextBuildReadsAgain) {
    writeFile(QStringLiteral("shelf.json"), shelfJson(duneShelf));
    // Each read attempt uses up one failure, so the count has to outlast the build and the addBook
    // after it, with whatever retries they make.
    readFailuresAtStart = 100;
    EXPECT_THROW(build(), FileSystemException);
    EXPECT_TRUE(container.read(*provider).hasError());
    EXPECT_TRUE(log->contains(LogLevel::warning, QStringLiteral("Error building settings notifier")));

    // A change asked for now must not replace the file that could not be read.
    EXPECT_THROW(waitForTask(notifier().addBook(QStringLiteral("Emma"))), FileSystemException);
    EXPECT_TRUE(log->contains(LogLevel::error, QStringLiteral("Error during settings update: ")));
    EXPECT_EQ(storedBytes(storeFile()), shelfJson(duneShelf));

    // readFailuresAtStart is still 100, so a newly made store would fail again: the build below
    // succeeds because the notifier keeps this one.
    store().readFailuresLeft = 0;
    container.invalidate(*provider);
    EXPECT_EQ(build(), duneShelf);
}

TEST_F(StoreNotifierTest, AChangeAskedForBeforeTheFirstLoadAppliesToTheFilesState) {
    writeFile(QStringLiteral("shelf.json"), shelfJson(duneShelf));
    // No build comes first. The update has to load the file itself; applied to the default state,
    // it would give Emma alone.
    const Shelf result = waitForTask(notifier().addBook(QStringLiteral("Emma")));
    EXPECT_EQ(result.books, (QStringList{QStringLiteral("Dune"), QStringLiteral("Emma")}));
    waitForTask(store().waitForPendingWrites());
    EXPECT_EQ(storedBytes(storeFile()), shelfJson(result));
}

TEST_F(StoreNotifierTest, ChangesAreWrittenAndAnEqualStateChangesNothing) {
    build();
    int heard = 0;
    auto subscription = container.listen(*provider, [&](const AsyncValue<Shelf>&) { ++heard; });
    // Later counts are taken relative to this one, so it does not matter whether the build itself
    // wrote something.
    const int writesAfterBuild = store().writes;

    const Shelf added = waitForTask(notifier().addBook(QStringLiteral("Dune")));
    EXPECT_EQ(container.read(*provider).requireValue(), added);
    // One call for one change: subscribing does not announce the state that was already there.
    EXPECT_EQ(heard, 1);
    waitForTask(store().waitForPendingWrites());
    EXPECT_EQ(store().writes, writesAfterBuild + 1);
    EXPECT_EQ(storedBytes(storeFile()), shelfJson(added));

    // The same state again: not set, not written.
    auto same = [](const Shelf& shelf) { return shelf; };
    EXPECT_EQ(waitForTask(notifier().updateState(same)), added);
    EXPECT_TRUE(log->contains(LogLevel::trace, QStringLiteral("No settings change detected.")));
    waitForTask(store().waitForPendingWrites());
    EXPECT_EQ(store().writes, writesAfterBuild + 1);
    EXPECT_EQ(heard, 1);

    // Forced through: set, heard although equal, and written.
    EXPECT_EQ(waitForTask(notifier().updateState(same, true)), added);
    EXPECT_EQ(heard, 2);
    waitForTask(store().waitForPendingWrites());
    EXPECT_EQ(store().writes, writesAfterBuild + 2);
}

TEST_F(StoreNotifierTest, ConcurrentUpdatesRunOneAfterAnotherWithoutLosingOne) {
    build();
    std::vector<QCoro::Task<Shelf>> updates;
    // The mutators hold a reference to this list, so it must outlive all five updates.
    QStringList seenBy;
    for (int i = 0; i < 5; ++i) {
        // Earlier updates take longer: without the lock, later ones would overtake them.
        updates.push_back(notifier().updateState([i, &seenBy](const Shelf& shelf) -> QCoro::Task<Shelf> {
            seenBy << shelf.books.join(QLatin1Char(','));
            // The pauses are 25, 20, 15, 10 and 5 ms, so the last update would finish first if
            // they ran side by side.
            co_await QCoro::sleepFor(std::chrono::milliseconds(25 - 5 * i));
            Shelf changed = shelf;
            changed.books << QString::number(i);
            co_return changed;
        }));
    }
    std::vector<Shelf> results;
    for (auto& update : updates) results.push_back(waitForTask(std::move(update)));

    const QStringList all{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                          QStringLiteral("4")};
    EXPECT_EQ(results.back().books, all);
    // Each task gives the state its own update produced, not the latest one: the first result
    // holds just 0 although four more updates followed.
    EXPECT_EQ(results.front().books, QStringList{QStringLiteral("0")});
    // Each mutator must see the result of the one before. The first entry is empty because the
    // shelf starts without books.
    EXPECT_EQ(seenBy, (QStringList{QString(), QStringLiteral("0"), QStringLiteral("0,1"), QStringLiteral("0,1,2"),
                                   QStringLiteral("0,1,2,3")}));
    EXPECT_EQ(container.read(*provider).requireValue().books, all);
    waitForTask(store().waitForPendingWrites());
    EXPECT_EQ(storedBytes(storeFile()), shelfJson(results.back()));
}

TEST_F(StoreNotifierTest, AFailingMutatorLeavesTheStateAndReleasesTheLock) {
    build();
    auto failing = [](const Shelf&) -> Shelf { throw std::runtime_error("no shelf space"); };
    EXPECT_THROW(waitForTask(notifier().updateState(failing)), std::runtime_error);
    EXPECT_TRUE(log->contains(LogLevel::error, QStringLiteral("Error during settings update: no shelf space")));
    EXPECT_EQ(container.read(*provider).requireValue().books, QStringList());
    // If the failed update had kept the lock, this one would not get its turn.
    EXPECT_EQ(waitForTask(notifier().addBook(QStringLiteral("Emma"))).books, QStringList{QStringLiteral("Emma")});
}

TEST_F(StoreNotifierTest, TheBuildRenewsABackupOlderThanThirtyMinutes) {
    struct Case {
        const char* name;
        std::optional<int> lastBackupMinutesAgo;
        bool expectBackup;
    };
    // The ages lie one minute on either side of the limit, which leaves a slow run some margin.
    const QList<Case> cases{
        {"no backup yet", std::nullopt, true},
        {"29 minutes old", 29, false},
        {"31 minutes old", 31, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Backups of the previous case would change the age and the numbering, so each case starts
        // from an empty folder.
        QDir(path()).removeRecursively();
        QDir().mkpath(path());
        writeFile(QStringLiteral("shelf.json"), shelfJson(duneShelf));
        if (testCase.lastBackupMinutesAgo) {
            QFile old(writeFile(QStringLiteral("shelf.json_backup_1.7z"), "older"));
            // Setting the time needs an open file. ReadWrite does not truncate it, so the text
            // checked at the end survives.
            ASSERT_TRUE(old.open(QIODevice::ReadWrite));
            ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTime().addSecs(-60 * *testCase.lastBackupMinutesAgo),
                                        QFileDevice::FileModificationTime));
        }
        const qsizetype before = backupCount();
        // The same provider in a new container gets its own notifier and store, so the file is
        // read afresh for each case.
        ScopedContainer own;
        own->notifier(backupPacker).set(&compressBackupFile);
        EXPECT_EQ(waitForTask(own->future(*provider)), duneShelf);
        // The copy is made before the build gives its state; packing follows.
        EXPECT_EQ(backupCount(), before + (testCase.expectBackup ? 1 : 0));
        if (testCase.expectBackup) {
            // Numbers go on from the backups already there: with the 31-minute-old archive as
            // number 1, the new one is number 2.
            const QString packed = path(QStringLiteral("shelf.json_backup_%1.7z").arg(before + 1));
            // The size check makes sure the .bak copy is gone too, so that no packing is still
            // running when the next case clears the folder.
            EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(packed) && backups().size() == before + 1; }));
        }
        if (testCase.lastBackupMinutesAgo) {
            EXPECT_EQ(storedBytes(path(QStringLiteral("shelf.json_backup_1.7z"))), "older");
        }
    }
}

TEST_F(StoreNotifierTest, HeldAtStartTheCopyKeepsTheFileBeforeItIsWrittenAndIsPackedLater) {
    writeFile(QStringLiteral("shelf.json"), shelfJson(duneShelf));
    // An hour is far longer than the test runs, so packing starts when the test releases it and
    // not by itself.
    holdBackupPackingDuringStart(std::chrono::hours(1));
    // The hold is not tied to this test's container. The guard lifts it on every way out, so later
    // tests do not find their packing held.
    const auto release = qScopeGuard(&releaseHeldBackupPacking);
    EXPECT_EQ(build(), duneShelf);
    const QString copy = path(QStringLiteral("shelf.json_backup_1.bak"));
    EXPECT_EQ(backups(), QStringList{QStringLiteral("shelf.json_backup_1.bak")});

    // The store is written while the packing waits: the copy still holds what was there.
    const Shelf added = waitForTask(notifier().addBook(QStringLiteral("Emma")));
    waitForTask(store().waitForPendingWrites());
    EXPECT_EQ(storedBytes(storeFile()), shelfJson(added));
    EXPECT_EQ(storedBytes(copy), shelfJson(duneShelf));

    releaseHeldBackupPacking();
    const QString packed = path(QStringLiteral("shelf.json_backup_1.7z"));
    // The copy may go only once it is packed, so both conditions are awaited together.
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(packed) && !QFileInfo::exists(copy); }));
    EXPECT_TRUE(log->messages(LogLevel::warning).isEmpty());
}

TEST_F(StoreNotifierTest, ABrokenStoreFileIsBackedUpAndReset) {
    // Valid JSON, but a list where the store needs a map, so the file parses and is still refused.
    writeFile(QStringLiteral("shelf.json"), "[]");
    EXPECT_EQ(build(), (Shelf{QStringLiteral("default"), {}}));
    EXPECT_EQ(storedBytes(storeFile()), shelfJson(Shelf{QStringLiteral("default"), {}}));
    // Looks for the archive among the names instead of comparing the whole list, because the copy
    // it was packed from may still lie beside it.
    EXPECT_TRUE(backups().contains(QStringLiteral("shelf.json_backup_1.7z")));
}

TEST_F(StoreNotifierTest, AContainerWithoutAPackerKeepsItsBackupsAsPlainCopies) {
    writeFile(QStringLiteral("shelf.json"), "[]");
    // No packer is set here, unlike in the fixture's container.
    ScopedContainer own;
    EXPECT_EQ(waitForTask(own->future(*provider)), (Shelf{QStringLiteral("default"), {}}));
    EXPECT_EQ(backups(), QStringList{QStringLiteral("shelf.json_backup_1.bak")});
    EXPECT_EQ(storedBytes(path(QStringLiteral("shelf.json_backup_1.bak"))), "[]");
    // Nothing will pack it: the tear-down need not wait.
    QFile::remove(path(QStringLiteral("shelf.json_backup_1.bak")));
}

namespace {
struct PlainNotifier final : AsyncNotifier<int> {
    QCoro::Task<int> build(Ref&) override { co_return 1; }
};
// Differs from PlainNotifier in the added base alone, so a different count of heard states comes
// from that base.
struct EveryStateNotifier final : AsyncNotifier<int>, NotifyOnNewState {
    QCoro::Task<int> build(Ref&) override { co_return 1; }
};

struct EveryStateSyncNotifier final : Notifier<int>, NotifyOnNewState {
    int build(Ref&) override { return 1; }
    void set(int value) { setState(value); }
};

// The build gives 1, then 1, 1 and 2 are set. A notifier that compares values announces just the
// 2, so the result is 1; one that announces every new state gives 3.
template <class N>
int heardAfterSettingTheSameValue() {
    ProviderContainer container;
    AsyncNotifierProvider<N> provider(QStringLiteral("n"));
    // The first build has to end before the listener is added, or its own state could be counted
    // as well.
    waitForTask(container.future(provider));
    int heard = 0;
    auto subscription = container.listen(provider, [&](const AsyncValue<int>&) { ++heard; });
    container.notifier(provider).setData(1);
    container.notifier(provider).setData(1);
    container.notifier(provider).setData(2);
    return heard;
}
TEST_F(StoreNotifierTest, ARetiredContainerWritesNothingMoreWhileItsComputationsEnd) {
    auto retiring = std::make_unique<ProviderContainer>();
    ShelfNotifier& oldNotifier = retiring->notifier(*provider);
    waitForTask(retiring->future(*provider));
    ShelfStore* oldStore = oldNotifier.store;
    const int writesBefore = oldStore->writes;
    const QByteArray before = storedBytes(storeFile());
    // Turns null when the container is destroyed, which lets the test see that moment without
    // owning it.
    QPointer<ProviderContainer> retired(retiring.get());
    {
        // A computation still suspended keeps the old container.
        const ProviderComputationHold suspended = retiring->holdWhileRunning();
        // A change still in its quiet time, and one made after the restart.
        auto waiting = oldNotifier.addBook(QStringLiteral("Dune"));
        // The hold keeps the container alive past this call, so oldNotifier and oldStore stay
        // usable until the end of the block and not beyond.
        ProviderContainer::retire(std::move(retiring));
        ASSERT_FALSE(retired.isNull());
        auto late = oldNotifier.addBook(QStringLiteral("Emma"));
        // Five times the store's quiet time of 20 ms, so a write still planned would have happened
        // by now.
        runFor(100ms);
        EXPECT_EQ(oldStore->writes, writesBefore);
        EXPECT_EQ(storedBytes(storeFile()), before);
        EXPECT_TRUE(log->contains(LogLevel::warning, QStringLiteral("was not written")));
    }
    // The end of the block released the hold, the last thing that kept the container.
    EXPECT_TRUE(waitUntil([&] { return retired.isNull(); }));
    // The first build's backup copy: its container had no packer, nothing will pack it, so the
    // tear-down need not wait.
    QFile::remove(path(QStringLiteral("shelf.json_backup_1.bak")));
}

}  // namespace

TEST(NotifyOnNewState, ListenersHearEveryNewStateEvenAnEqualOne) {
    EXPECT_EQ(heardAfterSettingTheSameValue<PlainNotifier>(), 1);
    EXPECT_EQ(heardAfterSettingTheSameValue<EveryStateNotifier>(), 3);

    ProviderContainer container;
    NotifierProvider<EveryStateSyncNotifier> sync(QStringLiteral("sync"));
    // Builds the notifier before the listener is added, so the count covers the two calls of set
    // alone.
    container.read(sync);
    int heard = 0;
    auto subscription = container.listen(sync, [&](int) { ++heard; });
    container.notifier(sync).set(1);
    container.notifier(sync).set(1);
    EXPECT_EQ(heard, 2);
    const NotifyOnNewState behaviour;
    // Two objects with the same value: the check tells objects apart, not values, so a and b count
    // as a new state while a compared with itself does not.
    const int a = 1;
    const int b = 1;
    EXPECT_TRUE(behaviour.updateShouldNotify(a, b));
    EXPECT_FALSE(behaviour.updateShouldNotify(a, a));
}
