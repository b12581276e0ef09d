/*
 * Builds two large JSON texts, a list of catalog entries and a bundle of forum threads, and puts
 * them on disk where the app's two fetchers look for their caches. Both texts count through the
 * same range, so entry i and thread i share topic 10000 + i. Each text is built on first use and
 * then kept. loadedCatalogContainer writes both through the paths its own fetchers report and
 * hands its callers one shared container.
 */
#pragma once

// Generated catalog documents of the size the real services send: 3,000 catalog entries and a
// forum bundle of 3,000 threads with posts of about 8 KB, and writing them as fresh caches.

#include "catalog/data/catalog_manager.h"
#include "catalog/data/forum_data_manager.h"
#include "utils/json.h"
#include "utils/net/cached_json_fetcher.h"

#include "page_bench_support.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {

// Both generators loop to this count, so each catalog entry has a thread in the bundle. The posts
// alone come to 3,000 times 8,000 characters, about 24 MB.
constexpr int benchEntryCount = 3000;

QString generatedCatalogText() {
    Json items = Json::array();
    for (int i = 0; i < benchEntryCount; ++i) {
        // Every tenth entry is named like an installed mod, the others like nothing installed.
        const std::string name =
            i % 10 == 0 ? "Generated Mod " + std::to_string(i / 10) + " Release" : "Catalog Mod " + std::to_string(i);
        // Entry 42 links to topic 10042, the id its thread has in the bundle. Lists of key and
        // value pairs become objects and plain string lists become arrays, so the extra braces at
        // downloadReleases make an array of one object.
        Json entry = {{"name", name},
                      {"summary", "A **catalog** summary of ordinary length for entry " + std::to_string(i)},
                      {"gameVersionReq", ".97a"},
                      {"authorsList", {"Author " + std::to_string(i % 40), "Other"}},
                      {"urls",
                       {{"Forum", "https://fractalsoftworks.com/forum/index.php?topic=" + std::to_string(10000 + i)},
                        {"DirectDownload", "https://example.org/" + std::to_string(i) + ".zip"}}},
                      {"sources", {"Index", "ModdingSubforum"}},
                      {"categories", {"Ships", "Factions"}},
                      {"dateTimeCreated", "2024-05-01T10:00:00Z"},
                      {"downloadReleases",
                       {{{"url", "https://example.org/r" + std::to_string(i) + ".zip"},
                         {"gameVersion", "0.97a"},
                         {"fileSizeBytes", 123456}}}}};
        items.push_back(entry);
    }
    return fromStd(Json({{"lastUpdated", "2026-12-01T00:00:00Z"}, {"items", items}}).dump());
}

QString generatedBundleText() {
    const std::string post(8000, 'p');
    Json index = Json::array();
    Json details = Json::object();
    for (int i = 0; i < benchEntryCount; ++i) {
        // The topic id ties a thread to its catalog entry, since the names do not always agree:
        // thread 10 is titled Catalog Mod 10, while entry 10 is named Generated Mod 1 Release.
        const int topic = 10000 + i;
        const std::string name = "Catalog Mod " + std::to_string(i);
        Json llm = {
            {"mods",
             {{{"name", name},
               {"role", "main"},
               {"requires", "LazyLib, MagicLib"},
               {"downloads",
                {{{"url", "https://example.org/ai" + std::to_string(i) + ".zip"},
                  {"kind", "direct"},
                  {"confidence", "high"}},
                 {{"url", "https://mirror.example.org/" + std::to_string(i)}, {"kind", "mirror"}}}},
               {"extras", {{"summary", {{"sentence", "An AI sentence."}, {"paragraph", "An AI paragraph."}}}}}}}}};
        index.push_back({{"topicId", topic},
                         {"title", name},
                         {"inModIndex", true},
                         {"isArchivedModIndex", false},
                         {"author", "Author"},
                         {"replies", i},
                         {"views", i * 10},
                         {"createdDate", "January 15, 2023, 03:04:05 PM"},
                         {"topicUrl", "https://fractalsoftworks.com/forum/index.php?topic=" + std::to_string(topic)},
                         {"isWip", false},
                         {"llm", llm}});
        // Keyed by the topic id as text, because JSON object keys are strings, while the index
        // holds it as a number. Both come from the same variable, so they stay in step.
        details[std::to_string(topic)] = {{"topicId", topic},
                                          {"title", name},
                                          {"author", "Author"},
                                          {"contentHtml", "<p>" + post + "</p>"},
                                          {"isPlaceholderDetail", false}};
    }
    return fromStd(Json({{"updatedAt", "2026-12-01T00:00:00Z"}, {"index", index}, {"details", details}}).dump());
}

const QString& benchCatalogText() {
    static const QString text = generatedCatalogText();
    return text;
}
const QString& benchBundleText() {
    static const QString text = generatedBundleText();
    return text;
}

void writeFreshCache(const CachedJsonFetcher& fetcher, const QString& text) {
    QDir().mkpath(QFileInfo(fetcher.cacheFilePath()).absolutePath());
    writePageBenchFile(fetcher.cacheFilePath(), text.toUtf8());
    // The stamp is the moment of writing, so the cache's age counts from this call and not from
    // the fixed dates inside the text.
    writePageBenchFile(
        fetcher.metaFilePath(),
        QByteArray(R"({"cachedAt": ")") + QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + "\"}");
}

// A container whose catalog and bundle lie fresh in their caches.
ProviderContainer& loadedCatalogContainer() {
    // Made on the first call and never deleted, so what one benchmark changes in it the next one
    // sees.
    static ProviderContainer* container = [] {
        pageBenchRoot();
        // Fixes how numbers and dates are formatted, whatever the machine's own locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        auto* made = new ProviderContainer;
        // The container has to exist first, because the fetchers that know the file paths are read
        // from it. Both caches are in place before a caller gets the container.
        writeFreshCache(made->read(modRepoFetcherProvider), benchCatalogText());
        writeFreshCache(made->read(forumDataFetcherProvider), benchBundleText());
        return made;
    }();
    return *container;
}

}  // namespace
