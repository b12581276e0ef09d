#pragma once

// What the error line list shows of each line, without widgets: the lines in log order with
// whether each follows the one above it, and each line cut into coloured pieces.

#include "brannix/log_parser.h"

#include <QAbstractListModel>

#include <compare>
#include <utility>

// How a piece of a line is coloured; the view maps these onto the theme.
enum class LogPieceTone { normal, dim, faint, bright, modClass, modClassDim };

struct LogLinePiece {
    QString text;
    LogPieceTone tone = LogPieceTone::normal;
    bool isHighlighted = false;

    bool operator==(const LogLinePiece&) const = default;
};
QDebug operator<<(QDebug debug, const LogLinePiece& piece);

// The line laid out by its kind: a general line as millis, thread, level, namespace and message;
// a stack-trace line as four spaces, "at", namespace, method and source; any other line whole.
// Mod class names get their own tone; every piece is cut by the highlight text (none: empty).
QList<LogLinePiece> logLinePieces(const LogLine& line, QStringView highlight = {});

// The line's number as its cell shows and copies it: the number and four spaces.
QString lineNumberCell(const LogLine& line);
// The line as its display shows it: its pieces joined.
QString shownLineText(const LogLine& line);

// A place in the list's text: a row, which of its two texts, and a character position in it.
enum class LogTextPart { number, line };
struct LogTextPosition {
    int row = 0;
    LogTextPart part = LogTextPart::number;
    qsizetype offset = 0;

    auto operator<=>(const LogTextPosition&) const = default;
};

// The word of `text` at the place `offset` (between characters), as a [from, to) range: a run
// of letters, digits and underscores, a run of blanks, or one other character; a place right
// after a word means that word. Empty for an empty text.
std::pair<qsizetype, qsizetype> wordAround(const QString& text, qsizetype offset);

// What a selection from `start` to `end` (in reading order) covers of one row's two texts,
// as [from, to) character ranges; an empty range where it covers nothing of a text.
struct LogRowCoverage {
    qsizetype numberFrom = 0;
    qsizetype numberTo = 0;
    qsizetype lineFrom = 0;
    qsizetype lineTo = 0;

    bool coversNumber() const { return numberTo > numberFrom; }
    bool coversLine() const { return lineTo > lineFrom; }
    bool operator==(const LogRowCoverage&) const = default;
};
LogRowCoverage rowCoverage(int row, const LogTextPosition& start, const LogTextPosition& end, qsizetype numberLength,
                           qsizetype lineLength);

// The selected pieces of each covered row: its number cell (empty when the selection leaves it
// out) and its line.
using LogRowPieces = std::pair<QString, QString>;
QList<LogRowPieces> selectedRowPieces(const QList<LogLine>& lines, const LogTextPosition& start,
                                      const LogTextPosition& end);
// The copied text of a selection in two columns: each number cell padded with spaces to the
// widest and followed by one space, then its line, one row per text line, trailing white space
// removed. Pieces are paired per row, so a selection that starts inside a line keeps the columns
// lined up; without any number cell, the lines alone. Empty when nothing but white space is selected.
QString tabularSelectionTransform(const QList<LogRowPieces>& rows);

class LogLinesModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        // The line's number in the log.
        lineNumberRole = Qt::UserRole + 1,
        // Whether the line's number is one more than the row above's (the top row never is).
        consecutiveRole,
    };

    explicit LogLinesModel(QObject* parent = nullptr);

    // `longest`, when known, is the longest line's length, so the lines need not be walked here.
    void setLines(QList<LogLine> lines, QString highlight = {}, std::optional<qsizetype> longest = std::nullopt);
    const QList<LogLine>& lines() const { return lines_; }
    const QString& highlight() const { return highlight_; }
    // The number of characters of the longest line.
    qsizetype longestLineLength() const { return longest_; }
    bool isConsecutiveWithPreviousLine(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<LogLine> lines_;
    QString highlight_;
    qsizetype longest_ = 0;
};
