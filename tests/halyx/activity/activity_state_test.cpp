/*
 * Checks the functions that turn lists of downloads, installs and finished entries into what the
 * user is shown: the entries still in progress, one overall fraction, the recent entries, badge
 * and title texts, and the disabled mods an install could enable. Each test builds plain values,
 * calls one or more functions and compares the result, with no event loop or shared state. Two
 * small helpers build the entries and mods so that a case states just the fields it depends on.
 */
#include "halyx/activity/activity_state.h"
#include "models/mod.h"

#include <gtest/gtest.h>

namespace {

// Every entry gets the same id, "d", so these cases depend on status, byte counts and the end
// flag, not on telling ids apart.
ActivityEntry download(ActivityStatus status, qint64 received, qint64 total, bool installEnded = false) {
    ActivityEntry e;
    e.id = QStringLiteral("d");
    e.status = status;
    e.downloaded = {received, total};
    e.installEnded = installEnded;
    return e;
}

TEST(ActivityState, RunningDownloadsLeaveOutEndedOnes) {
    const QList<ActivityEntry> downloads{
        download(ActivityStatus::queued, 0, 0),        download(ActivityStatus::failed, 0, 0),
        download(ActivityStatus::canceled, 0, 0),      download(ActivityStatus::completed, 1, 1, true),
        download(ActivityStatus::completed, 1, 1),     download(ActivityStatus::paused, 0, 0),
    };
    QList<ActivityStatus> kept;
    for (const ActivityEntry& e : inProgressDownloads(downloads)) kept << e.status;
    // One of the two completed entries stays, because a finished download whose installation has
    // not ended is still running.
    EXPECT_EQ(kept, (QList<ActivityStatus>{ActivityStatus::queued, ActivityStatus::completed, ActivityStatus::paused}));
}

TEST(ActivityState, AggregateProgress) {
    ActivityEntry installing = download(ActivityStatus::completed, 100, 100);
    // The bytes alone would give 100 / 100 = 1.0; the expected 30 / 60 = 0.5 shows that
    // installation progress takes their place.
    installing.installProgress = ActivityProgress{30, 60, false};
    ActivityEntry indeterminate = download(ActivityStatus::completed, 100, 100);
    indeterminate.installProgress = ActivityProgress{5, 10, true};
    struct Case {
        const char* name;
        QList<ActivityEntry> downloads;
        bool complete;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"only unseen left", {}, true, 1.0},
        {"nothing running", {}, false, std::nullopt},
        {"size unknown", {download(ActivityStatus::retrievingFileInfo, 0, 0)}, false, std::nullopt},
        {"bytes of downloads", {download(ActivityStatus::downloading, 25, 100), download(ActivityStatus::paused, 25, 100)},
         false, 0.25},
        {"installation progress of a completed download", {installing}, false, 0.5},
        {"indeterminate installation adds nothing", {indeterminate, download(ActivityStatus::downloading, 1, 4)}, false,
         0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two downloads at 25 of 100 give 50 / 200 = 0.25. The last case gives 1 / 4, so neither
        // the 5 / 10 nor the 100 / 100 of the indeterminate entry is counted. No known size yields
        // no value, which differs from a value of 0.
        EXPECT_EQ(aggregateActivityProgress(c.downloads, c.complete), c.expected);
    }
}

TEST(ActivityState, DataAndTexts) {
    const QList<ActivityEntry> history{download(ActivityStatus::completed, 0, 0), download(ActivityStatus::failed, 0, 0)};
    EXPECT_TRUE(computeActivityData({}, {}, history, 0).recentEntries.isEmpty());
    EXPECT_FALSE(computeActivityData({}, {}, history, 0).hasActivity());
    EXPECT_EQ(computeActivityData({}, {}, history, 1).recentEntries.size(), 1);
    EXPECT_EQ(computeActivityData({}, {}, history, 5).recentEntries.size(), 2);

    EXPECT_EQ(activityBadgeText(99), QStringLiteral("99"));
    EXPECT_EQ(activityBadgeText(100), QStringLiteral("99+"));
    EXPECT_EQ(activityPopupTitle(0, true), QStringLiteral("Downloading..."));
    EXPECT_EQ(activityPopupTitle(0, false), QStringLiteral("Installing..."));
    // With a count of one or more the flag no longer decides the title, as it does for a count of
    // zero.
    EXPECT_EQ(activityPopupTitle(1, false), QStringLiteral("Mod installed"));
    EXPECT_EQ(activityPopupTitle(3, true), QStringLiteral("Mods installed"));
}

Mod mod(const QString& id, const QString& name, bool enabled) {
    ModInfo info;
    info.id = id;
    info.name = name;
    return Mod(id, enabled, {ModVariant{info, std::nullopt, QStringLiteral("/mods/") + id, true, QStringLiteral("/core")}});
}

TEST(ActivityState, ModsToEnableAreFoundByIdOrNameOnceAndOnlyWhenDisabled) {
    const QList<Mod> mods{mod(QStringLiteral("lw"), QStringLiteral("LazyLib"), false),
                          mod(QStringLiteral("vic"), QStringLiteral("VIC"), false),
                          mod(QStringLiteral("on"), QStringLiteral("Already"), true)};
    auto installed = [](std::optional<QString> id, std::optional<QString> name) {
        ActivityEntry e;
        e.modId = std::move(id);
        e.modName = std::move(name);
        return e;
    };
    // The result follows the order of the installs, not that of the mods: "vic" comes before "lw".
    // "on" is already enabled and "gone" matches no mod, so both drop out.
    EXPECT_EQ(modsToEnableFor({installed(QStringLiteral("vic"), std::nullopt), installed(std::nullopt, QStringLiteral("LazyLib")),
                               installed(QStringLiteral("vic"), std::nullopt), installed(QStringLiteral("on"), std::nullopt),
                               installed(QStringLiteral("gone"), std::nullopt)},
                              mods),
              (QStringList{QStringLiteral("vic"), QStringLiteral("lw")}));
    // Two installs of one disabled mod list it once.
    EXPECT_EQ(modsToEnableFor({installed(QStringLiteral("vic"), std::nullopt), installed(QStringLiteral("vic"), std::nullopt)}, mods).size(), 1);
}

}  // namespace
