/*
 * Text helpers that keep no state between calls: an ordering that reads digit runs as numbers,
 * placeholder substitution, file name repair, and small trimming and filtering functions. The
 * ordering first splits both texts into pieces and then compares them pair by pair. The file name
 * check is defined through the repair, so the two cannot disagree. Digits and letters mean the
 * ASCII ones throughout, and splitting and filtering go by grapheme cluster where the other loops
 * go by UTF-16 unit.
 */
#include "utils/string_utils.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// QChar::isDigit would also accept the digits of other scripts.
bool isPlainDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool isPlainAlphanumeric(QChar c) { return isPlainDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Calls `visit` with each grapheme cluster of the text, in order.
template <typename Visit>
void forEachGrapheme(const QString& text, Visit visit) {
    // The finder starts at position 0, so each call gives the end of a cluster, then -1 after the
    // last one. The view passed on points into `text`, so a visitor must copy what it keeps.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (true) {
        const qsizetype end = finder.toNextBoundary();
        if (end < 0) break;
        if (end > start) visit(QStringView(text).mid(start, end - start));
        start = end;
    }
}

int sign(qint64 value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

int compareIntegers(qint64 a, qint64 b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Plain code-unit order: "B" before "a", digits before letters.
int compareCodeUnits(const QString& a, const QString& b) {
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x != y) return x < y ? -1 : 1;
    }
    // With a common start the shorter text comes first: "ab" before "abc".
    return sign(a.size() - b.size());
}

// Gives nothing for an empty or mixed piece, and also for a digit run beyond 64 signed bits, which
// the caller then compares as text.
std::optional<qint64> digitRunAsInteger(const QString& piece) {
    if (piece.isEmpty() || !std::all_of(piece.begin(), piece.end(), isPlainDigit)) return std::nullopt;
    bool ok = false;
    const qint64 value = piece.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

}  // namespace

// Cuts wherever a digit meets a non-digit, then drops everything but letters and digits from each
// piece. "Mod-1.10b" is cut into "Mod-", "1", ".", "10", "b" and gives "Mod", "1", "10", "b".
QStringList splitIntoAlphaAndNumeric(const QString& text) {
    QStringList pieces;
    qsizetype start = 0;
    auto addPiece = [&](qsizetype end) {
        QString kept;
        forEachGrapheme(text.mid(start, end - start), [&](QStringView grapheme) {
            // A letter with combining marks counts as a letter and stays whole.
            if (std::any_of(grapheme.begin(), grapheme.end(), isPlainAlphanumeric)) kept += grapheme;
        });
        // A piece of punctuation alone disappears, but the numbers around it stay apart: "1.2"
        // gives "1" and "2", not "12".
        if (!kept.isEmpty()) pieces.append(kept);
        start = end;
    };
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (isPlainDigit(text.at(i - 1)) != isPlainDigit(text.at(i))) addPiece(i);
    }
    // The last piece has no change of kind after it to end it. For empty text this adds nothing.
    addPiece(text.size());
    return pieces;
}

// "1.9" comes before "1.10" because 9 is less than 10 as a number. A result of 0 does not mean
// equal texts: "1.0", "1-0" and "01" all compare equal to "1".
int compareRecognizingNumbers(const QString& text, const QString& other) {
    const QStringList mine = splitIntoAlphaAndNumeric(text);
    const QStringList theirs = splitIntoAlphaAndNumeric(other);
    const QString padding = QStringLiteral("0");
    const qsizetype count = std::max(mine.size(), theirs.size());
    for (qsizetype i = 0; i < count; ++i) {
        // The shorter list is filled up with "0", so "1" equals "1.0" and comes before "1a", as
        // "0" sorts before "a".
        const QString& a = i < mine.size() ? mine.at(i) : padding;
        const QString& b = i < theirs.size() ? theirs.at(i) : padding;
        const auto numberA = digitRunAsInteger(a);
        const auto numberB = digitRunAsInteger(b);
        const int result = (numberA && numberB) ? compareIntegers(*numberA, *numberB) : compareCodeUnits(a, b);
        if (result != 0) return result;
    }
    return 0;
}

// For "%s of 100%%" with the values "5|6" the parts are "5", marked as substituted, and " of
// 100%", not marked. The value left over is ignored.
QList<SubstitutionPart> parseStarsectorSubstitutions(const QString& text,
                                                     const std::optional<QString>& values) {
    QStringList substitutions;
    // Splitting an empty string would give one empty value, which would use up the first
    // placeholder.
    if (values && !values->isEmpty()) {
        for (const QString& value : values->split(u'|')) substitutions.append(value.trimmed());
    }
    qsizetype nextValue = 0;

    QList<SubstitutionPart> parts;
    QString buffer;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        // A null character past the end lets a lone "%" at the end of the text fall through to the
        // plain branch.
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        if (c == u'%' && next == u'%') {
            buffer += u'%';
            // Both signs are consumed, so "%%s" becomes the literal text "%s" and not a
            // placeholder.
            i += 2;
        } else if (c == u'%' && next == u's') {
            if (!buffer.isEmpty()) {
                parts.append({buffer, false});
                buffer.clear();
            }
            const bool haveValue = nextValue < substitutions.size();
            // Once the values run out, the placeholder stays as "%s" but is still marked as a
            // substitution.
            parts.append({haveValue ? substitutions.at(nextValue++) : QStringLiteral("%s"), true});
            i += 2;
        } else {
            buffer += c;
            i += 1;
        }
    }
    if (!buffer.isEmpty()) parts.append({buffer, false});
    return parts;
}

QString replaceSubstitutions(const QString& text, const std::optional<QString>& values) {
    QString result;
    for (const SubstitutionPart& part : parseStarsectorSubstitutions(text, values)) result += part.text;
    return result;
}

