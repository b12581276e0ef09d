#pragma once

// What a download button stands for: the mod, address or name that a download in the list is
// matched by (matchesDownload, halyx/downloads/download.h).

#include <QString>

#include <optional>

struct DownloadTarget {
    std::optional<QString> modId;
    std::optional<QString> url;
    std::optional<QString> catalogName;
    std::optional<QString> displayName;

    QString toString() const;

    bool operator==(const DownloadTarget&) const = default;
};

size_t qHash(const DownloadTarget& target, size_t seed = 0);
