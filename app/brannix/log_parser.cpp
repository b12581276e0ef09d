/*
 * Turns a log text into one record in a single pass, and cuts lines into segments for display.
 * LogParser::run splits the text into views, feeds them in order to parseLine and packs what the
 * members have gathered into LogChips. Two flags tell parseLine whether it is inside the mod list
 * or the error block, so the order of its steps matters. The views point into the parser's own
 * text, while the record holds copies. The segment functions at the end keep no state.
 */
#include "brannix/log_parser.h"

#include "utils/logging.h"

#include <QElapsedTimer>
#include <QStringMatcher>

#include <algorithm>

namespace {

// Compiled at once, so threads that share them only ever read them.
QRegularExpression compiled(const QString& pattern) {
    QRegularExpression expression(pattern);
    expression.optimize();
    return expression;
}

const QRegularExpression& modEntryRegex() {
    static const QRegularExpression regex = compiled(
        QStringLiteral(R"(.*-    +(?<name>.*) +\[id: (?<id>.*?)\] \[version +(?<version>.*?)\].*\(from .*)"));
    return regex;
}

// The namespace is greedy and runs to the last dot that still has an opening bracket after it:
// "\tat a.b.C.run(C.java:12)" gives namespace "a.b.C", method "run" and classAndLine "C.java:12".
const QRegularExpression& stacktraceRegex() {
    static const QRegularExpression regex =
        compiled(QStringLiteral(R"((?<at>\tat) (?<namespace>.*)\.(?<method>.*?)\((?<classAndLine>.*)\))"));
    return regex;
}

// The lazy namespace stops at the first dash with spaces around it: "12 [main] INFO a.B - Loading
// - done" gives "12", "[main]", "INFO", "a.B" and "Loading - done".
const QRegularExpression& logRegex() {
    static const QRegularExpression regex = compiled(QStringLiteral(
        R"((?<millis>\d*?) +(?<thread>\[.*?\]) +(?<level>\w+?) +(?<namespace>.*?) +- +(?<error>.*))"));
    return regex;
}

// Keeps a group that took no part in the match (none) apart from one that matched an empty text.
std::optional<QString> group(const QRegularExpressionMatch& match, QStringView name) {
    if (!match.hasCaptured(name)) return std::nullopt;
    return match.captured(name);
}

QString orNull(const std::optional<QString>& value) { return value ? *value : QStringLiteral("null"); }

// Lines end at a line feed, a carriage return, or both together; the ends are dropped.
QList<QStringView> splitLines(const QString& text) {
    // The views borrow the characters of `text`, which must outlive them unchanged; run passes the
    // member text_.
    QList<QStringView> lines;
    lines.reserve(text.size() / 80 + 1);
    const QChar* data = text.constData();
    const qsizetype size = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        if (c != u'\n' && c != u'\r') continue;
        lines.append(QStringView(data + start, i - start));
        // Skips the line feed of a pair, which would otherwise add an empty line and shift the
        // later line numbers. "a\r\n\nb" gives "a", an empty line and "b".
        if (c == u'\r' && i + 1 < size && data[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    // A final line end adds no empty line.
    if (start < size) lines.append(QStringView(data + start, size - start));
    return lines;
}

// Each prefix ends in a dot so that it matches whole name parts: "sound." covers "sound.Player"
// but not "soundpack.Player".
const QStringList& libraryPrefixes() {
    static const QStringList prefixes = {
        QStringLiteral("com.fs."),          QStringLiteral("sound."),        QStringLiteral("zzz."),
        QStringLiteral("java."),            QStringLiteral("javax."),        QStringLiteral("jdk."),
        QStringLiteral("sun."),             QStringLiteral("com.sun."),      QStringLiteral("org.lwjgl."),
        QStringLiteral("org.apache."),      QStringLiteral("org.json."),     QStringLiteral("org.codehaus."),
        QStringLiteral("de.unkrig."),       QStringLiteral("com.thoughtworks."), QStringLiteral("net.java.games."),
        QStringLiteral("com.jcraft."),      QStringLiteral("com.luciad."),
    };
    return prefixes;
}

}  // namespace

ModEntry ModEntry::tryCreate(QStringView line) {
    const QRegularExpressionMatch match = modEntryRegex().match(line);
    if (!match.hasMatch()) return {};
    return ModEntry{group(match, u"name"), group(match, u"id"), group(match, u"version")};
}

QString ModEntry::toString() const {
    // One call with three arguments fills the places in a single pass, so a "%2" inside a mod name
    // stays as it is.
    return QStringLiteral("ModEntry{modName: %1, modId: %2, modVersion: %3}")
        .arg(orNull(modName), orNull(modId), orNull(modVersion));
}

std::optional<GeneralErrorLogLine> GeneralErrorLogLine::tryCreate(int lineNumber, QStringView line) {
    const QRegularExpressionMatch match = logRegex().match(line);
    if (!match.hasMatch()) return std::nullopt;
    return GeneralErrorLogLine{lineNumber,           line.toString(),           group(match, u"millis"),
                               group(match, u"thread"), group(match, u"level"), group(match, u"namespace"),
                               group(match, u"error")};
}

std::optional<StacktraceLogLine> StacktraceLogLine::tryCreate(int lineNumber, QStringView line) {
    // Every stack-trace line has a tab before "at": the common lines without one skip the pattern.
    if (!line.contains(u'\t')) return std::nullopt;
    const QRegularExpressionMatch match = stacktraceRegex().match(line);
    if (!match.hasMatch()) return std::nullopt;
    return StacktraceLogLine{lineNumber,           line.toString(),          group(match, u"at"),
                             group(match, u"namespace"), group(match, u"method"), group(match, u"classAndLine")};
}

int lineNumberOf(const LogLine& line) {
    return std::visit([](const auto& kind) { return kind.lineNumber; }, line);
}

const QString& fullErrorOf(const LogLine& line) {
    // Without the spelled-out return type the lambda would return a copy, and the function a
    // reference to a dead temporary. The reference lasts as long as `line` does.
    return std::visit([](const auto& kind) -> const QString& { return kind.fullError; }, line);
}

qsizetype longestErrorLength(const QList<LogLine>& lines) {
    qsizetype longest = 0;
    for (const LogLine& line : lines) longest = std::max(longest, fullErrorOf(line).size());
    return longest;
}

QDebug operator<<(QDebug debug, const LogChips& chips) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "LogChips(" << chips.gameVersion.value_or(QStringLiteral("null")) << ", "
                    << chips.modList.mods.size() << " mods, " << chips.errorBlock.size() << " error lines)";
    return debug;
}

// threadPattern_ drops the brackets: "12 [Thread-3] ERROR x" gives "Thread-3". csvModPattern_
// takes what lies between the last backslash and a closing bracket at the line's end:
// "C:\mods\Foo]" gives "Foo".
LogParser::LogParser(const QString& text)
    : text_(text),
      gameVersionPattern_(QStringLiteral(" - Starting Starsector (.*?) launcher")),
      osPattern_(QStringLiteral("  - OS: *(.*)")),
      javaPattern_(QStringLiteral(".*Java version: *(.*)")),
      threadPattern_(QStringLiteral(R"(\d+ \[(.*?)\] .+)")),
      csvModPattern_(QStringLiteral(R"(\\(?<modname>[^\\]+)]$)")) {}

std::optional<LogChips> LogParser::parse(const QString& text) {
    try {
        LogParser parser(text);
        return parser.run();
    } catch (...) {
        Fimber::e(QStringLiteral("Parsing failed."), std::current_exception());
        return std::nullopt;
    }
}

LogChips LogParser::run() {
    QElapsedTimer stopwatch;
    stopwatch.start();
    lines_ = splitLines(text_);
    for (qsizetype i = 0; i < lines_.size(); ++i) parseLine(i);

    UserMods modList;
    if (!blockMods_.isEmpty()) {
        modList = UserMods{blockMods_, true};
    } else {
        QList<ModEntry> sorted = csvMods_;
        // Entries of csvMods_ are made with a name, so the comparison reads it unchecked. The
        // order goes by character code: "Zeta" comes before "alpha".
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const ModEntry& a, const ModEntry& b) { return *a.modName < *b.modName; });
        modList = UserMods{sorted, false};
    }
    const qint64 timeTaken = stopwatch.elapsed();
    LogChips chips{std::nullopt,
                   gameVersion_,
                   os_,
                   javaVersion_,
                   modList,
                   errors_,
                   longestErrorLength(errors_),
                   timeTaken,
                   QDateTime::currentDateTime()};
    Fimber::i(QStringLiteral("Parsing took %1 ms").arg(timeTaken));
    const QList<LogLine>& errors = errors_;
    Fimber::v([&errors] {
        QStringList shown;
        for (const LogLine& line : errors) {
            // The log text goes in last, so that a "%1" inside it is not taken for a place to
            // fill.
            shown.append(QStringLiteral("\n%1-%2").arg(lineNumberOf(line)).arg(fullErrorOf(line)));
        }
        return QLatin1Char('[') + shown.join(QStringLiteral(", ")) + QLatin1Char(']');
    });
    return chips;
}

