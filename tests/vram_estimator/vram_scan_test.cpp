/*
 * Tests the scan of one mod folder for images and the listing of files it builds on, using real
 * files and links written under a temporary folder. A test writes a tree, builds scan parameters,
 * calls scanOneMod, and checks the image table, the log text and the sequence of progress reports.
 * The listing tests call listVramModFiles directly and hold it against a plain recursive walk made
 * with QDir, so links, loops and ordering are judged by a second implementation. Several tests
 * repeat the same scan or listing, because work shared with pool threads may finish in a different
 * order each time while the outcome must not change. The last tests run on copied fixture mods and
 * compare the two ways of selecting images.
 */
#include "vram_estimator/vram_scan.h"

#include "utils/background_pool.h"
#include "vram_estimator/image_reader/image_header.h"

#include "support/test_support.h"
#include "vram_estimator/vram_test_images.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

// Shared ground for the scan tests: it turns a folder relative to the temporary root into scan
// parameters, splits the log into lines, and records progress. The derived fixtures add their own
// trees on top of it.
class VramScanTest : public TempFolderTest {
protected:
    // The id defaults to a fixed text, so the folder's own mod_info.json does not decide it here;
    // tests on fixture mods pass the id they read from that file. Fields left out of the
    // initializer keep their defaults, and a test sets them afterwards when it needs them.
    VramCheckScanParams paramsFor(const QString& folder, const QString& id = QStringLiteral("scanned"),
                                  VramSelectorId selector = VramSelectorId::folderScan) const {
        ModInfo info;
        info.id = id;
        info.name = QStringLiteral("Scanned Mod");
        info.version = Version::parse(QStringLiteral("1.0"));
        return {.modInfo = {info, path(folder)}, .selectorId = selector};
    }
    // The log starts and ends with a line break, so the first and last elements are empty. The
    // first real line is at index 1 and the last real line at size() - 2.
    QStringList logLines(const VramScanOutcome& outcome) const { return outcome.logBuffer.split(QLatin1Char('\n')); }

    using Progress = QList<std::tuple<qint64, qint64, std::optional<QString>>>;
    // Callbacks that note every file progress report in `progress`.
    static VramScanCallbacks notingProgress(Progress& progress) {
        VramScanCallbacks callbacks;
        // The lambda holds a reference, so the Progress passed in must outlive the callbacks and
        // every scan run with them.
        callbacks.onFileProgress = [&progress](qint64 done, qint64 total, const std::optional<QString>& recent) {
            progress.append({done, total, recent});
        };
        return callbacks;
    }
};

// The folder does hold a file, mod_info.json, yet the one progress report says 0 of 0: a file that
// is no image candidate does not enter the total. A folder scan also leaves unreferencedImages
// unset rather than empty.
TEST_F(VramScanTest, AModWithoutImagesIsAnEmptySuccess) {
    writeFile(QStringLiteral("mod/mod_info.json"), "{}");
    Progress progress;
    const VramScanOutcome outcome = scanOneMod(paramsFor(QStringLiteral("mod")), notingProgress(progress));
    ASSERT_TRUE(outcome.mod) << outcome.errorMessage.toStdString();
    EXPECT_TRUE(outcome.mod->images.isEmpty());
    EXPECT_FALSE(outcome.mod->unreferencedImages);
    EXPECT_EQ(progress, (Progress{{0, 0, std::nullopt}}));
    const QStringList lines = logLines(outcome);
    EXPECT_EQ(lines.at(lines.size() - 2), QStringLiteral("0.00 MB"));
    EXPECT_EQ(lines.at(1), QStringLiteral("Folder: Scanned Mod"));
}

