#pragma once

// One field a search bar can ask by key ("author:alex"), and the filter that applies a query
// of the search language to a list of items.

#include "widgets/filter_engine/parsed_query.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>

// What a search bar shows of a field: its key and help text, and its value suggestions,
// computed only when the bar asks for them.
struct SearchFieldMeta {
    QString key;
    QString description;
    bool numeric = false;
    std::function<QStringList()> suggestions;
};

template <class T>
struct SearchField {
    QString key;
    QString description;
    bool numeric = false;
    // The values worth offering for this field over the given items.
    std::function<QStringList(const QList<T>&)> suggestions;
    // Whether the item fits `op` and `value` (the value as typed, case kept).
    std::function<bool(const T&, QueryOperator, const QString&)> matches;

    // A field over one text of the item: suggests the distinct non-empty lower-cased texts,
    // sorted; matches only the plain ":" form, when the text equals the value ignoring case.
    static SearchField string(QString key, QString description,
                              std::function<std::optional<QString>(const T&)> getText) {
        SearchField field;
        field.key = std::move(key);
        field.description = std::move(description);
        field.suggestions = [getText](const QList<T>& items) {
            QSet<QString> seen;
            for (const T& item : items) {
                const std::optional<QString> text = getText(item);
                if (text && !text->isEmpty()) seen.insert(text->toLower());
            }
            QStringList values(seen.cbegin(), seen.cend());
            std::sort(values.begin(), values.end());
            return values;
        };
        field.matches = [getText](const T& item, QueryOperator op, const QString& value) {
            if (op != QueryOperator::equals) return false;
            const std::optional<QString> text = getText(item);
            return text && text->compare(value, Qt::CaseInsensitive) == 0;
        };
        return field;
    }

    // The field as a search bar shows it; the suggestions are computed from `items` when asked.
    SearchFieldMeta toMeta(QList<T> items) const {
        return SearchFieldMeta{key, description, numeric,
                               [suggest = suggestions, items = std::move(items)] {
                                   return suggest ? suggest(items) : QStringList();
                               }};
    }
};

// The items that match `query`, in their order. A blank query keeps every item. Otherwise each
// token must match: a free word must occur in the item's search text (lower-cased, as kept in
// `searchTexts` by item key; an item without one fails), or must not when it starts with "-";
// a field token of a known key is the field's decision, inverted by "-"; a field token of
// another key is taken as its text form ("-" when negated, key, ":", value) and must occur in
// the search text, inverted by "-".
template <class T>
QList<T> applyQuery(const QList<T>& items, const QString& query, const QHash<QString, SearchField<T>>& fieldsByKey,
                    const QHash<QString, QString>& searchTexts, const std::function<QString(const T&)>& keyOf) {
    const ParsedQuery parsed = ParsedQuery::parse(query);
    if (parsed.isBlank()) return items;

    struct Step {
        const SearchField<T>* field = nullptr;
        QueryToken token;
        QString text;  // for the words looked up in the search text
        bool inverted = false;
    };
    QList<Step> steps;
    bool needsText = false;
    for (const QueryToken& token : parsed.tokens) {
        Step step;
        step.token = token;
        const auto found = token.key ? fieldsByKey.constFind(*token.key) : fieldsByKey.cend();
        if (found != fieldsByKey.cend()) {
            step.field = &*found;
            step.inverted = token.negated;
        } else {
            step.text = token.asLowerText();
            step.inverted = token.negated;
            needsText = true;
        }
        steps.append(std::move(step));
    }

    QList<T> kept;
    for (const T& item : items) {
        const QString* text = nullptr;
        if (needsText) {
            const auto found = searchTexts.constFind(keyOf(item));
            if (found != searchTexts.cend()) text = &*found;
        }
        const bool matchesAll = std::all_of(steps.cbegin(), steps.cend(), [&](const Step& step) {
            if (step.field) return step.field->matches(item, step.token.op, step.token.value) != step.inverted;
            if (!text) return false;
            return text->contains(step.text) != step.inverted;
        });
        if (matchesAll) kept.append(item);
    }
    return kept;
}
