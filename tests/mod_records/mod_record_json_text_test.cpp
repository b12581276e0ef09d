#include "mod_records/mod_record.h"

#include "support/record_text_check.h"

#include <gtest/gtest.h>

namespace {

QDateTime recordTextTime(const char* iso) { return QDateTime::fromString(QLatin1String(iso), Qt::ISODateWithMs); }

ModRecordSourceMap recordTextSources(std::initializer_list<ModRecordSource> sources) {
    ModRecordSourceMap map;
    for (const ModRecordSource& source : sources) map.insert(sourceTypeOf(source), source);
    return map;
}

// Each source kind and a record, full and empty, as written to the records file and as printed,
// so that a changed key, order, null or text form shows.
TEST(ModRecordJsonTextTest, SourcesAndRecordsKeepTheirWrittenAndPrintedForms) {
    const QDateTime seen = recordTextTime("2025-03-02T10:00:00.000Z");
    const QDateTime posted = recordTextTime("2025-03-01T09:15:02.123Z");
    const InstalledSource installed{QStringLiteral("Mod"), QStringLiteral("Me"), QStringLiteral("/mods/Mod"),
                                    QStringLiteral("1.0"), seen};
    const VersionCheckerSource checker{QStringLiteral("1"),           std::nullopt,
                                       QStringLiteral("https://a/b"), QStringLiteral("https://a/c"),
                                       QStringLiteral("https://a/v"), seen};
    const CatalogSource catalog{QStringLiteral("Mod"),
                                QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")},
                                QStringLiteral("https://forum/1"),
                                QStringLiteral("https://nexus/2"),
                                std::nullopt,
                                QStringLiteral("https://dl/3"),
                                QStringLiteral("https://page/4"),
                                QStringLiteral("1"),
                                QStringLiteral("2"),
                                QStringList{},
                                seen};
    const DownloadHistorySource history{QStringLiteral("https://x/y.zip"), posted, seen};
    const ForumDataSource forum{12345,
                                1000,
                                0,
                                posted,
                                QStringLiteral("someone"),
                                posted,
                                true,
                                false,
                                std::nullopt,
                                QStringLiteral("Mods"),
                                QStringLiteral("0.98a"),
                                std::nullopt,
                                seen};
    const ModRecord record{QStringLiteral("mod"), QStringLiteral("mod"), posted, recordTextSources({installed, forum}),
                           recordTextSources({CatalogSource{}})};
    const ModRecord catalogOnly{QStringLiteral("catalog:x"), std::nullopt, std::nullopt, {}, {}};

    expectRecordTexts({
        {"installed", toJson(installed), toString(installed),
         R"({"name":"Mod","author":"Me","installPath":"/mods/Mod","version":"1.0","lastSeen":"2025-03-02T10:00:00.000Z","sourceType":"installed"})",
         R"(InstalledSource(name: Mod, author: Me, installPath: /mods/Mod, version: 1.0, lastSeen: 2025-03-02T10:00:00.000Z))"},
        {"empty installed", toJson(InstalledSource{}), toString(InstalledSource{}),
         R"({"name":null,"author":null,"installPath":null,"version":null,"lastSeen":null,"sourceType":"installed"})",
         R"(InstalledSource(name: null, author: null, installPath: null, version: null, lastSeen: null))"},
        {"version checker", toJson(checker), toString(checker),
         R"({"forumThreadId":"1","nexusModsId":null,"directDownloadUrl":"https://a/b","changelogUrl":"https://a/c","masterVersionFileUrl":"https://a/v","lastSeen":"2025-03-02T10:00:00.000Z","sourceType":"versionChecker"})",
         R"(VersionCheckerSource(forumThreadId: 1, nexusModsId: null, directDownloadUrl: https://a/b, changelogUrl: https://a/c, masterVersionFileUrl: https://a/v, lastSeen: 2025-03-02T10:00:00.000Z))"},
        {"empty version checker", toJson(VersionCheckerSource{}), toString(VersionCheckerSource{}),
         R"({"forumThreadId":null,"nexusModsId":null,"directDownloadUrl":null,"changelogUrl":null,"masterVersionFileUrl":null,"lastSeen":null,"sourceType":"versionChecker"})",
         R"(VersionCheckerSource(forumThreadId: null, nexusModsId: null, directDownloadUrl: null, changelogUrl: null, masterVersionFileUrl: null, lastSeen: null))"},
        {"catalog", toJson(catalog), toString(catalog),
         R"({"name":"Mod","authors":["Alpha","Beta"],"forumUrl":"https://forum/1","nexusUrl":"https://nexus/2","discordUrl":null,"directDownloadUrl":"https://dl/3","downloadPageUrl":"https://page/4","forumThreadId":"1","nexusModsId":"2","categories":[],"lastSeen":"2025-03-02T10:00:00.000Z","sourceType":"catalog"})",
         R"(CatalogSource(name: Mod, authors: [Alpha, Beta], forumUrl: https://forum/1, nexusUrl: https://nexus/2, discordUrl: null, directDownloadUrl: https://dl/3, downloadPageUrl: https://page/4, forumThreadId: 1, nexusModsId: 2, categories: [], lastSeen: 2025-03-02T10:00:00.000Z))"},
        {"empty catalog", toJson(CatalogSource{}), toString(CatalogSource{}),
         R"({"name":null,"authors":null,"forumUrl":null,"nexusUrl":null,"discordUrl":null,"directDownloadUrl":null,"downloadPageUrl":null,"forumThreadId":null,"nexusModsId":null,"categories":null,"lastSeen":null,"sourceType":"catalog"})",
         R"(CatalogSource(name: null, authors: null, forumUrl: null, nexusUrl: null, discordUrl: null, directDownloadUrl: null, downloadPageUrl: null, forumThreadId: null, nexusModsId: null, categories: null, lastSeen: null))"},
        {"download history", toJson(history), toString(history),
         R"({"lastDownloadedFrom":"https://x/y.zip","lastDownloadedAt":"2025-03-01T09:15:02.123Z","lastSeen":"2025-03-02T10:00:00.000Z","sourceType":"downloadHistory"})",
         R"(DownloadHistorySource(lastDownloadedFrom: https://x/y.zip, lastDownloadedAt: 2025-03-01T09:15:02.123Z, lastSeen: 2025-03-02T10:00:00.000Z))"},
        {"empty download history", toJson(DownloadHistorySource{}), toString(DownloadHistorySource{}),
         R"({"lastDownloadedFrom":null,"lastDownloadedAt":null,"lastSeen":null,"sourceType":"downloadHistory"})",
         R"(DownloadHistorySource(lastDownloadedFrom: null, lastDownloadedAt: null, lastSeen: null))"},
        {"forum data", toJson(forum), toString(forum),
         R"({"topicId":12345,"views":1000,"replies":0,"lastPostDate":"2025-03-01T09:15:02.123Z","lastPostBy":"someone","createdDate":"2025-03-01T09:15:02.123Z","isWip":true,"isArchived":false,"inModIndex":null,"category":"Mods","gameVersion":"0.98a","thumbnailPath":null,"lastSeen":"2025-03-02T10:00:00.000Z","sourceType":"forumData"})",
         R"(ForumDataSource(topicId: 12345, views: 1000, replies: 0, lastPostDate: 2025-03-01T09:15:02.123Z, lastPostBy: someone, createdDate: 2025-03-01T09:15:02.123Z, isWip: true, isArchived: false, inModIndex: null, category: Mods, gameVersion: 0.98a, thumbnailPath: null, lastSeen: 2025-03-02T10:00:00.000Z))"},
        {"empty forum data", toJson(ForumDataSource{}), toString(ForumDataSource{}), R"({"topicId":null,"views":null,"replies":null,"lastPostDate":null,"lastPostBy":null,"createdDate":null,"isWip":null,"isArchived":null,"inModIndex":null,"category":null,"gameVersion":null,"thumbnailPath":null,"lastSeen":null,"sourceType":"forumData"})", R"(ForumDataSource(topicId: null, views: null, replies: null, lastPostDate: null, lastPostBy: null, createdDate: null, isWip: null, isArchived: null, inModIndex: null, category: null, gameVersion: null, thumbnailPath: null, lastSeen: null))"},
        {"record", toJson(record), record.toString(),
         R"({"recordKey":"mod","modId":"mod","firstSeen":"2025-03-01T09:15:02.123Z","sources":{"installed":{"name":"Mod","author":"Me","installPath":"/mods/Mod","version":"1.0","lastSeen":"2025-03-02T10:00:00.000Z","sourceType":"installed"},"forumData":{"topicId":12345,"views":1000,"replies":0,"lastPostDate":"2025-03-01T09:15:02.123Z","lastPostBy":"someone","createdDate":"2025-03-01T09:15:02.123Z","isWip":true,"isArchived":false,"inModIndex":null,"category":"Mods","gameVersion":"0.98a","thumbnailPath":null,"lastSeen":"2025-03-02T10:00:00.000Z","sourceType":"forumData"}},"userOverrides":{"catalog":{"name":null,"authors":null,"forumUrl":null,"nexusUrl":null,"discordUrl":null,"directDownloadUrl":null,"downloadPageUrl":null,"forumThreadId":null,"nexusModsId":null,"categories":null,"lastSeen":null,"sourceType":"catalog"}}})",
         R"(ModRecord(recordKey: mod, modId: mod, firstSeen: 2025-03-01T09:15:02.123Z, sources: {installed: InstalledSource(name: Mod, author: Me, installPath: /mods/Mod, version: 1.0, lastSeen: 2025-03-02T10:00:00.000Z), forumData: ForumDataSource(topicId: 12345, views: 1000, replies: 0, lastPostDate: 2025-03-01T09:15:02.123Z, lastPostBy: someone, createdDate: 2025-03-01T09:15:02.123Z, isWip: true, isArchived: false, inModIndex: null, category: Mods, gameVersion: 0.98a, thumbnailPath: null, lastSeen: 2025-03-02T10:00:00.000Z)}, userOverrides: {catalog: CatalogSource(name: null, authors: null, forumUrl: null, nexusUrl: null, discordUrl: null, directDownloadUrl: null, downloadPageUrl: null, forumThreadId: null, nexusModsId: null, categories: null, lastSeen: null)}, resolvedSources: {installed: InstalledSource(name: Mod, author: Me, installPath: /mods/Mod, version: 1.0, lastSeen: 2025-03-02T10:00:00.000Z), forumData: ForumDataSource(topicId: 12345, views: 1000, replies: 0, lastPostDate: 2025-03-01T09:15:02.123Z, lastPostBy: someone, createdDate: 2025-03-01T09:15:02.123Z, isWip: true, isArchived: false, inModIndex: null, category: Mods, gameVersion: 0.98a, thumbnailPath: null, lastSeen: 2025-03-02T10:00:00.000Z), catalog: CatalogSource(name: null, authors: null, forumUrl: null, nexusUrl: null, discordUrl: null, directDownloadUrl: null, downloadPageUrl: null, forumThreadId: null, nexusModsId: null, categories: null, lastSeen: null)}, installed: InstalledSource(name: Mod, author: Me, installPath: /mods/Mod, version: 1.0, lastSeen: 2025-03-02T10:00:00.000Z), versionChecker: null, catalog: CatalogSource(name: null, authors: null, forumUrl: null, nexusUrl: null, discordUrl: null, directDownloadUrl: null, downloadPageUrl: null, forumThreadId: null, nexusModsId: null, categories: null, lastSeen: null), downloadHistory: null, forumData: ForumDataSource(topicId: 12345, views: 1000, replies: 0, lastPostDate: 2025-03-01T09:15:02.123Z, lastPostBy: someone, createdDate: 2025-03-01T09:15:02.123Z, isWip: true, isArchived: false, inModIndex: null, category: Mods, gameVersion: 0.98a, thumbnailPath: null, lastSeen: 2025-03-02T10:00:00.000Z), allNames: {Mod}, allAuthors: {Me}, forumThreadId: null, nexusModsId: null, downloadedFrom: null))"},
        {"catalog-only record", toJson(catalogOnly), catalogOnly.toString(),
         R"({"recordKey":"catalog:x","modId":null,"firstSeen":null,"sources":{},"userOverrides":{}})",
         R"(ModRecord(recordKey: catalog:x, modId: null, firstSeen: null, sources: {}, userOverrides: {}, resolvedSources: {}, installed: null, versionChecker: null, catalog: null, downloadHistory: null, forumData: null, allNames: {}, allAuthors: {}, forumThreadId: null, nexusModsId: null, downloadedFrom: null))"},
    });
}

}  // namespace
