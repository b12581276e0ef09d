/*
 * Maps a download's progress to and from JSON through one field table, and turns its byte counts
 * into a fraction.
 */
#include "models/halyx_download_progress.h"

#include "utils/json/record_mapping.h"

#include <algorithm>
#include <cmath>

namespace {

struct DownloadProgressFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using P = HalyxDownloadProgress;
        visit("bytesReceived", &P::bytesReceived, Required<IntCodec>{});
        visit("bytesTotal", &P::bytesTotal, Required<IntCodec>{});
        visit("isIndeterminate", &P::isIndeterminate, BoolCodec{});
        visit("customStatus", &P::customStatus, Optional<TextCodec>{});
    }
};

}  // namespace

// Gives a fraction, not 0 to 100: 50 of 200 bytes is 0.25, and 150 of 100 is held at 1. A total of
// 0 yields NaN or infinity, hence 1. isIndeterminate is not consulted, so callers check it
// themselves.
double HalyxDownloadProgress::progressPercent() const {
    const double ratio = static_cast<double>(bytesReceived) / static_cast<double>(bytesTotal);
    if (!std::isfinite(ratio)) return 1.0;
    return std::clamp(ratio, 0.0, 1.0);
}

HalyxDownloadProgress HalyxDownloadProgress::fromJson(const Json& json) {
    HalyxDownloadProgress progress;
    readFields<DownloadProgressFields>(JsonRecordReader(json, "download progress"), progress);
    return progress;
}

Json toJson(const HalyxDownloadProgress& progress) { return writeFields<DownloadProgressFields>(progress); }
