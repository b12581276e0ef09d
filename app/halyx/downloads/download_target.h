#pragma once

// What a download button stands for, and whether a download in the list is its download.

#include "halyx/downloads/download.h"

#include <QList>
#include <QString>

#include <optional>

struct DownloadTarget {
    std::optional<QString> modId;
    std::optional<QString> url;
    std::optional<QString> catalogName;
    std::optional<QString> displayName;

    // By mod id when both sides have one; else by address; else by a shared name.
    bool matches(const Download& download) const;
    QString toString() const;

    bool operator==(const DownloadTarget&) const = default;
};

size_t qHash(const DownloadTarget& target, size_t seed = 0);

// The first download in progress that the target matches.
std::optional<Download> findActiveDownload(const QList<Download>& downloads, const DownloadTarget& target);
