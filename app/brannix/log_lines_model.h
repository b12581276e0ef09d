#pragma once

// What the error line list shows of each line, without widgets: the lines in log order with
// whether each follows the one above it, and each line cut into coloured pieces.

#include "brannix/log_parser.h"

#include <QAbstractListModel>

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

    void setLines(QList<LogLine> lines, QString highlight = {});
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