std::optional<QStringView> LogParser::threadOf(QStringView line) const {
    const QRegularExpressionMatch match = threadPattern_.match(line);
    if (!match.hasMatch()) return std::nullopt;
    // The view points into the log text rather than into the match, so it stays valid after this
    // call.
    return match.capturedView(1);
}

void LogParser::parseLine(qsizetype index) {
    const QStringView line = lines_[index];
    const int lineNumber = static_cast<int>(index + 1);
    Fimber::v([&index, &line] { return QStringLiteral("Parsing line %1: %2").arg(index).arg(line); });

    // Each of the three is looked for until a line yields it, even an empty text.
    const auto findOnce = [line](std::optional<QString>& value, QStringView marker, const QRegularExpression& pattern) {
        // The plain text test keeps the pattern off lines without the marker. A line that has the
        // marker but does not fit the pattern leaves the value open for a later line.
        if (value || !line.contains(marker)) return;
        const QRegularExpressionMatch match = pattern.match(line);
        if (match.hasMatch()) value = match.captured(1);
    };
    findOnce(gameVersion_, u" - Starting Starsector ", gameVersionPattern_);
    findOnce(os_, u"  - OS: ", osPattern_);
    findOnce(javaVersion_, u"Java version: ", javaPattern_);

    // The long markers skip through a line by their length instead of testing every position;
    // matched against every line of logs of tens of megabytes.
    static const QStringMatcher modListFinished(u"Mod list finished");
    static const QStringMatcher modListStarts(u"Running with the following mods");
    static const QStringMatcher csvLoading(u"Loading CSV data from ");
    const auto holds = [line](const QStringMatcher& marker) { return marker.indexIn(line) >= 0; };

    // The end marker is tested before the line is stored and the start marker after it, so neither
    // marker line stays as an entry: start, A, B, end stores A and B. A later start clears the
    // list, so a second block replaces the first.
    if (holds(modListFinished)) {
        readingModList_ = false;
        QStringList entries;
        for (const ModEntry& entry : blockMods_) entries.append(entry.toString());
        Fimber::i(QStringLiteral("Modlist: ") + entries.join(QLatin1Char('\n')));
    }
    if (readingModList_) blockMods_.append(ModEntry::tryCreate(line));
    if (holds(modListStarts)) {
        readingModList_ = true;
        Fimber::i(QStringLiteral("Found modlist block at line %1.").arg(index));
        blockMods_.clear();
    }

    // Closing comes before the error test, which may reopen the block: "12 [Thread-3] ERROR x"
    // does both and is stored. With the steps swapped that line would be lost. Lines with none of
    // these marks, such as the usual stack-trace lines, leave the flag alone.
    if (line.contains(u"[Thread-") || line.contains(u"[main]") || line.contains(u" INFO ")) readingErrors_ = false;

    if (line.contains(u"ERROR")) {
        if (const std::optional<QStringView> thread = threadOf(line)) {
            // Must run before the error line itself is stored below, or the earlier line would
            // land after it and break the ascending order.
            walkBackToPreviousEntry(index, line, *thread);
        }
        readingErrors_ = true;
    }

    // Names from CSV lines are a fallback for a log without a mod-list block, so they are not
    // gathered while block entries exist. The set drops a name seen before.
    if (blockMods_.isEmpty() && holds(csvLoading)) {
        const QRegularExpressionMatch match = csvModPattern_.match(line);
        if (match.hasCaptured(u"modname")) {
            const QString name = match.captured(u"modname");
            if (!csvModNames_.contains(name)) {
                csvModNames_.insert(name);
                csvMods_.append(ModEntry{name, std::nullopt, std::nullopt});
            }
        }
    }

    // The first kind that fits wins and the unknown kind takes the rest, so each line inside the
    // block adds one entry.
    if (readingErrors_) {
        if (auto stacktrace = StacktraceLogLine::tryCreate(lineNumber, line)) {
            errors_.append(std::move(*stacktrace));
        } else if (auto general = GeneralErrorLogLine::tryCreate(lineNumber, line)) {
            errors_.append(std::move(*general));
        } else {
            errors_.append(UnknownLogLine{lineNumber, line.toString()});
        }
    }
}

