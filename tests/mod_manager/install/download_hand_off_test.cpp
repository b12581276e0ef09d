/*
 * Serves archives from a local HTTP server, downloads them through the download manager and checks
 * what the installer makes of them. The fixture starts the server, ties downloads to the installer
 * and loads the mods before a test body runs. A test then registers a route, calls
 * downloadAndInstallMod and keeps events running with runUntil until the download list in the
 * container shows the outcome. A separate test at the end needs no server or container: it feeds
 * activeBatchEntries a batch built by hand.
 */
#include "mod_manager/install/download_hand_off.h"

#include "halyx/app_state.h"
#include "halyx/downloads/download_manager.h"
#include "mod_manager/install/batch_installation.h"
#include "mod_manager/install/install_test_support.h"
#include "mod_records/mod_records_store.h"
#include "support/local_http_server.h"

#include <QFile>
#include <QFileInfo>

namespace {

class DownloadHandOffTest : public InstallFixture {
protected:
    void SetUp() override {
        InstallFixture::SetUp();
        ASSERT_TRUE(server.listen());
        // The tests start downloads and never call the installer themselves, so this connection is
        // what carries a finished file on to installation.
        connectDownloadsToInstaller(container);
        loadMods();
    }

    HalyxDownloadManager& downloads() { return container.notifier(downloadManager); }

    // A zip of one mod, packed by 7-Zip now, served as a file host would.
    QString serveModArchive(const QString& route, const QString& id, const QString& version) {
        stageMod(QStringLiteral("src-") + id + QStringLiteral("/MyMod"), id, version);
        const QString archive = path(id + QStringLiteral(".zip"));
        // Packing from inside the src- folder puts the mod folder at the top of the zip:
        // src-my_mod/MyMod becomes MyMod/mod_info.json.
        packArchive(path(QStringLiteral("src-") + id), archive, {QStringLiteral("MyMod")}, QStringLiteral("zip"));
        serveFile(route, archive);
        return server.url(route);
    }
    void serveFile(const QString& route, const QString& file) {
        QFile in(file);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        // The handler holds its own copy of the bytes, because it runs after this function has
        // returned. A HEAD request gets the same content type with an empty body.
        server.route(route, [bytes](const LocalHttpRequest& request) {
            return LocalHttpResponse::bytes(request.method == "HEAD" ? QByteArray() : bytes, "application/zip");
        });
    }
    // ASSERT macros need a void function, so a wrong count is recorded with EXPECT and answered
    // with nullopt; callers assert on the result before using it.
    std::optional<Download> onlyEntry() {
        const QList<Download> list = container.read(downloadManager);
        EXPECT_EQ(list.size(), 1);
        if (list.size() != 1) return std::nullopt;
        return list.first();
    }
    // Polled by runUntil, so a list that is not ready yet gives false and records no failure. A
    // failed installation also turns this true, so callers check hasInstallError separately.
    bool installEnded() {
        const QList<Download> list = container.read(downloadManager);
        return list.size() == 1 && list.first().isInstallComplete;
    }

    // Destroyed with the fixture object, which is after TearDown has given up the container, so
    // the server outlasts the downloads that use it.
    LocalHttpServer server;
};

TEST_F(DownloadHandOffTest, ADownloadedZipEndsInTheModsFolderWithItsRecordAndNoTemporaryFolder) {
    const QString url =
        serveModArchive(QStringLiteral("/files/MyMod.zip"), QStringLiteral("my_mod"), QStringLiteral("1.0.0"));
    ModInfo updated;
    updated.id = QStringLiteral("my_mod");

    EXPECT_TRUE(downloads().downloadAndInstallMod(QStringLiteral("My Mod 1.0.0"), url, std::nullopt, updated));
    // A second start while the first runs adds nothing.
    EXPECT_TRUE(downloads().downloadAndInstallMod(QStringLiteral("My Mod 1.0.0"), url, std::nullopt, updated));
    // Both calls return true, so only the length of the list shows that the second one added no
    // entry.
    EXPECT_EQ(container.read(downloadManager).size(), 1);

    ASSERT_TRUE(runUntil([&] { return installEnded(); }, std::chrono::seconds(60)));
    const auto entry = onlyEntry();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->taskStatus, DownloadStatus::completed);
    EXPECT_FALSE(entry->hasInstallError()) << entry->task->errorText().toStdString();
    ASSERT_TRUE(entry->installedVariant);
    EXPECT_EQ(entry->installedVariant->modInfo.id, QStringLiteral("my_mod"));
    // modsFolderEntries leaves out enabled_mods.json, so the single entry is the installed mod.
    // Its folder name is read from there and not assumed.
    ASSERT_EQ(modsFolderEntries().size(), 1);
    EXPECT_TRUE(QFile::exists(modsFolder + u'/' + modsFolderEntries().first() + QStringLiteral("/mod_info.json")));

    // The temporary folder goes once the installer has returned.
    const QString downloadedFile = entry->task->file.value().value_or(QString());
    ASSERT_FALSE(downloadedFile.isEmpty());
    EXPECT_TRUE(runUntil([&] { return !QFileInfo::exists(QFileInfo(downloadedFile).absolutePath()); }));

