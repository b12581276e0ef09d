/*
 * Turns a typed query into tokens in two steps: splitRespectingQuotes cuts the trimmed text at
 * spaces outside quotes, then parseDslToken decides whether each part is a field token or free
 * text. A part that doesn't fit the field form becomes free text instead of an error, so
 * half-typed input still parses. FieldToken::toQueryString goes the other way.
 */
#include "widgets/filter_engine/parsed_query.h"

#include <QRegularExpression>

namespace {

DslOperator dslOperatorOf(const QString& written) {
    if (written == QLatin1String(":>=")) return DslOperator::greaterThanOrEqual;
    if (written == QLatin1String(":<=")) return DslOperator::lessThanOrEqual;
    if (written == QLatin1String(":>")) return DslOperator::greaterThan;
    if (written == QLatin1String(":<")) return DslOperator::lessThan;
    return DslOperator::equals;
}

// For example, -size:>=5 gives field size, greaterThanOrEqual, value 5, negated.
QueryToken parseDslToken(const QString& part) {
    // The alternatives are tried in order, so ":>=" wins over ":>" and ":".
    static const QRegularExpression quoted(QString::fromLatin1("^([^:]+)(:>=|:<=|:>|:<|:)\"([^\"]*)\"$"));
    static const QRegularExpression plain(QString::fromLatin1("^([^:]+)(:>=|:<=|:>|:<|:)(.+)$"));
    // A lone "-" is too short to negate anything and stays text.
    const bool negated = part.size() > 1 && part.startsWith(QLatin1Char('-'));
    const QString examined = negated ? part.mid(1) : part;
    // An unclosed quote is text still being typed, never a field's value.
    if (examined.count(QLatin1Char('"')) % 2 != 0) return TextToken{part};
    QRegularExpressionMatch match = quoted.match(examined);
    // The plain form needs at least one character after the operator, so "size:" stays text, while
    // "size:>" falls back to the bare colon and gets the value ">".
    if (!match.hasMatch()) match = plain.match(examined);
    // Returns the whole part, so a minus sign cut off above is kept.
    if (!match.hasMatch()) return TextToken{part};
    return FieldToken{match.captured(1), dslOperatorOf(match.captured(2)), match.captured(3), negated};
}

}  // namespace

QString dslOperatorSuffix(DslOperator op) {
    switch (op) {
    case DslOperator::equals: return {};
    case DslOperator::greaterThan: return QStringLiteral(">");
    case DslOperator::lessThan: return QStringLiteral("<");
    case DslOperator::greaterThanOrEqual: return QStringLiteral(">=");
    case DslOperator::lessThanOrEqual: return QStringLiteral("<=");
    }
    return {};
}

QString FieldToken::toQueryString() const {
    const QString written = value.contains(QLatin1Char(' ')) ? QLatin1Char('"') + value + QLatin1Char('"') : value;
    return (negated ? QStringLiteral("-") : QString()) + field + QLatin1Char(':') + dslOperatorSuffix(op) + written;
}

bool ParsedQuery::isEmpty() const {
    // True for an empty list too; a single field token makes the query non-empty.
    return std::all_of(tokens.cbegin(), tokens.cend(), [](const QueryToken& token) {
        const auto* text = std::get_if<TextToken>(&token);
        return text && text->text.trimmed().isEmpty();
    });
}

const ParsedQuery& ParsedQuery::empty() {
    static const ParsedQuery none;
    return none;
}

QStringList SearchDslParser::splitRespectingQuotes(const QString& text) {
    QStringList parts;
    QString current;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"')) {
            // The quote itself falls through to the append below and so stays in the part.
            quoted = !quoted;
        } else if (c == QLatin1Char(' ') && !quoted) {
            // Runs of spaces add no empty parts.
            if (!current.isEmpty()) parts.append(current);
            current.clear();
            continue;
        }
        current.append(c);
    }
    if (!current.isEmpty()) parts.append(current);
    return parts;
}

ParsedQuery SearchDslParser::parse(const QString& query) {
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty()) return ParsedQuery::empty();
    ParsedQuery parsed;
    for (const QString& part : splitRespectingQuotes(trimmed)) parsed.tokens.append(parseDslToken(part));
    return parsed;
}