// Each case is a small mod of its own, with the files it has, the ones that must stay in the
// table, and the bytes they cost. A background is charged for its texture size at four bytes a
// pixel minus what the game's own background takes. For 2048 x 2048 that is 16777216 - 12582912 =
// 4194304. A 1920 x 1080 image gives the same figure because its sides round up to 2048 x 2048,
// while 1920 x 1024 rounds to 2048 x 1024, or 8388608 bytes, and the cost stops at 0 instead of
// going negative.
TEST_F(VramScanTest, KeepsOnlyTheLargestOfTheBackgroundsWiderThanTheGames) {
    // In the ties case two images share the largest size, and the one listed first stays. The 2048
    // wide image goes too, since a larger background is present. In the capital case nothing is
    // deducted, so the full 2048 * 2048 * 4 = 16777216 bytes count.
    const struct {
        const char* name;
        QList<std::pair<QString, QByteArray>> files;
        QStringList kept;
        qint64 bytes;
    } cases[] = {
        {"ties",
         {{QStringLiteral("graphics/backgrounds/a.png"), vramTestPng(4096, 2048)},
          {QStringLiteral("graphics/backgrounds/b.png"), vramTestPng(4096, 2048)},
          {QStringLiteral("graphics/backgrounds/c.png"), vramTestPng(2048, 1536)}},
         {QStringLiteral("graphics/backgrounds/a.png")},
         4096 * 2048 * 4 - vanillaBackgroundBytes},
        {"square",
         {{QStringLiteral("graphics/backgrounds/s.png"), vramTestPng(2048, 2048)}},
         {QStringLiteral("graphics/backgrounds/s.png")},
         4194304},
        {"smaller",
         {{QStringLiteral("graphics/backgrounds/w.png"), vramTestPng(1920, 1024)}},
         {QStringLiteral("graphics/backgrounds/w.png")},
         0},
        {"hd",
         {{QStringLiteral("graphics/backgrounds/h.png"), vramTestPng(1920, 1080)}},
         {QStringLiteral("graphics/backgrounds/h.png")},
         4194304},
        // Only "backgrounds" in lower case makes a background.
        {"capital",
         {{QStringLiteral("graphics/Backgrounds/t.png"), vramTestPng(2048, 2048)}},
         {QStringLiteral("graphics/Backgrounds/t.png")},
         16777216},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder per case, since the temporary root is shared by the whole loop and leftovers of
        // an earlier case would otherwise compete for the largest background.
        const QString folder = QStringLiteral("bg-") + QLatin1String(c.name);
        for (const auto& [relative, bytes] : c.files) writeFile(folder + QLatin1Char('/') + relative, bytes);
        const VramScanOutcome outcome = scanOneMod(paramsFor(folder));
        ASSERT_TRUE(outcome.mod) << outcome.errorMessage.toStdString();
        QStringList kept;
        for (const QString& file : outcome.mod->images.filePaths())
            kept.append(QDir(path(folder)).relativeFilePath(file));
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(outcome.mod->bytesNotIncludingGraphicsLib(), c.bytes);
        if (QLatin1String(c.name) == QLatin1String("ties")) {
            EXPECT_TRUE(outcome.logBuffer.contains(QStringLiteral(
                "Skipping backgrounds that are not larger than vanilla and/or not the mod's largest background.\n"
                "   graphics/backgrounds/b.png\n   graphics/backgrounds/c.png\n")));
        }
        if (QLatin1String(c.name) == QLatin1String("capital")) {
            // The byte count alone shows that nothing was deducted; the type shows why, as the
            // image was classed as an ordinary texture.
            EXPECT_EQ(outcome.mod->images.imageTypes(), QList<ImageType>{ImageType::texture});
        }
    }
}

// A skipped file costs a log line but not the scan: one image remains in the table, while progress
// still reaches 3 of 3. The 1000 x 600 image is recorded as 1024 x 1024, because each side rounds
// up to the next power of two.
TEST_F(VramScanTest, SkipsWhatIsNoImageAndStillCountsItsProgress) {
    writeFile(QStringLiteral("mod/graphics/notes.png"), "These are notes, not a picture at all, honestly.");
    writeFile(QStringLiteral("mod/graphics/huge.png"), vramTestPng(100000, 100000));
    writeFile(QStringLiteral("mod/graphics/ok.png"), vramTestPng(1000, 600));
    // Starting from -1 tells a callback that was never called from one that reported 0.
    qint64 lastDone = -1;
    qint64 lastTotal = -1;
    VramScanCallbacks callbacks;
    callbacks.onFileProgress = [&](qint64 done, qint64 total, const std::optional<QString>&) {
        lastDone = done;
        lastTotal = total;
    };
    const VramScanOutcome outcome = scanOneMod(paramsFor(QStringLiteral("mod")), callbacks);
    ASSERT_TRUE(outcome.mod);
    EXPECT_EQ(outcome.mod->images.size(), 1);
    EXPECT_EQ(outcome.mod->images.textureWidths(), QList<qint64>{1024});
    EXPECT_EQ(outcome.mod->images.textureHeights(), QList<qint64>{1024});
    EXPECT_EQ(lastDone, 3);
    EXPECT_EQ(lastTotal, 3);
    EXPECT_TRUE(
        outcome.logBuffer.contains(QStringLiteral("Skipped non-image graphics/notes.png (This file is not a PNG.)")));
    EXPECT_TRUE(outcome.logBuffer.contains(
        QStringLiteral("Skipped non-image graphics/huge.png (Image size out of range: 100000 x 100000.)")));
}

