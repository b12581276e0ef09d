#pragma once

#include "utils/search/search_tag.h"

#include <QList>
#include <QString>

#include <memory>
#include <string>
#include <vector>

// Fuzzy matching of a typed query against items described by weighted tags. Scores are
// distances: 0 is an exact hit, larger is worse.

// Jaro–Winkler similarity of two texts, compared character by character (code points) as
// given: 1 for equal texts, 0 when nothing matches. The common prefix counts up to four
// characters, each worth `prefixScale`.
double jaroWinklerSimilarity(const QString& a, const QString& b, double prefixScale = 0.1);

// How far a query is from one tag's text, before the tag's penalty:
// - 0 when both are equal ignoring case;
// - a one-character term is 0 when the query starts with exactly that character, else out of
//   reach (infinity): single letters would otherwise come close to every short query;
// - else the Jaro–Winkler distance of the lower-cased texts times the query's length, so that
//   a longer query must agree more closely. For a term of several words the distance is the
//   smallest of that and:
//   - half of it when the term starts with the query;
//   - 0.5 plus half the distance to the rest of the term from where it contains the query;
//   - when the query has several words too, the sum of the word-for-word distances of its
//     words against the term's first words.
double fuzzyDistance(const QString& query, const QString& term);

// One item a query reached: its position in the matcher's item list and its score.
struct FuzzyMatch {
    qsizetype index = 0;
    double score = 0;

    bool operator==(const FuzzyMatch&) const = default;
};

// Matches queries against a fixed list of items, each given by its tags. An item's score is
// the lowest penalty-plus-distance over its tags.
class FuzzyMatcher {
public:
    // Items scoring this or more are not reported.
    static constexpr double scoreCutOff = 1.5;

    // One item's tags made ready for matching. Making them costs far more than matching them
    // once, so callers that search the same items on every keystroke keep them (`prepare`).
    class PreparedItem;
    static std::shared_ptr<const PreparedItem> prepare(const QList<SearchTag>& tags);

    explicit FuzzyMatcher(const QList<QList<SearchTag>>& itemTags);
    // Over items prepared before.
    static FuzzyMatcher ofPrepared(std::vector<std::shared_ptr<const PreparedItem>> items);

    // The items scoring below the cut-off, lowest score first; equal scores keep item order.
    // An empty query reaches nothing.
    QList<FuzzyMatch> find(const QString& query) const;

private:
    struct Prepared {};
    FuzzyMatcher(Prepared, std::vector<std::shared_ptr<const PreparedItem>> items) : items_(std::move(items)) {}
    std::vector<std::shared_ptr<const PreparedItem>> items_;
};
