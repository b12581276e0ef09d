/*
 * Runs SelfUpdater against real files in a test folder, a local HTTP server and a recorded set of
 * process actions. The fixture lays out an old program folder, a release folder and a lock file;
 * zipOfRelease packs the release, releaseFor describes that archive by size and digest, and
 * updater gives the notifier an environment pointing at the test's paths. A test sets `served`
 * before updateSelf, then compares programFiles, `started`, `exitCode` and the notifier's state.
 * The version, desktop and script tests use the same class through single calls. No test lets the
 * updater end the test process, because the exit callback merely stores the code.
 */
#include "halyx/self_update/self_updater.h"

#include "halyx/app_state.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings_test_support.h"
#include "halyx/self_update/release_list_test_support.h"
#include "support/local_http_server.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

namespace {

TEST(SelfUpdateVersions, NewerThanTheRunningPreview) {
    // The tags are ranked by semantic version precedence against 1.7.1-preview05. Text identifiers
    // compare character by character, so preview5 beats preview05 ('5' is above '0') and beta01
    // loses to it. A numeric identifier ranks below a textual one, hence false for 1.7.1-1, while
    // an extra identifier ranks higher, hence true for preview05.1. Build text after a plus sign
    // counts here as well: preview05+b1 is newer. "v1.8.0" and "1.8" are not full semantic
    // versions and so are not newer, whatever their numbers.
    const struct {
        const char* tag;
        bool newer;
    } cases[] = {
        {"1.7.1", true},           {"1.7.1-preview06", true}, {"1.7.1-preview5", true}, {"1.7.1-rc01", true},
        {"1.7.1-beta01", false},   {"1.7.1-preview05", false}, {"1.7.0", false},         {"1.8.0-alpha", true},
        {"v1.8.0", false},         {"1.8", false},             {"1.7.1-preview05+b1", true}, {"2.0.0+build", true},
        {"1.7.1-preview05.1", true}, {"1.7.1-1", false},
    };
    for (const auto& c : cases) {
        Release release;
        release.tagName = QLatin1String(c.tag);
        EXPECT_EQ(SelfUpdater::hasNewVersion(release, QStringLiteral("1.7.1-preview05")), c.newer) << c.tag;
    }
    // Called without a second argument, the method compares with the version of the running build.
    // An equal version is not newer, so a build is not offered itself.
    Release running;
    running.tagName = QStringLiteral("1.7.1-preview05");
    EXPECT_FALSE(SelfUpdater::hasNewVersion(running));  // the build's own version
}

TEST(SelfUpdateVersions, ThePlatformsArchiveIsFoundInAnyLetterCase) {
    Release release;
    // The wanted entry has its platform word in capitals and stands third, behind the archives of
    // two other systems. The match therefore has to ignore letter case and cannot simply take the
    // first zip.
    for (const char* name : {"Halyx-macOS.zip", "Halyx-Windows.zip", "Halyx-LINUX-x64.zip", "Halyx-linux.7z"}) {
        Asset asset;
        asset.name = QLatin1String(name);
        release.assets.append(asset);
    }
    ASSERT_TRUE(SelfUpdater::getAssetForPlatform(release).has_value());
    EXPECT_EQ(SelfUpdater::getAssetForPlatform(release)->name, QStringLiteral("Halyx-LINUX-x64.zip"));
    // Both calls name index 2 on purpose: the first drops the LINUX zip, which moves the .7z entry
    // from 3 to 2, and the second drops that one. macOS and Windows are left, and neither may be
    // picked as a substitute.
    release.assets.removeAt(2);
    release.assets.removeAt(2);
    EXPECT_FALSE(SelfUpdater::getAssetForPlatform(release).has_value());
}

// Gives a digest in the form the release's assets carry: the algorithm's name, a colon, then 64
// lowercase hex digits. Tests that need a mismatch hash other bytes, so the form stays valid and
// the value alone is wrong.
QString sha256Of(const QByteArray& bytes) {
    return QStringLiteral("sha256:") + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// GoogleTest makes a new fixture object for each test, so `started`, `exitCode`, `served` and the
// container begin fresh. Inside a test that loops over cases nothing is reset by itself; the loops
// clear what they compare.
class SelfUpdaterTest : public SettingsFolderTest {
protected:
    void SetUp() override {
        SettingsFolderTest::SetUp();
        // Update folders stay after an update by design; these go with the test's folder.
        savedTempFolder_ = qgetenv("TMPDIR");
        // An unset variable and one set to nothing both read as empty bytes, so the flag is what
        // tells TearDown whether to put a value back or remove the variable.
        hadTempFolder_ = qEnvironmentVariableIsSet("TMPDIR");
        QDir().mkpath(path(QStringLiteral("tmp")));
        // Qt takes its temporary folder from TMPDIR on Unix, so folders made there during a test
        // land below the test's own folder. The folder is created first because the variable has
        // to name one that exists.
        qputenv("TMPDIR", path(QStringLiteral("tmp")).toLocal8Bit());
        ASSERT_TRUE(server.listen());
        // Both handlers read the fixture's members when a request arrives, not when the route is
        // set. A test can therefore change `served` or `releases` after SetUp, and the next
        // request sees the new value.
        server.route(QStringLiteral("/Halyx.zip"), [this](const LocalHttpRequest&) { return LocalHttpResponse::bytes(served); });
        server.route(QStringLiteral("/releases"), [this](const LocalHttpRequest&) {
            return LocalHttpResponse::json(QByteArray::fromStdString(releases.dump()));
        });
        // The two trees overlap in part, which covers the three outcomes of an update: Halyx and
        // lib/libapp.so exist in both and are replaced, data/keep.txt exists in the program alone
        // and must stay, and data/new/added.txt exists in the release alone and must be added
        // together with its folder.
        writeFile(QStringLiteral("program/Halyx"), "old program");
        writeFile(QStringLiteral("program/lib/libapp.so"), "old library");
        writeFile(QStringLiteral("program/data/keep.txt"), "kept");
        writeFile(QStringLiteral("release/Halyx"), "new program");
        writeFile(QStringLiteral("release/lib/libapp.so"), "new library");
        writeFile(QStringLiteral("release/data/new/added.txt"), "added");
        QDir().mkpath(configFolder());
        // The lock holds this process's id, as if the test program were the running Halyx. A
        // finished update has to remove it, and an update that fails or is rolled back has to
        // leave it.
        QFile lock(configFolder() + QStringLiteral("/running.lock"));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(QCoreApplication::applicationPid()));
    }
    void TearDown() override {
        // The container is handed away while TMPDIR still points into the test's folder, and
        // before the base class ends its own part. The reference `container` must not be used
        // after this line.
        retireDrained(std::move(owned));
        if (hadTempFolder_) qputenv("TMPDIR", savedTempFolder_);
        else
            qunsetenv("TMPDIR");
        SettingsFolderTest::TearDown();
    }
    QByteArray savedTempFolder_;
    // Stays false unless SetUp found TMPDIR set.
    bool hadTempFolder_ = false;

    // A zip of the release folder, inside one top folder or at its root.
    QByteArray zipOfRelease(bool topFolder) {
        const QString archive = path(topFolder ? QStringLiteral("top.zip") : QStringLiteral("root.zip"));
        // The `a` command of 7-Zip adds to an archive that already exists. Without the removal, a
        // second call in the same test would update the earlier zip and keep entries that are no
        // longer in the release folder.
        QFile::remove(archive);
        QProcess zip;
        if (topFolder) {
            // The working folder and the relative argument decide the names inside the zip. Packed
            // from the test's folder an entry reads release/Halyx; packed from within the release
            // folder it reads Halyx.
            zip.setWorkingDirectory(path());
            zip.start(QStringLiteral("7zz"), {QStringLiteral("a"), QStringLiteral("-tzip"), archive, QStringLiteral("release")});
        } else {
            zip.setWorkingDirectory(path(QStringLiteral("release")));
            zip.start(QStringLiteral("7zz"), {QStringLiteral("a"), QStringLiteral("-tzip"), archive, QStringLiteral(".")});
        }
        // These checks are EXPECT and not ASSERT because the method returns a value, and
        // GoogleTest's ASSERT macros can only be used in functions that return void. A failed pack
        // therefore goes on and returns whatever could be read.
        EXPECT_TRUE(zip.waitForFinished(60000));
        EXPECT_EQ(zip.exitCode(), 0);
        QFile file(archive);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    // Describes `archive` truthfully, so an update with the result succeeds unless a test alters
    // it. The Linux asset is at index 1, behind a Windows one, and tests that break the release
    // rely on that position. The bytes passed here must be the ones in `served`, or the size and
    // digest will not match the download.
    Release releaseFor(const QByteArray& archive) {
        Release release;
        release.tagName = QStringLiteral("1.8.0");
        Asset windows;
        windows.name = QStringLiteral("Halyx-1.8.0-Windows.zip");
        windows.browserDownloadUrl = server.url(QStringLiteral("/other.zip"));
        Asset linux;
        linux.name = QStringLiteral("Halyx-1.8.0-Linux.zip");
        linux.size = archive.size();
        linux.digest = sha256Of(archive);
        linux.browserDownloadUrl = server.url(QStringLiteral("/Halyx.zip"));
        release.assets = {windows, linux};
        return release;
    }
    // Returns the container's notifier with a newly filled environment, so calling it again
    // replaces the environment set before. The callbacks capture the fixture and must not outlive
    // it.
    SelfUpdater& updater() {
        SelfUpdater& notifier = container.notifier(AppState::selfUpdate);
        SelfUpdateEnvironment environment;
        environment.programFolder = path(QStringLiteral("program"));
        environment.executable = path(QStringLiteral("program/Halyx"));
        // Copied at the time of the call: a test that changes allowHttp has to do so before it
        // calls updater().
        environment.allowLoopbackHttp = allowHttp;
        environment.startDetached = [this](const QString& program, const QStringList& arguments, const QString& folder) {
            // One start becomes one flat list: the program, its arguments, then the working
            // folder. A start without arguments has two entries.
            started.append(QStringList{program} + arguments + QStringList{folder});
            // True reports a successful start, which lets updateSelf go on to the exit without
            // launching a process.
            return true;
        };
        environment.exit = [this](int code) { exitCode = code; };
        notifier.setEnvironment(environment);
        return notifier;
    }
    // Maps each file's path relative to the program folder to its content. Hidden files are
    // included so that leftovers with a leading dot would show up in a comparison. Folders are not
    // listed, so a test that cares about an empty folder has to look for it separately.
    QMap<QString, QByteArray> programFiles() {
        QMap<QString, QByteArray> files;
        const QString root = path(QStringLiteral("program"));
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QFile read(file);
            EXPECT_TRUE(read.open(QIODevice::ReadOnly));
            files.insert(QDir(root).relativeFilePath(file), read.readAll());
        }
        return files;
    }

    LocalHttpServer server;
    QByteArray served;
    Json releases = Json::array();
    bool allowHttp = true;
    QList<QStringList> started;
    // Empty means that the exit callback was not called, which differs from an exit with code 0.
    std::optional<int> exitCode;
    // Has to be declared before `container`, since members are initialised in the order of their
    // declaration and the reference is bound to what this one points at.
    std::unique_ptr<ProviderContainer> owned = std::make_unique<ProviderContainer>();
    ProviderContainer& container = *owned;
};

// The program folder as SetUp writes it. A file added to or changed in that part of SetUp has to
// be changed here too, or the tests that expect an untouched folder fail.
const QMap<QString, QByteArray> before{{QStringLiteral("Halyx"), "old program"},
                                       {QStringLiteral("lib/libapp.so"), "old library"},
                                       {QStringLiteral("data/keep.txt"), "kept"}};

TEST_F(SelfUpdaterTest, AnUpdateFromEitherArchiveLayoutReplacesTheFilesAndStartsTheNewBuild) {
    for (const bool topFolder : {true, false}) {
        SCOPED_TRACE(topFolder ? "top folder" : "files at the root");
        started.clear();
        exitCode.reset();
        served = zipOfRelease(topFolder);
        // updateSelf gets the description of the very bytes the server will send, so size and
        // digest agree and the update runs through to the exit callback.
        waitForTask(updater().updateSelf(releaseFor(served)));

        // A replaced file stays beside the new one under the suffix .delete-me, so two replaced
        // files give four entries. The added file and the kept file have no such twin.
        const QMap<QString, QByteArray> expected{{QStringLiteral("Halyx"), "new program"},
                                                 {QStringLiteral("Halyx.delete-me"), "old program"},
                                                 {QStringLiteral("lib/libapp.so"), "new library"},
                                                 {QStringLiteral("lib/libapp.so.delete-me"), "old library"},
                                                 {QStringLiteral("data/keep.txt"), "kept"},
                                                 {QStringLiteral("data/new/added.txt"), "added"}};
        EXPECT_EQ(programFiles(), expected);
        EXPECT_EQ(container.read(appSettings).showChangelogNextLaunch, std::optional<bool>(true));
        EXPECT_FALSE(QFile::exists(configFolder() + QStringLiteral("/running.lock")));
        EXPECT_EQ(started, (QList<QStringList>{{path(QStringLiteral("program/Halyx")), path(QStringLiteral("program"))}}));
        EXPECT_EQ(exitCode, std::optional<int>(0));
        // The next round starts from the old program again.
        QDir(path(QStringLiteral("program"))).removeRecursively();
        for (auto it = before.begin(); it != before.end(); ++it) writeFile(QStringLiteral("program/") + it.key(), it.value());
    }
}

TEST_F(SelfUpdaterTest, ANewBuildThatCannotStartIsRolledBackReportedAndHalyxStaysOpen) {
    const struct {
        const char* name;
        QByteArray program;
        bool executable;
    } cases[] = {
        {"not executable", "new program", false},
        {"a missing interpreter", "#!/nonexistent/halyx-interpreter\n", true},
    };
    // The rounds share one program folder and do not rebuild it. The second one starts from what
    // the first rollback left, so it also depends on that rollback being complete.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString program = writeFile(QStringLiteral("release/Halyx"), c.program);
        // The mode has to be set before zipOfRelease, which packs the file as it is on disk. The
        // first case takes the execute bits away; the second keeps the owner's and fails later,
        // when the system looks for the interpreter named after #! and finds none.
        QFile::setPermissions(program, c.executable ? QFile::permissions(program) | QFileDevice::ExeOwner | QFileDevice::ExeUser
                                                    : QFile::permissions(program) & ~(QFileDevice::ExeOwner | QFileDevice::ExeUser |
                                                                                      QFileDevice::ExeGroup | QFileDevice::ExeOther));
        served = zipOfRelease(false);
        started.clear();
        logLines.clear();
        SelfUpdater& notifier = updater();
        // The real detached start, as the platform makes it.
        SelfUpdateEnvironment environment;
        environment.programFolder = path(QStringLiteral("program"));
        environment.executable = path(QStringLiteral("program/Halyx"));
        environment.allowLoopbackHttp = true;
        environment.startDetached = [this](const QString& program, const QStringList& arguments, const QString& folder) {
            started.append(QStringList{program} + arguments + QStringList{folder});
            // The attempt is recorded before it is made, so `started` has an entry even though the
            // start returns false. That false is what makes updateSelf roll back.
            return QProcess::startDetached(program, arguments, folder);
        };
        environment.exit = [this](int code) { exitCode = code; };
        notifier.setEnvironment(environment);

        waitForTask(notifier.updateSelf(releaseFor(served)));

        EXPECT_EQ(started, (QList<QStringList>{{path(QStringLiteral("program/Halyx")), path(QStringLiteral("program"))}}));
        // Equality covers more than the contents: a .delete-me file left behind would be an extra
        // key and fail the comparison.
        EXPECT_EQ(programFiles(), before);
        // An empty folder does not show in programFiles, so the folder the update had added is
        // checked by itself.
        EXPECT_FALSE(QDir(path(QStringLiteral("program/data/new"))).exists());
        EXPECT_FALSE(exitCode.has_value());
        EXPECT_EQ(notifier.state().phase, SelfUpdateState::Phase::idle);
        ASSERT_TRUE(notifier.state().error.has_value());
        EXPECT_TRUE(notifier.state().error->contains(path(QStringLiteral("program/Halyx")))) << notifier.state().error->toStdString();
        EXPECT_FALSE(notifier.isUpdating());
        // Still the running Halyx: it keeps its lock, and the next start greets no update.
        QFile lock(configFolder() + QStringLiteral("/running.lock"));
        ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
        EXPECT_EQ(lock.readAll().trimmed(), QByteArray::number(QCoreApplication::applicationPid()));
        EXPECT_FALSE(container.read(appSettings).showChangelogNextLaunch.value_or(false));
    }
}

