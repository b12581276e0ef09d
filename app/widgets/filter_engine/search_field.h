#pragma once

// One field a search bar can ask by key ("size:large", "range:>=800"), and applyQuery, which
// filters a list of items by a query of the search language.

#include "widgets/filter_engine/parsed_query.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

// The description's ending for a numeric field, in the current language.
QString numericFieldDescriptionSuffix();

// What a search bar shows of a field; the value suggestions are computed only when asked.
struct SearchFieldMeta {
    QString key;
    QString description;
    bool isNumeric = false;
    std::function<QStringList()> valueSuggestions;
};

namespace search_field_detail {

// Distinct non-empty lower-cased texts, in ascending code-unit order.
QStringList sortedDistinctLower(const QSet<QString>& texts);

}  // namespace search_field_detail

template <class T>
struct SearchField {
    QString key;
    QString description;
    bool isNumeric = false;
    // The values worth offering after "key:" over all the page's items.
    std::function<QStringList(const QList<T>&)> valueSuggestions;
    // Whether the item fits the operator and the value (as typed, case kept).
    std::function<bool(const T&, DslOperator, const QString&)> matcher;

    // Compares the item's number with the value read as a decimal number; an item without a
    // number, or a value that is no number, never matches.
    static SearchField numeric(QString key, const QString& description,
                               std::function<std::optional<double>(const T&)> getNumber) {
        SearchField field;
        field.key = std::move(key);
        field.description = description + numericFieldDescriptionSuffix();
        field.isNumeric = true;
        field.valueSuggestions = [](const QList<T>&) { return QStringList(); };
        field.matcher = [getNumber = std::move(getNumber)](const T& item, DslOperator op, const QString& value) {
            bool ok = false;
            const double wanted = value.toDouble(&ok);
            if (!ok) return false;
            const std::optional<double> number = getNumber(item);
            if (!number) return false;
            switch (op) {
            case DslOperator::equals: return *number == wanted;
            case DslOperator::greaterThan: return *number > wanted;
            case DslOperator::lessThan: return *number < wanted;
            case DslOperator::greaterThanOrEqual: return *number >= wanted;
            case DslOperator::lessThanOrEqual: return *number <= wanted;
            }
            return false;
        };
        return field;
    }

    // The item's text equals the value ignoring case; only the plain ":" matches.
    static SearchField string(QString key, QString description,
                              std::function<std::optional<QString>(const T&)> getText) {
        SearchField field;
        field.key = std::move(key);
        field.description = std::move(description);
        field.valueSuggestions = [getText](const QList<T>& items) {
            QSet<QString> seen;
            for (const T& item : items) {
                if (const std::optional<QString> text = getText(item)) seen.insert(*text);
            }
            return search_field_detail::sortedDistinctLower(seen);
        };
        field.matcher = [getText](const T& item, DslOperator op, const QString& value) {
            if (op != DslOperator::equals) return false;
            const std::optional<QString> text = getText(item);
            return text && text->compare(value, Qt::CaseInsensitive) == 0;
        };
        return field;
    }

    // Any of the item's texts (tags, hints) equals the value ignoring case.
    static SearchField multiValue(QString key, QString description,
                                  std::function<std::optional<QStringList>(const T&)> getTexts) {
        SearchField field;
        field.key = std::move(key);
        field.description = std::move(description);
        field.valueSuggestions = [getTexts](const QList<T>& items) {
            QSet<QString> seen;
            for (const T& item : items) {
                if (const std::optional<QStringList> texts = getTexts(item)) {
                    for (const QString& text : *texts) seen.insert(text);
                }
            }
            return search_field_detail::sortedDistinctLower(seen);
        };
        field.matcher = [getTexts](const T& item, DslOperator op, const QString& value) {
            if (op != DslOperator::equals) return false;
            const std::optional<QStringList> texts = getTexts(item);
            return texts && std::any_of(texts->cbegin(), texts->cend(), [&](const QString& text) {
                       return text.compare(value, Qt::CaseInsensitive) == 0;
                   });
        };
        return field;
    }

