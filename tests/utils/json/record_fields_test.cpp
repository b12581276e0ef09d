#include "utils/json/record_mapping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A small record with one field of each common kind, listed once like every real record.
struct Sample {
    QString id;
    std::optional<QString> note;
    qint64 count = 3;
    bool enabled = true;
    QStringList tags;

    struct Changes {
        std::optional<QString> id = {};
        std::optional<std::optional<QString>> note = {};
        std::optional<qint64> count = {};
        std::optional<bool> enabled = {};
        std::optional<QStringList> tags = {};
    };

    bool operator==(const Sample&) const = default;
};

struct SampleFields {
    template <class S = Sample, class Visit>
    static void forEach(Visit&& visit) {
        visit("id", &S::id, RequiredTextCodec{});
        visit("note", &S::note, Optional<TextCodec>{});
        visit("count", &S::count, IntCodec{});
        visit("enabled", &S::enabled, BoolCodec{});
        visit("tags", &S::tags, TextListCodec{});
    }
};

Sample read(const Json& json) {
    Sample sample;
    readFields<SampleFields>(JsonRecordReader(json, "sample"), sample);
    return sample;
}

TEST(RecordFieldsTest, AbsentOrNullKeepsDefaultsAndAMissingRequiredFieldFails) {
    const Sample sample = read(Json::parse(R"({"id": 7, "note": null, "unknown": 1})"));
    EXPECT_EQ(sample, (Sample{QStringLiteral("7"), std::nullopt, 3, true, {}}));

    for (const char* text : {R"({"count": 1})", R"({"id": null})"}) {
        try {
            read(Json::parse(text));
            ADD_FAILURE() << text;
        } catch (const MissingParameterException& error) {
            EXPECT_EQ(error.message(), QStringLiteral("Parameter id is missing.")) << text;
        }
    }
}

TEST(RecordFieldsTest, OneUnreadableFieldFailsTheRecordOrOnlyItselfWhenDefaultsAreKept) {
    const Json json = Json::parse(R"({"id": "a", "count": "many", "enabled": false, "tags": ["x", 2]})");
    try {
        read(json);
        ADD_FAILURE();
    } catch (const RecordMappingException& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Cannot read field \"count\" of sample: ")))
            << error.message().toStdString();
    }

    Sample sample;
    std::vector<std::string> failed;
    readFieldsKeepingDefaults<SampleFields>(JsonRecordReader(json, "sample"), sample,
                                            [&](const char* key, const std::exception&) { failed.emplace_back(key); });
    EXPECT_EQ(failed, std::vector<std::string>{"count"});
    EXPECT_EQ(sample,
              (Sample{QStringLiteral("a"), std::nullopt, 3, false, {QStringLiteral("x"), QStringLiteral("2")}}));
}

TEST(RecordFieldsTest, WritingFollowsTheListAndReadsBackEqual) {
    const Sample sample = read(Json::parse(R"({"tags": ["b"], "enabled": "true", "id": "a"})"));
    EXPECT_EQ(writeFields<SampleFields>(sample).dump(),
              R"({"id":"a","note":null,"count":3,"enabled":true,"tags":["b"]})");
    EXPECT_EQ(writeFields<SampleFields>(sample, FieldsWithoutValue::leftOut).dump(),
              R"({"id":"a","count":3,"enabled":true,"tags":["b"]})");
    EXPECT_EQ(read(writeFields<SampleFields>(sample)), sample);
    EXPECT_EQ(fieldsText<SampleFields>(sample),
              QStringLiteral("id: a, note: null, count: 3, enabled: true, tags: [b]"));

    Sample other = sample;
    EXPECT_EQ(hashFields<SampleFields>(other, 0), hashFields<SampleFields>(sample, 0));
    other.note = QString();
    EXPECT_NE(other, sample);
    EXPECT_EQ(fieldsText<SampleFields>(other), QStringLiteral("id: a, note: , count: 3, enabled: true, tags: [b]"));
}

struct CheckedSampleFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("id", &Sample::id, RequiredTextCodec{});
        visit("url", checkedKey, RequiredTextCodec{});
        visit("count", &Sample::count, IntCodec{});
    }
};

TEST(RecordFieldsTest, ACheckedKeyMustBeThereButIsNeitherKeptNorWritten) {
    Sample sample;
    readFields<CheckedSampleFields>(JsonRecordReader(Json::parse(R"({"id": "a", "url": "u", "count": 4})"), "sample"),
                                    sample);
    EXPECT_EQ(sample, (Sample{QStringLiteral("a"), std::nullopt, 4, true, {}}));
    EXPECT_EQ(writeFields<CheckedSampleFields>(sample).dump(), R"({"id":"a","count":4})");
    EXPECT_EQ(fieldsText<CheckedSampleFields>(sample), QStringLiteral("id: a, count: 4"));
    EXPECT_THROW(
        readFields<CheckedSampleFields>(JsonRecordReader(Json::parse(R"({"id": "a", "url": null})"), "sample"), sample),
        MissingParameterException);
}

TEST(RecordFieldsTest, CopyWithReplacesOnlyTheGivenFieldsAndClearsANullableOne) {
    const Sample sample{QStringLiteral("a"), QStringLiteral("n"), 3, true, {QStringLiteral("t")}};
    EXPECT_EQ(copyWithFields<SampleFields>(sample, Sample::Changes{}), sample);
    EXPECT_EQ(copyWithFields<SampleFields>(sample, Sample::Changes{.count = 4, .enabled = false}),
              (Sample{QStringLiteral("a"), QStringLiteral("n"), 4, false, {QStringLiteral("t")}}));
    EXPECT_EQ(copyWithFields<SampleFields>(sample, Sample::Changes{.id = QStringLiteral("b"), .note = std::nullopt}),
              (Sample{QStringLiteral("b"), QStringLiteral("n"), 3, true, {QStringLiteral("t")}}));
    EXPECT_EQ(
        copyWithFields<SampleFields>(sample, Sample::Changes{.note = std::optional<QString>(), .tags = QStringList()}),
        (Sample{QStringLiteral("a"), std::nullopt, 3, true, {}}));
}

}  // namespace
