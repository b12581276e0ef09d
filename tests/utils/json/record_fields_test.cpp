/*
 * Checks that one list of fields is enough to read, write, print, hash and copy a record. Sample
 * is the record, and SampleFields names each key with its member and the codec that converts it;
 * the functions under test walk that list. Reading starts from a default Sample, so what the JSON
 * leaves out keeps its initial value, except for a required field, whose absence throws.
 * CheckedSampleFields is a second list over the same record, with a key that has no member behind
 * it.
 */
#include "utils/json/record_mapping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A small record with one field of each common kind, listed once like every real record.
struct Sample {
    QString id;
    std::optional<QString> note;
    // The initial values here and below are the defaults the tests expect when a key is absent: 3,
    // true and an empty list.
    qint64 count = 3;
    bool enabled = true;
    QStringList tags;

    // An empty member means "leave this field alone", so each field is wrapped in an optional
    // whatever its own type.
    struct Changes {
        std::optional<QString> id = {};
        // Two levels are needed because the field itself may be empty: the outer one says whether
        // to change the note, the inner one is the new note, which may be none.
        std::optional<std::optional<QString>> note = {};
        std::optional<qint64> count = {};
        std::optional<bool> enabled = {};
        std::optional<QStringList> tags = {};
    };

    // Compares member by member, so a note that is absent and a note that is an empty text are
    // different.
    bool operator==(const Sample&) const = default;
};

// S is a parameter so that the same list can also give the members of another type with the same
// member names, such as Sample::Changes. A field added to Sample must be added to Changes and to
// this list as well.
struct SampleFields {
    template <class S = Sample, class Visit>
    static void forEach(Visit&& visit) {
        // The order of these calls is the order in which writeFields and fieldsText put the fields
        // out.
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
    // The number 7 is accepted for a text field and becomes "7", and a key the list does not know
    // is ignored.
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

TEST(RecordFieldsTest, FieldsAreFoundWhateverTheOrderOfTheKeys) {
    // The reader searches on from the last key it found: every order, a gap and a key read
    // twice must find the same values.
    const Sample expected{QStringLiteral("a"), QStringLiteral("n"), 5, false, {QStringLiteral("t")}};
    for (const char* text : {
             R"({"id": "a", "note": "n", "count": 5, "enabled": false, "tags": ["t"]})",
             R"({"tags": ["t"], "enabled": false, "count": 5, "note": "n", "id": "a"})",
             R"({"count": 5, "x": 1, "tags": ["t"], "id": "a", "y": 2, "enabled": false, "note": "n"})",
             R"({"enabled": false, "id": "a", "tags": ["t"], "note": "n", "count": 5})",
         }) {
        EXPECT_EQ(read(Json::parse(text)), expected) << text;
    }
    // The keys are stored as b, a, c. Reading c first puts the search at the end, so b and a are
    // found only if it starts over from the front, and the miss on d must not spoil the later
    // search for a.
    const Json object = Json::parse(R"({"b": 2, "a": 1, "c": 3})");
    const JsonRecordReader reader(object, "sample");
    EXPECT_EQ(reader.value("c"), 3);
    EXPECT_EQ(reader.value("c"), 3);
    EXPECT_EQ(reader.value("b"), 2);
    EXPECT_TRUE(reader.value("d").is_null());
    EXPECT_FALSE(reader.has("d"));
    EXPECT_EQ(reader.value("a"), 1);
    const Json empty = Json::object();
    EXPECT_TRUE(JsonRecordReader(empty, "sample").value("a").is_null());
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
    // The callback is told of "count" alone, which stays at 3. Reading goes on after the failure:
    // enabled still becomes false, and the number 2 in tags becomes "2".
    readFieldsKeepingDefaults<SampleFields>(JsonRecordReader(json, "sample"), sample,
                                            [&](const char* key, const std::exception&) { failed.emplace_back(key); });
    EXPECT_EQ(failed, std::vector<std::string>{"count"});
    EXPECT_EQ(sample,
              (Sample{QStringLiteral("a"), std::nullopt, 3, false, {QStringLiteral("x"), QStringLiteral("2")}}));
}

TEST(RecordFieldsTest, WritingFollowsTheListAndReadsBackEqual) {
    // The text "true" is accepted for a boolean. The keys come in another order here than in the
    // list, yet the output below follows the list.
    const Sample sample = read(Json::parse(R"({"tags": ["b"], "enabled": "true", "id": "a"})"));
    EXPECT_EQ(writeFields<SampleFields>(sample).dump(),
              R"({"id":"a","note":null,"count":3,"enabled":true,"tags":["b"]})");
    EXPECT_EQ(writeFields<SampleFields>(sample, FieldsWithoutValue::leftOut).dump(),
              R"({"id":"a","count":3,"enabled":true,"tags":["b"]})");
    EXPECT_EQ(read(writeFields<SampleFields>(sample)), sample);
    EXPECT_EQ(fieldsText<SampleFields>(sample),
              QStringLiteral("id: a, note: null, count: 3, enabled: true, tags: [b]"));

    Sample other = sample;
    // Equal records must give equal hashes for the same seed.
    EXPECT_EQ(hashFields<SampleFields>(other, 0), hashFields<SampleFields>(sample, 0));
    // This note is present but empty, so it prints as nothing, where an absent one prints as null.
    other.note = QString();
    EXPECT_NE(other, sample);
    EXPECT_EQ(fieldsText<SampleFields>(other), QStringLiteral("id: a, note: , count: 3, enabled: true, tags: [b]"));
}

struct CheckedSampleFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("id", &Sample::id, RequiredTextCodec{});
        // checkedKey stands where a member pointer would be: the key has to be in the JSON, but
        // its value goes nowhere, so writing and printing skip it.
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
    // A plain nullopt empties the outer optional, which means "not given", so the note stays "n".
    EXPECT_EQ(copyWithFields<SampleFields>(sample, Sample::Changes{.id = QStringLiteral("b"), .note = std::nullopt}),
              (Sample{QStringLiteral("b"), QStringLiteral("n"), 3, true, {QStringLiteral("t")}}));
    // An empty optional<QString> fills the outer optional with an empty inner one, which clears
    // the note. The empty list likewise counts as given and replaces the tags.
    EXPECT_EQ(
        copyWithFields<SampleFields>(sample, Sample::Changes{.note = std::optional<QString>(), .tags = QStringList()}),
        (Sample{QStringLiteral("a"), std::nullopt, 3, true, {}}));
}

}  // namespace
