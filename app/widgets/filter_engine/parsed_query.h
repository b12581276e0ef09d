#pragma once

// The search language the filter bars share: words separated by blanks outside double quotes,
// "-" in front of a word negates it, and "key:value" (with an optional ">", "<", ">=" or "<="
// before the value, which may be quoted) asks one field of the items.

#include <QList>
#include <QString>

#include <optional>

enum class QueryOperator { equals, greater, less, greaterOrEqual, lessOrEqual };

// ":" for equals, else the comparison's sign as typed after the colon.
QString queryOperatorText(QueryOperator op);

struct QueryToken {
    bool negated = false;
    // Set for a field token; none for a free word.
    std::optional<QString> key;
    QueryOperator op = QueryOperator::equals;
    // The free word, or the field's value; quotes removed, case kept.
    QString value;

    bool isField() const { return key.has_value(); }
    // How a field token reads as a free word: "-" when negated, the key, ":", the operator
    // and the value, lower-cased. A free word's lower-cased text.
    QString asLowerText() const;

    bool operator==(const QueryToken&) const = default;
};

struct ParsedQuery {
    QList<QueryToken> tokens;

    static ParsedQuery parse(const QString& query);
    // Nothing to filter by: the query was empty or held only blanks.
    bool isBlank() const { return tokens.isEmpty(); }

    bool operator==(const ParsedQuery&) const = default;
};