    // The record may arrive after the installation has ended, so it is polled. Each poll reads the
    // store afresh, and a store without a value yet counts as not ready.
    ASSERT_TRUE(runUntil([&] {
        const auto& records = container.read(AppState::modRecordsStore);
        const ModRecords* value = records.valueOrNull();
        if (!value) return false;
        const ModRecord* record = value->records.find(QStringLiteral("my_mod"));
        return record && record->downloadHistory() && record->downloadHistory()->lastDownloadedFrom == url;
    }));
}

TEST_F(DownloadHandOffTest, AFailedInstallationKeepsTheDownloadAndReportsAnInstallError) {
    // The archive's listing and mod_info.json are sound and one byte of a data file is changed, so
    // the download succeeds and the failure comes during extraction.
    serveFile(QStringLiteral("/files/broken.zip"),
              corruptArchive(QStringLiteral("broken_mod"), QStringLiteral("1.0.0")));
    const QString url = server.url(QStringLiteral("/files/broken.zip"));
    EXPECT_TRUE(downloads().downloadAndInstallMod(QStringLiteral("Broken 1.0.0"), url, std::nullopt));
    ASSERT_TRUE(runUntil([&] { return installEnded(); }, std::chrono::seconds(60)));
    const auto entry = onlyEntry();
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->hasInstallError());
    EXPECT_FALSE(entry->isInProgress());
    const QString downloadedFile = entry->task->file.value().value_or(QString());
    EXPECT_TRUE(QFileInfo::exists(downloadedFile)) << downloadedFile.toStdString();
    // A failed installation leaves the downloaded file in place, so the test removes its folder
    // itself.
    QDir(QFileInfo(downloadedFile).absolutePath()).removeRecursively();
}

TEST_F(DownloadHandOffTest, AFailedDownloadInstallsNothingAndIsNotInProgress) {
    server.route(QStringLiteral("/files/missing.zip"),
                 [](const LocalHttpRequest&) { return LocalHttpResponse::withStatus(404); });
    const QString url = server.url(QStringLiteral("/files/missing.zip"));
    EXPECT_TRUE(downloads().downloadAndInstallMod(QStringLiteral("Missing"), url, std::nullopt));
    // Waiting for installEnded would run into the timeout here: a failed download leaves
    // isInstallComplete false, as checked below.
    ASSERT_TRUE(runUntil([&] { return !downloads().isDownloadInProgress(url); }, std::chrono::seconds(30)));
    const auto entry = onlyEntry();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->taskStatus, DownloadStatus::failed);
    EXPECT_FALSE(entry->isInstallComplete);
    EXPECT_TRUE(modsFolderEntries().isEmpty());
    // A failed download may have no file set, so there is a folder to remove only when the
    // optional holds a value.
    if (const auto file = entry->task->file.value()) QDir(QFileInfo(*file).absolutePath()).removeRecursively();
}

}  // namespace

namespace {

// Does nothing when called; it exists so that an entry's download pointer is not null.
class AttachedDownload final : public BatchDownload {
public:
    QString address() const override { return {}; }
    void setInstallProgress(const std::optional<HalyxDownloadProgress>&) override {}
    void setInstalledVariant(const ModVariant&) override {}
    bool taskHasError() const override { return false; }
    void setTaskError(std::exception_ptr) override {}
    bool isInstallComplete() const override { return false; }
    void setInstallComplete() override {}
    void cancelInstallation() override {}
};

TEST(ActiveBatchEntries, RunningEntriesWithoutADownloadOfTheirOwn) {
    EXPECT_TRUE(activeBatchEntries(nullptr).isEmpty());
    BatchInstallation batch;
    const auto add = [&batch](const char* source, BatchEntryStatus status, bool attached = false) {
        auto entry = std::make_shared<BatchEntry>();
        entry->id = QLatin1String(source);
        entry->source = QStringLiteral("/tmp/") + QLatin1String(source);
        entry->status = status;
        if (attached) entry->download = std::make_shared<AttachedDownload>();
        batch.entries.append(entry);
    };
    add("queued", BatchEntryStatus::queued);
    add("scanning", BatchEntryStatus::scanning);
    add("scanned", BatchEntryStatus::scanned);
    add("extracting", BatchEntryStatus::extracting);
    add("done", BatchEntryStatus::done);
    add("failed", BatchEntryStatus::failed);
    add("skipped", BatchEntryStatus::skipped);
    // Same status as the "extracting" entry above, so the attached download alone accounts for its
    // absence from the result.
    add("downloaded", BatchEntryStatus::extracting, true);
    QStringList ids;
    for (const ActivityEntry& entry : activeBatchEntries(&batch)) ids << entry.id;
    // The list also fixes the order: entries come back in the order they were added, without the
    // done, failed and skipped ones.
    EXPECT_EQ(ids, (QStringList{"queued", "scanning", "scanned", "extracting"}));
}

}  // namespace
