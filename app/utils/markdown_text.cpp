#include "utils/markdown_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace {

struct Replacement {
    QRegularExpression pattern;
    // "\\1" stands for the first capture group; an unmatched group gives the empty text.
    QString replacement;
    // Texts the pattern cannot match without (none: blanks before a line's end); a step whose
    // texts are all absent is skipped, as a pass costs about as much whether it matches or not.
    QStringList needsOneOf;
};

// Blanks before a line's end (or the text's), where "[ \t]+$" can match.
bool hasBlankBeforeLineEnd(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u' ' && c != u'\t') continue;
        if (i + 1 == text.size()) return true;
        const QChar next = text.at(i + 1);
        if (next == u'\n' || next == u'\r') return true;
    }
    return false;
}

// The characters the steps look for; one bit each.
constexpr char16_t markChars[] = u"`[]()<#>*+-_~\\\n";

quint32 markBit(QChar c) {
    for (quint32 i = 0; markChars[i] != 0; ++i) {
        if (markChars[i] == c.unicode()) return quint32(1) << i;
    }
    return 0;
}

// Which marks occur in `text`: one pass, so that each step's check costs a bit test.
quint32 marksIn(const QString& text) {
    quint32 marks = 0;
    for (const QChar c : text) {
        if (c.unicode() < 128) marks |= markBit(c);
    }
    return marks;
}

bool mayMatch(const Replacement& step, const QString& text, quint32 marks) {
    if (step.needsOneOf.isEmpty()) return hasBlankBeforeLineEnd(text);
    return std::any_of(step.needsOneOf.cbegin(), step.needsOneOf.cend(), [&](const QString& needed) {
        return (marks & markBit(needed.front())) != 0 && (needed.size() == 1 || text.contains(needed));
    });
}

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
        {lines(QStringLiteral("^[ \\t]*```.*$")), {}, {QStringLiteral("```")}},
        {plain(QStringLiteral("!?\\[([^\\]]*)\\]\\([^)\\s]*(?:\\s+\"[^\"]*\")?\\)")),
         QStringLiteral("\\1"),
         {QStringLiteral("](")}},
        {plain(QStringLiteral("<((?:https?|mailto):[^>\\s]+)>")), QStringLiteral("\\1"), {QStringLiteral("<")}},
        {lines(QStringLiteral("^[ \\t]*#{1,6}(?:[ \\t]+|$)")), {}, {QStringLiteral("#")}},
        {lines(QStringLiteral("[ \\t]*#+[ \\t]*$")), {}, {QStringLiteral("#")}},
        {lines(QStringLiteral("^[ \\t]*>[ \\t]?")), {}, {QStringLiteral(">")}},
        {lines(QStringLiteral("^([ \\t]*)[*+][ \\t]+")),
         QStringLiteral("\\1- "),
         {QStringLiteral("*"), QStringLiteral("+")}},
        {lines(QStringLiteral("^[ \\t]*(?:[-*_][ \\t]*){3,}$")),
         {},
         {QStringLiteral("-"), QStringLiteral("*"), QStringLiteral("_")}},
        {dotAll(QStringLiteral("~~(.+?)~~")), QStringLiteral("\\1"), {QStringLiteral("~~")}},
        {dotAll(QStringLiteral("\\*\\*\\*(.+?)\\*\\*\\*")), QStringLiteral("\\1"), {QStringLiteral("***")}},
        {dotAll(QStringLiteral("\\*\\*(.+?)\\*\\*")), QStringLiteral("\\1"), {QStringLiteral("**")}},
        {plain(QStringLiteral("\\*(?!\\s)([^*\\n]+?)(?<!\\s)\\*")), QStringLiteral("\\1"), {QStringLiteral("*")}},
        {dotAll(QStringLiteral("(?<![\\w\\\\])__(.+?)__(?!\\w)")), QStringLiteral("\\1"), {QStringLiteral("__")}},
        {plain(QStringLiteral("(?<![\\w\\\\])_([^_\\n]+)_(?!\\w)")), QStringLiteral("\\1"), {QStringLiteral("_")}},
        {plain(QStringLiteral("`+([^`]+)`+")), QStringLiteral("\\1"), {QStringLiteral("`")}},
        {plain(QStringLiteral("\\\\([\\\\`*_{}\\[\\]()#+\\-.!~>|])")), QStringLiteral("\\1"), {QStringLiteral("\\")}},
        {lines(QStringLiteral("[ \\t]+$")), {}, {}},
        {plain(QStringLiteral("\\n{3,}")), QStringLiteral("\n\n"), {QStringLiteral("\n\n\n")}},
    };
    return steps;
}

}  // namespace

QString stripMarkdown(const QString& text) {
    // Most texts carry no markup at all; then no pattern can match (the trailing blanks of its
    // one line go with the trim), and the passes are skipped.
    quint32 marks = marksIn(text);
    if (marks == 0) return text.trimmed();
    QString result = text;
    for (const Replacement& step : replacements()) {
        if (!mayMatch(step, result, marks)) continue;
        result.replace(step.pattern, step.replacement);
        // Steps only take characters away, but what a replacement writes ("* " becomes "- ").
        marks |= marksIn(step.replacement);
    }
    return result.trimmed();
}
