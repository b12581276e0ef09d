/*
 * These tests check that equal texts, string lists and empty number arrays are stored once, and
 * that blankUnusableNumbers copies JSON only when it must change it. Sharing is judged by
 * comparing addresses, since comparing contents could not tell one copy from two. Text from UTF-8
 * bytes and text from a QString go through the same pool, and each thread has its own. Collisions,
 * length limits and missing inputs are tested next to the plain cases.
 */
#include "starsector_json/string_pool.h"

#include <gtest/gtest.h>

#include <thread>
#include <type_traits>

namespace {

// A text with the same content as `text` but its own storage.
QString separateCopy(const QString& text) { return QString(text.constData(), text.size()); }

TEST(InternString, EqualTextsShareOneCopy) {
    const QString first = separateCopy("vic_shabriri");
    const QString second = separateCopy("vic_shabriri");
    // If the two inputs already shared storage, the address checks below would prove nothing.
    ASSERT_NE(first.constData(), second.constData());
    const QString a = internString(first);
    const QString b = internString(second);
    EXPECT_EQ(a, "vic_shabriri");
    // The first text handed in becomes the pooled copy itself. This holds only while the text was
    // not pooled earlier on this thread, so a new test should use a text of its own.
    EXPECT_EQ(a.constData(), first.constData());
    EXPECT_EQ(b.constData(), first.constData());
    EXPECT_NE(internString(separateCopy("vic_shabriri2")).constData(), first.constData());
}

TEST(InternString, EmptyTextStaysEmpty) {
    EXPECT_TRUE(internString(QString()).isEmpty());
    EXPECT_TRUE(internString(QStringLiteral("")).isEmpty());
}

TEST(InternString, ShortStringsUpTo24CodeUnits) {
    // 24 code units is the longest text that is pooled and 25 the shortest that is not. A longer
    // one comes back with the storage it came with.
    const QString length24(24, u'a');
    const QString length25(25, u'b');
    const QString pooled24 = internShortString(length24);
    EXPECT_EQ(internShortString(separateCopy(length24)).constData(), pooled24.constData());

    const QString first25 = internShortString(length25);
    const QString other25 = separateCopy(length25);
    EXPECT_EQ(internShortString(other25).constData(), other25.constData());
    EXPECT_NE(internShortString(other25).constData(), first25.constData());
}

TEST(InternString, ShortUtf8BytesShareThePooledText) {
    const QString pooled = internString(separateCopy("WS0001"));
    EXPECT_EQ(internShortUtf8("WS0001").constData(), pooled.constData());
    // Asking a second time must lead to the same copy as the first lookup.
    EXPECT_EQ(internShortUtf8("WS0001").constData(), pooled.constData());
    // Bytes first, text after: the same copy either way.
    const QString fromBytes = internShortUtf8("SMALL \xc3\xa9");
    EXPECT_EQ(fromBytes, QString::fromUtf8("SMALL \xc3\xa9"));
    // The limit for bytes is counted before decoding: this text takes 8 bytes but only 7 code
    // units.
    EXPECT_EQ(internString(separateCopy(fromBytes)).constData(), fromBytes.constData());
    EXPECT_TRUE(internShortUtf8("").isEmpty());
    // Longer than 24 bytes: the text, not pooled.
    const std::string longBytes(25, 'c');
    const QString longText = internShortUtf8(longBytes);
    EXPECT_EQ(longText, QString(25, u'c'));
    // longText is still alive here, so its storage cannot have been reused, and a different
    // address means a second text was made.
    EXPECT_NE(internShortUtf8(longBytes).constData(), longText.constData());
}

TEST(InternString, WorkerThreadsKeepTheirOwnPool) {
    const QString mainCopy = internString(separateCopy("pooled per thread"));
    const QString workerInput = separateCopy("pooled per thread");
    const QChar* workerResult = nullptr;
    // The worker interns a text owned by this thread, so the returned address still refers to live
    // storage after the worker and its pool are gone.
    std::thread worker([&] { workerResult = internString(workerInput).constData(); });
    worker.join();
    EXPECT_EQ(workerResult, workerInput.constData());
    EXPECT_NE(workerResult, mainCopy.constData());
}

TEST(ShareStringList, EqualListsShareOneUnmodifiableList) {
    static_assert(std::is_const_v<SharedStringList::element_type>, "shared lists must refuse changes");
    QStringList texts{"STRIKE", "USE_VS_FRIGATES"};
    const SharedStringList a = shareStringList(texts);
    const SharedStringList b = shareStringList(QStringList{"STRIKE", "USE_VS_FRIGATES"});
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(*a, texts);
    texts.append("changed later");
    EXPECT_EQ(a->size(), 2);  // a copy, not the caller's list

    // Order is part of a list's identity.
    EXPECT_NE(shareStringList(QStringList{"USE_VS_FRIGATES", "STRIKE"}).get(), a.get());
}

TEST(ShareStringList, ListsWhoseJoinedTextsCollideStayApart) {
    const QString withSeparator = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    const SharedStringList one = shareStringList(QStringList{withSeparator});
    // Joined with a zero character, both lists would read a, zero, b, so a match on the joined
    // text must be confirmed by comparing the lists.
    const SharedStringList two = shareStringList(QStringList{"a", "b"});
    EXPECT_NE(one.get(), two.get());
    EXPECT_EQ(*one, QStringList{withSeparator});
    EXPECT_EQ(*two, (QStringList{"a", "b"}));
    // And each still finds itself again.
    EXPECT_EQ(shareStringList(QStringList{"a", "b"}).get(), two.get());
    EXPECT_EQ(shareStringList(QStringList{withSeparator}).get(), one.get());
}

TEST(ShareStringList, EmptyAndMissingLists) {
    const SharedStringList empty = shareStringList(QStringList());
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_EQ(shareStringList(std::optional<QStringList>(QStringList())).get(), empty.get());
    // A missing list gives a null pointer, while an empty one gives the shared empty list, so
    // callers can tell them apart.
    EXPECT_EQ(shareStringList(std::optional<QStringList>()), nullptr);
}

TEST(PackNumbers, PacksInOrderAndSharesTheEmptyArray) {
    const PackedNumbers empty = packNumbers(std::vector<double>());
    EXPECT_EQ(empty.get(), packNumbers(QList<int>()).get());
    EXPECT_EQ(empty.get(), packNumbers(Json::array()).get());
    EXPECT_TRUE(empty->empty());

    EXPECT_EQ(*packNumbers(QList<int>{3, -1, 7}), (std::vector<double>{3.0, -1.0, 7.0}));
    EXPECT_EQ(*packNumbers(Json::parse("[1, 2.5, -4]")), (std::vector<double>{1.0, 2.5, -4.0}));
    // Arrays with content are not shared, even when equal. Both temporaries live until the
    // comparison is done, so their addresses cannot coincide by reuse.
    EXPECT_NE(packNumbers(QList<int>{1}).get(), packNumbers(QList<int>{1}).get());

    EXPECT_EQ(packNumbersOrNull(std::optional<std::vector<double>>()), nullptr);
    EXPECT_EQ(packNumbersOrNull(Json(nullptr)), nullptr);
    EXPECT_EQ(*packNumbersOrNull(std::optional<std::vector<double>>(std::vector<double>{0.5})), std::vector<double>{0.5});
}

class BlankUnusableNumbers : public ::testing::Test {
protected:
    // The first text names the field in a reported problem, and the second is the JSON key that is
    // looked up and quoted in the message. Fields of type other are not checked.
    const RecordMapping mapping{{
        {"range", "range", MappedFieldType::real},
        {"orderPoints", "OPs", MappedFieldType::integer},
        {"name", "name", MappedFieldType::other},
    }};
};

TEST_F(BlankUnusableNumbers, ReadableValuesComeBackAsTheVerySameObject) {
    // Numbers in text pass with surrounding spaces, in hexadecimal, or with a fraction in an
    // integer field. Null and absent keys are no problem either, and neither is "n/a" under name.
    for (const char* text : {R"({"range":"12","OPs":"1.5","name":"n/a"})", R"({"range":" 7 ","OPs":5})",
                             R"({"range":null})", R"({})", R"({"range":2.5,"OPs":"-0x10"})"}) {
        const auto json = std::make_shared<const Json>(Json::parse(text));
        const BlankedNumbers result = blankUnusableNumbers(mapping, json);
        EXPECT_EQ(result.json.get(), json.get()) << text;
        EXPECT_TRUE(result.problems.empty()) << text;
    }
}

TEST_F(BlankUnusableNumbers, UnreadableNumbersAreClearedInACopy) {
    const auto json = std::make_shared<const Json>(Json::parse(R"({"name":"Gun","range":"n/a","OPs":true})"));
    const BlankedNumbers result = blankUnusableNumbers(mapping, json);
    ASSERT_NE(result.json.get(), json.get());
    // Unreadable values become null and their keys stay in place.
    EXPECT_EQ(result.json->dump(), R"({"name":"Gun","range":null,"OPs":null})");
    EXPECT_EQ(json->at("range"), "n/a");  // the input is untouched
    const NumberProblems expected{
        {"range", R"("range" is "n/a", which is not a number.)"},
        {"orderPoints", R"("OPs" is "true", which is not a number.)"},
    };
    EXPECT_EQ(result.problems, expected);
}

}  // namespace
