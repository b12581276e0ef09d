/*
 * Tests the functions that find vmparams files and read or rewrite the RAM in them. The first two
 * tests work on plain text: one reads the -Xmx amount in megabytes, the other replaces the values.
 * The rest use a temporary game folder and follow the path from the scan through the state built
 * from a selection to the rewriting of the files. A file that cannot be read or written is passed
 * over, and the others are still handled.
 */
#include "vmparams/vmparams_files.h"

#include "models/models_test_support.h"
#include "support/test_support.h"
#include "utils/files/file_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Units count in steps of 1024: 4G is 4 * 1024 = 4096, 2097152k is 2097152 / 1024 = 2048, 2t is 2
// * 1024 * 1024 = 2097152, and 2147483648 bytes are 2147483648 / 1048576 = 2048. Letter case does
// not matter.
TEST(VmparamsRam, TheFirstXmxValueGivesTheRamInMegabytes) {
    struct Case {
        const char* text;
        // Empty where the text gives no amount.
        std::optional<const char*> ram;
    };
    // The large terabyte values sit on either side of 2^63: 8796093022207 is 2^43 - 1, and times
    // 2^20 it gives 2^63 - 2^20, which still fits a signed 64-bit number. One terabyte more gives
    // 2^63 itself, one past the maximum, and so no amount.
    for (const Case& c : {
             Case{"-Xms1536m -Xmx1536m -Xss2048k\n", "1536"},
             Case{"java.exe -Xmx4G -Xms4G\n", "4096"},
             Case{"-XMX2048M -Xms2048m ", "2048"},
             Case{"-Xmx2097152k ", "2048"},
             Case{"-Xmx2t ", "2097152"},
             Case{"-Xmx2147483648 ", "2048"},  // no letter: bytes
             Case{"-Xmx1536m", std::nullopt},  // at the very end: no white space after it
             Case{"Read this for the Xmx settings of the game.\n", std::nullopt},
             Case{"-Xms512m\n", std::nullopt},
             // The largest amount a whole number of megabytes holds, and beyond it.
             Case{"-Xmx8796093022207t ", "9223372036853727232"},
             Case{"-Xmx8796093022208t ", std::nullopt},
             Case{"-Xmx99999999999999999999999999g ", std::nullopt},
         }) {
        // The cases share one check, so the trace names the text that failed.
        SCOPED_TRACE(c.text);
        const std::optional<QString> ram = getRamAmountFromVmparamsInMb(QString::fromUtf8(c.text));
        EXPECT_EQ(ram, c.ram ? std::optional<QString>(QString::fromUtf8(*c.ram)) : std::nullopt);
    }
    // More digits than a double holds.
    EXPECT_EQ(getRamAmountFromVmparamsInMb(QStringLiteral("-Xmx") + QString(400, QLatin1Char('9')) + QStringLiteral("m ")),
              std::nullopt);
}

TEST(VmparamsRam, ARewriteChangesOnlyTheValues) {
    struct Case {
        const char* before;
        double ram;
        const char* after;
    };
    // An amount is written as whole megabytes with an m, so 2048.4 becomes 2048m, while the
    // option's letter case, tabs and line ends stay. As in reading, a value needs white space
    // after it, so "-Xmx1536m" at the very end is left alone. In the last case the -Xmx value runs
    // up to the space, so "1-m5" becomes "6144m" and "-Xms1536m%" before it stays.
    for (const Case& c : {
             Case{"-Xms1536m -Xmx1536m -Xss2048k\n", 4096, "-Xms4096m -Xmx4096m -Xss2048k\n"},
             Case{"java.exe -XMX2G\t-xms2g -Dx=1\r\n", 1536, "java.exe -XMX1536m\t-xms1536m -Dx=1\r\n"},
             Case{"# Xmx settings live below\n-Xmx1g -Xms1g \n", 2048.4, "# Xmx settings live below\n-Xmx2048m -Xms2048m \n"},
             Case{"-Xmx1536m", 4096, "-Xmx1536m"},
             // An -Xms value that runs on into the -Xmx option keeps it.
             Case{"-Xms1536m%-Xmx1-m5 36Xh janino.3", 6144, "-Xms1536m%-Xmx6144m 36Xh janino.3"},
         }) {
        SCOPED_TRACE(c.before);
        EXPECT_EQ(replaceRamInVmparamsText(QString::fromUtf8(c.before), c.ram), QString::fromUtf8(c.after));
    }
}

