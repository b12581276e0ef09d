/*
 * Checks the two things shown for a catalog data source: the one-line summary and the status with
 * its label. Both functions get what they depend on as arguments, the current time included, so no
 * provider, clock or file is needed. The tables pair those inputs with the exact text or status
 * expected.
 */
#include "catalog/data/catalog_data_sources.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Ages are cut down to the largest whole unit: 90 seconds give 1m, 30 hours give 1d, and 59
// seconds stay seconds. Sizes count in steps of 1024, so 1,500,000 / 1,048,576 gives 1.43 MB, and
// plain bytes carry no decimals. A missing count or size shows as a dash, whereas zero is a real
// value and prints as 0.
TEST(CatalogDataSourcesTest, TheSummaryLineNamesCountCacheAgeLimitAndSize) {
    const QDateTime now = QDateTime(QDate(2026, 5, 1), QTime(12, 0), QTimeZone::utc());
    const struct {
        std::optional<qsizetype> count;
        const char* unit;
        std::optional<qint64> agoSeconds;
        milliseconds maxAge;
        std::optional<qint64> size;
        const char* expected;
    } cases[] = {
        {std::nullopt, "mods", std::nullopt, hours(6), std::nullopt, "— mods • Not cached (TTL 6h) • —"},
        {12, "threads", std::nullopt, hours(24), std::nullopt, "12 threads • Not cached (TTL 1d) • —"},
        {120, "mods", 90, hours(6), 512, "120 mods • Cached 1m ago (TTL 6h) • 512 B"},
        {120, "mods", 2 * 3600, hours(6), 1'500'000, "120 mods • Cached 2h ago (TTL 6h) • 1.43 MB"},
        {3, "threads", 30 * 3600, hours(24), 4096, "3 threads • Cached 1d ago (TTL 1d) • 4.00 KB"},
        {0, "mods", 59, hours(24 * 7), 0, "0 mods • Cached 59s ago (TTL 7d) • 0 B"},
    };
    for (const auto& c : cases) {
        DataSourceInfo info;
        info.count = c.count;
        info.unit = QString::fromUtf8(c.unit);
        // The cache time is handed over in local time while now is in UTC, so the age comes out
        // right only if the two are compared as instants and not as clock readings.
        if (c.agoSeconds) info.cachedAt = now.addSecs(-*c.agoSeconds).toLocalTime();
        info.maxAge = c.maxAge;
        info.sizeBytes = c.size;
        EXPECT_EQ(dataSourceSummaryLine(info, now), QString::fromUtf8(c.expected)) << c.expected;
    }
}

// An error wins even when a value is present, and a value wins over a running load. With neither
// error, value nor load, the cache time decides: without one the source is not cached, with one it
// counts as loading because a stored copy exists that has not been read yet.
TEST(CatalogDataSourcesTest, TheStatusFollowsErrorsThenValuesThenLoading) {
    const struct {
        DataSourceProviderState state;
        bool hasCacheTime;
        DataSourceStatus expected;
    } cases[] = {
        {{.hasError = true, .isLoading = false, .hasValue = true}, true, DataSourceStatus::error},
        // A reload keeps the previous value: still loaded.
        {{.hasError = false, .isLoading = true, .hasValue = true}, true, DataSourceStatus::loaded},
        {{.hasError = false, .isLoading = false, .hasValue = true}, false, DataSourceStatus::loaded},
        {{.hasError = false, .isLoading = true, .hasValue = false}, false, DataSourceStatus::loading},
        {{.hasError = false, .isLoading = false, .hasValue = false}, false, DataSourceStatus::notCached},
        {{.hasError = false, .isLoading = false, .hasValue = false}, true, DataSourceStatus::loading},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dataSourceStatusFor(c.state, c.hasCacheTime), c.expected)
            << c.state.hasError << c.state.isLoading << c.state.hasValue << c.hasCacheTime;
    }
    EXPECT_EQ(dataSourceStatusLabel(DataSourceStatus::notCached), QStringLiteral("Not cached"));
    EXPECT_EQ(dataSourceStatusLabel(DataSourceStatus::loading), QStringLiteral("Loading…"));
    EXPECT_EQ(dataSourceStatusLabel(DataSourceStatus::loaded), QStringLiteral("Loaded"));
    EXPECT_EQ(dataSourceStatusLabel(DataSourceStatus::error), QStringLiteral("Error"));
}

}  // namespace
