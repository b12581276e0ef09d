// A stored time read from text is the time QDateTime::fromString reads, in UTC, for the form
// the stores write and for every text near it.

#include "utils/json/stored_time.h"

#include <gtest/gtest.h>

namespace {

// The yardstick for the test below. The year is checked after the change to UTC, so a text with an
// offset is judged by its UTC year, which must lie in 1 to 9999.
std::optional<QDateTime> throughFromString(const char* text) {
    const QDateTime time = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs).toUTC();
    if (!time.isValid() || time.date().year() < 1 || time.date().year() > 9999) return std::nullopt;
    return time;
}

// No results are written out: each text goes through both readers and they must agree, whether on
// a time or on none. A text without an offset is read as local time, so its result depends on the
// machine, but equally for both.
TEST(StoredTime, TextGivesWhatFromStringGives) {
    const char* texts[] = {"2025-03-01T09:15:02.123Z", "2024-02-29T23:59:59.999Z", "0001-01-01T00:00:00.000Z",
                           "9999-12-31T23:59:59.999Z", "1970-01-01T00:00:00.000Z",
                           // Not a date or a time.
                           "2023-02-29T10:00:00.000Z", "2025-13-01T10:00:00.000Z", "2025-00-10T10:00:00.000Z",
                           "2025-04-31T10:00:00.000Z", "2025-03-00T10:00:00.000Z", "0000-01-01T00:00:00.000Z",
                           "2025-03-01T24:00:00.000Z", "2025-03-01T23:60:00.000Z", "2025-03-01T23:59:60.000Z",
                           "2025-03-01T09:15:02.12aZ", "2025-03-01 09:15:02.123Z", "2025-03-01T09:15:02.123z",
                           "+025-03-01T09:15:02.123Z",
                           // Other forms fromString reads.
                           "2025-03-01T09:15:02.123+02:00", "2025-03-01T09:15:02Z", "2025-03-01T09:15:02.1234Z",
                           "2025-03-01T09:15Z", "2025-03-01T09:15:02.123", "", "x"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const std::optional<QDateTime> read = storedTimeFromJson(Json(text));
        const std::optional<QDateTime> expected = throughFromString(text);
        ASSERT_EQ(read.has_value(), expected.has_value());
        if (!read) continue;
        // Comparing two QDateTime values compares only the moment, so the time spec and the
        // written form are checked separately below.
        EXPECT_EQ(*read, *expected);
        EXPECT_EQ(read->timeSpec(), expected->timeSpec());
        EXPECT_EQ(read->toString(Qt::ISODateWithMs), expected->toString(Qt::ISODateWithMs));
    }
}

}  // namespace