class VmparamsFolderTest : public TempFolderTest {
protected:
    QString game() const { return path(QStringLiteral("game")); }
    QString gameFile(const QString& relative, const QByteArray& content) const {
        return writeFile(QStringLiteral("game/") + relative, content);
    }
};

TEST_F(VmparamsFolderTest, TheScanFindsVmparamsTypeFilesTwoLevelsDownAndNeverInModsOrSaves) {
    const QString vmparams = gameFile(QStringLiteral("vmparams"), "java.exe -Xms1536m -Xmx1536m -server\n");
    const QString script = gameFile(QStringLiteral("starsector.sh"), "./jre_linux/bin/java -Xmx2048m -Xms2048m \"$@\"\n");
    const QString fr = gameFile(QStringLiteral("starsector-core/fr.vmparams"), "-Xmx3g -Xms3g\n");
    const QString deep = gameFile(QStringLiteral("a/b/launch.bat"), "java -Xmx1g\r\n");
    // Three folders down, one more than a/b/launch.bat, which is still found.
    gameFile(QStringLiteral("a/b/c/too-deep.txt"), "-Xmx1g\n");
    gameFile(QStringLiteral("mods/SomeMod/vmparams"), "-Xmx1g\n");
    // The folder name is excluded below the top level too.
    gameFile(QStringLiteral("a/mods/vmparams"), "-Xmx1g\n");
    gameFile(QStringLiteral("saves/vmparams"), "-Xmx1g\n");
    gameFile(QStringLiteral(".git/vmparams"), "-Xmx1g\n");
    gameFile(QStringLiteral("readme.md"), "-Xmx1g\n");          // .md is never read
    gameFile(QStringLiteral("notes.txt"), "nothing here\n");
    gameFile(QStringLiteral("ends.txt"), "-Xmx1g");              // no white space after the value
    // The literal is split because a hex escape takes in the hex digits that follow it, and the E
    // of ELF is one.
    gameFile(QStringLiteral("jre_linux/bin/java"), QByteArray("\x7F" "ELF\xFF\xFE -Xmx1g ", 12));  // not UTF-8
    QFile::link(vmparams, game() + QStringLiteral("/linked-vmparams"));
    QDir().mkpath(game() + QStringLiteral("/a"));
    // Through the link, fr.vmparams would lie two folders down and so within the scan's depth; it
    // is missing from the result because links are not followed.
    QFile::link(game() + QStringLiteral("/starsector-core"), game() + QStringLiteral("/a/linked-folder"));

    VmparamsScanStats stats;
    QStringList found = scanForVmparamsFiles(game(), &stats);
    // The order of the scan is not part of this test, so both lists are sorted.
    found.sort();
    QStringList expected{vmparams, script, fr, deep};
    expected.sort();
    EXPECT_EQ(found, expected);
    EXPECT_GT(stats.filesRead, 0);
}

TEST_F(VmparamsFolderTest, AFolderThatCannotBeListedIsLoggedAndTheOthersAreStillScanned) {
    if (rerunWithoutPermissionOverrides()) return;
    const QString vmparams = gameFile(QStringLiteral("vmparams"), "-Xmx2g \n");
    gameFile(QStringLiteral("locked/fr.vmparams"), "-Xmx2g \n");
    const QString locked = game() + QStringLiteral("/locked");
    // Without the read and execute permissions the folder can be neither listed nor entered.
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    LogRecorder log;
    const QStringList found = scanForVmparamsFiles(game());
    // Restored before the checks, so that removing the folder later is not blocked.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(found, QStringList{vmparams});
    EXPECT_EQ(log.count(LogLevel::warning, QStringLiteral("Error scanning directory: ") + locked), 1);
}

TEST_F(VmparamsFolderTest, TheDefaultSelectionPutsTheGameFoldersVmparamsFirst) {
    const QString fr = gameFile(QStringLiteral("starsector-core/fr.vmparams"), "-Xmx2048m -Xms2048m\n");
    const QString vmparams = gameFile(QStringLiteral("vmparams"), "-Xms4g -Xmx4g\n");
    const VmparamsManagerState state = buildVmparamsState(game(), {});
    EXPECT_EQ(state.selectedVmparamsFiles, (QStringList{vmparams, fr}));
    // The current amount is that of the first selected file: 4g gives 4096, although fr.vmparams
    // has 2048.
    EXPECT_EQ(state.currentRamInMb, QStringLiteral("4096"));
    EXPECT_TRUE(state.isRamMismatch);
    EXPECT_EQ(state.ramInMbPerFile.value(fr), QStringLiteral("2048"));

    // Without "vmparams": every found file.
    QFile::remove(vmparams);
    EXPECT_EQ(buildVmparamsState(game(), {}).selectedVmparamsFiles, QStringList{fr});
    // Without a game folder the state is the default one.
    EXPECT_EQ(buildVmparamsState(std::nullopt, {}), VmparamsManagerState{});
}

