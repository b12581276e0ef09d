/*
 * Splits log lines into toned pieces, works out which characters a selection covers, and offers
 * the lines as a list model. logLinePieces decides what a row shows; shownLineText joins its
 * pieces, and selectedRowPieces cuts that text to the ranges from rowCoverage. Selection offsets
 * therefore count characters of the joined pieces, not of the raw log line.
 * tabularSelectionTransform lays out the cut rows as text in two columns.
 */
#include "brannix/log_lines_model.h"

#include <algorithm>

namespace {

// Cuts the text where the highlight starts and ends. The pieces share one tone and differ in their
// highlight flag.
void appendCut(QList<LogLinePiece>& pieces, const QString& text, LogPieceTone tone, QStringView highlight) {
    for (const LogTextSegment& segment : highlightSpans(text, highlight)) {
        pieces.append(LogLinePiece{text.mid(segment.start, segment.length), tone, segment.isHighlighted});
    }
}

// Mod class names in their own tone, the rest in `tone`.
void appendWithModNames(QList<LogLinePiece>& pieces, const QString& text, LogPieceTone tone, QStringView highlight) {
    for (const LogTextSegment& segment : spansWithModNames(text, highlight)) {
        pieces.append(LogLinePiece{text.mid(segment.start, segment.length),
                                   segment.isModClassName ? LogPieceTone::modClass : tone, segment.isHighlighted});
    }
}

}  // namespace

QDebug operator<<(QDebug debug, const LogLinePiece& piece) {
    // Restores the stream's spacing on return, so nospace does not affect what the caller prints
    // next.
    QDebugStateSaver saver(debug);
    debug.nospace() << "LogLinePiece(" << piece.text << ", " << static_cast<int>(piece.tone)
                    << (piece.isHighlighted ? ", highlighted" : "") << ")";
    return debug;
}

// The spaces and punctuation added here are part of the row's text, so changing them shifts
// selection offsets and changes what is copied. The highlight may split pieces but must not alter
// the text they join to, because shownLineText leaves it out.
QList<LogLinePiece> logLinePieces(const LogLine& line, QStringView highlight) {
    QList<LogLinePiece> pieces;
    // A piece whose field is absent shows nothing, its leading space or punctuation included.
    const auto field = [&](const QString& lead, const std::optional<QString>& value, LogPieceTone tone) {
        if (value) appendCut(pieces, lead + *value, tone, highlight);
    };
    if (const auto* general = std::get_if<GeneralErrorLogLine>(&line)) {
        field(QString(), general->millis, LogPieceTone::normal);
        field(QStringLiteral(" "), general->thread, LogPieceTone::faint);
        field(QStringLiteral(" "), general->level, LogPieceTone::normal);
        const bool modNamespace = general->namespaceName && isModClassName(*general->namespaceName);
        field(QStringLiteral(" "), general->namespaceName, modNamespace ? LogPieceTone::modClass : LogPieceTone::dim);
        if (general->error) appendWithModNames(pieces, QStringLiteral(" ") + *general->error, LogPieceTone::bright, highlight);
    } else if (const auto* frame = std::get_if<StacktraceLogLine>(&line)) {
        // The namespace decides the tone of the whole frame: in a mod's frame the method and the
        // place stand out, and the namespace itself is a shade dimmer.
        const bool mod = frame->namespaceName && isModClassName(*frame->namespaceName);
        appendCut(pieces, QStringLiteral("    "), LogPieceTone::dim, highlight);
        field(QString(), frame->at, LogPieceTone::faint);
        field(QStringLiteral(" "), frame->namespaceName, mod ? LogPieceTone::modClassDim : LogPieceTone::dim);
        field(QStringLiteral("."), frame->method, mod ? LogPieceTone::modClass : LogPieceTone::dim);
        if (frame->classAndLine) {
            appendCut(pieces, QStringLiteral("(") + *frame->classAndLine + QStringLiteral(")"),
                      mod ? LogPieceTone::modClass : LogPieceTone::dim, highlight);
        }
    } else {
        appendWithModNames(pieces, fullErrorOf(line), LogPieceTone::dim, highlight);
    }
    return pieces;
}

QString lineNumberCell(const LogLine& line) { return QString::number(lineNumberOf(line)) + QStringLiteral("    "); }

QString shownLineText(const LogLine& line) {
    QString text;
    for (const LogLinePiece& piece : logLinePieces(line)) text += piece.text;
    return text;
}

// Gives the range from the first character up to, but not including, the end. In "foo.bar", offset
// 3 lies before the dot but right after "foo", so it gives 0 to 3; offset 4 gives 4 to 7.
std::pair<qsizetype, qsizetype> wordAround(const QString& text, qsizetype offset) {
    if (text.isEmpty()) return {0, 0};
    const auto kind = [](QChar c) {
        if (c.isLetterOrNumber() || c == u'_') return 0;
        if (c.isSpace()) return 1;
        return 2;
    };
    // An offset at the end of the text means its last character. The empty text had to be dealt
    // with first, as the upper bound would be -1.
    qsizetype at = std::clamp<qsizetype>(offset, 0, text.size() - 1);
    // The offset is a place between characters: right after a word it still means that word.
    if (kind(text.at(at)) != 0 && at > 0 && kind(text.at(at - 1)) == 0) --at;
    const int wanted = kind(text.at(at));
    qsizetype from = at;
    qsizetype to = at + 1;
    // Punctuation is a word of its own character, so a double click on "." takes just the dot.
    if (wanted == 2) return {from, to};
    while (from > 0 && kind(text.at(from - 1)) == wanted) --from;
    while (to < text.size() && kind(text.at(to)) == wanted) ++to;
    return {from, to};
}

