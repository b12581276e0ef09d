#pragma once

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
    bool isArchivedModIndex = false;
    std::optional<QString> gameVersion;
    qint64 replies = 0;
    qint64 views = 0;
    std::optional<QDateTime> createdDate;
    std::optional<QDateTime> lastPostDate;
    std::optional<QString> lastPostBy;
    std::optional<QString> thumbnailPath;
    bool isWip = false;

    bool operator==(const ForumModIndex&) const = default;
};

// The forum index by topic id.
using ForumIndexByTopicId = QHash<qint64, ForumModIndex>;
