// Halyx as `cmake --install` puts it into a prefix: the installed program finds its own
// libraries there, with nothing of the build tree, and runs until its window shows.

#include "halyx_main.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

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

    QProcess halyx;
};

TEST_F(InstalledProgramTest, TheInstalledProgramStartsAndShowsItsWindow) {
    for (const char* folder : {"home/share", "home/config", "home/cache", "tmp"}) {
        ASSERT_TRUE(QDir().mkpath(path(QLatin1String(folder))));
    }
    const QString prefix = path(QStringLiteral("prefix"));
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(HALYX_CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(HALYX_BINARY_DIR), QStringLiteral("--prefix"), prefix});
    ASSERT_TRUE(install.waitForFinished(300000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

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

}  // namespace
