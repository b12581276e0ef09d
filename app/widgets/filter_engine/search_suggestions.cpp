/*
 * Builds the suggestions for the last part of the search text: history and fields for a blank
 * focused bar, values after a colon, otherwise field names. Typed fragments are ranked by
 * fuzzyRanked, which keeps the candidates whose fuzzySearchScore is low enough, best first. Scores
 * are costs: 0 is a perfect match, and they rest on a Jaro-Winkler distance scaled by the
 * fragment's length.
 */
#include "widgets/filter_engine/search_suggestions.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>
#include <numeric>
#include <vector>

namespace {

// 1 minus the Jaro-Winkler similarity of two lower-cased texts.
double jaroWinklerDistance(const QString& a, const QString& b) {
    // The two empty cases also keep the divisions by length below from dividing by zero.
    if (a.isEmpty() && b.isEmpty()) return 0;
    if (a.isEmpty() || b.isEmpty()) return 1;
    // The window follows the typed fragment, so a short fragment finds its letters close by.
    const qsizetype window = std::max<qsizetype>(0, (b.size() + 1) / 2 - 1);
    std::vector<bool> aMatched(size_t(a.size()), false);
    std::vector<bool> bMatched(size_t(b.size()), false);
    qsizetype matches = 0;
    // Each letter of a takes the first free equal letter of b inside the window; the flags keep a
    // letter from being used twice.
    for (qsizetype i = 0; i < a.size(); ++i) {
        const qsizetype from = std::max<qsizetype>(0, i - window);
        // Far past the end of b this falls below `from`, and the inner loop does not run.
        const qsizetype to = std::min(b.size() - 1, i + window);
        for (qsizetype j = from; j <= to; ++j) {
            if (bMatched[size_t(j)] || a[i] != b[j]) continue;
            aMatched[size_t(i)] = bMatched[size_t(j)] = true;
            ++matches;
            break;
        }
    }
    if (matches == 0) return 1;
    qsizetype transpositions = 0;
    qsizetype k = 0;
    // Walks the matched letters of both texts in step. Both sides have equally many, so k finds a
    // partner before b ends.
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!aMatched[size_t(i)]) continue;
        while (!bMatched[size_t(k)]) ++k;
        if (a[i] != b[k]) ++transpositions;
        ++k;
    }
    const double m = double(matches);
    // A swapped pair was counted at both places, hence the half: "abcd" and "abdc" match 4 letters
    // with 2 counted, giving (1 + 1 + 3/4) / 3, about 0.917.
    const double jaro = (m / double(a.size()) + m / double(b.size()) + (m - double(transpositions) / 2.0) / m) / 3.0;
    qsizetype prefix = 0;
    while (prefix < 4 && prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
    // Each shared leading letter, up to four, closes a tenth of the gap to 1. With the prefix "ab"
    // of that example the distance falls from 0.083 to 0.067.
    return 1.0 - (jaro + double(prefix) * 0.1 * (1.0 - jaro));
}

// The length factor makes the same distance cost more in a longer fragment: 0.2 costs 0.4 for two
// letters but 1.6 for eight.
double plainFuzzyScore(const QString& term, const QString& fragment) {
    return jaroWinklerDistance(term, fragment) * double(fragment.size());
}

QString withoutSpaces(QString text) { return text.remove(QLatin1Char(' ')); }

}  // namespace

double fuzzySearchScore(const QString& termText, const QString& fragmentText) {
    const QString term = termText.toLower();
    const QString fragment = fragmentText.toLower();
    // A one-letter term fits only as the fragment's first letter; 4 lies above the limit in
    // fuzzyRanked, so other fragments drop it.
    if (term.size() == 1) return fragment.startsWith(term) ? 0 : 4;
    if (term == fragment) return 0;
    if (!term.contains(QLatin1Char(' '))) return plainFuzzyScore(term, fragment);
    const double ratio = double(fragment.size()) / double(term.size());
    // The more of the term is typed, the lower the cost: "light" in "light frigate" gives 0.5 -
    // 5/13, about 0.115. The floor of 0.05 keeps a partial match behind an exact one.
    if (term.startsWith(fragment)) return std::max(0.05, 0.5 - ratio);
    if (term.contains(fragment)) return std::max(0.05, 0.7 - ratio);
    double best = plainFuzzyScore(term, fragment);
    QStringList words;
    for (const QString& word : term.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // One-letter words are left out of the word-by-word comparison.
        if (word.size() >= 2) words.append(word);
    }
    if (!words.isEmpty()) {
        double bestWord = std::numeric_limits<double>::max();
        for (const QString& word : words) bestWord = std::min(bestWord, plainFuzzyScore(word, fragment));
        // A match on one word costs extra, and more so in a term of many words: 0.3 in a two-word
        // term becomes 0.4 * 1.414, about 0.57.
        best = std::min(best, (bestWord + 0.1) * std::sqrt(double(words.size())));
    }
    // Lets "heavyarmor" find "heavy armor" at no cost.
    return std::min(best, plainFuzzyScore(withoutSpaces(term), withoutSpaces(fragment)));
}

