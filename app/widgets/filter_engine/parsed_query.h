#pragma once

// The search language the list pages share: words separated by spaces outside double quotes,
// and field tokens "field:value" with an optional ">", "<", ">=" or "<=" before the value,
// which may be quoted; a leading "-" negates a field token. A "-" before a free word is part of
// the word: free text is never negated.

#include <QList>
#include <QString>
#include <QStringList>

#include <variant>

enum class DslOperator { equals, greaterThan, lessThan, greaterThanOrEqual, lessThanOrEqual };

// What follows the colon for the operator: nothing, ">", "<", ">=" or "<=".
QString dslOperatorSuffix(DslOperator op);

struct TextToken {
    // As it stood in the query, quotes and a leading minus sign included.
    QString text;

    bool operator==(const TextToken&) const = default;
};

struct FieldToken {
    // Everything before the first colon, case kept.
    QString field;
    DslOperator op = DslOperator::equals;
    // For a quoted value the text between the quotes.
    QString value;
    bool negated = false;

    // "-" when negated, the field, ":", the operator and the value, quoted when it holds a
    // space.
    QString toQueryString() const;

    bool operator==(const FieldToken&) const = default;
};

using QueryToken = std::variant<TextToken, FieldToken>;

struct ParsedQuery {
    QList<QueryToken> tokens;

    // No tokens, or only free text that is blank.
    bool isEmpty() const;
    // The parse of every blank query.
    static const ParsedQuery& empty();

    bool operator==(const ParsedQuery&) const = default;
};

namespace SearchDslParser {

ParsedQuery parse(const QString& query);
// The raw token texts: split at spaces (U+0020 only) outside double quotes, quotes kept; an
// unclosed quote keeps the rest of the text in one token.
QStringList splitRespectingQuotes(const QString& text);

}  // namespace SearchDslParser