TEST_F(VmparamsFolderTest, AStoredSelectionKeepsItsOrderAndDropsDeletedFiles) {
    const QString a = gameFile(QStringLiteral("a.vmparams"), "-Xmx2048m \n");
    const QString b = gameFile(QStringLiteral("b.vmparams"), "-Xmx2048m \n");
    const QString unreadable = gameFile(QStringLiteral("c.vmparams"), "-Xmx\xFF 1g \n");
    // Stored paths may be relative to the game folder, like b.vmparams, or absolute, like a. Both
    // come out as full paths, in the stored order.
    VmparamsManagerState state = buildVmparamsState(
        game(), {QStringLiteral("b.vmparams"), QStringLiteral("gone.vmparams"), a, QStringLiteral("c.vmparams")});
    EXPECT_EQ(state.selectedVmparamsFiles, (QStringList{b, a, unreadable}));
    EXPECT_EQ(state.currentRamInMb, QStringLiteral("2048"));
    EXPECT_FALSE(state.isRamMismatch);  // the same value twice; the unreadable file has none
    EXPECT_EQ(state.ramInMbPerFile.value(unreadable), std::nullopt);
    // value() gives an empty amount for a missing key as well, so this shows that the unreadable
    // file does have an entry.
    EXPECT_TRUE(state.ramInMbPerFile.contains(unreadable));
}

TEST_F(VmparamsFolderTest, ChangingTheRamRewritesOnlyTheValuesAndKeepsTheFilesPermissions) {
    // The script has what a careless rewrite would spoil: CRLF line ends, a comment that mentions
    // -Xmx without a value and, added below, a byte order mark.
    const QByteArray script = "#!/bin/sh\r\n# -Xmx settings: see the wiki\r\ncd \"$(dirname \"$0\")\" || exit 1\r\n"
                              "./jre_linux/bin/java -Xms1536m -Xmx1536m -Xss2048k \"$@\"\r\n";
    const QString sh = gameFile(QStringLiteral("starsector.sh"), "\xEF\xBB\xBF" + script);
    QFile::setPermissions(sh, QFile::permissions(sh) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    const QString binary = gameFile(QStringLiteral("java"), QByteArray("\xFF -Xmx1536m ", 12));

    LogRecorder log;
    // Returns the files that were changed; the one that is not UTF-8 is left out and logged.
    EXPECT_EQ(changeRamInVmparamsFiles({sh, binary}, 4096), QStringList{sh});
    QFile file(sh);
    // Opened without the Text flag, which would turn CRLF into LF and hide a change of line ends.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray expected = script;
    expected.replace("-Xms1536m -Xmx1536m", "-Xms4096m -Xmx4096m");
    EXPECT_EQ(file.readAll(), "\xEF\xBB\xBF" + expected);
    EXPECT_TRUE(QFileInfo(sh).isExecutable());
    QFile unchanged(binary);
    ASSERT_TRUE(unchanged.open(QIODevice::ReadOnly));
    EXPECT_EQ(unchanged.readAll(), QByteArray("\xFF -Xmx1536m ", 12));
    EXPECT_EQ(log.count(LogLevel::warning, QStringLiteral("Error writing RAM to ") + binary), 1);
}

TEST_F(VmparamsFolderTest, AReadOnlyFileStaysAsItWasAndTheOthersChange) {
    if (rerunWithoutPermissionOverrides()) return;
    const QString readOnly = gameFile(QStringLiteral("vmparams"), "-Xmx1g \n");
    const QString other = gameFile(QStringLiteral("other.vmparams"), "-Xmx1g \n");
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner);
    // The read-only file comes first, which shows that a failure does not end the loop.
    EXPECT_EQ(changeRamInVmparamsFiles({readOnly, other}, 2048), QStringList{other});
    EXPECT_EQ(getRamAmountFromVmparamsInMb(*readStrictUtf8(readOnly)), QStringLiteral("1024"));
    // Qt reports the mode for the owner and for the current user, who is the owner here, hence two
    // flags for the one that was set.
    EXPECT_EQ(QFile::permissions(readOnly), QFileDevice::ReadOwner | QFileDevice::ReadUser);
    EXPECT_EQ(getRamAmountFromVmparamsInMb(*readStrictUtf8(other)), QStringLiteral("2048"));
}

}  // namespace
