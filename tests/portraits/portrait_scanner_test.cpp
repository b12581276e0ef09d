/*
 * Checks which image files the scanner accepts as portraits and what it does with sources it
 * cannot or must not read. Tests write padded PNG files into a temporary folder, wait for the scan
 * and compare the relative paths it returns, in order. A full scan applies the tests of name,
 * folder, weight and sides, while a scan of known paths drops the test of the sides. Two fixture
 * mods at the end check the same rules on real images.
 */
#include "portraits/portrait_scanner.h"

#include "portraits/portrait_test_images.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

QStringList relativePathsOf(const QList<Portrait>& portraits) {
    QStringList paths;
    for (const Portrait& portrait : portraits) paths << portrait.relativePath;
    return paths;
}

class PortraitScannerTest : public TempFolderTest {
protected:
    // With no variant the scan reads the folder given, so this also serves for mod folders copied
    // into the temporary one.
    QList<Portrait> scanCore(const QString& folder) {
        return waitForTask(PortraitScanner::scanSingleVariant(std::nullopt, folder));
    }
    QList<Portrait> scanKnown(const QString& folder, const QStringList& paths) {
        return waitForTask(PortraitScanner::scanKnownPortraits(std::nullopt, folder, paths, {}));
    }
};

TEST_F(PortraitScannerTest, OnlySquareImagesOfPortraitSizeAndWeightAreFound) {
    struct Case {
        const char* name;
        int width;
        int height;
        qint64 bytes;
        bool portrait;
    };
    // The rows sit on the limits: 15360 bytes pass and 15359 do not, sides of 128 and 256 pass
    // while 127 and 257 do not, and 200 x 199 fails for not being square. Each refused row breaks
    // one rule and is otherwise acceptable.
    const Case cases[] = {
        {"a.png", 200, 200, 15360, true},
        {"b.png", 200, 200, 15359, false},
        {"c.png", 127, 127, 20000, false},
        {"d.png", 257, 257, 20000, false},
        {"e.png", 200, 199, 20000, false},
        {"f.png", 128, 128, 20000, true},
        {"g.png", 256, 256, 20000, true},
        {"UPPER.PNG", 150, 150, 20000, true},
        // The test is on the name's end: no dot is needed before "png".
        {"nodotpng", 160, 160, 20000, true},
        {"h.gif", 200, 200, 20000, false},
        {"shaders/s.png", 200, 200, 20000, false},
        {"distortions/d.png", 200, 200, 20000, false},
    };
    int colour = 0;
    for (const Case& c : cases) {
        // Each file gets its own colour, and so its own bytes; files with equal bytes would be
        // listed once and drop out of the result.
        writeFile(QStringLiteral("core/") + QString::fromLatin1(c.name),
                  portraitTestPng(c.width, c.height, c.bytes, qRgb(++colour, 0, 0)));
    }
    QStringList expected;
    for (const Case& c : cases) {
        if (c.portrait) expected << QString::fromLatin1(c.name);
    }
    // The sort is case-sensitive, which puts "UPPER.PNG" before "a.png"; the scan has to return
    // its portraits in that same order.
    expected.sort();
    EXPECT_EQ(relativePathsOf(scanCore(path("core"))), expected);
    // Kept in a variable because the reference taken next points into this list.
    const QList<Portrait> found = scanCore(path("core"));
    const Portrait& a = found[relativePathsOf(found).indexOf(QStringLiteral("a.png"))];
    EXPECT_EQ(a.width, 200);
    EXPECT_EQ(a.height, 200);
    EXPECT_EQ(a.fileSizeInBytes, 15360);
    EXPECT_EQ(a.imageFile, path("core/a.png"));
    QFile file(path("core/a.png"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The hash covers the whole file, padding included, not the decoded pixels.
    EXPECT_EQ(a.hash, hashImagesBytes(file.readAll()));
}

TEST_F(PortraitScannerTest, AnImageIsListedOnceAtItsFirstPathAndAPngThatIsNoneIsSkipped) {
    const QByteArray same = portraitTestPng(200, 200, 20000);
    // The copy is written first but sorts last, so the path that is kept depends on path order and
    // not on the order of writing.
    writeFile(QStringLiteral("core/b/copy.png"), same);
    writeFile(QStringLiteral("core/a/first.png"), same);
    // The two broken files pass the tests of name and weight, so it is their unreadable contents
    // that keep them out.
    writeFile(QStringLiteral("core/broken.png"), QByteArray(20000, 'x'));
    writeFile(QStringLiteral("core/broken.jpg"), QByteArray(20000, 'x'));
    EXPECT_EQ(relativePathsOf(scanCore(path("core"))), QStringList{QStringLiteral("a/first.png")});
}

TEST_F(PortraitScannerTest, KnownPathsSkipOnlyTheSizeTestAndNeverLeaveTheirSource) {
    writeFile(QStringLiteral("core/graphics/big.png"), portraitTestPng(300, 300, 20000));
    writeFile(QStringLiteral("core/graphics/small.png"), portraitTestPng(300, 300, 100));
    // A valid portrait outside the source: whatever refuses it below is its place, not its
    // contents.
    writeFile(QStringLiteral("x.png"), portraitTestPng(200, 200, 20000));
    // A leading slash is dropped, so the first path counts as relative to the source. The small
    // image fails on weight, which still applies, and the last three paths lead out of the source,
    // by "..", by ".." after a real folder, and as an absolute path.
    const QList<Portrait> known =
        scanKnown(path("core"), {QStringLiteral("/graphics/big.png"), QStringLiteral("graphics/small.png"),
                                 QStringLiteral("graphics/missing.png"), QStringLiteral("../x.png"),
                                 QStringLiteral("graphics/../../x.png"), path("x.png")});
    EXPECT_EQ(relativePathsOf(known), QStringList{QStringLiteral("graphics/big.png")});
    // Both images in the source are 300 x 300, so a full scan refuses the one that the known path
    // let through.
    EXPECT_TRUE(scanCore(path("core")).isEmpty());
    // A link inside the source to a file outside it is not the source's.
    ASSERT_TRUE(QFile::link(path("x.png"), path("core/graphics/link.png")));
    EXPECT_TRUE(scanKnown(path("core"), {QStringLiteral("graphics/link.png")}).isEmpty());
    EXPECT_TRUE(scanCore(path("core")).isEmpty());
}

TEST_F(PortraitScannerTest, TheGraphicsLibraryAndAnUnreadableSourceGiveNothing) {
    // This image would pass as a portrait, so the two empty results below come from the refusal of
    // the whole source.
    writeFile(QStringLiteral("shaderlib/graphics/p.png"), portraitTestPng(200, 200, 20000));
    ModVariant graphicsLib;
    graphicsLib.modInfo.id = QStringLiteral("shaderLib");
    graphicsLib.modFolder = path("shaderlib");
    EXPECT_TRUE(waitForTask(PortraitScanner::scanSingleVariant(graphicsLib, QString())).isEmpty());
    EXPECT_TRUE(
        waitForTask(PortraitScanner::scanKnownPortraits(graphicsLib, QString(), {QStringLiteral("graphics/p.png")}, {}))
            .isEmpty());
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(scanCore(path("nowhere")).isEmpty());

    writeFile(QStringLiteral("core/p.png"), portraitTestPng(200, 200, 20000));
    writeFile(QStringLiteral("locked/p.png"), portraitTestPng(200, 200, 20000, qRgb(1, 2, 3)));
    QFile::setPermissions(path("locked"), QFileDevice::Permissions());
    // A user such as root lists the folder whatever its permissions, so the case cannot be set up.
    // They are put back before the skip, which leaves the test at once.
    if (overridesFilePermissions()) {
        QFile::setPermissions(path("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GTEST_SKIP() << "this user reads every folder";
    }
    // The scan goes on past the source that cannot be listed.
    ModVariant locked;
    locked.modInfo.id = QStringLiteral("locked");
    locked.modFolder = path("locked");
    // Each report overwrites the one before, so what is left is the state at the end of the scan.
    PortraitsBySource last;
    waitForTask(PortraitScanner::scanVariantsStream({locked, std::nullopt}, path("core"),
                                                    [&last](const PortraitsBySource& found) {
                                                        last = found;
                                                        return true;
                                                    }));
    // Put back before the assertions, since a failing ASSERT would return and leave a folder that
    // cannot be listed or cleared.
    QFile::setPermissions(path("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_EQ(last.size(), 2);
    // The results follow the order of the variants passed in: the locked one keeps its place with
    // an empty list, and the core's portrait comes second.
    EXPECT_TRUE(last[0].second.isEmpty());
    EXPECT_EQ(relativePathsOf(last[1].second), QStringList{QStringLiteral("p.png")});
}

TEST_F(PortraitScannerTest, RealModsGiveTheirPortraits) {
    copyTree(fixturePath(QStringLiteral("mods/VIC")), path("VIC"));
    copyTree(fixturePath(QStringLiteral("mods/Nexerelin")), path("Nexerelin"));
    const QList<Portrait> vic = scanCore(path("VIC"));
    EXPECT_EQ(vic.size(), 51);
    const QStringList paths = relativePathsOf(vic);
    const qsizetype dude = paths.indexOf(QStringLiteral("graphics/portraits/vic_dude1.jpg"));
    // indexOf gives -1 for a missing path, which must not be used as an index.
    ASSERT_GE(dude, 0);
    EXPECT_EQ(vic[dude].hash, QStringLiteral("c130fe59c2c2c056"));
    EXPECT_TRUE(paths.contains(QStringLiteral("graphics/portraits/characters/vic_tatiana.png")));
    // The full scan refuses this image, yet the known path at the end finds it, so its sides are
    // what it fails on.
    EXPECT_FALSE(paths.contains(QStringLiteral("graphics/portraits/characters/full.png")));
    EXPECT_FALSE(paths.contains(QStringLiteral("graphics/factions/vic_crest.png")));
    EXPECT_EQ(scanCore(path("Nexerelin")).size(), 10);
    // A known path finds the large character image too.
    EXPECT_EQ(relativePathsOf(scanKnown(path("VIC"), {QStringLiteral("graphics/portraits/characters/full.png")})),
              QStringList{QStringLiteral("graphics/portraits/characters/full.png")});
}

}  // namespace
