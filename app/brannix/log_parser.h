#pragma once

// The game's log ("starsector.log") condensed in one pass into what the player needs: the game
// version, OS and Java version the game reported, the mods it loaded, and the error block (each
// error line with the line that led up to it and the stack-trace lines after it). Pure text in,
// a record out: no input or output of its own, so it runs on the background worker.

#include <QDateTime>
#include <QDebug>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringView>

#include <optional>
#include <variant>

// One mod of the log's mod list. Entries rebuilt from CSV loading lines carry a name only.
struct ModEntry {
    std::optional<QString> modName;
    std::optional<QString> modId;
    std::optional<QString> modVersion;

    // Always an entry: its fields are empty when the line is not a mod-list line.
    static ModEntry tryCreate(QStringView line);
    // "ModEntry{modName: <modName>, modId: <modId>, modVersion: <modVersion>}", absent as "null".
    QString toString() const;

    bool operator==(const ModEntry&) const = default;
};

struct UserMods {
    QList<ModEntry> mods;
    // True when the list came from the game's mod-list block, false when rebuilt from the
    // "Loading CSV data from " lines.
    bool isComplete = false;

    bool operator==(const UserMods&) const = default;
};

// The three kinds of error-block line. Every line has its 1-based number in the log and the
// whole line as read; a group that took no part in the match is absent.
struct GeneralErrorLogLine {
    int lineNumber = 0;
    QString fullError;
    std::optional<QString> millis;
    // With its square brackets.
    std::optional<QString> thread;
    std::optional<QString> level;
    std::optional<QString> namespaceName;
    std::optional<QString> error;

    static std::optional<GeneralErrorLogLine> tryCreate(int lineNumber, QStringView line);
    bool operator==(const GeneralErrorLogLine&) const = default;
};

struct StacktraceLogLine {
    int lineNumber = 0;
    QString fullError;
    // The tab and "at".
    std::optional<QString> at;
    std::optional<QString> namespaceName;
    std::optional<QString> method;
    std::optional<QString> classAndLine;

    static std::optional<StacktraceLogLine> tryCreate(int lineNumber, QStringView line);
    bool operator==(const StacktraceLogLine&) const = default;
};

struct UnknownLogLine {
    int lineNumber = 0;
    QString fullError;

    bool operator==(const UnknownLogLine&) const = default;
};

using LogLine = std::variant<GeneralErrorLogLine, StacktraceLogLine, UnknownLogLine>;
int lineNumberOf(const LogLine& line);
const QString& fullErrorOf(const LogLine& line);

// The result of one parse.
struct LogChips {
    // Not set by the parser: the log state copies it from the file it read (none for pasted text).
    std::optional<QString> filePath;
    std::optional<QString> gameVersion;
    std::optional<QString> os;
    std::optional<QString> javaVersion;
    UserMods modList;
    // In ascending line order.
    QList<LogLine> errorBlock;
    // The characters of the longest line of `errorBlock`, found while parsing so the views need
    // not walk every line on the UI thread; none in a record made by hand.
    std::optional<qsizetype> longestErrorLength;
    // Milliseconds from the start of the parse to the end of the line pass and the mod list.
    qint64 timeTaken = 0;
    // Local time when the record was made.
    QDateTime lastUpdated;

    bool operator==(const LogChips&) const = default;
};
QDebug operator<<(QDebug debug, const LogChips& chips);
// The characters of the longest of the lines' full texts (0 without lines).
qsizetype longestErrorLength(const QList<LogLine>& lines);

class LogParser {
public:
    // The log's record, or none when the parse failed (logged as "Parsing failed.").
    static std::optional<LogChips> parse(const QString& text);

private:
    explicit LogParser(const QString& text);
    LogChips run();
    void parseLine(qsizetype index);
    void walkBackToPreviousEntry(qsizetype index, QStringView line, QStringView thread);
    std::optional<QStringView> threadOf(QStringView line) const;

    QString text_;
    QList<QStringView> lines_;
    std::optional<QString> gameVersion_;
    std::optional<QString> os_;
    std::optional<QString> javaVersion_;
    bool readingModList_ = false;
    bool readingErrors_ = false;
    QList<ModEntry> blockMods_;
    QList<LogLine> errors_;
    QList<ModEntry> csvMods_;
    QSet<QString> csvModNames_;
    // Compiled per parse; the line-kind patterns are shared.
    QRegularExpression gameVersionPattern_;
    QRegularExpression osPattern_;
    QRegularExpression javaPattern_;
    QRegularExpression threadPattern_;
    QRegularExpression csvModPattern_;
};

// Three or more identifiers joined by dots: a class name inside a line of text.
const QRegularExpression& classNameInTextPattern();
// Whether a class name (after the last "/" when it has one) belongs to a mod rather than to the
// game, Java or a library the game ships. A null view is no class name.
bool isModClassName(QStringView name);

// A piece of an error line for the views: where it lies in the line, whether it is a mod's
// class name, whether it matches the user's highlight text.
struct LogTextSegment {
    qsizetype start = 0;
    qsizetype length = 0;
    bool isModClassName = false;
    bool isHighlighted = false;

    bool operator==(const LogTextSegment&) const = default;
};
QDebug operator<<(QDebug debug, const LogTextSegment& segment);
// The text cut at each occurrence of `highlight`, compared without case; one plain segment when
// either is empty. `asModClassName` marks every segment.
QList<LogTextSegment> highlightSpans(QStringView text, QStringView highlight, bool asModClassName = false);
// The text cut around the mod class names in it, each part then cut by `highlight`.
QList<LogTextSegment> spansWithModNames(QStringView text, QStringView highlight);
