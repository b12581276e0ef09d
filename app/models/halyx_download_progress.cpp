#include "models/halyx_download_progress.h"

#include "models/record_mapping.h"

#include <algorithm>
#include <cmath>

double HalyxDownloadProgress::progressPercent() const {
    const double ratio = static_cast<double>(bytesReceived) / static_cast<double>(bytesTotal);
    if (!std::isfinite(ratio)) return 1.0;
    return std::clamp(ratio, 0.0, 1.0);
}

HalyxDownloadProgress HalyxDownloadProgress::fromJson(const Json& json) {
    const JsonRecordReader reader(json, "download progress");
    HalyxDownloadProgress progress;
    progress.bytesReceived = reader.requiredInteger("bytesReceived");
    progress.bytesTotal = reader.requiredInteger("bytesTotal");
    progress.isIndeterminate = reader.boolean("isIndeterminate");
    progress.customStatus = reader.optionalText("customStatus");
    return progress;
}

Json toJson(const HalyxDownloadProgress& progress) {
    return Json{{"bytesReceived", progress.bytesReceived},
                {"bytesTotal", progress.bytesTotal},
                {"isIndeterminate", progress.isIndeterminate},
                {"customStatus", optionalTextToJson(progress.customStatus)}};
}
