#pragma once

// The forum data bundle of the catalog: a time stamp and one summary per forum thread that
// carries a mod (the posts in it are read apart). The forum's own date texts are not read yet:
// those fields stay empty.

#include "catalog/forum_mod_index.h"
#include "utils/json.h"
#include "utils/net/cached_json_fetcher.h"
#include "utils/state/provider_container.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One entry of the index. Throws RecordMappingException when a required key (topicId, title,
// inModIndex, isArchivedModIndex, author, replies, views, topicUrl, isWip) is missing or cannot
// be converted.
ForumModIndex forumModIndexFromJson(const Json& json);

struct ForumDataBundle {
    QDateTime updatedAt;
    QList<ForumModIndex> index;

    // From the document's "updatedAt" (ISO-8601) and "index"; the posts ("details") are not
    // read here. Throws RecordMappingException for a document of another shape.
    static ForumDataBundle fromJson(const Json& json);
    bool operator==(const ForumDataBundle&) const = default;
};

// The bundle's fetcher as the build sets it: "forum-data-bundle.json" of the catalog's
// repository, cached for 24 hours.
CachedJsonFetcher defaultForumDataFetcher();

// Where the bundle comes from; tests point it at a loopback server.
extern const StateProvider<CachedJsonFetcher> forumDataFetcherProvider;
// The bundle; none when it could not be fetched or read (logged as a warning). Invalidating
// it reads it again, from the cache while that is fresh.
extern const AsyncProvider<std::optional<ForumDataBundle>> forumDataProvider;
