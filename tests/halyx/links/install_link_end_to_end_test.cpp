// An install link from start to end, with real processes: a running Halyx owns running.lock;
// a second Halyx started with an install link hands the link over and exits with 0; the
// running one shows the confirmation and, confirmed, downloads the mod from a server on
// 127.0.0.1 and installs it into the game's mods folder.

#include "halyx/links/protocol_registration.h"
#include "support/local_http_server.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// This process's desktop folders (home, data, configuration) set to the given environment's while
// it lives, and no desktop named, so that xdg-mime run from here writes where the programs read.
class ScopedXdgFolders {
public:
    explicit ScopedXdgFolders(const QProcessEnvironment& env) {
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CURRENT_DESKTOP", "DE"}) {
            saved_.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            const QString value = env.value(QLatin1String(name));
            if (value.isEmpty() || QByteArray(name) == "XDG_CURRENT_DESKTOP" || QByteArray(name) == "DE")
                qunsetenv(name);
            else
                qputenv(name, value.toUtf8());
        }
    }
    ~ScopedXdgFolders() {
        for (const Saved& s : saved_) {
            if (s.wasSet) qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }
    Q_DISABLE_COPY_MOVE(ScopedXdgFolders)

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    QList<Saved> saved_;
};

class InstallLinkEndToEndTest : public TempFolderTest {
protected:
    void TearDown() override {
        for (QProcess* process : {&running, &second}) {
            if (process->state() == QProcess::NotRunning) continue;
            process->kill();
            process->waitForFinished(10000);
        }
    }

    // Both programs lie beside this test program: the real one, and the running instance with
    // the stand-in user, in a folder of its own under the same name.
    static QString program() { return QCoreApplication::applicationDirPath() + QStringLiteral("/Halyx"); }
    static QString confirmingInstance() {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/confirming_instance/Halyx");
    }

    // Everything the programs write goes below the temp folder; nothing of theirs leaves the machine.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("share")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        env.insert(QStringLiteral("TMPDIR"), path(QStringLiteral("tmp")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HALYX_NO_UPDATE_CHECK"), QStringLiteral("1"));
        // The system's language is the app's when the settings name none: English here.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
        return env;
    }
    QString configFolder() const { return path(QStringLiteral("share/Halyx")); }
    QString lockOwner() const {
        QFile lock(configFolder() + QStringLiteral("/running.lock"));
        return lock.open(QIODevice::ReadOnly) ? QString::fromUtf8(lock.readAll()).trimmed() : QString();
    }
    // The installed copy of the mod: the mod_info.json below the mods folder whose bytes are
    // the fixture's.
    QString installedModInfo(const QByteArray& expected) const {
        QDirIterator it(path(QStringLiteral("Starsector/mods")), {QStringLiteral("mod_info.json")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QFile read(file);
            if (read.open(QIODevice::ReadOnly) && read.readAll() == expected) return file;
        }
        return {};
    }

    int installedCopies(const QByteArray& expected) const {
        int copies = 0;
        QDirIterator it(path(QStringLiteral("Starsector/mods")), {QStringLiteral("mod_info.json*")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile read(it.next());
            copies += read.open(QIODevice::ReadOnly) && read.readAll() == expected ? 1 : 0;
        }
        return copies;
    }

    // A configured Halyx (the game folder set, the first-run questions answered) and the fixture
    // mod, its version file pointed at the loopback server, zipped by 7-Zip and served; gives the
    // bytes of the mod's mod_info.json.
    QByteArray prepareGameAndServedMod() {
        EXPECT_TRUE(QFileInfo(program()).isExecutable()) << program().toStdString();
        EXPECT_TRUE(QFileInfo(confirmingInstance()).isExecutable()) << confirmingInstance().toStdString();
        EXPECT_TRUE(server.listen());
        for (const char* folder : {"home", "share/Halyx", "config", "cache", "tmp", "Starsector/mods"}) {
            EXPECT_TRUE(QDir().mkpath(path(QLatin1String(folder))));
        }
        writeFile(QStringLiteral("Starsector/starsector.sh"), "#!/bin/sh\n");

        copyTree(fixturePath(QStringLiteral("mods/LazyLib")), path(QStringLiteral("pack/LazyLib")));
        writeFile(QStringLiteral("pack/LazyLib/lazylib.version"),
                  QStringLiteral(R"({"masterVersionFile": "%1", "changelogURL": "%2", "modName": "LazyLib",
                                     "modVersion": {"major": 3, "minor": 0, "patch": 0}})")
                      .arg(server.url(QStringLiteral("/lazylib.version")), server.url(QStringLiteral("/changelog.txt")))
                      .toUtf8());
        QFile fixtureInfo(path(QStringLiteral("pack/LazyLib/mod_info.json")));
        EXPECT_TRUE(fixtureInfo.open(QIODevice::ReadOnly));
        const QByteArray modInfo = fixtureInfo.readAll();
        QProcess zip;
        zip.setWorkingDirectory(path(QStringLiteral("pack")));
        zip.start(QStringLiteral("7zz"), {QStringLiteral("a"), QStringLiteral("-tzip"),
                                          path(QStringLiteral("LazyLib.zip")), QStringLiteral("LazyLib")});
        EXPECT_TRUE(zip.waitForFinished(60000));
        EXPECT_EQ(zip.exitCode(), 0);
        QFile archive(path(QStringLiteral("LazyLib.zip")));
        EXPECT_TRUE(archive.open(QIODevice::ReadOnly));
        const QByteArray zipped = archive.readAll();
        server.route(QStringLiteral("/LazyLib.zip"), [zipped](const LocalHttpRequest&) {
            return LocalHttpResponse::bytes(zipped, "application/zip")
                .header("Content-Disposition", "attachment; filename=\"LazyLib.zip\"");
        });

        writeFile(
            QStringLiteral("share/Halyx/halyx_settings-v1.json"),
            QStringLiteral(R"({"gameDir": "%1", "allowCrashReporting": false, "deepLinkProtocolRegistered": false})")
                .arg(path(QStringLiteral("Starsector")))
                .toUtf8());
        return modInfo;
    }

    // The running Halyx with the stand-in user, once it owns running.lock.
    bool startRunningInstance() {
        running.setProcessEnvironment(environment());
        running.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&running, &QProcess::readyReadStandardOutput,
                         [this] { runningOutput += running.readAllStandardOutput(); });
        running.start(confirmingInstance(), {});
        if (!running.waitForStarted(30000)) return false;
        return runUntil([&] { return lockOwner() == QString::number(running.processId()); }, 60s);
    }

    QString installLink() const {
        return QStringLiteral("starsector-mod://install?mod=") +
               QString::fromLatin1(QUrl::toPercentEncoding(server.url(QStringLiteral("/LazyLib.zip"))));
    }

    LocalHttpServer server;
    QProcess running;
    QProcess second;
    QByteArray runningOutput;
};

