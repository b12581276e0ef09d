#pragma once

// The mods a log names, one line each: the name in the accent colour, then a dim " • " and the
// version, and a dim " • " and the id in a monospaced font, each when known. Drawn row by row
// as they come into view, so a list of a thousand mods opens at once. Rows are selectable;
// Ctrl+C copies the selected ones as the Mods text's lines.

#include "brannix/log_parser.h"

#include <QListView>

class QStandardItemModel;

class ModsList final : public QListView {
    Q_OBJECT

public:
    explicit ModsList(QList<ModEntry> mods = {}, QWidget* parent = nullptr);

    void setMods(QList<ModEntry> mods);
    const QList<ModEntry>& mods() const { return mods_; }
    // What a row shows, as one text (the accent and dim parts joined).
    static QString entryText(const ModEntry& entry);

signals:
    // A click on the list (the page opens the mods dialog on it).
    void tapped();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QList<ModEntry> mods_;
    QStandardItemModel* model_ = nullptr;
};
