/*
 * Pins the exact JSON text that toJson gives for history entries and for the history around them,
 * by handing both texts to expectRecordTexts.
 */
#include "halyx/activity/activity_history.h"

#include "support/record_text_check.h"

#include <gtest/gtest.h>

namespace {

// The history file's entries, full and bare, key by key, so that a changed name, order or null
// shows.
TEST(ActivityHistoryJsonTextTest, EntriesKeepTheirWrittenForm) {
    // Sets the optional fields too, so their written form is checked next to the bare entry's
    // nulls. The 123 milliseconds show that the timestamp keeps them, with a Z for UTC.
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
    // The source type and status are left alone, so the expected text also pins their defaults,
    // archive and completed. Unset optional fields are written as null, not left out.
    ActivityHistoryEntry bare;
    bare.id = QStringLiteral("id-2");
    bare.modName = QStringLiteral("Folder");
    bare.timestamp = full.timestamp;

    // An empty history still writes its entries key, with an empty array.
    expectRecordTexts({
        {"full entry", toJson(full), QString(),
         R"({"id":"id-1","modName":"LazyLib","modId":"lw_lazylib","modVersion":"2.8","sourceType":"download","sourceDetail":"https://example.invalid/lazylib.zip","timestamp":"2026-03-01T09:15:02.123Z","status":"failed","errorMessage":"7-Zip failed","modIconPath":"/mods/LazyLib/icon.png"})",
         ""},
        {"bare entry", toJson(bare), QString(),
         R"({"id":"id-2","modName":"Folder","modId":null,"modVersion":null,"sourceType":"archive","sourceDetail":null,"timestamp":"2026-03-01T09:15:02.123Z","status":"completed","errorMessage":null,"modIconPath":null})",
         ""},
        {"history", toJson(ActivityHistory{{bare}}), QString(),
         R"({"entries":[{"id":"id-2","modName":"Folder","modId":null,"modVersion":null,"sourceType":"archive","sourceDetail":null,"timestamp":"2026-03-01T09:15:02.123Z","status":"completed","errorMessage":null,"modIconPath":null}]})",
         ""},
        {"empty history", toJson(ActivityHistory{}), QString(), R"({"entries":[]})", ""},
    });
}

}  // namespace
