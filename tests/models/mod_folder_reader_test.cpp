/*
 * Checks what is read from a mod folder: the descriptor, and the version-checker file that a CSV
 * inside the folder points to. The first test reads copies of real mods from the fixtures; the
 * others write small faulty or unusual folders into a temporary folder. A common thread is how
 * failure is reported. Something that is simply not there gives none silently, something broken
 * gives none with one log line, and a legacy encoding or an unacceptable address is reported as a
 * warning while the rest is still read.
 */
#include "models/mod_folder_reader.h"
#include "models/mod_variant.h"

#include "models_test_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// Reading a descriptor is an asynchronous task, so this waits for its result and lets the tests
// work with plain values.
std::optional<ModInfo> readModInfo(const QString& folder) { return waitForTask(getModInfo(folder)); }

// What a real mod folder tells: its descriptor, dependencies and version-checker data.
struct RealModCase {
    const char* folder;
    const char* id;
    const char* name;
    const char* version;
    // Compared as a list, so the ids must stand in the order in which the descriptor declares
    // them.
    QStringList dependencyIds;
    bool isUtility;
    const char* versionFile;
    // This comes from the version-checker file, while the version above comes from the descriptor.
    // The two are read separately and each is checked.
    const char* checkerVersion;
    // An absent id means that the reader reports none for this mod, not that the check is skipped.
    std::optional<QString> threadId;
    std::optional<QString> nexusId;
    bool hasDirectDownload;
};

TEST(ModFolderReaderTest, ReadsTheFourRealMods) {
    const RealModCase cases[] = {
        {"VIC", "vic", "VIC", "1.6.3a", {"lw_lazylib", "MagicLib", "shaderLib"}, false, "vic_version.version",
         "1.6.3a", QStringLiteral("19603"), std::nullopt, false},
        {"Nexerelin", "nexerelin", "Nexerelin", "0.12.1e", {"lw_lazylib", "MagicLib"}, false, "nexerelin.version",
         "0.12.1e", QStringLiteral("9175"), QStringLiteral("28"), true},
        {"MagicLib", "MagicLib", "MagicLib", "1.5.1", {"lw_lazylib"}, false, "magiclib.version", "1.5.1",
         QStringLiteral("25868"), std::nullopt, true},
        {"LazyLib", "lw_lazylib", "LazyLib", "3.0.0", {}, true, "lazylib.version", "3.0.0", QStringLiteral("5444"),
         QStringLiteral("1"), false},
    };
    for (const RealModCase& c : cases) {
        SCOPED_TRACE(c.folder);
        const QString folder = fixturePath(QStringLiteral("mods/") + QString::fromUtf8(c.folder));
        const std::optional<ModInfo> info = readModInfo(folder);
        // The ASSERTs protect the dereferences that follow. A failing one leaves the whole test,
        // so the remaining mods of the table are then not checked.
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->id, QString::fromUtf8(c.id));
        EXPECT_EQ(info->name, QString::fromUtf8(c.name));
        ASSERT_TRUE(info->version.has_value());
        EXPECT_EQ(info->version->toString(), QString::fromUtf8(c.version));
        QStringList dependencyIds;
        // A dependency without an id becomes an empty text instead of being skipped, so it would
        // show up as a difference in the list.
        for (const Dependency& dependency : info->dependencies) dependencyIds.append(dependency.id.value_or(QString()));
        EXPECT_EQ(dependencyIds, c.dependencyIds);
        EXPECT_EQ(info->isUtility, c.isUtility);

        const std::optional<QString> versionFile = getVersionFile(folder);
        ASSERT_TRUE(versionFile.has_value());
        // The CSV names the file relative to the mod folder, and the reader returns it as an
        // absolute path.
        EXPECT_EQ(*versionFile, QDir(folder).absoluteFilePath(QString::fromUtf8(c.versionFile)));
        const std::optional<VersionCheckerInfo> checker = getVersionCheckerInfo(*versionFile);
        ASSERT_TRUE(checker.has_value());
        ASSERT_TRUE(checker->modVersion.has_value());
        EXPECT_EQ(checker->modVersion->toString(), QString::fromUtf8(c.checkerVersion));
        EXPECT_EQ(checker->modName, QString::fromUtf8(c.name));
        EXPECT_EQ(checker->modThreadId, c.threadId);
        EXPECT_EQ(checker->modNexusId, c.nexusId);
        EXPECT_TRUE(checker->seemsLegit());
        EXPECT_EQ(checker->hasDirectDownload(), c.hasDirectDownload);
    }
    // Every dependency of MagicLib names LazyLib, without a version (commented out in the file).
    const std::optional<ModInfo> magicLib = readModInfo(fixturePath(QStringLiteral("mods/MagicLib")));
    EXPECT_EQ(magicLib->dependencies.first().name, QStringLiteral("LazyLib"));
    EXPECT_EQ(magicLib->dependencies.first().version, std::nullopt);
    // The game version stays the text from the descriptor, with its release candidate part.
    EXPECT_EQ(magicLib->gameVersion, QStringLiteral("0.98a-RC04"));
}

