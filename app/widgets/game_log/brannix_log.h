#pragma once

// A parsed log's error lines as a scrolling list: a column of line numbers and each line laid
// out by its kind, mod class names in the accent colour, an optional highlight text marked.
// Runs of consecutive lines stay together; a divider separates the others. Rows are drawn only
// when in view, so thousands of lines open at once; the list opens on the last line. Shared by
// the dashboard's game log panel and the log analysis page.
//
// The text is selectable by dragging across the rows: the selection is kept as places in the
// lines, so it stays put while rows scroll in and out of view, and it copies as two columns, the
// line numbers lined up (Ctrl+C, or the right-click menu).

#include "brannix/log_lines_model.h"
#include "brannix/log_parser.h"

#include <QWidget>

#include <optional>
#include <utility>

class QListView;

class BrannixLog final : public QWidget {
    Q_OBJECT

public:
    // `baseTextSize`: the text's pixel size.
    explicit BrannixLog(QList<LogLine> lines, QString highlight = {}, int baseTextSize = 14, QWidget* parent = nullptr);

    // `longest`: the longest line's length when the caller knows it.
    void setLines(QList<LogLine> lines, QString highlight = {}, std::optional<qsizetype> longest = std::nullopt);

    QListView* listView() const { return list_; }
    const LogLinesModel& model() const { return *model_; }
    // Every row's width: 10 pixels per character of the longest line (200 without lines), after
    // the line-number column.
    int contentWidth() const;

    // The selection in reading order, none when nothing is selected.
    std::optional<std::pair<LogTextPosition, LogTextPosition>> textSelection() const;
    // From where a drag began to where it is now, in either order.
    void setTextSelection(const LogTextPosition& anchor, const LogTextPosition& focus);
    void clearTextSelection();
    void selectAllText();
    // Selects the word under a point of the list's viewport, as a double click does.
    void selectWordAt(const QPoint& viewportPoint);
    // What a copy puts on the clipboard; empty when nothing is selected.
    QString selectedText() const;
    void copySelection() const;
    // The place in the text under a point of the list's viewport; a point past the rows is the
    // nearest end. None without lines.
    std::optional<LogTextPosition> textPositionAt(const QPoint& viewportPoint) const;

private:
    LogLinesModel* model_ = nullptr;
    QListView* list_ = nullptr;
    std::optional<LogTextPosition> anchor_;
    std::optional<LogTextPosition> focus_;
};