QStringList fuzzyRanked(const QStringList& candidates, const QString& fragment) {
    std::vector<std::pair<double, qsizetype>> scored;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const double score = fuzzySearchScore(candidates[i], fragment);
        if (score < 1.5) scored.emplace_back(score, i);
    }
    // Stable, so equal scores keep the candidates' order.
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList ranked;
    for (const auto& [score, index] : scored) ranked.append(candidates[index]);
    return ranked;
}

QList<SearchSuggestion> searchSuggestions(const QString& text, bool focused, const QList<SearchFieldMeta>& fields,
                                          const QStringList& history) {
    QList<SearchSuggestion> suggestions;
    const QStringList parts = SearchDslParser::splitRespectingQuotes(text);
    const QString lastPart = parts.isEmpty() ? QString() : parts.last();

    if (lastPart.isEmpty() && text.trimmed().isEmpty() && focused) {
        for (const QString& entry : history) suggestions.append({SuggestionKind::historyEntry, entry, entry, {}});
        for (const SearchFieldMeta& field : fields) {
            suggestions.append({SuggestionKind::fieldName, field.key, field.key + QLatin1Char(':'), field.description});
        }
        return suggestions;
    }

    // The first colon ends the field name, as in the parser.
    const qsizetype colon = lastPart.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        QString name = lastPart.left(colon);
        QString prefix;
        if (name.startsWith(QLatin1Char('-'))) {
            prefix = QStringLiteral("-");
            name.remove(0, 1);
        }
        QString rest = lastPart.mid(colon + 1);
        // The two-character operators come first, or ">=" would be read as ">" with "=" left in
        // the value.
        static const QRegularExpression operatorPattern(QStringLiteral("^(>=|<=|>|<)"));
        const QRegularExpressionMatch op = operatorPattern.match(rest);
        const QString written = op.hasMatch() ? op.captured(1) : QString();
        QString partial = rest.mid(written.size()).toLower();
        // An opening quote belongs to the syntax and would spoil the ranking: size:"la is ranked
        // by la.
        if (partial.startsWith(QLatin1Char('"'))) partial.remove(0, 1);
        // A later field of the same key stands for it.
        const SearchFieldMeta* field = nullptr;
        for (const SearchFieldMeta& one : fields) {
            if (one.key == name) field = &one;
        }
        if (!field || !field->valueSuggestions) return suggestions;
        const QStringList candidates = field->valueSuggestions();
        for (const QString& value : partial.isEmpty() ? candidates : fuzzyRanked(candidates, partial)) {
            // Without quotes the parser would split a value with a space into two tokens.
            const QString quoted =
                value.contains(QLatin1Char(' ')) ? QLatin1Char('"') + value + QLatin1Char('"') : value;
            suggestions.append(
                {SuggestionKind::fieldValue, value, prefix + name + QLatin1Char(':') + written + quoted, {}});
        }
        return suggestions;
    }

    QString typed = lastPart;
    QString prefix;
    if (typed.startsWith(QLatin1Char('-'))) {
        prefix = QStringLiteral("-");
        typed.remove(0, 1);
    }
    typed = typed.toLower();
    QList<const SearchFieldMeta*> chosen;
    // Reached with a lone "-", or with blank text while the bar has no focus; each field is then
    // offered unranked.
    if (typed.isEmpty()) {
        for (const SearchFieldMeta& field : fields) chosen.append(&field);
    } else {
        QStringList keys;
        QHash<QString, const SearchFieldMeta*> byKey;
        for (const SearchFieldMeta& field : fields) {
            // A repeated key is ranked once, but the insert below replaces its field, so the later
            // one wins here as it does for values.
            if (!byKey.contains(field.key)) keys.append(field.key);
            byKey.insert(field.key, &field);
        }
        for (const QString& key : fuzzyRanked(keys, typed)) chosen.append(byKey.value(key));
    }
    for (const SearchFieldMeta* field : chosen) {
        suggestions.append({SuggestionKind::fieldName, prefix + field->key, prefix + field->key + QLatin1Char(':'),
                            field->description});
    }
    return suggestions;
}
