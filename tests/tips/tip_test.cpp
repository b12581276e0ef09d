/*
 * Pins down how a tips file becomes tips in memory and goes back to bytes, and how a tip is
 * identified. A tip's identity is its text, hashed and joined to a mod id to make a key, so
 * weights play no part in equality. Reading accepts several entry forms and the loose syntax of
 * the game's own files, while encoding produces one strict layout. The file tests write into a
 * temporary folder or read fixtures, then check what `readTipsFile` returns or throws. The last
 * test covers the searchable text that a mod's tip carries.
 */
#include "tips/tip.h"

#include "support/test_support.h"
#include "utils/files/file_helpers.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// The hash runs over UTF-16 code units, so the emoji counts as two surrogates rather than one
// character. Stored keys contain these numbers, so a changed hash would no longer match keys
// already on disk.
TEST(TipHashTest, HashesUtf16CodeUnitsIntoThirtyBits) {
    struct Case {
        QString text;
        std::uint32_t hash;
    };
    // An empty text hashes to 1, not 0, which leaves 0 free to stand for a tip without text.
    const Case cases[] = {
        {QStringLiteral("abc"), 756227931u},
        {QString(), 1u},
        {QString::fromUtf16(u"\U0001F600"), 472421242u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tipHash(c.text), c.hash) << c.text.toStdString();
        // The upper bound is 2^30 = 1073741824, so a result fits in 30 bits.
        EXPECT_LT(tipHash(c.text), 1u << 30);
    }
    // The key is the mod id, a hyphen and the hash in decimal. The weight "1" does not appear in
    // it.
    EXPECT_EQ(tipKey(QStringLiteral("mymod"), Tip{QStringLiteral("1"), QStringLiteral("abc"), {}}),
              QStringLiteral("mymod-756227931"));
    EXPECT_EQ(tipKey(QStringLiteral("mymod"), Tip{QStringLiteral("1"), std::nullopt, {}}), QStringLiteral("mymod-0"));
}

// Weight and original weight are ignored: freq 1 equals freq 5 when both texts are "A". The hash
// has to agree with this, or equal tips could sit twice in a `QSet`.
TEST(TipTest, EqualByTextOnly) {
    const Tip a{QStringLiteral("1"), QStringLiteral("A"), {}};
    const Tip b{QStringLiteral("5"), QStringLiteral("A"), QStringLiteral("2")};
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, (Tip{QStringLiteral("1"), QStringLiteral("B"), {}}));
    EXPECT_EQ((Tip{QStringLiteral("1"), std::nullopt, {}}), (Tip{QStringLiteral("3"), std::nullopt, {}}));
    // A tip with no text differs from one with empty text, just as their keys do (0 against 1).
    EXPECT_NE((Tip{QStringLiteral("1"), std::nullopt, {}}), (Tip{QStringLiteral("1"), QString(""), {}}));
    // Passing an empty optional clears the field, while a field that is left out, here freq, keeps
    // its old value "5".
    const Tip cleared = b.copyWith({.originalFreq = std::optional<QString>()});
    EXPECT_EQ(cleared.originalFreq, std::nullopt);
    EXPECT_EQ(cleared.freq, QStringLiteral("5"));
}

class TipsFileTest : public TempFolderTest {};

