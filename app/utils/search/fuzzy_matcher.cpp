/*
 * Scores a query against tag texts with a Jaro–Winkler distance scaled by the query's length. Tag
 * texts are converted, lower-cased and split into words once by prepare; find does the same once
 * for the query, then takes the smallest penalty plus distance for each item. fuzzyDistance runs
 * the same comparison on texts converted on the spot. The match marks are scratch memory kept per
 * thread, so searches on different threads do not disturb each other.
 */
#include "utils/search/fuzzy_matcher.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace {

constexpr double outOfReach = std::numeric_limits<double>::infinity();

// UTF-32, so that a character outside the basic plane counts as one in lengths and positions, not
// as two surrogates.
std::u32string codePoints(const QString& text) { return text.toStdU32String(); }

bool isWhiteSpace(char32_t c) { return QChar::isSpace(c); }

std::vector<std::u32string> wordsOf(const std::u32string& text) {
    std::vector<std::u32string> words;
    std::u32string word;
    for (const char32_t c : text) {
        if (isWhiteSpace(c)) {
            if (!word.empty()) words.push_back(std::move(word));
            // A moved-from string has an unspecified value; clearing it gives the next word a
            // clean start.
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

using Text = std::u32string_view;

// Marks of matched characters, reused between calls: matching runs per keystroke over
// thousands of tags, and a fresh allocation for each pair cost more than the comparison.
std::vector<unsigned char>& matchMarks(std::size_t size) {
    thread_local std::vector<unsigned char> marks;
    // Resets the marks but keeps the capacity. The next call on this thread overwrites them, so a
    // caller must be done with them by then.
    marks.assign(size, 0);
    return marks;
}

double jaro(Text a, Text b) {
    if (a.empty() && b.empty()) return 1.0;
    if (a.empty() || b.empty()) return 0.0;

    const auto aLength = static_cast<std::ptrdiff_t>(a.size());
    const auto bLength = static_cast<std::ptrdiff_t>(b.size());
    // Equal characters match only this far apart: lengths 6 and 4 give 6 / 2 - 1 = 2. Two
    // one-character texts would give -1, hence the lower bound.
    const std::ptrdiff_t window = std::max<std::ptrdiff_t>(0, std::max(aLength, bLength) / 2 - 1);

    std::vector<unsigned char>& marks = matchMarks(a.size() + b.size());
    unsigned char* aMatched = marks.data();
    unsigned char* bMatched = marks.data() + a.size();
    std::ptrdiff_t matches = 0;
    for (std::ptrdiff_t i = 0; i < aLength; ++i) {
        const std::ptrdiff_t from = std::max<std::ptrdiff_t>(0, i - window);
        const std::ptrdiff_t to = std::min(bLength - 1, i + window);
        for (std::ptrdiff_t j = from; j <= to; ++j) {
            // Each position of b can be taken once, so a repeated letter in a needs its own
            // partner in b.
            if (bMatched[j] != 0 || a[i] != b[j]) continue;
            aMatched[i] = 1;
            bMatched[j] = 1;
            ++matches;
            break;
        }
    }
    if (matches == 0) return 0.0;

    // Matched characters that appear in another order, counted in halves.
    std::ptrdiff_t outOfOrder = 0;
    // Pairs the nth matched character of a with the nth of b. Both sides carry equally many marks,
    // so the unbounded search for the next mark in b ends in time.
    std::ptrdiff_t k = 0;
    for (std::ptrdiff_t i = 0; i < aLength; ++i) {
        if (aMatched[i] == 0) continue;
        while (bMatched[k] == 0) ++k;
        if (a[i] != b[k]) ++outOfOrder;
        ++k;
    }
    const double m = static_cast<double>(matches);
    const double transpositions = static_cast<double>(outOfOrder) / 2.0;
    // "martha" and "marhta": 6 matches, 2 out of order, so 1 transposition and (1 + 1 + 5/6) / 3 =
    // 0.944.
    return (m / static_cast<double>(aLength) + m / static_cast<double>(bLength) + (m - transpositions) / m) / 3.0;
}

double jaroWinkler(Text a, Text b, double prefixScale) {
    const double similarity = jaro(a, b);
    std::size_t prefix = 0;
    const std::size_t maxPrefix = std::min<std::size_t>({4, a.size(), b.size()});
    while (prefix < maxPrefix && a[prefix] == b[prefix]) ++prefix;
    // The prefix closes part of the gap to 1: 0.944 with three shared characters gives 0.944 + 0.3
    // * 0.056 = 0.961. A scale above 0.25 could push the result past 1.
    return similarity + static_cast<double>(prefix) * prefixScale * (1.0 - similarity);
}

// The Jaro–Winkler distance scaled by the query's length.
double scaledDistance(Text lowerQuery, Text lowerTerm) {
    if (lowerQuery == lowerTerm) return 0.0;
    return (1.0 - jaroWinkler(lowerQuery, lowerTerm, 0.1)) * static_cast<double>(lowerQuery.size());
}

struct PreparedQuery {
    std::u32string query;
    std::u32string lowerQuery;
    // Must stay declared after lowerQuery: members are initialised in declaration order, and the
    // words are read from it.
    std::vector<std::u32string> lowerWords;

    explicit PreparedQuery(const QString& text)
        : query(codePoints(text)), lowerQuery(codePoints(text.toLower())), lowerWords(wordsOf(lowerQuery)) {}
};

double distanceTo(const PreparedQuery& q, const std::u32string& term, const std::u32string& lowerTerm,
                  const std::vector<std::u32string>& termWords) {
    if (q.lowerQuery == lowerTerm) return 0.0;
    // Case counts here: the term "D" is reached by "Dr" but not by "dr".
    if (term.size() == 1) return q.query.starts_with(term.front()) ? 0.0 : outOfReach;

    double distance = scaledDistance(q.lowerQuery, lowerTerm);
    if (termWords.size() < 2) return distance;

    const std::size_t position = lowerTerm.find(q.lowerQuery);
    if (position == 0) {
        distance /= 2.0;
    } else if (position != std::u32string::npos) {
        // The query "lib" in "lazy lib" leaves the rest "lib", an exact hit, so the distance is
        // 0.5. The hit may also start inside a word.
        distance = std::min(distance, 0.5 + scaledDistance(q.lowerQuery, Text(lowerTerm).substr(position)) / 2.0);
    }

    // Further words of the term cost nothing, but a query with more words than the term is not
    // compared this way.
    if (q.lowerWords.size() > 1 && q.lowerWords.size() <= termWords.size()) {
        double wordByWord = 0.0;
        for (std::size_t i = 0; i < q.lowerWords.size(); ++i) {
            wordByWord += scaledDistance(q.lowerWords[i], termWords[i]);
        }
        distance = std::min(distance, wordByWord);
    }
    return distance;
}

}  // namespace

double jaroWinklerSimilarity(const QString& a, const QString& b, double prefixScale) {
    return jaroWinkler(codePoints(a), codePoints(b), prefixScale);
}

double fuzzyDistance(const QString& query, const QString& term) {
    const std::u32string lowerTerm = codePoints(term.toLower());
    return distanceTo(PreparedQuery(query), codePoints(term), lowerTerm, wordsOf(lowerTerm));
}

class FuzzyMatcher::PreparedItem {
public:
    struct Tag {
        std::u32string term;
        std::u32string lowerTerm;
        std::vector<std::u32string> lowerWords;
        double penalty = 0;
    };
    std::vector<Tag> tags;
};

std::shared_ptr<const FuzzyMatcher::PreparedItem> FuzzyMatcher::prepare(const QList<SearchTag>& tags) {
    auto item = std::make_shared<PreparedItem>();
    item->tags.reserve(static_cast<std::size_t>(tags.size()));
    for (const SearchTag& tag : tags) {
        // A penalty at the cut-off already puts every score of the tag out of reach.
        if (tag.penalty >= scoreCutOff) continue;
        PreparedItem::Tag entry;
        entry.term = codePoints(tag.term);
        entry.lowerTerm = codePoints(tag.term.toLower());
        entry.lowerWords = wordsOf(entry.lowerTerm);
        entry.penalty = tag.penalty;
        item->tags.push_back(std::move(entry));
    }
    return item;
}

FuzzyMatcher::FuzzyMatcher(const QList<QList<SearchTag>>& itemTags) {
    items_.reserve(static_cast<std::size_t>(itemTags.size()));
    // Tag lists without usable tags still get an item, because FuzzyMatch::index is a position in
    // this list.
    for (const QList<SearchTag>& tags : itemTags) items_.push_back(prepare(tags));
}

// The pointers must not be null: find dereferences them.
FuzzyMatcher FuzzyMatcher::ofPrepared(std::vector<std::shared_ptr<const PreparedItem>> items) {
    return FuzzyMatcher(Prepared{}, std::move(items));
}

QList<FuzzyMatch> FuzzyMatcher::find(const QString& query) const {
    QList<FuzzyMatch> matches;
    if (query.isEmpty()) return matches;

    const PreparedQuery prepared(query);
    for (std::size_t index = 0; index < items_.size(); ++index) {
        // An item without tags stays at infinity and is never reported.
        double best = outOfReach;
        for (const PreparedItem::Tag& tag : items_[index]->tags) {
            // A penalty alone already past the best score cannot win.
            if (tag.penalty >= best) continue;
            best = std::min(best, tag.penalty + distanceTo(prepared, tag.term, tag.lowerTerm, tag.lowerWords));
        }
        if (best < scoreCutOff) matches.append({static_cast<qsizetype>(index), best});
    }
    std::stable_sort(matches.begin(), matches.end(),
                     [](const FuzzyMatch& a, const FuzzyMatch& b) { return a.score < b.score; });
    return matches;
}
