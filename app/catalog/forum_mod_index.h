#pragma once

#include "catalog/forum_llm_data.h"
#include "utils/json.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

// One thread of the forum index that comes with the catalog.
struct ForumModIndex {
    qint64 topicId = 0;
    QString title;
    std::optional<QString> category;
    bool inModIndex = false;
    // Listed in the archived part of the mod index.
    bool isArchivedModIndex = false;
    std::optional<QString> gameVersion;
    QString author;
    qint64 replies = 0;
    qint64 views = 0;
    std::optional<QDateTime> createdDate;
    std::optional<QDateTime> lastPostDate;
    std::optional<QString> lastPostBy;
    QString topicUrl;
    std::optional<QString> thumbnailPath;
    std::optional<QDateTime> scrapedAt;
    bool isWip = false;
    std::optional<qint64> sourceBoard;
    // What an AI model read from the thread; none when the block was missing or broken.
    std::optional<ForumLlmData> llm;

    // Throws RecordMappingException when a required key (topicId, title, inModIndex,
    // isArchivedModIndex, author, replies, views, topicUrl, isWip) is missing or cannot be
    // converted. A forum date that does not parse leaves its field empty.
    static ForumModIndex fromJson(const Json& json);
    QString toString() const;
    bool operator==(const ForumModIndex&) const = default;
};
Json toJson(const ForumModIndex& entry);

// The forum index by topic id.
using ForumIndexByTopicId = QHash<qint64, ForumModIndex>;