// Many images in many folders, read by several threads at once, must still give their rows,
// their skip lines and every progress report in the listing's order, and stop where asked.
class VramScanManyImagesTest : public VramScanTest {
protected:
    // What a scan of the written tree must give. The entries of rowPaths, widths and heights at
    // the same index belong to one image, and skipped holds whole log lines, so the reasons are
    // compared as well as the names.
    struct Expected {
        Progress progress;
        QStringList rowPaths;
        QList<qint64> widths;
        QList<qint64> heights;
        QStringList skipped;
    };

    // 40 folders of 15 files: images of sizes that tell them apart, and every 37th file a
    // text that only claims to be a PNG. One more is a link to a file that opens but cannot
    // be read.
    Expected writeManyImages() const {
        Expected expected;
        // The total is 40 * 15 = 600 numbered files plus the one link. The opening report comes
        // before any file and names none, so the list ends up with 602 entries.
        expected.progress.append({0, 601, std::nullopt});
        qint64 done = 0;
        for (int folder = 0; folder < 40; ++folder) {
            for (int file = 0; file < 15; ++file) {
                // Folder and file numbers are padded to two digits, so sorting by name gives the
                // same order as counting. Without the padding i10 would come before i2 and the
                // expected lists would be out of order.
                const int index = folder * 15 + file;
                const QString relative = QStringLiteral("graphics/f%1/i%2.png")
                                             .arg(folder, 2, 10, QLatin1Char('0'))
                                             .arg(file, 2, 10, QLatin1Char('0'));
                // True for 5, 42, 79 and so on up to 597, which makes 17 text files spread over
                // the tree.
                if (index % 37 == 5) {
                    writeFile(QStringLiteral("mod/") + relative, "not a picture, only some words");
                    expected.skipped.append(
                        QStringLiteral("Skipped non-image %1 (This file is not a PNG.)").arg(relative));
                } else {
                    // Both sides are powers of two from 2 to 2048, so rounding up to a texture
                    // size leaves them as they are and the expected table can hold the written
                    // values. For example, index 100 gives a width of 2 << 1 = 4 and a height of 2
                    // << 9 = 1024. The width changes with each file and the height after every 11,
                    // so neighbours that swapped places would show.
                    const quint32 width = 2u << (index % 11);
                    const quint32 height = 2u << ((index / 11) % 11);
                    writeFile(QStringLiteral("mod/") + relative, vramTestPng(width, height));
                    expected.rowPaths.append(path(QStringLiteral("mod/") + relative));
                    expected.widths.append(width);
                    expected.heights.append(height);
                }
                expected.progress.append({++done, 601, relative});
                // Index 301 is folder 20, file 1. The link's name i01x.png sorts after i01.png and
                // before i02.png, because a dot comes before a letter, so its report and skip line
                // must be added exactly here.
                if (index == 301) {
                    const QString unreadable = QStringLiteral("graphics/f20/i01x.png");
                    EXPECT_TRUE(
                        QFile::link(QStringLiteral("/proc/self/mem"), path(QStringLiteral("mod/") + unreadable)));
                    QString failure;
                    try {
                        // The reason in the expected skip line is taken from the reader's own
                        // exception, so the test does not fix the system's wording for a failed
                        // read.
                        readImageDeterminingBest(path(QStringLiteral("mod/") + unreadable));
                    } catch (const std::exception& error) {
                        failure = QString::fromUtf8(error.what());
                    }
                    // If the read did not fail there would be no skip line to expect, and the
                    // comparisons later on would fail with a much less clear message.
                    EXPECT_FALSE(failure.isEmpty());
                    expected.skipped.append(QStringLiteral("Skipped non-image %1 (%2)").arg(unreadable, failure));
                    expected.progress.append({++done, 601, unreadable});
                }
            }
        }
        return expected;
    }