TEST_F(SelfUpdaterTest, AnArchiveThatCannotBeVerifiedReplacesNothing) {
    const QByteArray archive = zipOfRelease(false);
    // Each row damages one thing in an otherwise valid release. For the size, the release promises
    // one byte more than the server sends, so an archive of 1000 bytes is announced as 1001. The
    // plain http row changes nothing in the release and refuses loopback http in the environment
    // instead.
    const struct {
        const char* name;
        std::function<void(Release&)> change;
        bool allowHttp;
    } cases[] = {
        {"one byte short", [&](Release& r) { r.assets[1].size = archive.size() + 1; }, true},
        {"wrong digest", [&](Release& r) { r.assets[1].digest = sha256Of("something else"); }, true},
        {"no digest", [](Release& r) { r.assets[1].digest.reset(); }, true},
        {"plain http", [](Release&) {}, false},
        {"no archive for the platform", [](Release& r) { r.assets.removeAt(1); }, true},
    };
    served = archive;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        allowHttp = c.allowHttp;
        Release release = releaseFor(archive);
        c.change(release);
        SelfUpdater& notifier = updater();
        waitForTask(notifier.updateSelf(release));
        // No round restores anything, because a refused update must leave the files, the lock and
        // the changelog setting as they were.
        EXPECT_EQ(programFiles(), before);
        EXPECT_TRUE(started.isEmpty());
        EXPECT_FALSE(exitCode.has_value());
        EXPECT_EQ(notifier.state().phase, SelfUpdateState::Phase::idle);
        EXPECT_TRUE(notifier.state().error.has_value());
        EXPECT_FALSE(notifier.isUpdating());
        EXPECT_FALSE(container.read(appSettings).showChangelogNextLaunch.value_or(false));
        EXPECT_TRUE(QFile::exists(configFolder() + QStringLiteral("/running.lock")));
    }
    // The log is not cleared between the rounds, so this searches the lines of the whole loop. The
    // row that removes the Linux asset, leaving the Windows one, is the case the message belongs
    // to.
    EXPECT_TRUE(std::any_of(logLines.begin(), logLines.end(), [](const QString& line) {
        return line.contains(QLatin1String("No download link found for platform."));
    }));
}

