#include "halyx/activity/activity_history.h"

#include <gtest/gtest.h>

namespace {

// The history file's entries, full and bare, key by key, so that a changed name, order or null
// shows.
TEST(ActivityHistoryJsonTextTest, EntriesKeepTheirWrittenForm) {
    ActivityHistoryEntry full;
    full.id = QStringLiteral("id-1");
    full.modName = QStringLiteral("LazyLib");
    full.modId = QStringLiteral("lw_lazylib");
    full.modVersion = QStringLiteral("2.8");
    full.sourceType = ActivitySourceType::download;
    full.sourceDetail = QStringLiteral("https://example.invalid/lazylib.zip");
    full.timestamp = QDateTime(QDate(2026, 3, 1), QTime(9, 15, 2, 123), Qt::UTC);
    full.status = ActivityStatus::failed;
    full.errorMessage = QStringLiteral("7-Zip failed");
    full.modIconPath = QStringLiteral("/mods/LazyLib/icon.png");
    ActivityHistoryEntry bare;
    bare.id = QStringLiteral("id-2");
    bare.modName = QStringLiteral("Folder");
    bare.timestamp = full.timestamp;

    const struct {
        const char* record;
        Json json;
        const char* jsonText;
    } cases[] = {
        {"full entry", toJson(full),
         R"({"id":"id-1","modName":"LazyLib","modId":"lw_lazylib","modVersion":"2.8","sourceType":"download","sourceDetail":"https://example.invalid/lazylib.zip","timestamp":"2026-03-01T09:15:02.123Z","status":"failed","errorMessage":"7-Zip failed","modIconPath":"/mods/LazyLib/icon.png"})"},
        {"bare entry", toJson(bare),
         R"({"id":"id-2","modName":"Folder","modId":null,"modVersion":null,"sourceType":"archive","sourceDetail":null,"timestamp":"2026-03-01T09:15:02.123Z","status":"completed","errorMessage":null,"modIconPath":null})"},
        {"history", toJson(ActivityHistory{{bare}}),
         R"({"entries":[{"id":"id-2","modName":"Folder","modId":null,"modVersion":null,"sourceType":"archive","sourceDetail":null,"timestamp":"2026-03-01T09:15:02.123Z","status":"completed","errorMessage":null,"modIconPath":null}]})"},
        {"empty history", toJson(ActivityHistory{}),
         R"({"entries":[]})"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.json.dump(), c.jsonText) << c.record;
}

}  // namespace