// An entry may be a bare string or an object, and a missing or null freq becomes "1". Weights are
// kept as text in the form they were written, so 2 gives "2" but 1.0 gives "1.0", and even an
// unquoted true survives as "true". Unknown keys such as "x" are ignored.
TEST_F(TipsFileTest, ReadsEntriesLeniently) {
    struct Case {
        const char* name;
        QByteArray content;
        QList<Tip> tips;
    };
    // Builds an expected tip. The original weight defaults to none because a single case sets it.
    const auto tip = [](std::optional<QString> freq, std::optional<QString> text,
                        std::optional<QString> original = {}) {
        return Tip{std::move(freq), std::move(text), std::move(original)};
    };
    const Case cases[] = {
        {"text entry", R"({"tips": ["Hello"]})", {tip("1", "Hello")}},
        {"no freq", R"({"tips": [{"tip": "X"}]})", {tip("1", "X")}},
        {"null freq", R"({"tips": [{"freq": null, "tip": "X"}]})", {tip("1", "X")}},
        {"whole number", R"({"tips": [{"freq": 2, "tip": "X"}]})", {tip("2", "X")}},
        {"fraction", R"({"tips": [{"freq": 0.5, "tip": "X"}]})", {tip("0.5", "X")}},
        {"real one", R"({"tips": [{"freq": 1.0, "tip": "X"}]})", {tip("1.0", "X")}},
        {"unquoted true", R"({"tips": [{"freq": true, "tip": "X"}]})", {tip("true", "X")}},
        {"no text", R"({"tips": [{"freq": "3"}]})", {tip("3", std::nullopt)}},
        {"earlier weight kept",
         R"({"tips": [{"freq": "0", "tip": "X", "originalFreq": "3", "x": 1}]})",
         {tip("0", "X", "3")}},
        {"game dialect",
         "{\n  # a comment\n  tips: [\n    Unquoted,\n    'single',\n  ],\n}",
         {tip("1", "Unquoted"), tip("1", "single")}},
    };
    for (const Case& c : cases) {
        const std::optional<Tips> read = readTipsFile(writeFile(QStringLiteral("tips.json"), c.content));
        // Both levels are asserted before the list is dereferenced: the file must have been read
        // and must have held a list.
        ASSERT_TRUE(read && read->tips) << c.name;
        // A size mismatch ends the test here, since the loop below indexes both lists by the same
        // position.
        ASSERT_EQ(read->tips->size(), c.tips.size()) << c.name;
        // The fields are compared one by one because `Tip` equality looks at the text alone and
        // would miss a wrong weight.
        for (qsizetype i = 0; i < c.tips.size(); ++i) {
            EXPECT_EQ(read->tips->at(i).tip, c.tips[i].tip) << c.name;
            EXPECT_EQ(read->tips->at(i).freq, c.tips[i].freq) << c.name;
            EXPECT_EQ(read->tips->at(i).originalFreq, c.tips[i].originalFreq) << c.name;
        }
    }
}

// Content of the wrong shape throws instead of giving an empty result, and one bad entry fails the
// whole file. The cases are a root that is not an object, a number or a list among the entries, a
// string in place of the list, a lone 0xE9 byte that is not valid UTF-8, and an unclosed document.
TEST_F(TipsFileTest, FilesThatAreNotTipsFailTheRead) {
    const QByteArray cases[] = {
        R"(["A", "B"])",
        R"({"tips": ["A", 3]})",
        R"({"tips": ["A", ["B"]]})",
        R"({"tips": "A"})",
        QByteArray("{\"tips\": [\"caf\xe9\"]}"),
        R"({"tips": ["A")",
    };
    for (const QByteArray& content : cases) {
        EXPECT_THROW(readTipsFile(writeFile(QStringLiteral("tips.json"), content)), std::exception)
            << content.toStdString();
    }
}

// Two kinds of absence stay apart: a missing file gives no `Tips` at all, while a readable file
// whose list is missing or null gives a `Tips` without a list. Neither throws.
TEST_F(TipsFileTest, MissingFileOrListGivesNoTips) {
    EXPECT_EQ(readTipsFile(path(QStringLiteral("none.json"))), std::nullopt);
    const std::optional<Tips> withoutList = readTipsFile(writeFile(QStringLiteral("tips.json"), R"({"other": 1})"));
    ASSERT_TRUE(withoutList);
    EXPECT_EQ(withoutList->tips, std::nullopt);
    const std::optional<Tips> nullList = readTipsFile(writeFile(QStringLiteral("tips.json"), R"({"tips": null})"));
    ASSERT_TRUE(nullList);
    EXPECT_EQ(nullList->tips, std::nullopt);
}

// Checks count, order and weight against fixture copies of real tips files. First and last text
// together would reveal a list that was cut short or reordered.
TEST_F(TipsFileTest, ReadsRealModsFilesWhole) {
    struct Case {
        const char* mod;
        qsizetype count;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {"VIC", 9, "[Iron Shell] Iron Shell does exist.",
         "[VIC] Cresil's system can be used to make bombers return faster and canceled by venting."},
        {"Nexerelin", 13,
         "[Nexerelin] Press X (default) on the campaign to bring up the faction directory/fleet request menu.",
         "[Nexerelin] Stop buying all your fuel at Philip's. The faction directory can find places closer to home."},
    };
    for (const Case& c : cases) {
        const std::optional<Tips> read = readTipsFile(
            fixturePath(QStringLiteral("mods/") + QLatin1String(c.mod) + QStringLiteral("/data/strings/tips.json")));
        ASSERT_TRUE(read && read->tips) << c.mod;
        EXPECT_EQ(read->tips->size(), c.count) << c.mod;
        EXPECT_EQ(read->tips->first().tip, QString::fromUtf8(c.first));
        EXPECT_EQ(read->tips->last().tip, QString::fromUtf8(c.last));
        // The entries of these fixtures all come out with the default weight.
        for (const Tip& tip : *read->tips) EXPECT_EQ(tip.freq, QStringLiteral("1"));
    }
}

