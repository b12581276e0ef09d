/*
 * Checks what the search bar offers for the text typed so far. An empty focused bar lists the
 * history and then the fields, a started word is matched against field names, and the part after a
 * colon against that field's values. Matching is fuzzy, so the scoring and ranking functions are
 * also tested directly.
 */
#include "widgets/filter_engine/search_suggestions.h"

#include <gtest/gtest.h>

namespace {

QList<SearchFieldMeta> hullSearchFields() {
    return {
        SearchFieldMeta{"size", "Hull size", false,
                        [] {
                            return QStringList{"capital", "cruiser", "destroyer", "frigate"};
                        }},
        SearchFieldMeta{"designation", "Designation", false,
                        [] {
                            return QStringList{"heavy cruiser", "tanker"};
                        }},
        SearchFieldMeta{"range", "Range; supports numeric operators", true, [] { return QStringList(); }},
    };
}

// Runs every case against the same fields and a history of two entries, keeping just the text each
// suggestion would insert.
QStringList insertTextsFor(const QString& text, bool focused = true) {
    QStringList inserts;
    for (const SearchSuggestion& one : searchSuggestions(text, focused, hullSearchFields(), {"size:frigate", "old"})) {
        inserts << one.insertText;
    }
    return inserts;
}

TEST(SearchSuggestions, HistoryFieldsAndValuesByWhatIsTyped) {
    struct Case {
        const char* text;
        QStringList inserts;
    };
    // A leading minus sign and an operator are carried over into the inserted text. A value with a
    // space is inserted in quotes, whether or not the user has opened one. The range field has no
    // values to offer, and "nokey" is no field.
    const Case cases[] = {
        {"", {"size:frigate", "old", "size:", "designation:", "range:"}},
        {"siz", {"size:"}},
        {"-siz", {"-size:"}},
        {"size:", {"size:capital", "size:cruiser", "size:destroyer", "size:frigate"}},
        {"size:fri", {"size:frigate", "size:cruiser"}},
        {"-size:>=cap", {"-size:>=capital", "-size:>=cruiser"}},
        {"designation:heavy", {"designation:\"heavy cruiser\""}},
        {"designation:\"heav", {"designation:\"heavy cruiser\""}},
        {"range:", {}},
        {"nokey:", {}},
        {"qqqqqq", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(insertTextsFor(QString::fromUtf8(c.text)), c.inserts) << c.text;
    // Without focus an empty bar offers nothing of the history, only the fields.
    EXPECT_EQ(insertTextsFor(QString(), false), (QStringList{"size:", "designation:", "range:"}));

    const QList<SearchSuggestion> empty = searchSuggestions(QString(), true, hullSearchFields(), {"old"});
    EXPECT_EQ(empty.first(), (SearchSuggestion{SuggestionKind::historyEntry, "old", "old", {}}));
    EXPECT_EQ(empty[1], (SearchSuggestion{SuggestionKind::fieldName, "size", "size:", "Hull size"}));
}

TEST(SearchSuggestions, FuzzyRankingPutsTheClosestFirstAndDropsTheFar) {
    EXPECT_EQ(fuzzySearchScore(QStringLiteral("Size"), QStringLiteral("size")), 0);
    EXPECT_EQ(fuzzySearchScore(QStringLiteral("a"), QStringLiteral("abc")), 0);
    EXPECT_EQ(fuzzySearchScore(QStringLiteral("a"), QStringLiteral("bc")), 4);
    // A lower score is closer. A match at the start begins at 0.5, one further in at 0.7, and both
    // lose the matched share of the text, here 5 and 7 of 13 characters.
    EXPECT_DOUBLE_EQ(fuzzySearchScore(QStringLiteral("heavy cruiser"), QStringLiteral("heavy")), 0.5 - 5.0 / 13.0);
    EXPECT_DOUBLE_EQ(fuzzySearchScore(QStringLiteral("heavy cruiser"), QStringLiteral("cruiser")), 0.7 - 7.0 / 13.0);
    EXPECT_EQ(fuzzyRanked({"large", "small", "medium"}, QStringLiteral("la")), QStringList{"large"});
    // "desert" does not contain "desig" but is near enough to follow the real match; "size" is too
    // far off and is dropped.
    EXPECT_EQ(fuzzyRanked({"desert", "designation", "size"}, QStringLiteral("desig")),
              (QStringList{"designation", "desert"}));
}

}  // namespace
