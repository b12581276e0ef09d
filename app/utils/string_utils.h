#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

// Text helpers shared by every subsystem. All are pure.

// ---- Natural comparison of version-like texts ----

// Cuts a text into runs of digits and runs of other characters, keeps only the ASCII
// letters and digits of each run and drops runs left empty: "1.10.2-rc1" gives
// 1, 10, 2, rc, 1, and "a.b" gives the single run "ab".
QStringList splitIntoAlphaAndNumeric(const QString& text);

// Compares two texts run by run (see splitIntoAlphaAndNumeric): digit runs as numbers,
// everything else by UTF-16 code units; a text with fewer runs is padded with "0".
// So "1.2" equals "1.2.0", "1.9" < "1.10" and "1.0" < "1.0-rc1". Negative, 0 or positive.
int compareRecognizingNumbers(const QString& text, const QString& other);

// ---- The game's "%s" substitutions ----

// One piece of a text after substitution; a piece that replaced a "%s" (or a "%s" left
// over because the values ran out) is a substitution, so it can be highlighted.
struct SubstitutionPart {
    QString text;
    bool isSubstitution = false;

    bool operator==(const SubstitutionPart&) const = default;
};

// Splits a description into plain and substituted pieces. `values` is the game's
// "|"-separated list; each value is trimmed. "%%" is one "%", a "%" before anything other
// than "s" or "%" stays as it is.
QList<SubstitutionPart> parseStarsectorSubstitutions(const QString& text,
                                                     const std::optional<QString>& values);

// The text with its placeholders filled in (the pieces above, joined).
QString replaceSubstitutions(const QString& text, const std::optional<QString>& values);

// ---- Texts ----

// Underscores become spaces and every space-separated word gets an upper-case first
// character and a lower-case rest; runs of spaces are kept.
QString toTitleCase(const QString& text);

// The first character in upper case, the rest unchanged.
QString capitalize(const QString& text);

// One file or folder name that every file system accepts and a file manager shows as it is,
// made from text from outside (a mod's name, id or version, a folder name inside an archive):
// reserved characters, control characters and invisible direction marks become "_", surrounding
// white space goes, the name is cut to 255 characters, and "." or ".." become underscores, so it
// never names a folder itself or leaves one. Empty when nothing is left. Every name of ours made
// from such text passes through here.
QString fixFilenameForFileSystem(const QString& name);
// Whether the name can be used as one file or folder name as it is: not empty, and left
// unchanged by fixFilenameForFileSystem.
bool isSafeFileName(const QString& name);

// The text cut to `maxLength` characters with "…" appended, when it is longer. (Not called
// truncate: that name is the POSIX call that cuts a file.)
QString truncateText(const QString& text, int maxLength);

// The leading characters that pass the test.
QString takeWhile(const QString& text, const std::function<bool(QChar)>& test);

// The text without its leading "0" characters (an all-zero forum thread id becomes empty).
QString trimStart(const QString& text);

// The text without `prefix` when it starts with it, else the text unchanged.
QString removePrefix(const QString& text, const QString& prefix);

// Drops the leading lines that pass the test. When every line passes, nothing is dropped.
QString skipLinesWhile(const QString& text, const std::function<bool(const QString&)>& test);

// Lower case with everything but a-z and 0-9 removed.
QString alphanumericLower(const QString& text);

bool equalsAnyIgnoreCase(const QString& text, const QStringList& candidates);

// The user-perceived characters (grapheme clusters) that pass the test, in order.
QString filter(const QString& text, const std::function<bool(const QString&)>& test);

// Empty or white space only.
bool isBlank(const QString& text);
bool isNullOrBlank(const std::optional<QString>& text);
bool isNotNullOrBlank(const std::optional<QString>& text);

// Hands the line to `print`, then appends it and a line feed to `buffer`.
void appendAndPrint(QString& buffer, const QString& line,
                    const std::function<void(const QString&)>& print);

// A one-at-a-time hash over the UTF-16 code units, kept to 30 bits and never 0: the ids and
// stored keys made from it stay the same from run to run and match those of earlier releases.
std::uint32_t stringHash(const QString& text);