    // Several scans, so that readers finishing in a different order each time would show.
    void scanThriceAsExpected(const Expected& expected) const {
        for (int attempt = 0; attempt < 3; ++attempt) {
            SCOPED_TRACE(attempt);
            Progress progress;
            const VramScanOutcome outcome = scanOneMod(paramsFor(QStringLiteral("mod")), notingProgress(progress));
            // A failed assertion returns from this helper alone, giving up the remaining attempts;
            // the calling test goes on to its own end.
            ASSERT_TRUE(outcome.mod) << outcome.errorMessage.toStdString();
            EXPECT_EQ(progress, expected.progress);
            EXPECT_EQ(outcome.mod->images.filePaths(), expected.rowPaths);
            EXPECT_EQ(outcome.mod->images.textureWidths(), expected.widths);
            EXPECT_EQ(outcome.mod->images.textureHeights(), expected.heights);
            QStringList skipped;
            for (const QString& line : logLines(outcome)) {
                if (line.startsWith(QLatin1String("Skipped non-image"))) skipped.append(line);
            }
            EXPECT_EQ(skipped, expected.skipped);
        }
    }
};

TEST_F(VramScanManyImagesTest, GivesRowsSkipsAndProgressInTheListingsOrder) { scanThriceAsExpected(writeManyImages()); }

TEST_F(VramScanManyImagesTest, KeepsTheListingsOrderWhileItsHelpersWaitForACore) {
    // Every core busy: the pool's helpers are often put aside in the middle of a folder or a
    // run of headers, and the scanning thread lists or reads again what it needs instead of
    // waiting for them. Whoever ends first, the outcome is the same.
    const Expected expected = writeManyImages();
    // Declared before the threads that read it and before the guard that clears it. Locals are
    // destroyed in reverse order, so the guard stops and joins the spinners while the flag and the
    // vector still exist.
    std::atomic_bool busy = true;
    std::vector<std::thread> spinners;
    for (int i = 0; i < QThread::idealThreadCount(); ++i) {
        spinners.emplace_back([&busy] {
            // Relaxed order is enough, as the flag passes no other data between threads; the loop
            // merely has to see the change at some point.
            while (busy.load(std::memory_order_relaxed)) {}
        });
    }
    // Destroying a std::thread that is still joinable ends the whole process, so the join must
    // happen even when the scan throws.
    const auto stopSpinners = qScopeGuard([&] {
        busy.store(false);
        for (std::thread& spinner : spinners) spinner.join();
    });
    scanThriceAsExpected(expected);
}

// The tree is written once and scanned four times, each time with a fresh progress list. The stops
// cover the opening report, the first file, a middle one and the last but one.
TEST_F(VramScanManyImagesTest, StopsRightAfterTheReportWhereItWasCancelled) {
    const Expected expected = writeManyImages();
    for (const qint64 stopAt : {qint64(0), qint64(1), qint64(100), qint64(600)}) {
        SCOPED_TRACE(stopAt);
        Progress progress;
        VramScanCallbacks callbacks = notingProgress(progress);
        // Answers no until something was reported, so the listing itself is not cancelled and the
        // opening report is made. From then on it turns to yes as soon as the last report reaches
        // stopAt.
        callbacks.isCancelled = [&] { return !progress.isEmpty() && std::get<0>(progress.last()) >= stopAt; };
        const VramScanOutcome outcome = scanOneMod(paramsFor(QStringLiteral("mod")), callbacks);
        EXPECT_TRUE(outcome.cancelled);
        EXPECT_FALSE(outcome.mod);
        // Reports count from 0, so stopping at 100 leaves the 101 reports from 0 to 100. One more
        // would mean that the scan went on after it was told to stop.
        EXPECT_EQ(progress, expected.progress.mid(0, stopAt + 1));
    }
}

