#include "utils/search/fuzzy_matcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

TEST(JaroWinkler, KnownValues) {
    struct Case {
        const char* a;
        const char* b;
        double prefixScale;
        double expected;
    };
    const Case cases[] = {
        {"MARTHA", "MARHTA", 0.1, 0.961},   // one transposition, prefix 3
        {"DWAYNE", "DUANE", 0.1, 0.840},
        {"DIXON", "DICKSONX", 0.1, 0.813},  // lengths differ; X lies outside the window
        {"MARTHA", "MARHTA", 0.0, 0.944},   // no prefix scale: plain Jaro
        {"DIXON", "DICKSONX", 0.0, 0.767},
        {"CRATE", "TRACE", 0.1, 0.733},
        {"same", "same", 0.1, 1.0},
        {"", "", 0.1, 1.0},
        {"abc", "", 0.1, 0.0},
        {"abc", "xyz", 0.1, 0.0},
        {"ab", "ba", 0.1, 0.0},             // window 0: nothing lines up
        // Characters, not UTF-16 units: the emoji is one of three characters.
        {"a\xF0\x9F\x98\x80" "b", "a\xF0\x9F\x98\x80" "c", 0.1, 0.822},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_NEAR(jaroWinklerSimilarity(text(c.a), text(c.b), c.prefixScale), c.expected, 0.0005);
        EXPECT_NEAR(jaroWinklerSimilarity(text(c.b), text(c.a), c.prefixScale), c.expected, 0.0005);
    }
}

TEST(JaroWinkler, PrefixCountsAtMostFourCharacters) {
    // Both pairs share at least four leading characters and have the same Jaro similarity.
    const double four = jaroWinklerSimilarity(QStringLiteral("abcdxy"), QStringLiteral("abcdyx"));
    const double five = jaroWinklerSimilarity(QStringLiteral("abcdexy"), QStringLiteral("abcdeyx"));
    const double jaroFour = jaroWinklerSimilarity(QStringLiteral("abcdxy"), QStringLiteral("abcdyx"), 0);
    EXPECT_NEAR(four, jaroFour + 0.4 * (1 - jaroFour), 1e-9);
    const double jaroFive = jaroWinklerSimilarity(QStringLiteral("abcdexy"), QStringLiteral("abcdeyx"), 0);
    EXPECT_NEAR(five, jaroFive + 0.4 * (1 - jaroFive), 1e-9);
}

TEST(FuzzyDistance, Rules) {
    struct Case {
        const char* query;
        const char* term;
        double expected;
    };
    const Case cases[] = {
        {"lazylib", "LazyLib", 0},              // equal ignoring case
        {"A", "a", 0},
        {"armory", "a", 0},                     // a one-letter term: the query's first character
        {"Armory", "a", infinity},              // ... in exactly that case
        {"b", "a", infinity},
        {"ba", "a", infinity},
        {"nex", "Nexerelin", 0.466667},         // (1 - 0.844) x 3 characters
        {"nexerlin", "Nexerelin", 0.177778},    // a typo costs little
        {"-lazylib", "LazyLib", 0.333333},      // the dash of a negative term costs little
        {"fleet", "Fleet Builder", 0.307692},   // a term of words that starts with the query: half
        {"builder", "Fleet Builder", 0.5},      // contains the query: 0.5 plus half of the rest
        {"build", "Fleet Builder", 0.642857},
        {"flet buildr", "Fleet Builder", 0.358095},  // word by word: 0.187 + 0.171
        {"builder", "FleetBuilder", 1.972222},  // one word: plain Jaro–Winkler only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " / " + c.term);
        const double distance = fuzzyDistance(text(c.query), text(c.term));
        if (std::isinf(c.expected)) {
            EXPECT_TRUE(std::isinf(distance)) << distance;
        } else {
            EXPECT_NEAR(distance, c.expected, 0.0005);
        }
    }
}

TEST(FuzzyMatcher, ScoresItemsByTheirBestTagAndOrdersThem) {
    const FuzzyMatcher matcher({
        {{QStringLiteral("Nexerelin"), 0}},                                    // 0: 0.467
        {{QStringLiteral("nex"), 10}},                                         // 1: a penalty of 10 never qualifies
        {{QStringLiteral("Nexerelin"), 1.2}},                                  // 2: 1.667, past the cut-off
        {{QStringLiteral("Something"), 0}, {QStringLiteral("NEX"), 0}},        // 3: 0 by its second tag
        {},                                                                    // 4: no tags
        {{QStringLiteral("Nexerelin"), 0}},                                    // 5: ties with 0, after it
        {{QStringLiteral("Nexerelin"), 0.9}},                                  // 6: 1.367, still reported
    });
    const QList<FuzzyMatch> matches = matcher.find(QStringLiteral("nex"));
    ASSERT_EQ(matches.size(), 4);
    EXPECT_EQ(matches[0].index, 3);
    EXPECT_DOUBLE_EQ(matches[0].score, 0);
    EXPECT_EQ(matches[1].index, 0);
    EXPECT_EQ(matches[2].index, 5);
    EXPECT_DOUBLE_EQ(matches[1].score, matches[2].score);
    EXPECT_EQ(matches[3].index, 6);
    EXPECT_NEAR(matches[3].score, 0.9 + 0.466667, 0.0005);
}

TEST(FuzzyMatcher, EmptyQueryOrNoItemsReachNothing) {
    EXPECT_TRUE(FuzzyMatcher({{{QStringLiteral("a"), 0}}}).find(QString()).isEmpty());
    EXPECT_TRUE(FuzzyMatcher({}).find(QStringLiteral("a")).isEmpty());
}
