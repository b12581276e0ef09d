#pragma once

// A parsed log's error lines as a scrolling list: a column of line numbers and each line laid
// out by its kind, mod class names in the accent colour, an optional highlight text marked.
// Runs of consecutive lines stay together; a divider separates the others. Rows are drawn only
// when in view, so thousands of lines open at once; the list opens on the last line. Shared by
// the dashboard's game log panel and the log analysis page.

#include "brannix/log_parser.h"

#include <QWidget>

class LogLinesModel;
class QListView;

class BrannixLog final : public QWidget {
    Q_OBJECT

public:
    // `baseTextSize`: the text's pixel size.
    explicit BrannixLog(QList<LogLine> lines, QString highlight = {}, int baseTextSize = 14, QWidget* parent = nullptr);

    void setLines(QList<LogLine> lines, QString highlight = {});

    QListView* listView() const { return list_; }
    const LogLinesModel& model() const { return *model_; }
    // Every row's width: 10 pixels per character of the longest line (200 without lines), after
    // the line-number column.
    int contentWidth() const;

private:
    LogLinesModel* model_ = nullptr;
    QListView* list_ = nullptr;
};