TEST_F(VramScanTest, EndsALinkLoopAndEntersNoFolderTwice) {
    writeFile(QStringLiteral("mod/graphics/a.png"), vramTestPng(4, 4));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("mod")), path(QStringLiteral("mod/graphics/loop"))));
    // The link is made before its target exists; it points to a real folder once b.png is written,
    // which is before the scan starts.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside")), path(QStringLiteral("mod/linked"))));
    writeFile(QStringLiteral("outside/b.png"), vramTestPng(8, 8));
    const VramScanOutcome outcome = scanOneMod(paramsFor(QStringLiteral("mod")));
    ASSERT_TRUE(outcome.mod) << outcome.errorMessage.toStdString();
    QStringList relative;
    for (const QString& file : outcome.mod->images.filePaths())
        relative.append(QDir(path(QStringLiteral("mod"))).relativeFilePath(file));
    // The loop leads back to the mod folder, already entered, and adds nothing. A file reached
    // through a link keeps the path through that link, so b.png is under linked and not under
    // outside.
    EXPECT_EQ(relative, (QStringList{QStringLiteral("graphics/a.png"), QStringLiteral("linked/b.png")}));
}

// What QDir lists, sorted by name, with links followed: the listing's own reading of the
// folders must give the very same files in the very same order.
void listAsQDirDoes(const QString& folder, const QDir& root, QSet<QString>& entered, QList<VramModFile>& files) {
    // The canonical path names the real folder whatever links led to it, so the set recognises a
    // folder reached twice. It is empty for a folder that does not exist.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || entered.contains(canonical)) return;
    // Entered before its entries are walked, because a link further down that leads back here must
    // already find it; otherwise the recursion would not end.
    entered.insert(canonical);
    // Files and folders come in one list sorted by name, so a folder's contents stand where its
    // name falls among the files beside it. The System flag also brings in broken links and pipes,
    // which then fail both isDir and isFile and are left out.
    for (const QFileInfo& entry : QDir(folder).entryInfoList(
             QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name)) {
        if (entry.isDir()) {
            listAsQDirDoes(entry.absoluteFilePath(), root, entered, files);
        } else if (entry.isFile()) {
            files.append({entry.absoluteFilePath(), root.relativeFilePath(entry.absoluteFilePath())});
        }
    }
}

TEST_F(VramScanTest, ListsTheFilesQDirListsInItsOrder) {
    // Names whose UTF-16 order differs from their bytes' order, letter case, hidden entries,
    // links to files and folders, a broken link and a named pipe.
    for (const char* name :
         {"mod/b.png", "mod/B.png", "mod/a.png", "mod/\xef\xbc\xa1.png", "mod/\xf0\x9f\x98\x80.png",
          "mod/.hidden/x.png", "mod/.dot.png", "mod/Z/é/deep.png", "mod/z/y.txt", "target/t.png", "mod/data.csv"}) {
        // The two non-ASCII image names tell the orders apart. In UTF-16 the emoji starts with the
        // unit D83D and comes before FF21, while in UTF-8 it starts with the byte F0 and would
        // come after EF.
        writeFile(QString::fromUtf8(name), vramTestPng(4, 4));
    }
    ASSERT_TRUE(QFile::link(path(QStringLiteral("target")), path(QStringLiteral("mod/linkedFolder"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("mod/a.png")), path(QStringLiteral("mod/z/linked.png"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("nowhere")), path(QStringLiteral("mod/broken.png"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("mod/pipe.png"))).constData(), 0600), 0);
    QList<VramModFile> expected;
    QSet<QString> entered;
    const QString root = path(QStringLiteral("mod"));
    listAsQDirDoes(root, QDir(root), entered, expected);
    const QList<VramModFile> listed = listVramModFiles(root, QStringLiteral("scanned"), [] { return false; });
    QStringList listedText;
    QStringList expectedText;
    // Compared as text, so a failure prints readable paths.
    for (const VramModFile& file : listed) listedText.append(file.file + QStringLiteral(" | ") + file.relativePath);
    for (const VramModFile& file : expected) expectedText.append(file.file + QStringLiteral(" | ") + file.relativePath);
    EXPECT_EQ(listedText, expectedText);
    // Ten of the written files lie under mod, one more comes through linkedFolder and one is the
    // link to a.png, which counts beside its target. The broken link and the pipe are not listed.
    // The fixed number guards against both listings missing the same file.
    EXPECT_EQ(listed.size(), 12);
}

TEST_F(VramScanTest, ListsDeepFoldersAndRelativeLinksAsQDirDoes) {
    // Deeper than the folders the listing holds open, with a link relative to its own folder
    // at the bottom and one pointing back up.
    QString deep = QStringLiteral("mod");
    for (int level = 0; level < 40; ++level) {
        deep += QStringLiteral("/L%1").arg(level);
        writeFile(deep + QStringLiteral("/f%1.png").arg(level), vramTestPng(2, 2));
    }
    writeFile(QStringLiteral("target/t.png"), vramTestPng(4, 4));
    // The bottom folder lies 40 levels below mod, so 40 steps up reach mod and the 41st reaches
    // the folder that holds both mod and target. The link resolves only when read from its own
    // folder.
    const QString up = QStringLiteral("../").repeated(41) + QStringLiteral("target");
    ASSERT_TRUE(QFile::link(up, path(deep + QStringLiteral("/relative"))));
    // Seen from inside mod/L0/L1, this leads to that same folder, which was already entered, so it
    // adds no files.
    ASSERT_TRUE(QFile::link(QStringLiteral("../L1"), path(QStringLiteral("mod/L0/L1/back"))));
    QList<VramModFile> expected;
    QSet<QString> entered;
    const QString root = path(QStringLiteral("mod"));
    listAsQDirDoes(root, QDir(root), entered, expected);
    const QList<VramModFile> listed = listVramModFiles(root, QStringLiteral("scanned"), [] { return false; });
    EXPECT_EQ(listed, expected);
    // One file on each of the 40 levels, and t.png through the relative link at the bottom.
    EXPECT_EQ(listed.size(), 41);
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [](const VramModFile& file) {
        return file.relativePath.endsWith(QLatin1String("/relative/t.png"));
    }));
}

