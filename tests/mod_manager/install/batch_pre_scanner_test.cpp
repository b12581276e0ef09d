/*
 * Exercises BatchPreScanner end to end on real folders and archives, then checks the file name
 * rules on their own. The fixture tests build their sources on disk, pass them through scan(),
 * which runs one scan to completion, and read the outcome from the returned BatchEntry: status,
 * then either errorMessage or scanResult. Both of those can be empty, so tests mostly assert on
 * the status or the optional before reading through it. The last test needs no files and calls the
 * two name predicates directly.
 */
#include "mod_manager/install/batch_pre_scanner.h"

#include "compression/archive_file_names.h"
#include "compression/seven_zip.h"
#include "mod_manager/install/install_test_support.h"

namespace {

class BatchPreScannerTest : public InstallFixture {
protected:
    // Waits for the task before returning, because the scanner is a local that is destroyed on
    // return and callers read the entry at once. Each call builds a new scanner, so no state
    // carries over from one scan to the next.
    std::shared_ptr<BatchEntry> scan(const QString& source, QList<ModVariant> installed = {}) {
        auto entry = std::make_shared<BatchEntry>();
        entry->source = source;
        BatchPreScanner scanner(std::make_shared<SevenZip>(sevenZipProgram), std::move(installed));
        waitForTask(scanner.scanArchive(entry));
        return entry;
    }
    // Keeps the order of the scan result, so callers can check order as well as content. An entry
    // without a scanResult gives an empty list instead of dereferencing an empty value.
    QStringList modIds(const BatchEntry& entry) {
        QStringList ids;
        if (entry.scanResult) {
            for (const ExtractedModInfo& mod : entry.scanResult->mods) ids << mod.modInfo.id;
        }
        return ids;
    }
};

// The sources fail at different stages: existence, file ending, search for a descriptor, parsing,
// and content that does not match the ending. missing.zip is deliberately never written.
TEST_F(BatchPreScannerTest, SourcesThatCannotBeInstalledFailWithTheirReason) {
    writeFile(QStringLiteral("plain.jar"), "PK not really");
    writeFile(QStringLiteral("mod.tar.xz"), "xz");
    writeFile(QStringLiteral("empty/readme.txt"), "no mod here");
    writeFile(QStringLiteral("broken/mod_info.json"), "{ \"id\": ");
    // The repeated paragraph makes the page about 1.4 KB (30 times 46 bytes plus head and tail),
    // so it is more than a tiny stub, and only its content shows that it is not a zip.
    QByteArray page = "<!DOCTYPE html><html><head><title>Download</title></head><body>";
    page += QByteArray("<p>Please wait while your download starts.</p>").repeated(30) + "</body></html>";
    writeFile(QStringLiteral("download.zip"), page);
    struct Case {
        QString source;
        QString message;
    };
    const QList<Case> cases = {
        {path(QStringLiteral("missing.zip")), QStringLiteral("Source does not exist")},
        {path(QStringLiteral("plain.jar")), QStringLiteral("Not a supported archive format")},
        {path(QStringLiteral("mod.tar.xz")), QStringLiteral("Not a supported archive format")},
        {path(QStringLiteral("empty")), QStringLiteral("No mod_info.json found in source")},
        {path(QStringLiteral("broken")), QStringLiteral("Could not parse any mod_info.json in source")},
        {path(QStringLiteral("download.zip")), QStringLiteral("The file appears to be a web page (HTML)")},
    };
    for (const Case& c : cases) {
        const auto entry = scan(c.source);
        EXPECT_EQ(entry->status, BatchEntryStatus::failed) << c.source.toStdString();
        // ASSERT rather than EXPECT, since the next line dereferences the optional; a failure here
        // ends the test and skips the remaining cases.
        ASSERT_TRUE(entry->errorMessage) << c.source.toStdString();
        // Matches a fragment, so the full message may carry further text around it.
        EXPECT_TRUE(entry->errorMessage->contains(c.message)) << entry->errorMessage->toStdString();
    }
}

TEST_F(BatchPreScannerTest, ArchivesAndFoldersYieldTheirMods) {
    // Two mods and a hidden "._" copy, in a zip whose name ends in capitals.
    stageMod(QStringLiteral("two/One"), QStringLiteral("one"), QStringLiteral("1.0"));
    stageMod(QStringLiteral("two/nested/deeper/Two"), QStringLiteral("two"), QStringLiteral("2.0"));
    writeFile(QStringLiteral("two/__MACOSX/One/._mod_info.json"), "\x00\x05\x16\x07");
    // One unparsable descriptor must not fail the whole scan while others are readable; it is
    // simply absent from the ids expected below.
    writeFile(QStringLiteral("two/Broken/mod_info.json"), "{ nope");
    const QString archive = path(QStringLiteral("TWO.ZIP"));
    packArchive(
        path(QStringLiteral("two")), archive,
        {QStringLiteral("One"), QStringLiteral("nested"), QStringLiteral("__MACOSX"), QStringLiteral("Broken")});
    const auto fromArchive = scan(archive);
    ASSERT_EQ(fromArchive->status, BatchEntryStatus::scanned)
        << fromArchive->errorMessage.value_or(QString()).toStdString();
    // Order matters here: "one" has to come first, and the check on mods[1] below relies on "two"
    // being second.
    EXPECT_EQ(modIds(*fromArchive), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_TRUE(fromArchive->scanResult->hasMultipleMods);
    // For an archive, sourceFile is the path inside it, so there is no leading "two/": the four
    // packed names sit at the archive root.
    EXPECT_EQ(fromArchive->scanResult->mods[1].extractedFile.sourceFile,
              QStringLiteral("nested/deeper/Two/mod_info.json"));
    // filePaths lists the archive's contents even where a file is passed over as a descriptor, so
    // the hidden copy appears here but adds no mod.
    EXPECT_TRUE(fromArchive->scanResult->filePaths.contains(QStringLiteral("__MACOSX/One/._mod_info.json")));
    EXPECT_TRUE(dynamic_cast<ArchiveModInstallSource*>(fromArchive->installSource.get()));

    // A folder of three mods: the descriptors are used where they lie.
    for (const char* id : {"a", "b", "c"})
        stageMod(QStringLiteral("three/") + QLatin1String(id), QLatin1String(id), QStringLiteral("1"));
    const auto fromFolder = scan(path(QStringLiteral("three")));
    ASSERT_EQ(fromFolder->status, BatchEntryStatus::scanned);
    EXPECT_EQ(modIds(*fromFolder).size(), 3);
    for (const ExtractedModInfo& mod : fromFolder->scanResult->mods) {
        // With a folder, both paths name the same file within the source folder, unlike the
        // archive case above, where sourceFile is relative to the archive.
        EXPECT_EQ(mod.extractedFile.diskFile, mod.extractedFile.sourceFile);
        EXPECT_TRUE(mod.extractedFile.sourceFile.startsWith(path(QStringLiteral("three/"))));
    }
}

// The folder holds "one" and "two", and the scan result's own modInfo is that of "one". With only
// "two" installed, existingVariant therefore stays empty although a matching mod is in the folder;
// with "one" installed it is set.
TEST_F(BatchPreScannerTest, OnlyTheFirstModIsLookedUpAmongTheInstalledVariants) {
    stageMod(QStringLiteral("pair/One"), QStringLiteral("one"), QStringLiteral("1.0"));
    stageMod(QStringLiteral("pair/Two"), QStringLiteral("two"), QStringLiteral("1.0"));
    const QString folder = path(QStringLiteral("pair"));
    const ModVariant installedTwo{
        ModInfo{QStringLiteral("two"), QStringLiteral("two"), Version::parse(QStringLiteral("1.0"))}};
    const ModVariant installedOne{
        ModInfo{QStringLiteral("one"), QStringLiteral("one"), Version::parse(QStringLiteral("1.0"))}};
    const auto secondOnly = scan(folder, {installedTwo});
    ASSERT_EQ(secondOnly->status, BatchEntryStatus::scanned);
    EXPECT_EQ(secondOnly->scanResult->modInfo.id, QStringLiteral("one"));
    EXPECT_FALSE(secondOnly->scanResult->existingVariant);
    const auto first = scan(folder, {installedOne});
    ASSERT_TRUE(first->scanResult->existingVariant);
    EXPECT_EQ(first->scanResult->existingVariant->zuliId(), installedOne.zuliId());
}

TEST_F(BatchPreScannerTest, AScanLeavesNoCopiesInTheTemporaryFolderWhateverItsOutcome) {
    stageMod(QStringLiteral("good/Good"), QStringLiteral("good"), QStringLiteral("1.0"));
    packArchive(path(QStringLiteral("good")), path(QStringLiteral("good.zip")), {QStringLiteral("Good")});
    writeFile(QStringLiteral("broken/Broken/mod_info.json"), "{ \"id\": ");
    packArchive(path(QStringLiteral("broken")), path(QStringLiteral("broken.7z")), {QStringLiteral("Broken")},
                QStringLiteral("7z"));
    writeFile(QStringLiteral("page.zip"), "<html><body>Please sign in</body></html>");
    // Set up after the archives are packed, so the override covers only the scans. It lasts until
    // the end of the test.
    const TemporaryFolderOverride temporary(path(QStringLiteral("tmp")));
    struct Case {
        QString source;
        BatchEntryStatus status;
    };
    const QList<Case> cases = {
        {path(QStringLiteral("good.zip")), BatchEntryStatus::scanned},
        {path(QStringLiteral("broken.7z")), BatchEntryStatus::failed},
        {path(QStringLiteral("page.zip")), BatchEntryStatus::failed},
    };
    for (const Case& c : cases) {
        // The returned entry is a temporary that is gone once this statement ends, so the folder
        // check below runs after the test has released the entry and whatever it owned. It does
        // not show that the folder is already empty while an entry is still held.
        EXPECT_EQ(scan(c.source)->status, c.status) << c.source.toStdString();
        EXPECT_EQ(folderEntries(path(QStringLiteral("tmp"))), QStringList()) << c.source.toStdString();
    }
}

// The descriptors themselves are well formed, so the failure comes from the entry names alone: one
// holds a line break, the other a lone 0xE9 byte, which is not valid UTF-8 before a slash. Names
// are kept as QByteArray so that such bytes can be expressed at all.
TEST_F(BatchPreScannerTest, ADescriptorWhoseNameCannotBeExtractedSaysSo) {
    const QByteArray modInfo = modInfoJson(QStringLiteral("named"), QStringLiteral("1.0"));
    const QList<std::pair<QString, QByteArray>> names = {
        {QStringLiteral("newline.zip"), QByteArray("My\nMod/mod_info.json")},
        {QStringLiteral("latin1.zip"), QByteArray("Caf\xe9/mod_info.json")},
    };
    for (const auto& [file, name] : names) {
        writeRawZip(path(file), {{name, modInfo}});
        const auto entry = scan(path(file));
        EXPECT_EQ(entry->status, BatchEntryStatus::failed) << file.toStdString();
        ASSERT_TRUE(entry->errorMessage) << file.toStdString();
        // Together the two checks pin the text before and after the folder part of the name,
        // leaving open how the awkward character itself is shown.
        EXPECT_TRUE(entry->errorMessage->startsWith(QStringLiteral("Could not extract \"")))
            << entry->errorMessage->toStdString();
        EXPECT_TRUE(entry->errorMessage->contains(QStringLiteral("mod_info.json\" from the archive: its name holds")))
            << entry->errorMessage->toStdString();
    }
}

TEST(BatchPreScannerRules, CandidateNamesAndArchiveEndings) {
    // Case is ignored and a suffix such as ".disabled" is accepted, but a prefix before
    // "mod_info.json" is not, which is what rules out the "._" copies.
    for (const auto& [candidate, expected] :
         QList<std::pair<QString, bool>>{{QStringLiteral("Mod/mod_info.json"), true},
                                         {QStringLiteral("Mod/MOD_INFO.JSON"), true},
                                         {QStringLiteral("Mod/mod_info.json.disabled"), true},
                                         {QStringLiteral("__MACOSX/Mod/._mod_info.json"), false},
                                         {QStringLiteral("Mod/_mod_info.json"), false},
                                         {QStringLiteral("Mod/info.json"), false}}) {
        EXPECT_EQ(isModInfoCandidate(candidate), expected) << candidate.toStdString();
    }
    // The decision rests on the name alone, ignoring case. Compound endings count as a whole:
    // "a.tar.gz" passes while "a.tar.xz" does not.
    for (const auto& [name, expected] : QList<std::pair<QString, bool>>{{QStringLiteral("a.zip"), true},
                                                                        {QStringLiteral("A.ZIP"), true},
                                                                        {QStringLiteral("a.7z"), true},
                                                                        {QStringLiteral("a.tar.gz"), true},
                                                                        {QStringLiteral("a.rar"), true},
                                                                        {QStringLiteral("a.jar"), false},
                                                                        {QStringLiteral("a.tar.xz"), false}}) {
        EXPECT_EQ(hasArchiveFileEnding(name), expected) << name.toStdString();
    }
}

}  // namespace
