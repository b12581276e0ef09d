#include "widgets/filter_engine/parsed_query.h"

#include <QStringList>

namespace {

// Splits at blanks outside double quotes; the quotes stay in the pieces so that a field's
// quoted value can still be told from its key.
QStringList splitOutsideQuotes(const QString& query) {
    QStringList pieces;
    QString current;
    bool quoted = false;
    for (const QChar c : query) {
        if (c == QLatin1Char('"')) quoted = !quoted;
        if (!quoted && c.isSpace()) {
            if (!current.isEmpty()) pieces.append(current);
            current.clear();
            continue;
        }
        current.append(c);
    }
    if (!current.isEmpty()) pieces.append(current);
    return pieces;
}

QString unquoted(QString text) {
    text.remove(QLatin1Char('"'));
    return text;
}

bool isKeyChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

}  // namespace

QString queryOperatorText(QueryOperator op) {
    switch (op) {
    case QueryOperator::equals: return QStringLiteral(":");
    case QueryOperator::greater: return QStringLiteral(":>");
    case QueryOperator::less: return QStringLiteral(":<");
    case QueryOperator::greaterOrEqual: return QStringLiteral(":>=");
    case QueryOperator::lessOrEqual: return QStringLiteral(":<=");
    }
    return QStringLiteral(":");
}

QString QueryToken::asLowerText() const {
    if (!key) return value.toLower();
    return ((negated ? QStringLiteral("-") : QString()) + *key + queryOperatorText(op) + value).toLower();
}

ParsedQuery ParsedQuery::parse(const QString& query) {
    ParsedQuery parsed;
    for (QString piece : splitOutsideQuotes(query)) {
        QueryToken token;
        // A lone "-" is a word of its own, not an empty negation.
        if (piece.size() > 1 && piece.startsWith(QLatin1Char('-'))) {
            token.negated = true;
            piece.remove(0, 1);
        }
        qsizetype colon = 0;
        while (colon < piece.size() && isKeyChar(piece[colon])) ++colon;
        if (colon > 0 && colon < piece.size() && piece[colon] == QLatin1Char(':')) {
            token.key = piece.left(colon);
            QString rest = piece.mid(colon + 1);
            for (const auto& [sign, op] : {std::pair{QStringLiteral(">="), QueryOperator::greaterOrEqual},
                                           std::pair{QStringLiteral("<="), QueryOperator::lessOrEqual},
                                           std::pair{QStringLiteral(">"), QueryOperator::greater},
                                           std::pair{QStringLiteral("<"), QueryOperator::less}}) {
                if (rest.startsWith(sign)) {
                    token.op = op;
                    rest.remove(0, sign.size());
                    break;
                }
            }
            token.value = unquoted(rest);
        } else {
            token.value = unquoted(piece);
        }
        // A pair of quotes around nothing asks for nothing.
        if (!token.key && token.value.trimmed().isEmpty()) continue;
        parsed.tokens.append(std::move(token));
    }
    return parsed;
}
