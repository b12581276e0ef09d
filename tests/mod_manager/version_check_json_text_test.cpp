/*
 * Pins the exact text of the serialized version check cache by comparing a whole dump with a
 * literal, since a comparison of parsed values would miss a change in key order.
 */
#include "mod_manager/version_checker.h"

#include <gtest/gtest.h>

namespace {

// The version check cache as written, with and without versions, so that a changed key, order
// or null shows.
TEST(VersionCheckJsonTextTest, CachedResultsKeepTheirWrittenForm) {
    VersionCheckerInfo local;
    local.modName = QStringLiteral("Alpha");
    local.masterVersionFile = QStringLiteral("https://example.com/a.version");
    // The missing patch number is written as null, not dropped or turned into 0.
    local.modVersion = VersionObject{Json(1), Json(0), Json(nullptr)};
    // UTC with milliseconds, so the text must keep the .250 and end in Z.
    const QDateTime at(QDate(2026, 3, 1), QTime(10, 30, 15, 250), Qt::UTC);
    VersionCheckerState state;
    // "b" is inserted before "a", yet the expected text lists "a" first: insertion order does not
    // show in the file.
    state.versionCheckResultsByZuliId.insert(
        QStringLiteral("b"),
        RemoteVersionCheckResult(local, std::nullopt, QStringLiteral("https://example.com/a.version"), at));
    state.versionCheckResultsByZuliId.insert(QStringLiteral("a"),
                                             RemoteVersionCheckResult(std::nullopt, std::nullopt, std::nullopt, at));
    EXPECT_EQ(
        state.toMap().dump(),
        R"({"versionCheckResultsByZuliId":{"a":{"localVersion":null,"remoteVersion":null,"uri":null,)"
        R"("timestamp":"2026-03-01T10:30:15.250Z"},"b":{"localVersion":{"modName":"Alpha",)"
        R"("masterVersionFile":"https://example.com/a.version","modNexusId":null,"modThreadId":null,)"
        R"("modVersion":{"major":1,"minor":0,"patch":null},"directDownloadURL":null,"changelogURL":null},)"
        R"("remoteVersion":null,"uri":"https://example.com/a.version","timestamp":"2026-03-01T10:30:15.250Z"}}})");
}

}  // namespace