// The nearest earlier line of the same thread joins the error block before the error line: it
// is usually what the game was doing. The walk ends at the last line already in the block (the
// block is in ascending order, so no earlier one can be), which keeps a run of errors cheap.
void LogParser::walkBackToPreviousEntry(qsizetype index, QStringView line, QStringView thread) {
    Fimber::v([&line] { return QStringLiteral("Looking for previous log entry for line '%1'.").arg(line); });
    // 0 is no line number, so with an empty block the walk can go back to the first line.
    const qsizetype lastInBlock = errors_.isEmpty() ? 0 : lineNumberOf(errors_.last());
    for (qsizetype j = index - 1; j >= 0; --j) {
        if (j + 1 == lastInBlock) break;
        const std::optional<QStringView> otherThread = threadOf(lines_[j]);
        if (otherThread && *otherThread == thread) {
            const int number = static_cast<int>(j + 1);
            if (auto general = GeneralErrorLogLine::tryCreate(number, lines_[j])) {
                errors_.append(std::move(*general));
            } else {
                errors_.append(UnknownLogLine{number, lines_[j].toString()});
            }
            break;
        }
    }
    Fimber::v([] { return QStringLiteral("Found it."); });
}

// Two dots are the minimum, so a file name such as "Main.java" is not taken for a class name,
// while "a.b.Main$1" is.
const QRegularExpression& classNameInTextPattern() {
    static const QRegularExpression pattern =
        compiled(QStringLiteral(R"([a-zA-Z_$][a-zA-Z0-9_$]*(?:\.[a-zA-Z_$][a-zA-Z0-9_$]*){2,})"));
    return pattern;
}

