/*
 * Runs the game's lenient JSON dialect through parseStarsectorJson, using mod files kept as
 * fixtures. One test walks the whole mods tree and accepts only a short list of known failures;
 * the other two read chosen files and compare single values, their types and their order. The
 * fixture contents are part of the expectations, so updating a mod there means updating the values
 * here.
 */
#include "starsector_json/starsector_json_reader.h"

#include "support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>

namespace {

// Only the part after the last dot counts, in any letter case, so "a.b.JSON" is taken as well.
// Files with other suffixes are left out of the walk and of its count.
bool isJsonLikeFile(const QFileInfo& info) {
    static const QStringList suffixes = {
        QStringLiteral("json"),    QStringLiteral("version"), QStringLiteral("ship"),
        QStringLiteral("skin"),    QStringLiteral("variant"), QStringLiteral("wpn"),
        QStringLiteral("proj"),    QStringLiteral("faction"), QStringLiteral("system")};
    return suffixes.contains(info.suffix(), Qt::CaseInsensitive);
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // ADD_FAILURE marks the test as failed but lets it go on, and unlike the ASSERT macros it
        // may be used in a function that returns a value.
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll();
}

// Takes a path below mods/. A parse error is not caught here: the exception leaves the test body,
// and GoogleTest reports it as a failure of that test.
Json readFixture(const QString& relative) {
    const QByteArray bytes = readBytes(fixturePath(QStringLiteral("mods/") + relative));
    // The view does not own its characters, so `bytes` has to stay alive until the parser returns.
    // Passing the length keeps a zero byte from ending the text early.
    return parseStarsectorJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

TEST(FixtureModsJsonTest, EveryJsonLikeFileOfTheRealModsReads) {
    // Files the game's own reader rejects too. Neither is loaded by the game: both are
    // samples that MagicLib ships beside the files it really reads.
    const std::map<QString, QString> expectedFailures = {
        // Line 45 opens a list with "[" and then writes map members ("soil_nanites": .5)
        // into it; a list element followed by ":" is no list, for the game as for us.
        {QStringLiteral("MagicLib/data/config/modFiles/magicBounty_data_testing.json"),
         QStringLiteral("Expected a ',' or ']' at 2454 [character 21 line 45]")},
        // The file starts with a stray "}" instead of "{" (a fragment meant for copying).
        {QStringLiteral("MagicLib/data/config/sample_modSettings.json"),
         QStringLiteral("A JSONObject text must begin with '{' at 1 [character 2 line 1]")},
    };

    const QString root = fixturePath(QStringLiteral("mods"));
    ASSERT_TRUE(QDir(root).exists()) << root.toStdString();
    // Failures are gathered by path instead of ending the test, so one run shows all the files
    // that do not read.
    std::map<QString, QString> failures;
    int read = 0;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (!isJsonLikeFile(info)) continue;
        // The path relative to the root is the key in both maps, which makes the expected entries
        // independent of where the fixtures lie on disk.
        const QString relative = QDir(root).relativeFilePath(path);
        const QByteArray bytes = readBytes(path);
        try {
            const Json value = parseStarsectorJson(
                std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
            EXPECT_TRUE(value.is_object()) << relative.toStdString();
            // Writing the value back checks its strings too, because dump() throws when one of
            // them is not valid UTF-8.
            EXPECT_NO_THROW(value.dump()) << relative.toStdString();
            ++read;
        } catch (const StarsectorJsonException& e) {
            failures[relative] = e.message();
        }
    }
    // Guards against a walk that passes because it found hardly anything; only files that parsed
    // are counted.
    EXPECT_GT(read, 500);
    for (const auto& [file, message] : failures) {
        const auto expected = expectedFailures.find(file);
        if (expected == expectedFailures.end()) {
            ADD_FAILURE() << file.toStdString() << ": " << message.toStdString();
        } else {
            // A listed file must fail with this very message, position included, so a change in
            // how the reader counts characters or lines shows up here.
            EXPECT_EQ(message, expected->second) << file.toStdString();
        }
    }
    // The opposite check keeps the list from going stale: an entry without a failure is reported,
    // be it that the file now reads or that it has left the tree.
    for (const auto& [file, message] : expectedFailures) {
        EXPECT_TRUE(failures.count(file)) << file.toStdString() << " now reads";
    }
}

TEST(FixtureModsJsonTest, ModInfoFilesHoldTheirValues) {
    // "#" comments, single-quoted values and a commented-out member.
    const Json magicLib = readFixture(QStringLiteral("MagicLib/mod_info.json"));
    EXPECT_EQ(magicLib["id"], "MagicLib");
    EXPECT_EQ(magicLib["utility"], "false");
    // Comparing the dumped text checks value types and member order at once: "1" in quotes is text
    // here, while Nexerelin's major below is the number 0.
    EXPECT_EQ(magicLib["version"].dump(), R"({"major":"1","minor":"5","patch":"1"})");
    EXPECT_EQ(magicLib["gameVersion"], "0.98a-RC04");
    EXPECT_EQ(magicLib["dependencies"].dump(), R"([{"id":"lw_lazylib","name":"LazyLib"}])");
    EXPECT_EQ(magicLib["jars"].size(), 2u);
    // The keys are compared as a list because the reader has to keep the order of the file; sorted
    // keys would put "author" first.
    std::vector<std::string> keys;
    for (const auto& item : magicLib.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "author", "utility", "version",
                                              "description", "gameVersion", "dependencies", "jars",
                                              "modPlugin"}));

