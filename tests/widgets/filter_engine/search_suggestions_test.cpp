#include "widgets/filter_engine/search_suggestions.h"

#include <gtest/gtest.h>

namespace {

QList<SearchFieldMeta> suggestionFields() {
    return {
        SearchFieldMeta{"author", "Author name", false, [] { return QStringList{"alex", "dark revenant", "histidine"}; }},
        SearchFieldMeta{"enabled", "Enabled?", false, [] { return QStringList{"true", "false"}; }},
        SearchFieldMeta{"id", "Mod ID", false, {}},
    };
}

QStringList completionsFor(const QString& text, const QStringList& history = {}) {
    QStringList completions;
    for (const SearchSuggestion& one : searchSuggestions(text, suggestionFields(), history)) completions << one.completion;
    return completions;
}

TEST(SearchSuggestions, HistoryKeysAndValuesByWhatIsTyped) {
    const QStringList history{"author:alex", "beta", "enabled:true"};
    struct Case {
        QString text;
        QStringList completions;
    };
    const QList<Case> cases{
        {"", history},
        {"  ", history},
        {"b", {"beta"}},
        {"beta", {}},
        {"e", {"enabled:true", "enabled:"}},
        {"x ", {"x author:", "x enabled:", "x id:"}},
        {"x -EN", {"x -enabled:"}},
        {"author:", {"author:alex", "author:alex ", "author:\"dark revenant\" ", "author:histidine "}},
        {"beta -author:d", {"beta -author:\"dark revenant\" "}},
        {"enabled:>t", {"enabled:>true "}},
        {"AUTHOR:h", {"author:histidine "}},
        {"id:", {}},         // a field without suggestions
        {"nokey:", {}},      // no such field
        {"\"open quote", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(completionsFor(c.text, history), c.completions) << c.text.toStdString();
}

TEST(SearchSuggestions, KeysCarryTheirDescriptions) {
    const QList<SearchSuggestion> keys = searchSuggestions(QStringLiteral("a"), suggestionFields(), {});
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys.first(), (SearchSuggestion{"author:", "Author name", "author:"}));
}

}  // namespace
