#pragma once

#include "utils/json.h"

#include <QString>

#include <optional>

// How far a download (or an install) has come, for the activity panel and download buttons.
struct HalyxDownloadProgress {
    qint64 bytesReceived = 0;
    qint64 bytesTotal = 0;
    // The total is unknown: show the progress as indeterminate.
    bool isIndeterminate = false;
    // Shown instead of the byte counts.
    std::optional<QString> customStatus;

    // bytesReceived / bytesTotal within 0..1; 1 when that is no finite number (a total of 0).
    double progressPercent() const;

    // Keys are the field names. Throws RecordMappingException ("Parameter bytesReceived is
    // missing." and the like).
    static HalyxDownloadProgress fromJson(const Json& json);

    bool operator==(const HalyxDownloadProgress&) const = default;
};

Json toJson(const HalyxDownloadProgress& progress);
