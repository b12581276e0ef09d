#include "catalog/forum_data.h"

#include "utils/json/record_mapping.h"
#include "utils/logging.h"

#include <QElapsedTimer>

#include <chrono>

// The catalog's repository (raw files of its main branch); the build may point it elsewhere.
#ifndef HALYX_CATALOG_RAW_BASE_URL
#define HALYX_CATALOG_RAW_BASE_URL "https://raw.githubusercontent.com/halyx-app/halyx-catalog/refs/heads/main/"
#endif

namespace {

// The bundle's time, required, as ISO-8601 text.
struct UpdatedAtCodec {
    static constexpr bool required = true;
    static QDateTime read(const JsonRecordReader& reader, const char* key) {
        const QString text = TextCodec::read(reader, key);
        const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!time.isValid()) reader.fail(key, QStringLiteral("not an ISO-8601 time: ") + text);
        return time;
    }
};

struct IndexCodec {
    static constexpr bool required = true;
    static QList<ForumModIndex> read(const JsonRecordReader& reader, const char* key) {
        return reader.list<ForumModIndex>(key, [](const Json& element) { return forumModIndexFromJson(element); });
    }
};

// The index entries' keys; "author" and "topicUrl" must be there, though nothing reads them.
struct ForumModIndexFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using F = ForumModIndex;
        visit("topicId", &F::topicId, Required<IntCodec>{});
        visit("title", &F::title, RequiredTextCodec{});
        visit("category", &F::category, Optional<TextCodec>{});
        visit("inModIndex", &F::inModIndex, Required<BoolCodec>{});
        visit("isArchivedModIndex", &F::isArchivedModIndex, Required<BoolCodec>{});
        visit("gameVersion", &F::gameVersion, Optional<TextCodec>{});
        visit("author", checkedKey, RequiredTextCodec{});
        visit("replies", &F::replies, Required<IntCodec>{});
        visit("views", &F::views, Required<IntCodec>{});
        visit("lastPostBy", &F::lastPostBy, Optional<TextCodec>{});
        visit("topicUrl", checkedKey, RequiredTextCodec{});
        visit("thumbnailPath", &F::thumbnailPath, Optional<TextCodec>{});
        visit("isWip", &F::isWip, Required<BoolCodec>{});
    }
};

struct ForumDataBundleFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("updatedAt", &ForumDataBundle::updatedAt, UpdatedAtCodec{});
        visit("index", &ForumDataBundle::index, IndexCodec{});
    }
};

}  // namespace

ForumModIndex forumModIndexFromJson(const Json& json) {
    ForumModIndex entry;
    readFields<ForumModIndexFields>(JsonRecordReader(json, "ForumModIndex"), entry);
    return entry;
}

ForumDataBundle ForumDataBundle::fromJson(const Json& json) {
    ForumDataBundle bundle;
    readFields<ForumDataBundleFields>(JsonRecordReader(json, "ForumDataBundle"), bundle);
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
            if (!document.is_object())
                throw RecordMappingException(QStringLiteral("The forum data bundle is not an object."));
            ForumDataBundle bundle = ForumDataBundle::fromJson(document);
            Fimber::i(
                QStringLiteral("Parsed %1 forum mod entries in %2ms").arg(bundle.index.size()).arg(started.elapsed()));
            co_return bundle;
        } catch (const std::exception& error) {
            Fimber::w(QStringLiteral("Failed to parse forum data bundle"), error);
            co_return std::nullopt;
        }
    });
