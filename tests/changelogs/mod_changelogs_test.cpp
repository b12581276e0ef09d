/*
 * Checks changelogs from the single header line up to the fetched whole. The first tests feed text
 * straight to the parser and to processChangelog. The fetch test lays out mods on disk whose
 * version files lead to a local server, starts the mod manager and waits for the provider to hold
 * the results. A mod's changelog is found through the address in its version file, so a mod
 * without such a file gets no entry.
 */
#include "changelogs/mod_changelogs.h"

#include "halyx/state/mod_state.h"
#include "support/local_http_server.h"
#include "mod_manager/mod_manager_test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(ModChangelogHeaders, RecognisesVersionHeadersOnly) {
    // Leading marks, a closing colon and a date in brackets are dropped from the result, while
    // letters attached to the number stay, as in 0.9.5a and 1.2.3rc1.
    const std::pair<const char*, const char*> headers[] = {
        {"Version 1.2.3", "1.2.3"},   {"## Version 1.2.3", "1.2.3"},
        {">>> 0.9.5a", "0.9.5a"},     {"v1.2", "1.2"},
        {"1.2.3:", "1.2.3"},          {"1.2.3 (2024-01-01)", "1.2.3"},
        {"VERSION 2.0", "2.0"},       {"Version 1.2.3rc1", "1.2.3rc1"},
        {"2024.01.05", "2024.01.05"},
    };
    for (const auto& [line, version] : headers) {
        SCOPED_TRACE(line);
        EXPECT_EQ(parseVersionFromChangelog(QString::fromUtf8(line)), QString::fromUtf8(version));
    }
    // Near misses that must not count: words after the number, a colon after the word "version", a
    // hyphenated suffix, a single # and a number in the middle of a sentence.
    for (const char* line :
         {"Version 1.2.3 - Jan", "version: 1.2", "1.2.3-beta", "# Version 1.0", "- improved 1.2 support"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(parseVersionFromChangelog(QString::fromUtf8(line)), std::nullopt);
    }
    // The first non-empty line that is a header counts.
    EXPECT_EQ(parseVersionFromChangelog(QStringLiteral("\n  \nnotes\r\nVersion 3.0\n")), QStringLiteral("3.0"));
}

TEST(ModChangelogProcessing, SplitsTheTextIntoVersions) {
    // The text goes in; changelog is the expected cleaned text and versions the expected sections
    // in order. An empty list stands for no parsed versions at all.
    struct Case {
        QString text;
        QString changelog;
        QList<std::pair<QString, QString>> versions;
    };
    // In the first case the title line goes, and so does the blank line right after a header; the
    // blank before Version 1.0 stays in the text but is trimmed from the section of 1.1. In the
    // second, the v2 in the title does not start a version, and the indentation of "- a" survives
    // in the text but not in the section.
    const Case cases[] = {
        {QStringLiteral("Changelog\nVersion 1.1\n\n- new\n\nVersion 1.0\n- first"),
         QStringLiteral("Version 1.1\n- new\n\nVersion 1.0\n- first"),
         {{QStringLiteral("1.1"), QStringLiteral("- new")}, {QStringLiteral("1.0"), QStringLiteral("- first")}}},
        {QStringLiteral("My Mod Changelog v2\nintro\n1.0:\n  - a\n"),
         QStringLiteral("intro\n1.0:\n  - a\n"),
         {{QStringLiteral("1.0"), QStringLiteral("- a")}}},
        // Text before the first header belongs to no version; a blank after another line stays.
        {QStringLiteral("Thanks to all\n\n>>> 0.9\nfix\n\nmore"),
         QStringLiteral("Thanks to all\n\n>>> 0.9\nfix\n\nmore"),
         {{QStringLiteral("0.9"), QStringLiteral("fix\n\nmore")}}},
        {QStringLiteral("just notes\nno versions"), QStringLiteral("just notes\nno versions"), {}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.text.toStdString());
        const ModChangelog changelog = ModChangelogsManager::processChangelog(
            testCase.text, QStringLiteral("http://x/c"), QStringLiteral("mod"), QStringLiteral("mod-1"));
        EXPECT_EQ(changelog.changelog, testCase.changelog);
        EXPECT_EQ(changelog.modId, QStringLiteral("mod"));
        EXPECT_EQ(changelog.zuliId, QStringLiteral("mod-1"));
        EXPECT_EQ(changelog.url, QStringLiteral("http://x/c"));
        // Text without a header gives no value rather than an empty list, so there is nothing
        // further to compare.
        if (testCase.versions.isEmpty()) {
            EXPECT_EQ(changelog.parsedVersions, std::nullopt);
            continue;
        }
        ASSERT_TRUE(changelog.parsedVersions);
        // Stops the test on a different count, because the loop below indexes both lists by the
        // same number.
        ASSERT_EQ(changelog.parsedVersions->size(), testCase.versions.size());
        for (qsizetype i = 0; i < testCase.versions.size(); ++i) {
            EXPECT_EQ(changelog.parsedVersions->at(i).version.toString(), testCase.versions[i].first);
            EXPECT_EQ(changelog.parsedVersions->at(i).changelog, testCase.versions[i].second);
        }
    }
}