TEST_F(VramScanTest, ListsAWideTreeWithLinksBetweenItsFoldersAsQDirDoes) {
    // Links make a folder reachable first through a link and later by its own name, and lead
    // back up into a loop.
    for (int top = 0; top < 30; ++top) {
        for (int sub = 0; sub < 5; ++sub) {
            for (int file = 0; file < 3; ++file) {
                writeFile(QStringLiteral("mod/a%1/s%2/f%3.png").arg(top, 2, 10, QLatin1Char('0')).arg(sub).arg(file),
                          vramTestPng(4, 4));
            }
        }
    }
    // The name link sorts before s0, so a20 is entered through a05 and its files carry the path
    // a05/link/... When the walk later comes to a20 by its own name, it must add nothing. The link
    // to a07/s2 has the same effect one level deeper.
    ASSERT_TRUE(QFile::link(QStringLiteral("../a20"), path(QStringLiteral("mod/a05/link"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("../../a05"), path(QStringLiteral("mod/a20/s1/back"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("mod/a07/s2")), path(QStringLiteral("mod/a03/s4/ahead"))));
    QList<VramModFile> expected;
    QSet<QString> entered;
    const QString root = path(QStringLiteral("mod"));
    listAsQDirDoes(root, QDir(root), entered, expected);
    // 30 * 5 * 3 = 450: the links change the paths under which files appear but not their number,
    // as each real folder is entered once.
    ASSERT_EQ(expected.size(), 450);
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(listVramModFiles(root, QStringLiteral("scanned"), [] { return false; }), expected);
    }
    // Cancelled halfway, the listing stops at once.
    int asked = 0;
    EXPECT_THROW(listVramModFiles(root, QStringLiteral("scanned"), [&asked] { return ++asked > 200; }), HalyxException);
    // The 201st question is the first answered with yes, so a higher count would mean that the
    // listing went on asking after it was cancelled.
    EXPECT_EQ(asked, 201);
}

// The folders open in this process.
qsizetype openFolderCount() {
    qsizetype folders = 0;
    // The entries in this folder are links named after the descriptor numbers. Their targets must
    // be looked at, and a target such as a socket or a pipe names no folder and is not counted.
    for (const QFileInfo& fd :
         QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFileInfo(fd.symLinkTarget()).isDir()) ++folders;
    }
    return folders;
}

TEST_F(VramScanTest, ListsABigTreeSharedWithHelpersAsQDirDoesAndLeavesNoFolderOpen) {
    // Hundreds of folders of different depths and widths, listed by the pool's threads beside
    // the caller's, with a link that leads ahead of its own folder and one back to the top.
    for (int top = 0; top < 12; ++top) {
        // Gives 0, 4, 8 or 12 subfolders depending on the top folder, 72 in all. With four files
        // for each and one deep file per top folder, the tree holds 72 * 4 + 12 = 300 files.
        for (int sub = 0; sub < (top % 4) * 4; ++sub) {
            for (int leaf = 0; leaf < 3; ++leaf) {
                writeFile(QStringLiteral("mod/t%1/s%2/l%3/i.png").arg(top).arg(sub).arg(leaf), vramTestPng(2, 2));
            }
            writeFile(QStringLiteral("mod/t%1/s%2.png").arg(top).arg(sub), vramTestPng(2, 2));
        }
        writeFile(QStringLiteral("mod/t%1/deep/a/b/c/d/e/f.png").arg(top), vramTestPng(2, 2));
    }
    ASSERT_TRUE(QFile::link(QStringLiteral("../t9/s3"), path(QStringLiteral("mod/t1/ahead"))));
    // Three steps up from mod/t6/s2/l0 is mod itself, so this link closes a loop through the whole
    // tree.
    ASSERT_TRUE(QFile::link(QStringLiteral("../../.."), path(QStringLiteral("mod/t6/s2/l0/top"))));
    QList<VramModFile> expected;
    QSet<QString> entered;
    const QString root = path(QStringLiteral("mod"));
    listAsQDirDoes(root, QDir(root), entered, expected);
    // Taken just before the first listing under test, so folders that were open for other reasons
    // weigh the same on both sides of the final comparison.
    const qsizetype foldersBefore = openFolderCount();
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(listVramModFiles(root, QStringLiteral("scanned"), [] { return false; }), expected);
    }
    // Cancelled at the first, a middle and the last entry: one question per entry, as before.
    for (const int stopAt : {1, 200, int(expected.size())}) {
        SCOPED_TRACE(stopAt);
        // Counts afresh for each stop. The answer turns to yes at question number stopAt, and an
        // equal count afterwards shows that no further question followed.
        int asked = 0;
        EXPECT_THROW(listVramModFiles(root, QStringLiteral("scanned"), [&] { return ++asked >= stopAt; }),
                     HalyxException);
        EXPECT_EQ(asked, stopAt);
    }
    // Helpers still listing when the caller stopped close their folders once they end.
    backgroundPool().waitForDone();
    EXPECT_EQ(openFolderCount(), foldersBefore);
}