bool isModClassName(QStringView name) {
    if (name.isNull()) return false;
    const qsizetype slash = name.lastIndexOf(u'/');
    // "app//java.lang.Thread" is judged as "java.lang.Thread"; with the part before the slash left
    // on, no library prefix would match.
    if (slash >= 0) name = name.mid(slash + 1);
    if (!name.contains(u'.')) return false;
    for (const QString& prefix : libraryPrefixes()) {
        if (name.startsWith(prefix)) return false;
    }
    return true;
}

QDebug operator<<(QDebug debug, const LogTextSegment& segment) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "LogTextSegment(" << segment.start << ", " << segment.length
                    << (segment.isModClassName ? ", mod" : "") << (segment.isHighlighted ? ", highlighted" : "") << ")";
    return debug;
}

QList<LogTextSegment> highlightSpans(QStringView text, QStringView highlight, bool asModClassName) {
    if (text.isEmpty() || highlight.isEmpty()) return {LogTextSegment{0, text.size(), asModClassName, false}};
    QList<LogTextSegment> segments;
    qsizetype position = 0;
    // The highlight is not empty here, so position grows with each hit and the loop ends. Hits do
    // not overlap. "abcABd" with "ab" gives (0, 2) highlighted, (2, 1), (3, 2) highlighted and (5,
    // 1).
    while (true) {
        const qsizetype found = text.indexOf(highlight, position, Qt::CaseInsensitive);
        if (found < 0) break;
        if (found > position) segments.append(LogTextSegment{position, found - position, asModClassName, false});
        segments.append(LogTextSegment{found, highlight.size(), asModClassName, true});
        position = found + highlight.size();
    }
    if (position < text.size()) segments.append(LogTextSegment{position, text.size() - position, asModClassName, false});
    return segments;
}

// The segments cover the text in order without gaps. "in x.y.Z ok" without a highlight gives (0,
// 3), (3, 5) as a mod class name and (8, 3).
QList<LogTextSegment> spansWithModNames(QStringView text, QStringView highlight) {
    if (text.isEmpty()) return {LogTextSegment{0, text.size(), false, false}};
    QList<LogTextSegment> segments;
    const auto appendShifted = [&segments](const QList<LogTextSegment>& part, qsizetype offset) {
        for (LogTextSegment segment : part) {
            // highlightSpans counts from the start of the part it was given; the offset turns that
            // into a place in the whole text.
            segment.start += offset;
            segments.append(segment);
        }
    };
    qsizetype lastEnd = 0;
    bool accepted = false;
    QRegularExpressionMatchIterator matches = classNameInTextPattern().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // lastEnd stays put, so a library's class name is cut as part of the plain text around it.
        if (!isModClassName(match.capturedView(0))) continue;
        accepted = true;
        const qsizetype start = match.capturedStart(0);
        if (start > lastEnd) appendShifted(highlightSpans(text.mid(lastEnd, start - lastEnd), highlight), lastEnd);
        appendShifted(highlightSpans(match.capturedView(0), highlight, true), start);
        lastEnd = match.capturedEnd(0);
    }
    if (!accepted) return highlightSpans(text, highlight);
    if (lastEnd < text.size()) appendShifted(highlightSpans(text.mid(lastEnd), highlight), lastEnd);
    return segments;
}
