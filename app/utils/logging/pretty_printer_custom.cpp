/*
 * Turns a log entry into a framed block of text lines, from top border to bottom border. The log
 * method stacks the sections in a fixed order: error, stack frames, time, message. Frames come
 * from formatStackTrace, which first narrows the stack with filterStacktrace, and the time line
 * comes from getTime. A printer holds nothing but its constructor settings, while the start time
 * behind the elapsed part is shared by all printers and set by the first constructor or startTime
 * call.
 */
#include "utils/logging/pretty_printer_custom.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <vector>

namespace {

using Clock = std::chrono::system_clock;

std::optional<Clock::time_point>& runStartTime() {
    static std::optional<Clock::time_point> start;
    return start;
}

// A corner or tee plus lineLength dashes makes a border 120 characters wide. Text lines are
// neither cut nor padded to that width.
const QString topBorder = QStringLiteral("┌") + QString(PrettyPrinterCustom::lineLength, QChar(0x2500));
const QString middleBorder = QStringLiteral("├") + QString(PrettyPrinterCustom::lineLength, QChar(0x2504));
const QString bottomBorder = QStringLiteral("└") + QString(PrettyPrinterCustom::lineLength, QChar(0x2500));
const QString verticalLine = QStringLiteral("│ ");

// Levels without a case, trace among them, get an empty mark; log still adds its space, so their
// text begins one column further in.
QString levelMark(LogLevel level) {
    switch (level) {
        case LogLevel::debug: return QStringLiteral("🐛");
        case LogLevel::info: return QStringLiteral("💡");
        case LogLevel::warning: return QStringLiteral("⚠️");
        case LogLevel::error: return QStringLiteral("⛔");
        case LogLevel::fatal: return QStringLiteral("👾");
        default: return {};
    }
}

// 256-colour terminal codes; debug stays uncoloured.
std::optional<int> levelColour(LogLevel level) {
    switch (level) {
        case LogLevel::trace: return 244;
        case LogLevel::info: return 12;
        case LogLevel::warning: return 208;
        case LogLevel::error: return 196;
        case LogLevel::fatal: return 199;
        default: return std::nullopt;
    }
}

// "#<n> <function> (<module>+0x<offset>)"; function names carry their own parentheses,
// so the location is the last bracketed part.
const QRegularExpression& frameLinePattern() {
    // For "#3 foo(int) (libhalyx.so+0x1f)" the first group is "foo(int)" and the second
    // "libhalyx.so+0x1f".
    static const QRegularExpression pattern(QStringLiteral(R"(^#\d+\s+(.*)\s\(([^()]*)\)\s*$)"));
    return pattern;
}

// Frames of the logging machinery itself: the facade, the printer, the loggers and the
// outputs, and the stack capture. They say nothing about where an entry came from.
bool isLoggingFrame(const QString& line) {
    static const std::array<QString, 8> prefixes = {
        QStringLiteral("Fimber::"),        QStringLiteral("PrettyPrinterCustom::"),
        QStringLiteral("StackTrace::"),    QStringLiteral("boost::stacktrace::"),
        QStringLiteral("HalyxLogger::"),   QStringLiteral("LogFileOutput::"),
        QStringLiteral("LoggingQtMessageHook::"), QStringLiteral("ConsoleLogOutput::"),
    };
    const auto match = frameLinePattern().match(line);
    // A line that does not parse as a frame is not counted as logging, so formatStackTrace keeps
    // it.
    if (!match.hasMatch()) return false;
    const QString function = match.captured(1);
    for (const auto& prefix : prefixes) {
        if (function.startsWith(prefix)) return true;
    }
    return false;
}

// Halyx's own code: frames in its libraries or its executable, apart from the logging
// machinery.
bool isOwnFrame(const QString& line) {
    const auto match = frameLinePattern().match(line);
    if (!match.hasMatch()) return false;
    const QString location = match.captured(2);
    // Cutting at the last plus keeps one inside the module name: "libstdc++.so+0x10" gives
    // "libstdc++.so".
    const qsizetype plus = location.lastIndexOf(QLatin1Char('+'));
    const QString module = plus >= 0 ? location.left(plus) : location;
    return module.contains(QStringLiteral("halyx"), Qt::CaseInsensitive) && !isLoggingFrame(line);
}

QString twoDigits(qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

}  // namespace

PrettyPrinterCustom::PrettyPrinterCustom(bool colors, int stackTraceMethodCount, int stackTraceBeginIndex)
    : colors_(colors), stackTraceMethodCount_(stackTraceMethodCount), stackTraceBeginIndex_(stackTraceBeginIndex) {
    if (!runStartTime()) runStartTime() = Clock::now();
}

Clock::time_point PrettyPrinterCustom::startTime() {
    if (!runStartTime()) runStartTime() = Clock::now();
    return *runStartTime();
}

QStringList PrettyPrinterCustom::log(const LogEntry& entry) const {
    std::optional<QString> frames;
    const bool hasError = entry.error.isPresent();
    // Below warning an entry shows no frames: naming them costs more than the run's busiest
    // logging is worth (each frame is looked up in the symbol tables).
    const bool showsFrames = entry.level >= LogLevel::warning;
    if (showsFrames && (hasError || stackTraceMethodCount_ > 0)) {
        // A trace that came with the entry wins, as it may tell of an earlier place. One captured
        // here also holds the logging calls themselves, which formatStackTrace drops.
        const StackTrace stack = entry.stackTrace ? *entry.stackTrace : StackTrace::current();
        // An error gets its eight frames even from a printer whose own count is 0.
        frames = formatStackTrace(stack, hasError ? errorMethodCount : stackTraceMethodCount_);
    }

    QStringList lines;
    lines << topBorder;
    if (hasError) {
        for (const QString& line : entry.error.text().split(QLatin1Char('\n'))) lines << verticalLine + line;
        lines << middleBorder;
    }
    // With no frames the section goes together with its border, so no empty compartment appears.
    if (frames) {
        for (const QString& line : frames->split(QLatin1Char('\n'))) lines << verticalLine + line;
        lines << middleBorder;
    }
    lines << verticalLine + getTime(entry.time) << middleBorder;
    const QString mark = levelMark(entry.level);
    // Splitting keeps empty pieces, so an empty message still gives one marked line.
    for (const QString& line : entry.message.split(QLatin1Char('\n'))) {
        lines << verticalLine + mark + QLatin1Char(' ') + line;
    }
    lines << bottomBorder;

    if (const auto colour = levelColour(entry.level); colors_ && colour) {
        const QString prefix = QStringLiteral("\x1b[38;5;") + QString::number(*colour) + QLatin1Char('m');
        const QString suffix = QStringLiteral("\x1b[0m");
        // Colour is set and reset on each line, so every line stands alone when the output writes
        // them one by one.
        for (QString& line : lines) line = prefix + line + suffix;
    }
    return lines;
}

std::optional<QString> PrettyPrinterCustom::formatStackTrace(const StackTrace& stack, int count) const {
    static const QRegularExpression framePrefix(QStringLiteral(R"(#\d+\s+)"));
    QStringList frames;
    for (const QString& line : filterStacktrace(stack.toString()).split(QLatin1Char('\n'))) {
        // The filter keeps the neighbours of own frames, and those can be logging frames, so they
        // have to be removed here again.
        if (line.trimmed().isEmpty() || isLoggingFrame(line)) continue;
        frames << line;
    }
    QStringList formatted;
    // This is an end index, not the number of frames shown: a count of 8 with a begin index of 2
    // shows frames 2 to 7, six in all.
    const int limit = std::min<int>({count, maxMethodCount, static_cast<int>(frames.size())});
    for (int index = 0; index < limit; ++index) {
        if (index < stackTraceBeginIndex_) continue;
        QString line = frames[index];
        // Filtering leaves gaps in the stack's own numbers, so the old number is taken off and the
        // position in the filtered list put in its place.
        const auto match = framePrefix.match(line);
        if (match.hasMatch()) line.remove(match.capturedStart(), match.capturedLength());
        formatted << QLatin1Char('#') + QString::number(index) + QStringLiteral("   ") + line;
    }
    if (formatted.isEmpty()) return std::nullopt;
    return formatted.join(QLatin1Char('\n'));
}

QString PrettyPrinterCustom::filterStacktrace(const QString& stack) {
    const QStringList lines = stack.split(QLatin1Char('\n'));
    std::vector<bool> keep(static_cast<std::size_t>(lines.size()), false);
    bool anyOwn = false;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        if (!isOwnFrame(lines[index])) continue;
        anyOwn = true;
        // Two callees before an own frame and its caller after it.
        for (qsizetype around = std::max<qsizetype>(0, index - 2); around <= std::min(lines.size() - 1, index + 1);
             ++around) {
            keep[static_cast<std::size_t>(around)] = true;
        }
    }
    if (!anyOwn) return stack;
    QStringList kept;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        if (keep[static_cast<std::size_t>(index)]) kept << lines[index];
    }
    return kept.join(QLatin1Char('\n'));
}