    // The field as a search bar shows it; its suggestions are computed from `items` when asked.
    SearchFieldMeta toMeta(QList<T> items) const {
        return SearchFieldMeta{key, description, isNumeric, [suggest = valueSuggestions, items = std::move(items)] {
                                   return suggest ? suggest(items) : QStringList();
                               }};
    }
};

template <class T>
std::function<bool(const T&)> queryPredicate(const QString& query, const QHash<QString, SearchField<T>>& fieldsByKey,
                                             const QHash<QString, QString>& searchIndices,
                                             const std::function<QString(const T&)>& idOf);

// The items that match every token of `query`, in their order; a blank query gives `items`
// itself. A free word must occur in the item's search text (lower-cased, by item id; an item
// without one fails). A field token of a listed field is its matcher's decision; one of another
// field is looked up in the search text as its own text ("-" included when negated). A negated
// field token inverts its decision.
template <class T>
QList<T> applyQuery(const QList<T>& items, const QString& query, const QHash<QString, SearchField<T>>& fieldsByKey,
                    const QHash<QString, QString>& searchIndices, const std::function<QString(const T&)>& idOf) {
    const std::function<bool(const T&)> matches = queryPredicate(query, fieldsByKey, searchIndices, idOf);
    if (!matches) return items;
    QList<T> kept;
    for (const T& item : items) {
        if (matches(item)) kept.append(item);
    }
    return kept;
}

// What applyQuery asks of each item; none for a blank query, which every item matches. The
// fields, the search texts and `idOf` must outlive the returned function.
template <class T>
std::function<bool(const T&)> queryPredicate(const QString& query, const QHash<QString, SearchField<T>>& fieldsByKey,
                                             const QHash<QString, QString>& searchIndices,
                                             const std::function<QString(const T&)>& idOf) {
    if (query.trimmed().isEmpty()) return {};
    auto parsed = std::make_shared<const ParsedQuery>(SearchDslParser::parse(query));
    if (parsed->isEmpty()) return {};

    struct LoweredToken {
        QString lowered;
        const FieldToken* field = nullptr;
        const SearchField<T>* searchField = nullptr;
    };
    QList<LoweredToken> steps;
    for (const QueryToken& token : parsed->tokens) {
        LoweredToken step;
        if (const auto* text = std::get_if<TextToken>(&token)) {
            step.lowered = text->text.toLower();
        } else {
            step.field = &std::get<FieldToken>(token);
            const auto found = fieldsByKey.constFind(step.field->field);
            if (found != fieldsByKey.cend()) {
                step.searchField = &*found;
            } else {
                step.lowered = step.field->toQueryString().toLower();
            }
        }
        steps.append(std::move(step));
    }

    // The fields' own tests first: the search text is looked up only for the items they leave.
    std::stable_partition(steps.begin(), steps.end(), [](const LoweredToken& step) { return step.searchField; });
    return [parsed, steps, &searchIndices, &idOf](const T& item) {
        const QString* text = nullptr;
        bool looked = false;
        const auto textOf = [&]() -> const QString* {
            if (!looked) {
                looked = true;
                const auto found = searchIndices.constFind(idOf(item));
                if (found != searchIndices.cend()) text = &*found;
            }
            return text;
        };
        return std::all_of(steps.cbegin(), steps.cend(), [&](const LoweredToken& step) {
            if (!step.field) {
                const QString* found = textOf();
                return found && found->contains(step.lowered);
            }
            bool result = false;
            if (step.searchField) {
                result = step.searchField->matcher(item, step.field->op, step.field->value);
            } else {
                const QString* found = textOf();
                result = found && found->contains(step.lowered);
            }
            return result != step.field->negated;
        });
    };
}