TEST_F(SelfUpdaterTest, AReplacementThatFailsPutsEveryFileBack) {
    // "zz" is a file in the program folder and a folder in the release: the last step fails.
    writeFile(QStringLiteral("program/zz"), "a file");
    writeFile(QStringLiteral("release/zz/inner.txt"), "cannot land");
    // Taken after zz was added, since `before` does not contain that file and could not be used
    // for the comparison.
    const QMap<QString, QByteArray> untouched = programFiles();
    EXPECT_THROW(SelfUpdater::replaceSelf(path(QStringLiteral("release")), path(QStringLiteral("program"))),
                 SelfUpdateException);
    EXPECT_EQ(programFiles(), untouched);
    // The folder made for added.txt has to go as well, not just the file in it.
    EXPECT_FALSE(QDir(path(QStringLiteral("program/data/new"))).exists());
}

TEST_F(SelfUpdaterTest, ALinkInTheReleaseFailsBeforeAnythingIsReplaced) {
    // The link's target is not created, and need not be: a symbolic link only stores a path. What
    // is tested is that a link in the release is refused, not what it points to.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside.txt")), path(QStringLiteral("release/aaa-link"))));
    EXPECT_THROW(SelfUpdater::replaceSelf(path(QStringLiteral("release")), path(QStringLiteral("program"))),
                 SelfUpdateException);
    // Had a file been replaced first, a .delete-me file or new content would appear here.
    EXPECT_EQ(programFiles(), before);
}