// "HELLO_big" becomes "Hello Big". Runs of spaces survive, since the empty words between them are
// joined again.
QString toTitleCase(const QString& text) {
    if (text.isEmpty()) return text;
    QStringList words = QString(text).replace(u'_', u' ').split(u' ');
    for (QString& word : words) {
        if (!word.isEmpty()) word = word.left(1).toUpper() + word.mid(1).toLower();
    }
    return words.join(u' ');
}

// The rest keeps its case: "fooBar" gives "FooBar", where toTitleCase gives "Foobar".
QString capitalize(const QString& text) {
    if (text.isEmpty()) return text;
    return text.left(1).toUpper() + text.mid(1);
}

namespace {

// Characters no file or folder name of ours may hold: those Windows forbids, the number sign,
// and every character a file manager cannot show as itself (control characters, line and
// paragraph separators, and the invisible marks that turn the text's direction around).
bool isUnusableInFileName(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x20 || (u >= 0x7f && u <= 0x9f)) return true;
    switch (u) {
    case u'#': case u'<': case u'>': case u':': case u'"': case u'/': case u'\\': case u'|': case u'?': case u'*':
    case 0x200e: case 0x200f: case 0x2028: case 0x2029: case 0xfeff:
        return true;
    default:
        return (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069);
    }
}

}  // namespace

// Replaces first, then trims and shortens, so "a:b " gives "a_b". A name of nothing but spaces
// comes back empty.
QString fixFilenameForFileSystem(const QString& name) {
    constexpr qsizetype maxLength = 255;
    QString fixed;
    fixed.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // A complete pair is copied whole here, because the surrogate test below would turn each
        // half into "_".
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            fixed += c;
            fixed += name.at(++i);
            continue;
        }
        // Half of a surrogate pair would not encode to the file system.
        fixed += c.isSurrogate() || isUnusableInFileName(c) ? QChar(u'_') : c;
    }
    fixed = fixed.trimmed();
    // The length counts UTF-16 units. When a pair sits at indexes 254 and 255, the cut falls at
    // 254 and drops both halves.
    if (fixed.size() > maxLength) {
        // Never keep half of a surrogate pair: the name would not encode to the file system.
        const qsizetype cut = fixed.at(maxLength - 1).isHighSurrogate() ? maxLength - 1 : maxLength;
        fixed.truncate(cut);
        // The cut can leave a space at the new end.
        fixed = fixed.trimmed();
    }
    // The names of a folder itself and of its parent are no names of their own.
    if (fixed == QLatin1String(".") || fixed == QLatin1String("..")) fixed.fill(u'_');
    return fixed;
}

// Accepts exactly the names the repair leaves unchanged. Empty text needs its own test, since the
// repair returns it as it is.
bool isSafeFileName(const QString& name) { return !name.isEmpty() && fixFilenameForFileSystem(name) == name; }

QString truncateText(const QString& text, int maxLength) {
    if (text.size() <= maxLength) return text;
    // The ellipsis comes on top of `maxLength`: "abcdef" cut to 3 gives "abc…", four units long.
    return text.left(maxLength) + QStringLiteral("…");
}

QString takeWhile(const QString& text, const std::function<bool(QChar)>& test) {
    qsizetype count = 0;
    while (count < text.size() && test(text.at(count))) ++count;
    return text.left(count);
}

// Strips leading zeros, not spaces: "0070" gives "70", and "000" gives an empty string.
QString trimStart(const QString& text) {
    qsizetype count = 0;
    while (count < text.size() && text.at(count) == u'0') ++count;
    return text.mid(count);
}

QString removePrefix(const QString& text, const QString& prefix) {
    return text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

// Lines are split at "\n" alone, so `test` also sees a "\r" before it. When every line passes the
// test, the whole text is returned.
QString skipLinesWhile(const QString& text, const std::function<bool(const QString&)>& test) {
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!test(lines.at(i))) return lines.mid(i).join(u'\n');
    }
    return text;
}

// "Ship-Pack 2.0" gives "shippack20"; accented letters are dropped, not turned into plain ones.
QString alphanumericLower(const QString& text) {
    QString result;
    for (const QChar c : text.toLower()) {
        if (isPlainDigit(c) || (c >= u'a' && c <= u'z')) result += c;
    }
    return result;
}

bool equalsAnyIgnoreCase(const QString& text, const QStringList& candidates) {
    return std::any_of(candidates.begin(), candidates.end(), [&](const QString& candidate) {
        return text.compare(candidate, Qt::CaseInsensitive) == 0;
    });
}

// `test` gets a whole grapheme cluster, so a letter and its combining marks are kept or dropped
// together.
QString filter(const QString& text, const std::function<bool(const QString&)>& test) {
    QString result;
    forEachGrapheme(text, [&](QStringView grapheme) {
        const QString character = grapheme.toString();
        if (test(character)) result += character;
    });
    return result;
}

bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

bool isNullOrBlank(const std::optional<QString>& text) { return !text || isBlank(*text); }

bool isNotNullOrBlank(const std::optional<QString>& text) { return !isNullOrBlank(text); }

void appendAndPrint(QString& buffer, const QString& line,
                    const std::function<void(const QString&)>& print) {
    print(line);
    buffer += line;
    buffer += u'\n';
}

// The one-at-a-time hash over UTF-16 units. It relies on unsigned arithmetic wrapping around; a
// signed type would overflow with undefined behavior.
std::uint32_t stringHash(const QString& text) {
    std::uint32_t h = 0;
    for (const QChar c : text) {
        h += c.unicode();
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    // Keeps 30 bits and turns 0 into 1, so results lie between 1 and 0x3FFFFFFF. Empty text gives
    // 1.
    h &= 0x3FFFFFFFu;
    return h == 0 ? 1 : h;
}
