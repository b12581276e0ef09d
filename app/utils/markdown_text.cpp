#include "utils/markdown_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace {

struct Replacement {
    QRegularExpression pattern;
    // "\\1" stands for the first capture group; an unmatched group gives the empty text.
    QString replacement;
};

QRegularExpression lines(const QString& pattern) {
    return QRegularExpression(pattern, QRegularExpression::MultilineOption);
}
QRegularExpression dotAll(const QString& pattern) {
    return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption);
}
QRegularExpression plain(const QString& pattern) { return QRegularExpression(pattern); }

// Order matters: fences and links first so that their insides are not read as emphasis,
// and bold-italic before bold before italic.
const std::vector<Replacement>& replacements() {
    static const std::vector<Replacement> steps = {
        {lines(QStringLiteral("^[ \\t]*```.*$")), {}},
        {plain(QStringLiteral("!?\\[([^\\]]*)\\]\\([^)\\s]*(?:\\s+\"[^\"]*\")?\\)")), QStringLiteral("\\1")},
        {plain(QStringLiteral("<((?:https?|mailto):[^>\\s]+)>")), QStringLiteral("\\1")},
        {lines(QStringLiteral("^[ \\t]*#{1,6}(?:[ \\t]+|$)")), {}},
        {lines(QStringLiteral("[ \\t]*#+[ \\t]*$")), {}},
        {lines(QStringLiteral("^[ \\t]*>[ \\t]?")), {}},
        {lines(QStringLiteral("^([ \\t]*)[*+][ \\t]+")), QStringLiteral("\\1- ")},
        {lines(QStringLiteral("^[ \\t]*(?:[-*_][ \\t]*){3,}$")), {}},
        {dotAll(QStringLiteral("~~(.+?)~~")), QStringLiteral("\\1")},
        {dotAll(QStringLiteral("\\*\\*\\*(.+?)\\*\\*\\*")), QStringLiteral("\\1")},
        {dotAll(QStringLiteral("\\*\\*(.+?)\\*\\*")), QStringLiteral("\\1")},
        {plain(QStringLiteral("\\*(?!\\s)([^*\\n]+?)(?<!\\s)\\*")), QStringLiteral("\\1")},
        {dotAll(QStringLiteral("(?<![\\w\\\\])__(.+?)__(?!\\w)")), QStringLiteral("\\1")},
        {plain(QStringLiteral("(?<![\\w\\\\])_([^_\\n]+)_(?!\\w)")), QStringLiteral("\\1")},
        {plain(QStringLiteral("`+([^`]+)`+")), QStringLiteral("\\1")},
        {plain(QStringLiteral("\\\\([\\\\`*_{}\\[\\]()#+\\-.!~>|])")), QStringLiteral("\\1")},
        {lines(QStringLiteral("[ \\t]+$")), {}},
        {plain(QStringLiteral("\\n{3,}")), QStringLiteral("\n\n")},
    };
    return steps;
}

}  // namespace

QString stripMarkdown(const QString& text) {
    // Most texts carry no markup at all; then no pattern can match (the trailing blanks of its
    // one line go with the trim), and the passes are skipped.
    static const QString markup = QStringLiteral("`[<#>*+-_~\\\n");
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return markup.contains(c); })) return text.trimmed();
    QString result = text;
    for (const Replacement& step : replacements()) result.replace(step.pattern, step.replacement);
    return result.trimmed();
}