TEST_F(SelfUpdaterTest, TheNewestReleaseFollowsThePrereleaseSetting) {
    // The list is built so that the possible orders disagree: 1.9.0 comes first and has the higher
    // version, while 1.8.5-rc1 has the later date. With prereleases allowed the answer is
    // 1.8.5-rc1, so neither list position nor version number decides.
    releases = Json::array({releaseListEntry(1, "1.9.0", false, "2026-01-01T00:00:00Z"),
                            releaseListEntry(2, "1.8.5-rc1", true, "2026-02-01T00:00:00Z")});
    SelfUpdater& notifier = updater();
    notifier.setReleasesUrl(server.url(QStringLiteral("/releases")));
    auto full = waitForTask(notifier.getLatestRelease());
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->tagName, QStringLiteral("1.9.0"));
    // The same notifier is asked again afterwards, which shows that the setting is read at the
    // time of the request and not once when the notifier is built.
    waitForTask(container.notifier(appSettings).update([](const Settings& settings) {
        return settings.copyWith([](Settings& s) { s.updateToPrereleases = true; });
    }));
    auto newest = waitForTask(notifier.getLatestRelease());
    ASSERT_TRUE(newest.has_value());
    EXPECT_EQ(newest->tagName, QStringLiteral("1.8.5-rc1"));
}