// Every test here builds its own folders below a temporary root. The folder name is a parameter so
// that the cases of one table can be kept apart.
class ModFolderReaderFaultTest : public TempFolderTest {
protected:
    QString modFolder(const QString& name = QStringLiteral("mod")) const { return path(name); }
    // The content is raw bytes, because some tests need text that is not valid UTF-8.
    void writeDescriptor(const QString& fileName, const QByteArray& content, const QString& folder = "mod") const {
        writeFile(folder + QLatin1Char('/') + fileName, content);
    }
};

TEST_F(ModFolderReaderFaultTest, DescriptorFormsAreTriedInOrder) {
    const struct {
        QStringList present;
        const char* read;
    } cases[] = {
        {{"mod_info.json", "mod_info.json.disabled"}, "mod_info.json"},
        {{"mod_info.json.disabled", "mod_info.json.disabled-by-ZULI"}, "mod_info.json.disabled"},
        {{"mod_info.json.disabled-by-Halyx", "mod_info.json.disabled-by-ZULI"}, "mod_info.json.disabled-by-Halyx"},
        {{"mod_info.json.disabled-by-ZULI"}, "mod_info.json.disabled-by-ZULI"},
    };
    int index = 0;
    for (const auto& c : cases) {
        // Each case needs a folder of its own. In a shared one, the mod_info.json of the first
        // case would still be there and win every later case.
        const QString folder = QStringLiteral("case%1").arg(index++);
        for (const QString& name : c.present) {
            // Each descriptor carries its own file name as the mod name, so the name read back
            // tells which of the files was chosen.
            writeDescriptor(name, "{id: m, name: '" + name.toUtf8() + "'}", folder);
        }
        const std::optional<ModInfo> info = readModInfo(modFolder(folder));
        ASSERT_TRUE(info.has_value()) << c.read;
        EXPECT_EQ(info->name, QString::fromUtf8(c.read));
        // Finding the file and reading it must settle on the same descriptor.
        EXPECT_EQ(getModInfoFile(modFolder(folder)), QDir(modFolder(folder)).absoluteFilePath(QString::fromUtf8(c.read)));
    }
}

TEST_F(ModFolderReaderFaultTest, FolderWithoutDescriptorIsNoneWithoutALogLine) {
    // The recorder is created before the reads, so that any line they log would land in it.
    LogRecorder logs;
    QDir().mkpath(modFolder());
    // A backup name is not one of the accepted descriptor forms, so this folder counts as having
    // none.
    writeDescriptor("mod_info.json.bak", "{id: m}");
    EXPECT_EQ(readModInfo(modFolder()), std::nullopt);
    EXPECT_EQ(getModInfoFile(modFolder()), std::nullopt);
    EXPECT_TRUE(logs.entries().empty());
}