// Encoding keeps the tips and nothing else: the comment, the "other" key and the entry's "x" are
// gone. The number 3 becomes the string "3", the bare "A" becomes a full object with weight "1",
// and a missing original weight is written as null. The indent is two spaces, with no newline at
// the end.
TEST_F(TipsFileTest, WritesTheNormalisedFormByteForByte) {
    const QString file =
        writeFile(QStringLiteral("tips.json"),
                  "{\n  # mine\n  \"tips\": [\"A\", {\"freq\": 3, \"tip\": \"B\", \"x\": 1}],\n  \"other\": 2\n}");
    const std::optional<Tips> read = readTipsFile(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(encodeTips(*read), QByteArray("{\n"
                                            "  \"tips\": [\n"
                                            "    {\n"
                                            "      \"freq\": \"1\",\n"
                                            "      \"tip\": \"A\",\n"
                                            "      \"originalFreq\": null\n"
                                            "    },\n"
                                            "    {\n"
                                            "      \"freq\": \"3\",\n"
                                            "      \"tip\": \"B\",\n"
                                            "      \"originalFreq\": null\n"
                                            "    }\n"
                                            "  ]\n"
                                            "}"));
}

TEST_F(TipsFileTest, WritesOtherCharactersAsTheyAreAndEscapesWhatJsonRequires) {
    const Tips tips{
        QList<Tip>{Tip{QStringLiteral("0"), QString::fromUtf8("\"星\"\\\n\t\x01 \xf0\x9f\x98\x80/"), std::nullopt}}};
    const QByteArray bytes = encodeTips(tips);
    EXPECT_TRUE(bytes.contains("\"tip\": \"\\\"\xe6\x98\x9f\\\"\\\\\\n\\t\\u0001 \xf0\x9f\x98\x80/\""))
        << bytes.toStdString();
    // What is written reads back as it was.
    const std::optional<Tips> back = readTipsFile(writeFile(QStringLiteral("tips.json"), bytes));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, tips);
}

// The searchable text is made of "key: value" pairs in lower case and takes in the variant's id,
// name and folder as well as the tip. An absent value appears as the word null, so it can be
// searched for too.
TEST(ModTipTest, SearchTextHoldsTheMapFormsInLowerCase) {
    ModVariant variant;
    variant.modInfo.id = QStringLiteral("MyMod");
    variant.modInfo.name = QStringLiteral("Shiny Mod");
    variant.modFolder = QStringLiteral("/Game/mods/Shiny");
    // The last member, the search text, is left empty here, so the text checked next comes from
    // the call and not from the tip.
    const ModTip tip{Tip{QStringLiteral("2"), QStringLiteral("Hello There"), {}},
                     {variant},
                     QStringLiteral("/Game/mods/Shiny/data/strings/tips.json"),
                     {}};
    const QString text = modTipSearchText(tip);
    for (const char* part :
         {"freq: 2", "tip: hello there", "originalfreq: null", "mymod", "shiny mod", "/game/mods/shiny"}) {
        EXPECT_TRUE(text.contains(QLatin1String(part))) << part << " in " << text.toStdString();
    }
    // Nine characters cover the opening brace and the quoted first key, which shows that the map
    // keeps `tipObj` in front.
    EXPECT_EQ(fromStd(tip.toMap().dump()).left(9), QStringLiteral("{\"tipObj\""));
    EXPECT_EQ(tip.modName(), QStringLiteral("Shiny Mod"));
    // A copy with a new `tipObj` gets its search text rebuilt: it finds "freq: 0" although the
    // source tip had weight 2 and an empty search text.
    EXPECT_EQ(tip.copyWith({.tipObj = Tip{QStringLiteral("0"), QStringLiteral("Hello There"), {}}})
                  .searchText.contains(QStringLiteral("freq: 0")),
              true);
}

}  // namespace