    // Trailing commas and a letter patch.
    const Json nexerelin = readFixture(QStringLiteral("Nexerelin/mod_info.json"));
    EXPECT_EQ(nexerelin["id"], "nexerelin");
    // The patch 1e has an exponent mark without digits, so it is no number and stays text.
    EXPECT_EQ(nexerelin["version"].dump(), R"({"major":0,"minor":12,"patch":"1e"})");
    EXPECT_EQ(nexerelin["totalConversion"], false);
    EXPECT_EQ(nexerelin["dependencies"].size(), 2u);
    EXPECT_EQ(nexerelin["modPlugin"], "exerelin.plugins.ExerelinModPlugin");

    // A "#" comment right after a value, inside the version object.
    const Json lazyLib = readFixture(QStringLiteral("LazyLib/mod_info.json"));
    EXPECT_EQ(lazyLib["id"], "lw_lazylib");
    EXPECT_EQ(lazyLib["version"].dump(), R"({"major":3,"minor":0,"patch":0})");

    const Json vic = readFixture(QStringLiteral("VIC/mod_info.json"));
    EXPECT_EQ(vic["version"], "1.6.3a");
    EXPECT_EQ(vic["dependencies"][2]["id"], "shaderLib");
}

TEST(FixtureModsJsonTest, VersionFilesHoldTheirValues) {
    const Json nexerelin = readFixture(QStringLiteral("Nexerelin/nexerelin.version"));
    EXPECT_EQ(nexerelin["modThreadId"], 9175);
    EXPECT_EQ(nexerelin["modNexusId"], 28);
    EXPECT_EQ(nexerelin["modVersion"]["patch"], "1e");
    EXPECT_EQ(nexerelin["directDownloadURL"],
              "https://github.com/Histidine91/Nexerelin/releases/download/v0.12.1e/Nexerelin_0.12.1e.zip");

    // An unquoted letter patch and trailing commas.
    const Json vic = readFixture(QStringLiteral("VIC/vic_version.version"));
    // The thread id is text here but a number in the Nexerelin file above; the reader keeps that
    // difference.
    EXPECT_EQ(vic["modThreadId"], "19603");
    EXPECT_EQ(vic["modVersion"].dump(), R"({"major":1,"minor":6,"patch":"3a"})");

    const Json magicLib = readFixture(QStringLiteral("MagicLib/magiclib.version"));
    EXPECT_EQ(magicLib["modVersion"]["minor"], "5");
}

}  // namespace