LogRowCoverage rowCoverage(int row, const LogTextPosition& start, const LogTextPosition& end, qsizetype numberLength,
                           qsizetype lineLength) {
    LogRowCoverage coverage;
    if (row < start.row || row > end.row) return coverage;
    const auto clamp = [](qsizetype offset, qsizetype length) { return std::clamp<qsizetype>(offset, 0, length); };
    const bool startsHere = row == start.row;
    const bool endsHere = row == end.row;
    // The number cell comes first in reading order, then the line.
    if (!(startsHere && start.part == LogTextPart::line)) {
        coverage.numberFrom = startsHere ? clamp(start.offset, numberLength) : 0;
        coverage.numberTo =
            endsHere && end.part == LogTextPart::number ? clamp(end.offset, numberLength) : numberLength;
    }
    if (!(endsHere && end.part == LogTextPart::number)) {
        coverage.lineFrom = startsHere && start.part == LogTextPart::line ? clamp(start.offset, lineLength) : 0;
        coverage.lineTo = endsHere ? clamp(end.offset, lineLength) : lineLength;
    }
    // A range that runs backwards becomes empty. selectedRowPieces passes the difference to mid as
    // a length, and there -1 would mean the whole rest of the text.
    if (coverage.numberTo < coverage.numberFrom) coverage.numberTo = coverage.numberFrom;
    if (coverage.lineTo < coverage.lineFrom) coverage.lineTo = coverage.lineFrom;
    return coverage;
}

QList<LogRowPieces> selectedRowPieces(const QList<LogLine>& lines, const LogTextPosition& start,
                                      const LogTextPosition& end) {
    QList<LogRowPieces> rows;
    // Rows past the end are left out; with no lines `last` is -1 and the loop does not run.
    const int last = std::min(end.row, static_cast<int>(lines.size()) - 1);
    for (int row = std::max(start.row, 0); row <= last; ++row) {
        const QString number = lineNumberCell(lines[row]);
        const QString line = shownLineText(lines[row]);
        const LogRowCoverage coverage = rowCoverage(row, start, end, number.size(), line.size());
        if (!coverage.coversNumber() && !coverage.coversLine()) continue;
        rows.append({number.mid(coverage.numberFrom, coverage.numberTo - coverage.numberFrom),
                     line.mid(coverage.lineFrom, coverage.lineTo - coverage.lineFrom)});
    }
    return rows;
}

QString tabularSelectionTransform(const QList<LogRowPieces>& rows) {
    qsizetype width = 0;
    for (const LogRowPieces& row : rows) width = std::max(width, row.first.size());
    QString text;
    for (const LogRowPieces& row : rows) {
        if (!text.isEmpty()) text += QLatin1Char('\n');
        // Without any number cell there is no first column either.
        if (width > 0) text += row.first.leftJustified(width) + QLatin1Char(' ');
        text += row.second;
    }
    // Only the end is trimmed: the padding of a first row that starts inside its line keeps
    // that line in its column.
    qsizetype size = text.size();
    while (size > 0 && text.at(size - 1).isSpace()) --size;
    text.truncate(size);
    return text.trimmed().isEmpty() ? QString() : text;
}

LogLinesModel::LogLinesModel(QObject* parent) : QAbstractListModel(parent) {}

// A caller that knows the longest length can pass it and save the scan. The changes lie between
// the two reset calls, so views do not read new lines with old values; the scan reads lines_ and
// so follows the move.
void LogLinesModel::setLines(QList<LogLine> lines, QString highlight, std::optional<qsizetype> longest) {
    beginResetModel();
    lines_ = std::move(lines);
    highlight_ = std::move(highlight);
    longest_ = longest ? *longest : longestErrorLength(lines_);
    endResetModel();
}

// For lines numbered 10, 11 and 15, row 1 is consecutive and row 2 is not. The first row has
// nothing before it and gives false.
bool LogLinesModel::isConsecutiveWithPreviousLine(int row) const {
    if (row <= 0 || row >= lines_.size()) return false;
    return lineNumberOf(lines_[row]) == lineNumberOf(lines_[row - 1]) + 1;
}

// A row has no children of its own, so a valid parent has to give 0.
int LogLinesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant LogLinesModel::data(const QModelIndex& index, int role) const {
    // Refuses an index of another model or past the last row, which keeps the access below within
    // the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const LogLine& line = lines_[index.row()];
    switch (role) {
        // The full line, not the joined pieces, so selection offsets do not fit this text.
        case Qt::DisplayRole: return fullErrorOf(line);
        case lineNumberRole: return lineNumberOf(line);
        case consecutiveRole: return isConsecutiveWithPreviousLine(index.row());
        default: return {};
    }
}

#include "moc_log_lines_model.cpp"
