#pragma once

// Every portrait replacement the user made: the original and the replacement side by side,
// whether their files still exist, buttons to open them and to remove the replacement. A row
// whose original is no longer among the loaded portraits says so and still offers the removal.

#include "portraits/portrait_model.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>

class QDialog;
class QToolButton;
class QVBoxLayout;

// A stored replacement as the dialog lists it.
struct ReplacementDialogEntry {
    // The original's hash.
    QString hash;
    Portrait replacement;
    // The original as the store last knew it, to remove a replacement whose original is gone.
    Portrait storedOriginal;
};

// One replacement: the original's box, an arrow, the replacement's box, their names and paths,
// and the buttons.
class ReplacementListItem final : public QWidget {
    Q_OBJECT

public:
    ReplacementListItem(QString replacementPath, Portrait original, std::function<void()> onRemove,
                        QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ReplacementListItem)

    QToolButton* removeButton() const { return remove_; }

private:
    QToolButton* remove_ = nullptr;
};

// The dialog's list; it keeps its own entries, so a removed one goes at once.
class ReplacementsList final : public QWidget {
    Q_OBJECT

public:
    // `replacements` in the store's order.
    ReplacementsList(QList<ReplacementDialogEntry> replacements, QHash<QString, Portrait> portraitsByHash,
                     std::function<void(const Portrait& original)> onRemove, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ReplacementsList)

    int rowCount() const { return int(entries_.size()); }

private:
    void rebuild();

    QList<ReplacementDialogEntry> entries_;
    QHash<QString, Portrait> portraitsByHash_;
    std::function<void(const Portrait&)> onRemove_;
    QVBoxLayout* rows_ = nullptr;
};

// "Portrait Replacements", 800 by 600, with "Close"; built, not shown.
QDialog* createReplacementsDialog(QWidget* context, QList<ReplacementDialogEntry> replacements,
                                  QHash<QString, Portrait> portraitsByHash,
                                  std::function<void(const Portrait& original)> onRemove);
