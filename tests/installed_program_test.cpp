// Halyx as `cmake --install` puts it into a prefix: the installed program finds its own
// libraries there, with nothing of the build tree, and runs until its window shows; the desktop
// finds its entry, its icons and its software-centre metadata.

#include "halyx_main.h"
#include "support/test_support.h"
#include "utils/files/file_helpers.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class InstalledProgramTest : public TempFolderTest {
protected:
    void TearDown() override {
        if (halyx.state() != QProcess::NotRunning) {
            halyx.kill();
            halyx.waitForFinished(10000);
        }
    }

    // Everything the program writes goes below the temp folder.
    QProcessEnvironment installedEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("home/share")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("home/config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("home/cache")));
        env.insert(QStringLiteral("TMPDIR"), path(QStringLiteral("tmp")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HALYX_NO_UPDATE_CHECK"), QStringLiteral("1"));
        env.insert(QLatin1String(exitWhenShownVariable), QStringLiteral("1"));
        // Only the program's own run paths may lead to its libraries.
        env.remove(QStringLiteral("LD_LIBRARY_PATH"));
        return env;
    }

    // Installs into "prefix" below the temp folder and answers the prefix.
    QString installed() {
        const QString prefix = path(QStringLiteral("prefix"));
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(
            QStringLiteral(HALYX_CMAKE_COMMAND),
            {QStringLiteral("--install"), QStringLiteral(HALYX_BINARY_DIR), QStringLiteral("--prefix"), prefix});
        EXPECT_TRUE(install.waitForFinished(300000));
        EXPECT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
        return prefix;
    }

    // Runs a checker of the desktop's own; answers its exit code, its output beside.
    static int check(const QString& program, const QStringList& arguments, QString& output) {
        QProcess checker;
        checker.setProcessChannelMode(QProcess::MergedChannels);
        checker.start(program, arguments);
        if (!checker.waitForFinished(120000)) return -1;
        output = QString::fromUtf8(checker.readAll());
        return checker.exitStatus() == QProcess::NormalExit ? checker.exitCode() : -1;
    }

    QProcess halyx;
};

TEST_F(InstalledProgramTest, TheInstalledProgramStartsAndShowsItsWindow) {
    for (const char* folder : {"home/share", "home/config", "home/cache", "tmp"}) {
        ASSERT_TRUE(QDir().mkpath(path(QLatin1String(folder))));
    }
    const QString prefix = installed();
    ASSERT_FALSE(HasFailure());

    const QString program = prefix + QStringLiteral("/" HALYX_INSTALL_BINDIR "/Halyx");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    halyx.setProcessEnvironment(installedEnvironment());
    halyx.setWorkingDirectory(path(QStringLiteral("home")));
    halyx.start(program, {});
    ASSERT_TRUE(halyx.waitForStarted(30000));
    ASSERT_TRUE(runUntil([&] { return halyx.state() == QProcess::NotRunning; }, 120s))
        << "the installed Halyx did not end once its window showed";
    const QString output = QString::fromUtf8(halyx.readAllStandardOutput());
    const QString errors = QString::fromUtf8(halyx.readAllStandardError());
    EXPECT_EQ(halyx.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(halyx.exitCode(), 0) << errors.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String(windowShownLine))) << output.toStdString() << errors.toStdString();
}

// The loader reads an empty or relative run path entry against the folder the program was
// started from: whatever library lay there would be loaded before the program's own.
TEST_F(InstalledProgramTest, NeitherTheBuiltNorTheInstalledProgramLooksForLibrariesWhereItWasStarted) {
    for (const char* folder : {"home/share", "home/config", "home/cache", "tmp"}) {
        ASSERT_TRUE(QDir().mkpath(path(QLatin1String(folder))));
    }
    const QString prefix = installed();
    ASSERT_FALSE(HasFailure());
    for (const QString& program :
         {QStringLiteral(HALYX_BINARY_DIR "/bin/Halyx"), prefix + QStringLiteral("/" HALYX_INSTALL_BINDIR "/Halyx")}) {
        SCOPED_TRACE(program.toStdString());
        QProcessEnvironment env = installedEnvironment();
        env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
        QProcess started;
        started.setProcessEnvironment(env);
        started.setWorkingDirectory(path(QStringLiteral("home")));
        started.start(program, {});
        ASSERT_TRUE(started.waitForStarted(30000));
        ASSERT_TRUE(started.waitForFinished(120000)) << "Halyx did not end once its window showed";
        const QString loader = QString::fromUtf8(started.readAllStandardError());
        int tried = 0;
        for (const QString& line : loader.split(u'\n')) {
            const qsizetype at = line.indexOf(QLatin1String("trying file="));
            if (at < 0) continue;
            ++tried;
            EXPECT_TRUE(line.mid(at + 12).startsWith(u'/')) << line.toStdString();
        }
        // The loader's report was read: each of the program's own libraries is looked for.
        EXPECT_GT(tried, 0) << loader.left(2000).toStdString();
    }
}

TEST_F(InstalledProgramTest, TheDesktopFindsTheEntryItsIconsAndItsMetadata) {
    const QString prefix = installed();
    ASSERT_FALSE(HasFailure());
    const QString share = prefix + QStringLiteral("/" HALYX_INSTALL_DATADIR);

    // The emblem at every size a desktop asks for, each the size its folder says.
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const QImage icon(share + QStringLiteral("/icons/hicolor/%1x%1/apps/halyx.png").arg(size));
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.size(), QSize(size, size));
    }

    // The entry matches the program's windows and has its Chinese name, and the desktop's own
    // checker accepts it.
    const QString entry = share + QStringLiteral("/applications/halyx.desktop");
    QHash<QString, QString> keys;
    for (const QString& line : QString::fromUtf8(readAllBytes(entry)).split(u'\n')) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0) keys.insert(line.left(equals), line.mid(equals + 1));
    }
    EXPECT_EQ(keys.value(QStringLiteral("StartupWMClass")), QLatin1String(halyxApplicationName));
    EXPECT_EQ(keys.value(QStringLiteral("Icon")), QStringLiteral("halyx"));
    EXPECT_EQ(keys.value(QStringLiteral("GenericName[zh_CN]")), QStringLiteral("远行星号模组管理器"));
    EXPECT_FALSE(keys.value(QStringLiteral("Name[zh_CN]")).isEmpty());
    QString output;
    const QString desktopValidator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    ASSERT_FALSE(desktopValidator.isEmpty()) << "desktop-file-utils is not installed (scripts/setup.sh)";
    EXPECT_EQ(check(desktopValidator, {entry}, output), 0) << output.toStdString();

    // The software centres' metadata names the entry and passes AppStream's own check, offline.
    const QString metainfo = share + QStringLiteral("/metainfo/io.github.halyx_app.halyx.metainfo.xml");
    ASSERT_TRUE(QFileInfo(metainfo).isFile()) << metainfo.toStdString();
    const QString appstream = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
    ASSERT_FALSE(appstream.isEmpty()) << "appstream is not installed (scripts/setup.sh)";
    EXPECT_EQ(check(appstream, {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo}, output), 0)
        << output.toStdString();
}

}  // namespace