// The arg() call applies only to the last literal, so a percent sign in an address is left alone.
// Both addresses are inserted without escaping and must not contain quotes or backslashes.
QByteArray changelogVersionFile(const QString& master, const QString& changelog, int major) {
    return (QStringLiteral(R"({"masterVersionFile": ")") + master + QStringLiteral(R"(", "changelogURL": ")") +
            changelog +
            QStringLiteral(R"(", "modName": "x", "modVersion": {"major": %1, "minor": 0, "patch": 0}})").arg(major))
        .toUtf8();
}

class ModChangelogsFetchTest : public ModManagerFixture {
protected:
    // Creates a mod with a version file on disk (1.0.0) and a newer one on the server (2.0.0),
    // both naming the same changelog. The server's addresses are written into the files, so it
    // must be listening before this is called.
    void addCheckedMod(const QString& id, const QString& changelogPath) {
        const QString folder = id + QStringLiteral("-1");
        addVariant(folder, QStringLiteral("mod_info.json"), modInfo(id, QStringLiteral("1.0.0")));
        // The list has a header line and then the name of the mod's version file, which is added
        // below at the top of the mod's folder.
        addVariant(folder, QStringLiteral("data/config/version/version_files.csv"),
                   QByteArray("version file\n") + id.toUtf8() + ".version\n");
        const QString master = server.url(QStringLiteral("/") + id + QStringLiteral(".version"));
        addVariant(folder, id + QStringLiteral(".version"), changelogVersionFile(master, server.url(changelogPath), 1));
        // The handler runs long after this function has returned, so it keeps its own copies of
        // the strings; only the server is reached through the fixture.
        server.route(QStringLiteral("/") + id + QStringLiteral(".version"), [=, this](const LocalHttpRequest&) {
            return LocalHttpResponse::json(changelogVersionFile(master, server.url(changelogPath), 2));
        });
    }

    LocalHttpServer server;
};

TEST_F(ModChangelogsFetchTest, FetchesTheChangelogsOfCheckedModsOneByOne) {
    ASSERT_TRUE(server.listen());
    server.route(QStringLiteral("/alpha.txt"), [](const LocalHttpRequest&) {
        return LocalHttpResponse::text("Changelog\nVersion 2.0\n\n- faster\nVersion 1.0\n- first\n");
    });
    server.route(QStringLiteral("/missing.txt"), [](const LocalHttpRequest&) {
        return LocalHttpResponse::withStatus(404, "<html>Not Found page</html>");
    });
    addCheckedMod(QStringLiteral("alpha"), QStringLiteral("/alpha.txt"));
    addCheckedMod(QStringLiteral("gamma"), QStringLiteral("/missing.txt"));
    // This mod has no version file, so it must be missing from the result.
    addVariant(QStringLiteral("Plain"), QStringLiteral("mod_info.json"),
               modInfo(QStringLiteral("plain"), QStringLiteral("1.0")));
    start();

    // Waits for two entries and not merely for a value, since the map may be filled step by step.
    // The failed fetch of gamma counts as one of the two.
    ASSERT_TRUE(runUntil([&] {
        const auto& value = container->read(changelogsProvider);
        return value.valueOrNull() && value.valueOrNull()->size() == 2;
    }));
    const QMap<QString, ModChangelog> changelogs = *container->read(changelogsProvider).valueOrNull();
    const ModChangelog alpha = changelogs.value(QStringLiteral("alpha"));
    EXPECT_EQ(alpha.url, server.url(QStringLiteral("/alpha.txt")));
    // The id is built from the installed version in mod_info.json, 1.0.0, not from the 2.0.0 that
    // the server announces.
    EXPECT_EQ(alpha.zuliId, createZuliId(QStringLiteral("alpha"), Version::parse(QStringLiteral("1.0.0"))));
    ASSERT_TRUE(alpha.parsedVersions);
    ASSERT_EQ(alpha.parsedVersions->size(), 2);
    EXPECT_EQ(alpha.parsedVersions->at(0).changelog, QStringLiteral("- faster"));

    // An error page never becomes the changelog: the failure's text does.
    const ModChangelog gamma = changelogs.value(QStringLiteral("gamma"));
    EXPECT_FALSE(gamma.changelog.contains(QStringLiteral("Not Found page")));
    EXPECT_TRUE(gamma.changelog.contains(QStringLiteral("404"))) << gamma.changelog.toStdString();
    EXPECT_EQ(gamma.parsedVersions, std::nullopt);
    EXPECT_FALSE(changelogs.contains(QStringLiteral("plain")));
}

}  // namespace
