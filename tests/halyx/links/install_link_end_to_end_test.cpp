// An install link from start to end, with real processes: a running Halyx owns running.lock;
// a second Halyx started with an install link hands the link over and exits with 0; the
// running one shows the confirmation and, confirmed, downloads the mod from a server on
// 127.0.0.1 and installs it into the game's mods folder.

#include "support/local_http_server.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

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

    LocalHttpServer server;
    QProcess running;
    QProcess second;
    QByteArray runningOutput;
};

TEST_F(InstallLinkEndToEndTest, ASecondStartHandsItsLinkToTheRunningHalyxWhichConfirmsAndInstalls) {
    ASSERT_TRUE(QFileInfo(program()).isExecutable()) << program().toStdString();
    ASSERT_TRUE(QFileInfo(confirmingInstance()).isExecutable()) << confirmingInstance().toStdString();
    ASSERT_TRUE(server.listen());
    for (const char* folder : {"home", "share/Halyx", "config", "cache", "tmp", "Starsector/mods"}) {
        ASSERT_TRUE(QDir().mkpath(path(QLatin1String(folder))));
    }
    writeFile(QStringLiteral("Starsector/starsector.sh"), "#!/bin/sh\n");

    // The fixture mod, its version file pointed at the loopback server, zipped by 7-Zip.
    copyTree(fixturePath(QStringLiteral("mods/LazyLib")), path(QStringLiteral("pack/LazyLib")));
    writeFile(QStringLiteral("pack/LazyLib/lazylib.version"),
              QStringLiteral(R"({"masterVersionFile": "%1", "changelogURL": "%2", "modName": "LazyLib",
                                 "modVersion": {"major": 3, "minor": 0, "patch": 0}})")
                  .arg(server.url(QStringLiteral("/lazylib.version")), server.url(QStringLiteral("/changelog.txt")))
                  .toUtf8());
    QFile fixtureInfo(path(QStringLiteral("pack/LazyLib/mod_info.json")));
    ASSERT_TRUE(fixtureInfo.open(QIODevice::ReadOnly));
    const QByteArray modInfo = fixtureInfo.readAll();
    QProcess zip;
    zip.setWorkingDirectory(path(QStringLiteral("pack")));
    zip.start(QStringLiteral("7zz"), {QStringLiteral("a"), QStringLiteral("-tzip"), path(QStringLiteral("LazyLib.zip")),
                                      QStringLiteral("LazyLib")});
    ASSERT_TRUE(zip.waitForFinished(60000));
    ASSERT_EQ(zip.exitCode(), 0);
    QFile archive(path(QStringLiteral("LazyLib.zip")));
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    const QByteArray zipped = archive.readAll();
    server.route(QStringLiteral("/LazyLib.zip"), [zipped](const LocalHttpRequest&) {
        return LocalHttpResponse::bytes(zipped, "application/zip")
            .header("Content-Disposition", "attachment; filename=\"LazyLib.zip\"");
    });

    // A configured Halyx: the game folder set, the first-run questions answered.
    writeFile(QStringLiteral("share/Halyx/halyx_settings-v1.json"),
              QStringLiteral(R"({"gameDir": "%1", "allowCrashReporting": false, "deepLinkProtocolRegistered": false})")
                  .arg(path(QStringLiteral("Starsector")))
                  .toUtf8());

    running.setProcessEnvironment(environment());
    running.setProcessChannelMode(QProcess::SeparateChannels);
    QObject::connect(&running, &QProcess::readyReadStandardOutput, [this] { runningOutput += running.readAllStandardOutput(); });
    running.start(confirmingInstance(), {});
    ASSERT_TRUE(running.waitForStarted(30000));
    ASSERT_TRUE(runUntil([&] { return lockOwner() == QString::number(running.processId()); }, 60s))
        << "the running Halyx never took running.lock";

    const QString link = QStringLiteral("starsector-mod://install?mod=") +
                         QString::fromLatin1(QUrl::toPercentEncoding(server.url(QStringLiteral("/LazyLib.zip"))));
    second.setProcessEnvironment(environment());
    second.start(program(), {link});
    ASSERT_TRUE(second.waitForStarted(30000));
    ASSERT_TRUE(runUntil([&] { return second.state() == QProcess::NotRunning; }, 60s)) << "the second start did not end";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(lockOwner(), QString::number(running.processId()));

    ASSERT_TRUE(runUntil([&] { return runningOutput.contains("confirmation:"); }, 60s))
        << "no confirmation was shown; output: " << runningOutput.toStdString()
        << "\nerrors: " << running.readAllStandardError().toStdString();
    EXPECT_TRUE(runningOutput.contains(server.url(QStringLiteral("/LazyLib.zip")).toUtf8())) << runningOutput.toStdString();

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

}  // namespace
