#include "widgets/filter_engine/search_suggestions.h"

QList<SearchSuggestion> searchSuggestions(const QString& text, const QList<SearchFieldMeta>& fields,
                                          const QStringList& history) {
    QList<SearchSuggestion> suggestions;
    if (text.trimmed().isEmpty()) {
        for (const QString& entry : history) suggestions.append({entry, {}, entry});
        return suggestions;
    }
    for (const QString& entry : history) {
        if (entry != text && entry.startsWith(text, Qt::CaseInsensitive)) suggestions.append({entry, {}, entry});
    }

    // The word being typed; an odd number of quotes before it means it is still inside quotes,
    // where nothing is suggested.
    if (text.count(QLatin1Char('"')) % 2 != 0) return suggestions;
    const qsizetype wordStart = text.lastIndexOf(QLatin1Char(' ')) + 1;
    const QString before = text.left(wordStart);
    QString word = text.mid(wordStart);
    const bool negated = word.startsWith(QLatin1Char('-'));
    if (negated) word.remove(0, 1);
    const QString sign = negated ? QStringLiteral("-") : QString();

    const qsizetype colon = word.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        if (word.isEmpty() && !negated && wordStart == 0) return suggestions;
        for (const SearchFieldMeta& field : fields) {
            if (!field.key.startsWith(word, Qt::CaseInsensitive)) continue;
            const QString key = field.key + QLatin1Char(':');
            suggestions.append({key, field.description, before + sign + key});
        }
        return suggestions;
    }

    const QString key = word.left(colon);
    const auto field = std::find_if(fields.cbegin(), fields.cend(),
                                    [&](const SearchFieldMeta& one) { return one.key.compare(key, Qt::CaseInsensitive) == 0; });
    if (field == fields.cend() || !field->suggestions) return suggestions;
    QString typed = word.mid(colon + 1);
    QString op;
    for (const char* one : {">=", "<=", ">", "<"}) {
        if (typed.startsWith(QLatin1String(one))) {
            op = QLatin1String(one);
            typed.remove(0, op.size());
            break;
        }
    }
    for (const QString& value : field->suggestions()) {
        if (!value.startsWith(typed, Qt::CaseInsensitive) || value == typed) continue;
        const QString written = value.contains(QLatin1Char(' ')) ? QLatin1Char('"') + value + QLatin1Char('"') : value;
        suggestions.append({value, {}, before + sign + field->key + QLatin1Char(':') + op + written + QLatin1Char(' ')});
    }
    return suggestions;
}