QString PrettyPrinterCustom::getTime(Clock::time_point time) const {
    using namespace std::chrono;
    const qint64 sinceEpochMs = duration_cast<milliseconds>(time.time_since_epoch()).count();
    const QString clock = QDateTime::fromMSecsSinceEpoch(sinceEpochMs).time().toString(QStringLiteral("HH:mm:ss.zzz"));

    // An entry stamped before the start time gives a negative span. The sign is taken off first,
    // since division and remainder would otherwise put a minus into each part.
    qint64 elapsed = duration_cast<microseconds>(time - startTime()).count();
    QString sign;
    if (elapsed < 0) {
        sign = QStringLiteral("-");
        elapsed = -elapsed;
    }
    // Hours are neither wrapped nor padded, the other parts are: 3,725,000,042 microseconds become
    // "1:02:05.000042".
    const qint64 hours = elapsed / 3'600'000'000LL;
    const qint64 minutes = elapsed / 60'000'000LL % 60;
    const qint64 seconds = elapsed / 1'000'000LL % 60;
    const qint64 micros = elapsed % 1'000'000LL;
    const QString since = sign + QString::number(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') +
                          twoDigits(seconds) + QLatin1Char('.') +
                          QStringLiteral("%1").arg(micros, 6, 10, QLatin1Char('0'));
    return clock + QStringLiteral(" (+") + since + QLatin1Char(')');
}