TEST_F(ModFolderReaderFaultTest, BrokenDescriptorsAreNoneLoggedAtVerbose) {
    // The cases fail at different points: in the text itself, at the required id, at a field of
    // the wrong type, and at a top level that is not an object.
    const struct {
        const char* name;
        QByteArray content;
        // A fragment of the reason, which the log message gives in parentheses after the folder.
        const char* error;
    } cases[] = {
        {"malformed", "{id: m, name: \"unterminated\n}", "Unterminated string"},
        {"no id", "{name: Nameless}", "Parameter id is missing."},
        {"bad dependencies", "{id: m, dependencies: lw_lazylib}", "dependencies"},
        {"not an object", "[1, 2]", "A JSONObject text must begin with '{'"},
    };
    for (const auto& c : cases) {
        // A new recorder for each case makes the expected count of one line refer to that case
        // alone.
        LogRecorder logs;
        const QString folder = QString::fromUtf8(c.name);
        writeDescriptor(QStringLiteral("mod_info.json"), c.content, folder);
        EXPECT_EQ(readModInfo(modFolder(folder)), std::nullopt) << c.name;
        const auto verbose = logs.at(LogLevel::trace);
        ASSERT_EQ(verbose.size(), 1u) << c.name;
        // The fixed start is checked up to the opening parenthesis, and the reason after it only
        // by its fragment.
        const QString expectedStart = QStringLiteral("Unable to find or read 'mod_info.json' in ") +
                                      QDir(modFolder(folder)).absolutePath() + QStringLiteral(". (");
        EXPECT_TRUE(verbose[0].message.startsWith(expectedStart)) << verbose[0].message.toStdString();
        EXPECT_TRUE(verbose[0].message.contains(QString::fromUtf8(c.error))) << verbose[0].message.toStdString();
    }
}

TEST_F(ModFolderReaderFaultTest, LegacyEncodedDescriptorIsReadAsWindows1252WithAWarning) {
    LogRecorder logs;
    // "Café ‘Noir’" in Windows-1252: é is 0xE9, the curly quotes 0x91 and 0x92.
    writeDescriptor(QStringLiteral("mod_info.json"), QByteArray("{id: cafe, name: \"Caf\xE9 \x91Noir\x92\"}"));
    // The byte 0xE9 opens a three-byte sequence in UTF-8, but a space follows it here. The text is
    // therefore not valid UTF-8, and the fallback applies.
    const std::optional<ModInfo> info = readModInfo(modFolder());
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->name, QStringLiteral("Café ‘Noir’"));
    EXPECT_EQ(logs.count(LogLevel::warning, QStringLiteral("not valid UTF-8")), 1);

    // Valid UTF-8 is read as such, without a warning.
    logs.clear();
    // The bytes C3 A9 are é in UTF-8. Read as Windows-1252 they would give "Ã©", so the name shows
    // which decoding was used.
    writeDescriptor(QStringLiteral("mod_info.json"), QByteArray("{id: cafe, name: \"Caf\xC3\xA9\"}"), "utf8");
    EXPECT_EQ(readModInfo(modFolder("utf8"))->name, QStringLiteral("Café"));
    EXPECT_EQ(logs.at(LogLevel::warning).size(), 0u);
}

TEST_F(ModFolderReaderFaultTest, VersionFilesCsvFaults) {
    // The pointer is expected in the row below the header. The cases have no such row, a number
    // where a file name belongs, and an empty name.
    const struct {
        const char* name;
        QByteArray csv;
        const char* error;
    } cases[] = {
        {"header only", "version file\r\n", "no second row"},
        {"numeric", "version file\n12345\n", "is a number"},
        {"empty name", "version file\n\"\"\n", "empty"},
    };
    for (const auto& c : cases) {
        LogRecorder logs;
        const QString folder = QString::fromUtf8(c.name);
        writeFile(folder + QStringLiteral("/data/config/version/version_files.csv"), c.csv);
        EXPECT_EQ(getVersionFile(modFolder(folder)), std::nullopt) << c.name;
        // An unusable CSV is logged as an error, whereas a broken descriptor is logged only at
        // trace level.
        const auto errors = logs.at(LogLevel::error);
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_TRUE(errors[0].message.startsWith(QStringLiteral("Unable to read version checker csv file in ") +
                                                 QDir(modFolder(folder)).absolutePath() + QStringLiteral(". (")))
            << errors[0].message.toStdString();
        EXPECT_TRUE(errors[0].message.contains(QString::fromUtf8(c.error))) << errors[0].message.toStdString();
    }
    // A mod without this CSV is an ordinary case, so the result is none and nothing is logged.
    LogRecorder logs;
    QDir().mkpath(modFolder(QStringLiteral("none")));
    EXPECT_EQ(getVersionFile(modFolder(QStringLiteral("none"))), std::nullopt);
    EXPECT_TRUE(logs.entries().empty());
}

