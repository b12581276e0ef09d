// The game's starsector.log (also a log the player drops or pastes): any text. The one-pass
// parse never fails; its error block lies in ascending line order, each line the log's own
// line under its number, and the views' cuts of every error line cover it exactly once.

#include "brannix/log_parser.h"
#include "fuzz_support.h"

#include <optional>

namespace {

// The lines as the parser counts them: "\n", "\r\n" and a lone "\r" each end one.
QList<QStringView> logLinesOf(const QString& text) {
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r')) continue;
        lines.append(QStringView(text).mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    lines.append(QStringView(text).mid(start));
    return lines;
}

void checkCuts(const QList<LogTextSegment>& segments, QStringView line, const char* view) {
    qsizetype position = 0;
    for (const LogTextSegment& segment : segments) {
        FUZZ_CHECK(segment.start == position && segment.length >= 0 && segment.start + segment.length <= line.size(),
                   QStringLiteral("the %1 cuts of an error line leave a gap or overlap: ").arg(QLatin1String(view)) +
                       line.left(200).toString());
        position += segment.length;
    }
    FUZZ_CHECK(position == line.size(), QStringLiteral("the %1 cuts of an error line do not reach its end: ")
                                            .arg(QLatin1String(view)) + line.left(200).toString());
}

}  // namespace

int fuzzGameLog(const std::uint8_t* data, std::size_t size) {
    const QString text = utf8Text(data, size);
    const std::optional<LogChips> chips = LogParser::parse(text);
    FUZZ_CHECK(chips.has_value(), QStringLiteral("a log fails to parse"));
    const QList<QStringView> lines = logLinesOf(text);
    // The player's highlight: a few characters of the log itself, so it is found.
    const QString highlight = text.left(std::min<qsizetype>(3, text.indexOf(QLatin1Char('\n')) < 0 ? 3 : text.indexOf(QLatin1Char('\n'))));
    int previous = 0;
    for (const LogLine& line : chips->errorBlock) {
        const int number = lineNumberOf(line);
        FUZZ_CHECK(number > previous && number <= lines.size(),
                   QStringLiteral("error line %1 out of order or beyond the log's %2 lines").arg(number).arg(lines.size()));
        previous = number;
        FUZZ_CHECK(fullErrorOf(line) == lines[number - 1],
                   QStringLiteral("error line %1 is not the log's line: ").arg(number) + fullErrorOf(line).left(200));
        checkCuts(spansWithModNames(fullErrorOf(line), highlight), fullErrorOf(line), "class name");
        checkCuts(highlightSpans(fullErrorOf(line), highlight), fullErrorOf(line), "highlight");
    }
    for (const ModEntry& mod : chips->modList.mods) {
        FUZZ_CHECK(chips->modList.isComplete || mod.modName.has_value(), QStringLiteral("a mod of the log has no name"));
    }
    return 0;
}