TEST_F(SelfUpdaterTest, TheCheckAfterTheFirstFrameOffersOnlyANewerRelease) {
    const struct {
        const char* tag;
        int status;
        bool offered;
    } cases[] = {
        {"1.8.0", 200, true},
        {"1.7.1-preview05", 200, false},
        {"1.7.0", 200, false},
        {"v2.0.0", 200, false},  // no semantic version
        {"1.8.0", 500, false},   // the list cannot be read
    };
    SelfUpdater& notifier = updater();
    notifier.setReleasesUrl(server.url(QStringLiteral("/list")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        // The route is set anew in each round and its handler refers to the loop's `c`, so it is
        // valid for that round alone.
        server.route(QStringLiteral("/list"), [&](const LocalHttpRequest&) {
            if (c.status != 200) return LocalHttpResponse::withStatus(c.status);
            return LocalHttpResponse::json(
                QByteArray::fromStdString(Json::array({releaseListEntry(1, c.tag)}).dump()));
        });
        // A status of 500 has to end in an empty result. If the task failed with an exception
        // instead, waitForTask would throw it here and the test would fail.
        const std::optional<Release> offered = waitForTask(notifier.checkForNewRelease());
        EXPECT_EQ(offered.has_value(), c.offered);
        if (offered) {
            EXPECT_EQ(offered->tagName, QLatin1String(c.tag));
        }
    }
}

TEST(SelfUpdateSwitch, TheTestProgramsTurnTheAutomaticCheckOff) {
    // Set by the test mains before any test runs, and inherited by every program a test starts.
    EXPECT_FALSE(SelfUpdater::automaticCheckEnabled());
}

// Sets environment variables for one scope and puts the old values back.
class ScopedEnvironment {
public:
    // Clears the four variables first, including those not in `values`, so that the desktop on
    // which the tests run cannot influence the result. Only these four are remembered, so `values`
    // should name no others: another variable would be set and not put back.
    explicit ScopedEnvironment(const QMap<QByteArray, QByteArray>& values) {
        for (const QByteArray& name : {QByteArray("XDG_CURRENT_DESKTOP"), QByteArray("DESKTOP_SESSION"),
                                       QByteArray("GNOME_DESKTOP_SESSION_ID"), QByteArray("KDE_FULL_SESSION")}) {
            // Set and unset names are kept apart, because a variable set to nothing must come back
            // as set to nothing and not disappear.
            if (qEnvironmentVariableIsSet(name.constData())) saved_.insert(name, qgetenv(name.constData()));
            else unset_.append(name);
            qunsetenv(name.constData());
        }
        for (auto it = values.begin(); it != values.end(); ++it) qputenv(it.key().constData(), it.value());
    }
    ~ScopedEnvironment() {
        for (auto it = saved_.begin(); it != saved_.end(); ++it) qputenv(it.key().constData(), it.value());
        // A name that was unset before may have been given a value by the constructor, so it has
        // to be removed again.
        for (const QByteArray& name : unset_) qunsetenv(name.constData());
    }

private:
    QMap<QByteArray, QByteArray> saved_;
    QList<QByteArray> unset_;
};

TEST(SelfUpdateDesktop, TheDesktopEnvironmentComesFromTheFirstVariableThatNamesIt) {
    // The rows remove one source after the other. The first two variables give their value as it
    // is, so "XFCE" and "plasma" come through; the last two give a fixed name whatever they
    // contain, so "this-is-deprecated" yields GNOME. The second row also sets the GNOME variable,
    // and DESKTOP_SESSION still wins.
    const struct {
        QMap<QByteArray, QByteArray> set;
        const char* expected;
    } cases[] = {
        {{{"XDG_CURRENT_DESKTOP", "XFCE"}, {"DESKTOP_SESSION", "plasma"}, {"KDE_FULL_SESSION", "true"}}, "XFCE"},
        {{{"DESKTOP_SESSION", "plasma"}, {"GNOME_DESKTOP_SESSION_ID", "x"}}, "plasma"},
        {{{"GNOME_DESKTOP_SESSION_ID", "this-is-deprecated"}, {"KDE_FULL_SESSION", "true"}}, "GNOME"},
        {{{"KDE_FULL_SESSION", "true"}}, "KDE"},
        {{}, "UNKNOWN"},
    };
    for (const auto& c : cases) {
        // Built inside the loop, so the variables of one row are gone before the next row sets its
        // own.
        ScopedEnvironment environment(c.set);
        EXPECT_EQ(SelfUpdater::getLinuxDesktopEnvironment(), QLatin1String(c.expected));
    }
}

TEST_F(SelfUpdaterTest, OnlyTheScriptBesideTheExecutableRunsAndAsOneArgumentOfTheShell) {
    // A program folder whose path has a blank and a shell character in it.
    writeFile(QStringLiteral("my program;x/Halyx"), "program");
    writeFile(QStringLiteral("my program;x/update-halyx/Halyx_self_updater.sh"), "echo hi\n");
    writeFile(QStringLiteral("my program;x/update-halyx/other.sh"), "echo other\n");
    writeFile(QStringLiteral("elsewhere/Halyx_self_updater.sh"), "echo elsewhere\n");
    SelfUpdater& notifier = updater();
    SelfUpdateEnvironment environment;
    environment.programFolder = path(QStringLiteral("my program;x"));
    environment.executable = path(QStringLiteral("my program;x/Halyx"));
    QStringList opened;
    environment.openFolder = [&](const QString& folder) { opened.append(folder); };
    environment.startDetached = [this](const QString& program, const QStringList& arguments, const QString& folder) {
        started.append(QStringList{program} + arguments + QStringList{folder});
        return true;
    };
    notifier.setEnvironment(environment);

    const QString script = path(QStringLiteral("my program;x/update-halyx/Halyx_self_updater.sh"));
    EXPECT_EQ(ScriptGenerator::scriptName(), QStringLiteral("Halyx_self_updater.sh"));
    ASSERT_TRUE(notifier.runSelfUpdateScript(script));
    ASSERT_EQ(started.size(), 1);
    // The script's path is a single argument of /bin/sh. Put into a command line instead, "my
    // program;x" would be split at the blank and the semicolon would begin a second command.
    EXPECT_EQ(started.first(), (QStringList{QStringLiteral("/bin/sh"), script, path(QStringLiteral("my program;x/update-halyx"))}));
    EXPECT_EQ(opened, QStringList{path(QStringLiteral("my program;x/update-halyx"))});
    EXPECT_TRUE(QFileInfo(script).permissions() & QFileDevice::ExeOwner);

    // Emptied after the accepted run, so that the check at the end covers the refused calls alone.
    started.clear();
    // The three paths fail for different reasons: a wrong name in the right folder, the right name
    // in a wrong folder, and a file that does not exist, reached through a path with \"..\" in it.
    for (const QString& refused : {path(QStringLiteral("my program;x/update-halyx/other.sh")),
                                   path(QStringLiteral("elsewhere/Halyx_self_updater.sh")),
                                   path(QStringLiteral("my program;x/update-halyx/../update-halyx/missing.sh"))}) {
        EXPECT_FALSE(notifier.runSelfUpdateScript(refused)) << refused.toStdString();
    }
    // The right name, but a link placed where the script belongs.
    QFile::remove(script);
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere/Halyx_self_updater.sh")), script));
    EXPECT_FALSE(notifier.runSelfUpdateScript(script));
    EXPECT_TRUE(started.isEmpty());
}

}  // namespace