TEST_F(ModFolderReaderFaultTest, VersionFileOutsideTheModFolderIsIgnored) {
    // The file really exists one level above the mod folder, so none in the loop below comes from
    // its location and not from its absence.
    writeFile(QStringLiteral("secret.version"), R"({"masterVersionFile": "https://example.com/x"})");
    // The pointers leave the folder in different ways: straight up, by an absolute path, with
    // backslashes or with a drive letter. "data/../../secret.version" goes down one level and up
    // two, so it ends at the same place as the first.
    const QStringList outside = {"../secret.version", "/etc/passwd", "data/../../secret.version",
                                 "..\\secret.version", "C:\\Windows\\win.ini"};
    for (const QString& pointer : outside) {
        LogRecorder logs;
        writeFile(QStringLiteral("mod/data/config/version/version_files.csv"), "version file\n" + pointer.toUtf8());
        EXPECT_EQ(getVersionFile(modFolder()), std::nullopt) << pointer.toStdString();
        // The single warning shows that the pointer was refused, which a plain none would not
        // tell.
        EXPECT_EQ(logs.count(LogLevel::warning, QStringLiteral("not a file inside the mod folder")), 1)
            << pointer.toStdString();
    }
}

TEST_F(ModFolderReaderFaultTest, VersionFilePathsWrittenOnWindows) {
    // The names on disk use mixed case, so a result in this spelling must come from the folder
    // listing and not from the pointer.
    writeFile(QStringLiteral("mod/Versions/Checker/My.Version"), "{}");
    // Backslashes count as separators and letter case is ignored, but the result has the spelling
    // found on disk. The detour through "x/.." is resolved although no folder x exists. When
    // nothing matches, the pointer's own spelling is returned.
    const struct {
        const char* pointer;
        const char* found;
    } cases[] = {
        {"versions/checker/my.version", "Versions/Checker/My.Version"},
        {"versions\\checker\\MY.VERSION", "Versions/Checker/My.Version"},
        {"Versions/Checker/My.Version", "Versions/Checker/My.Version"},
        {"./versions/x/../checker/my.version", "Versions/Checker/My.Version"},
        {"versions/checker/missing.version", "versions/checker/missing.version"},
    };
    for (const auto& c : cases) {
        writeFile(QStringLiteral("mod/data/config/version/version_files.csv"),
                  QByteArray("version file\n") + c.pointer);
        EXPECT_EQ(getVersionFile(modFolder()), QDir(modFolder()).absoluteFilePath(QString::fromUtf8(c.found)))
            << c.pointer;
    }
    // The returned file need not exist; reading it then gives none without a log line.
    LogRecorder logs;
    EXPECT_EQ(getVersionCheckerInfo(modFolder() + QStringLiteral("/versions/checker/missing.version")), std::nullopt);
    EXPECT_TRUE(logs.entries().empty());
}

TEST_F(ModFolderReaderFaultTest, ThreadIdIsReducedToDigitsAndDots) {
    const struct {
        // This is raw JSON, so the inner quotes decide whether the id is a text or a number; both
        // forms must be accepted.
        const char* threadId;
        // Everything but digits and dots is removed, so "topic=12345" gives 12345. A result that
        // is empty or only zeros counts as no id, while "007.5" keeps its leading zeros.
        std::optional<QString> expected;
    } cases[] = {
        {"\"topic=12345\"", QStringLiteral("12345")},
        {"12345", QStringLiteral("12345")},
        {"\"0\"", std::nullopt},
        {"\"000\"", std::nullopt},
        {"\"none\"", std::nullopt},
        {"\"007.5\"", QStringLiteral("007.5")},
    };
    for (const auto& c : cases) {
        const QString file = writeFile(QStringLiteral("thread.version"),
                                       QByteArray("{\"modThreadId\": ") + c.threadId + "}");
        const std::optional<VersionCheckerInfo> info = getVersionCheckerInfo(file);
        ASSERT_TRUE(info.has_value()) << c.threadId;
        EXPECT_EQ(info->modThreadId, c.expected) << c.threadId;
    }
}

TEST_F(ModFolderReaderFaultTest, BrokenVersionFilesAreNoneWithAnError) {
    // In the first case the JSON is well formed, but modVersion is a text instead of an object.
    // That one field discards the whole file, including its usable address.
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"version-as-text.version", R"({"masterVersionFile": "https://example.com/x", "modVersion": "1.2.3"})"},
        {"bad-json.version", "{\"modName\": }"},
    };
    for (const auto& c : cases) {
        LogRecorder logs;
        const QString file = writeFile(QString::fromUtf8(c.name), c.content);
        EXPECT_EQ(getVersionCheckerInfo(file), std::nullopt) << c.name;
        const auto errors = logs.at(LogLevel::error);
        ASSERT_EQ(errors.size(), 1u) << c.name;
        // The message names the file itself, not the mod folder as the CSV error does.
        EXPECT_TRUE(errors[0].message.startsWith(QStringLiteral("Unable to read version checker json file in ") + file))
            << errors[0].message.toStdString();
    }
}