TEST_F(VramScanTest, StopsWhenCancelledBeforeListing) {
    writeFile(QStringLiteral("mod/graphics/a.png"), vramTestPng(4, 4));
    VramScanCallbacks callbacks;
    callbacks.isCancelled = [] { return true; };
    const VramScanOutcome outcome = scanOneMod(paramsFor(QStringLiteral("mod")), callbacks);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.mod);
    // The heading is already in the log when cancellation is noticed, and nothing follows it: no
    // skip lines and no total.
    EXPECT_EQ(outcome.logBuffer, QStringLiteral("\nFolder: Scanned Mod\n"));
}

TEST_F(VramScanTest, NotesWhatAnImageReplacingTheGamesOwnCostsAndWhetherItsModIsEnabled) {
    writeFile(QStringLiteral("mod/graphics/ships/X.png"), vramTestPng(64, 64));
    writeFile(QStringLiteral("mod/graphics/ships/new.png"), vramTestPng(64, 64));
    VramCheckScanParams params = paramsFor(QStringLiteral("mod"));
    // The key is in lower case while the file is X.png, so the replacement must be found without
    // regard to letter case. The cost list follows the listing's order, where the capital X comes
    // before new.png; hence 777 first and 0 for the image that replaces nothing.
    params.vanillaAssets = QHash<QString, qint64>{{QStringLiteral("graphics/ships/x.png"), 777}};
    params.enabledModIds = {QStringLiteral("scanned")};
    const VramScanOutcome outcome = scanOneMod(params);
    ASSERT_TRUE(outcome.mod);
    EXPECT_EQ(outcome.mod->images.vanillaReplacementCosts(), (QList<qint64>{777, 0}));
    EXPECT_TRUE(outcome.mod->isEnabled);
    EXPECT_EQ(outcome.mod->info.modFolder, path(QStringLiteral("mod")));
}