TEST_F(InstallLinkEndToEndTest, ASecondStartHandsItsLinkToTheRunningHalyxWhichConfirmsAndInstalls) {
    const QByteArray modInfo = prepareGameAndServedMod();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(startRunningInstance()) << "the running Halyx never took running.lock";

    const QString link = installLink();
    second.setProcessEnvironment(environment());
    second.start(program(), {link});
    ASSERT_TRUE(second.waitForStarted(30000));
    ASSERT_TRUE(runUntil([&] { return second.state() == QProcess::NotRunning; }, 60s))
        << "the second start did not end";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(lockOwner(), QString::number(running.processId()));

    ASSERT_TRUE(runUntil([&] { return runningOutput.contains("confirmation:"); }, 60s))
        << "no confirmation was shown; output: " << runningOutput.toStdString()
        << "\nerrors: " << running.readAllStandardError().toStdString();
    // The dialog for one mod, with the link's mod ticked.
    EXPECT_TRUE(runningOutput.contains("confirmation: Install Mod from Link | " +
                                       server.url(QStringLiteral("/LazyLib.zip")).toUtf8()))
        << runningOutput.toStdString();

    QString installed;
    ASSERT_TRUE(runUntil([&] { return !(installed = installedModInfo(modInfo)).isEmpty(); }, 120s))
        << "the mod was not installed; errors: " << running.readAllStandardError().toStdString();
    EXPECT_TRUE(installed.startsWith(path(QStringLiteral("Starsector/mods/"))));
    // One copy, installed once: a second run of the link would have left another folder.
    runFor(std::chrono::milliseconds(500));
    EXPECT_EQ(installedCopies(modInfo), 1);
    // The forwarded link was taken out of the folder once it was read.
    EXPECT_TRUE(QDir(configFolder() + QStringLiteral("/pending_deeplinks")).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(running.state(), QProcess::Running);
}

// The desktops without a handler of their own (i3, sway, Openbox; Chrome-family browsers call it
// too) open a link through xdg-open's generic path, which reads the registered desktop entry's
// Exec line itself: the entry Halyx registers must start the program from there.
TEST_F(InstallLinkEndToEndTest, XdgOpenWithoutADesktopHandsTheLinkToTheRunningHalyx) {
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) {
        GTEST_SKIP() << "xdg-open (xdg-utils) is not installed";
    }
    prepareGameAndServedMod();
    ASSERT_FALSE(HasFailure());

    // Registered as Halyx registers itself, in the test's own desktop folders.
    {
        ScopedXdgFolders folders(environment());
        ProviderContainer registering;
        registering.notifier(schemeExecutablePath).set(program());
        waitForTask(ProtocolRegistration::registerScheme(registering));
        const bool registered = waitForTask(ProtocolRegistration::isRegistered(registering));
        ASSERT_TRUE(registered);
    }

    ASSERT_TRUE(startRunningInstance()) << "the running Halyx never took running.lock";

    // No desktop named anywhere: xdg-open takes its generic path. It needs a display only to
    // choose that path; the programs draw offscreen. No session bus, and no browser to fall back on.
    QProcessEnvironment env = environment();
    for (const char* name :
         {"XDG_CURRENT_DESKTOP", "DE", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
          "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG", "DESKTOP", "WAYLAND_DISPLAY"}) {
        env.remove(QLatin1String(name));
    }
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":9"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + path(QStringLiteral("no-bus")));
    env.insert(QStringLiteral("BROWSER"), QStringLiteral("false"));
    QProcess open;
    open.setProcessEnvironment(env);
    open.start(QStringLiteral("xdg-open"), {installLink()});
    ASSERT_TRUE(open.waitForStarted(30000));
    ASSERT_TRUE(runUntil([&] { return open.state() == QProcess::NotRunning; }, 60s)) << "xdg-open did not end";
    EXPECT_EQ(open.exitCode(), 0) << open.readAllStandardError().toStdString();

    ASSERT_TRUE(runUntil([&] { return runningOutput.contains("confirmation:"); }, 60s))
        << "no confirmation was shown; xdg-open said: " << open.readAllStandardError().toStdString()
        << "\nerrors: " << running.readAllStandardError().toStdString();
    EXPECT_TRUE(runningOutput.contains("confirmation: Install Mod from Link | " +
                                       server.url(QStringLiteral("/LazyLib.zip")).toUtf8()))
        << runningOutput.toStdString();
    EXPECT_EQ(lockOwner(), QString::number(running.processId()));
}

}  // namespace