TEST_F(ModFolderReaderFaultTest, LegacyEncodedVersionFileIsReadWithAWarning) {
    LogRecorder logs;
    // The literal is split after \xE7 because a hex escape takes in every hex digit that follows,
    // and the "a" of "ais" is one.
    const QString file = writeFile(QStringLiteral("legacy.version"),
                                   QByteArray("{\"modName\": \"Fran\xE7" "ais\", \"modVersion\": {\"major\": 1}}"));
    const std::optional<VersionCheckerInfo> info = getVersionCheckerInfo(file);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->modName, QStringLiteral("Français"));
    EXPECT_EQ(logs.count(LogLevel::warning, QStringLiteral("not valid UTF-8")), 1);
}

TEST_F(ModFolderReaderFaultTest, NonWebAddressesOfALocalVersionFileAreDropped) {
    LogRecorder logs;
    // In the raw string the backslashes reach the JSON parser unchanged, and it halves them: the
    // download address becomes \\server\share\mod.zip, a network share.
    const QString file = writeFile(QStringLiteral("local.version"), R"({
        "masterVersionFile": "file:///home/user/.ssh/id_rsa",
        "directDownloadURL": "\\\\server\\share\\mod.zip",
        "changelogURL": "https://example.com/changelog.txt",
        "modVersion": {"major": 1, "minor": 0, "patch": 0}
    })");
    const std::optional<VersionCheckerInfo> info = getVersionCheckerInfo(file);
    ASSERT_TRUE(info.has_value());
    // Only the unacceptable addresses are dropped. The file is still read, and the https address
    // beside them is kept.
    EXPECT_EQ(info->masterVersionFile, std::nullopt);
    EXPECT_EQ(info->directDownloadURL, std::nullopt);
    EXPECT_EQ(info->changelogURL, QStringLiteral("https://example.com/changelog.txt"));
    EXPECT_FALSE(info->seemsLegit());
    // One warning for each dropped address.
    EXPECT_EQ(logs.at(LogLevel::warning).size(), 2u);
}

TEST_F(ModFolderReaderFaultTest, ModVariantForModInfoMatchesByZuliId) {
    copyTree(fixturePath(QStringLiteral("mods/LazyLib")), modFolder());
    const std::optional<ModInfo> info = readModInfo(modFolder());
    ASSERT_TRUE(info.has_value());
    const ModVariant variant{*info, std::nullopt, modFolder(), true, path(QStringLiteral("core"))};
    EXPECT_EQ(getModVariantForModInfo(*info, {variant}), variant);
    // Only the version is changed, and that is enough for no match: the lookup does not fall back
    // to another version of the same mod.
    const ModInfo newer = info->copyWith({.version = Version::parse(QStringLiteral("3.0.1"))});
    EXPECT_EQ(getModVariantForModInfo(newer, {variant}), std::nullopt);
}

}  // namespace