class VramScanFixtureTest : public VramScanTest {
protected:
    // The scans run on a copy in the temporary folder, so the fixture files themselves stay as
    // they are.
    void SetUp() override { copyTree(fixturePath(QStringLiteral("mods")), path(QStringLiteral("mods"))); }
    QStringList fixtureModFolders() const {
        return QDir(path(QStringLiteral("mods"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Takes the id by pattern instead of parsing JSON, so it gives the first quoted "id" value in
    // the text. If none matches, the result is an empty string.
    QString fixtureModId(const QString& folder) const {
        QFile file(path(QStringLiteral("mods/") + folder + QStringLiteral("/mod_info.json")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QRegularExpression id(QStringLiteral(R"re("id"\s*:\s*"([^"]+)")re"));
        return id.match(QString::fromUtf8(file.readAll())).captured(1);
    }
};

TEST_F(VramScanFixtureTest, CountsVicsBackgroundsAndAttributesItsHulls) {
    const QString vic = fixtureModId(QStringLiteral("VIC"));
    const VramScanOutcome byFolder = scanOneMod(paramsFor(QStringLiteral("mods/VIC"), vic, VramSelectorId::folderScan));
    ASSERT_TRUE(byFolder.mod) << byFolder.errorMessage.toStdString();
    const ModImageTable& all = byFolder.mod->images;
    int backgrounds = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all.imageTypes().at(i) != ImageType::background) continue;
        ++backgrounds;
        EXPECT_EQ(all.textureWidths().at(i), 2048);
        // The charge is 4194304 for each, the same figure as for a single 2048 x 2048 background.
        // None of the five is wider than 2048, and none displaces the others.
        EXPECT_EQ(all.bytesUsedAt(i), 4194304) << all.pathAt(i).toStdString();
    }
    EXPECT_EQ(backgrounds, 5);

    const VramScanOutcome referenced =
        scanOneMod(paramsFor(QStringLiteral("mods/VIC"), vic, VramSelectorId::referenced));
    ASSERT_TRUE(referenced.mod) << referenced.errorMessage.toStdString();
    const ModImageTable& images = referenced.mod->images;
    const QString apollyon = path(QStringLiteral("mods/VIC/graphics/ships/Apollyon/vic_Apollyon.png"));
    const qsizetype at = images.filePaths().indexOf(apollyon);
    // indexOf gives -1 when the image is missing, so this must stop the test before the index is
    // used.
    ASSERT_GE(at, 0);
    ASSERT_TRUE(images.referencedBys().at(at));
    EXPECT_TRUE(images.referencedBys().at(at)->contains(QStringLiteral("ships: data/hulls/vic_apollyon.ship")));
}

TEST_F(VramScanFixtureTest, ReferencedAndUnreferencedTogetherAreTheFolderScansImages) {
    for (const QString& folder : fixtureModFolders()) {
        SCOPED_TRACE(folder.toStdString());
        const QString id = fixtureModId(folder);
        VramCheckScanParams byFolder = paramsFor(QStringLiteral("mods/") + folder, id, VramSelectorId::folderScan);
        VramCheckScanParams byReference = paramsFor(QStringLiteral("mods/") + folder, id, VramSelectorId::referenced);
        byReference.selectorConfig = ReferencedAssetsSelectorConfig::defaults();
        const VramScanOutcome folderScan = scanOneMod(byFolder);
        const VramScanOutcome referenced = scanOneMod(byReference);
        ASSERT_TRUE(folderScan.mod && referenced.mod);
        // The two scans give their images in different orders, so the lists are sorted before they
        // are compared. Nothing removes duplicates, so an image that was both referenced and
        // unreferenced would appear twice and fail the comparison.
        QStringList all = folderScan.mod->images.filePaths();
        QStringList both = referenced.mod->images.filePaths();
        if (referenced.mod->unreferencedImages) both += referenced.mod->unreferencedImages->filePaths();
        std::sort(all.begin(), all.end());
        std::sort(both.begin(), both.end());
        // The folder scan leaves out marked folders; the reference scan does not.
        QStringList unmarked;
        for (const QString& file : both) {
            if (!file.contains(QLatin1String("CURRENTLY_UNUSED")) && !file.contains(QLatin1String("DO_NOT_USE")))
                unmarked.append(file);
        }
        EXPECT_EQ(unmarked, all);
    }
}

}  // namespace
