#include "catalog/forum_data.h"

#include "models/record_mapping.h"
#include "utils/logging.h"

#include <QElapsedTimer>

#include <chrono>

// The catalog's repository (raw files of its main branch); the build may point it elsewhere.
#ifndef HALYX_CATALOG_RAW_BASE_URL
#define HALYX_CATALOG_RAW_BASE_URL "https://raw.githubusercontent.com/halyx-app/halyx-catalog/refs/heads/main/"
#endif

namespace {

bool requiredBoolean(const JsonRecordReader& reader, const char* key) {
    if (reader.value(key).is_null()) throw MissingParameterException(QLatin1String(key));
    return reader.boolean(key);
}

}  // namespace

ForumModIndex forumModIndexFromJson(const Json& json) {
    const JsonRecordReader reader(json, "ForumModIndex");
    ForumModIndex entry;
    entry.topicId = reader.requiredInteger("topicId");
    entry.title = reader.requiredText("title");
    entry.category = reader.optionalText("category");
    entry.inModIndex = requiredBoolean(reader, "inModIndex");
    entry.isArchivedModIndex = requiredBoolean(reader, "isArchivedModIndex");
    entry.gameVersion = reader.optionalText("gameVersion");
    reader.requiredText("author");
    entry.replies = reader.requiredInteger("replies");
    entry.views = reader.requiredInteger("views");
    entry.lastPostBy = reader.optionalText("lastPostBy");
    reader.requiredText("topicUrl");
    entry.thumbnailPath = reader.optionalText("thumbnailPath");
    entry.isWip = requiredBoolean(reader, "isWip");
    return entry;
}

ForumDataBundle ForumDataBundle::fromJson(const Json& json) {
    const JsonRecordReader reader(json, "ForumDataBundle");
    ForumDataBundle bundle;
    const QString updatedAt = reader.requiredText("updatedAt");
    bundle.updatedAt = QDateTime::fromString(updatedAt, Qt::ISODateWithMs);
    if (!bundle.updatedAt.isValid()) reader.fail("updatedAt", QStringLiteral("not an ISO-8601 time: ") + updatedAt);
    if (reader.optionalList("index") == nullptr) throw MissingParameterException(QStringLiteral("index"));
    bundle.index = reader.list<ForumModIndex>("index", [](const Json& element) { return forumModIndexFromJson(element); });
    return bundle;
}

CachedJsonFetcher defaultForumDataFetcher() {
    CachedJsonFetcher fetcher;
    fetcher.cacheFileName = QStringLiteral("forum_data_bundle.json");
    fetcher.metaFileName = QStringLiteral("forum_data_bundle.meta");
    fetcher.url = QStringLiteral(HALYX_CATALOG_RAW_BASE_URL "forum-data-bundle.json");
    fetcher.maxAge = std::chrono::hours(24);
    fetcher.label = QStringLiteral("forum data");
    return fetcher;
}

const StateProvider<CachedJsonFetcher> forumDataFetcherProvider(QStringLiteral("forumDataFetcher"),
                                                                defaultForumDataFetcher());

const AsyncProvider<std::optional<ForumDataBundle>> forumDataProvider(
    QStringLiteral("forumDataProvider"), [](Ref& ref) -> QCoro::Task<std::optional<ForumDataBundle>> {
        const CachedJsonFetcher fetcher = ref.watch(forumDataFetcherProvider);
        QElapsedTimer started;
        started.start();
        QString text;
        try {
            auto fetching = fetcher.fetch();
            text = co_await fetching;
        } catch (const std::exception& error) {
            Fimber::w(QStringLiteral("Failed to fetch forum data bundle"), error);
            co_return std::nullopt;
        }
        try {
            const QByteArray bytes = text.toUtf8();
            const Json document = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
            if (!document.is_object()) throw RecordMappingException(QStringLiteral("The forum data bundle is not an object."));
            ForumDataBundle bundle = ForumDataBundle::fromJson(document);
            Fimber::i(QStringLiteral("Parsed %1 forum mod entries in %2ms").arg(bundle.index.size()).arg(started.elapsed()));
            co_return bundle;
        } catch (const std::exception& error) {
            Fimber::w(QStringLiteral("Failed to parse forum data bundle"), error);
            co_return std::nullopt;
        }
    });
