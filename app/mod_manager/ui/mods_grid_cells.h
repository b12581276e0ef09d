#pragma once

// The mods grid's own cells: name, author, version, game version, load number, the three dates
// and the two icons. The cells owned by other views (favourite, version selection, update,
// VRAM, category) are added by their owners to the same ModsGridCellBuilders.

#include "mod_manager/mods_grid_columns.h"

#include <QWidget>

#include <memory>
#include <optional>

class ProviderContainer;

struct ModsGridTextCellInputs {
    // The game's version, for the compatibility colours.
    std::optional<QString> gameVersion;
    // The page's load numbers of this build.
    QHash<QString, int> loadOrder;
    // The mod metadata of this build (dates, the user's mod colour); null: none yet.
    std::shared_ptr<const ModsMetadata> metadata;
    // Where the name cell's data warning reads and writes its settings; null: no warnings.
    ProviderContainer* container = nullptr;
    // The setting "Show Mod Data Warnings".
    bool showDataWarnings = false;
};

ModsGridCellBuilders modsGridTextCells(const ModsGridTextCellInputs& inputs);

// The version cell's one line: every version in the label colour, the enabled one whole and at
// full strength, the rest at half. Where the room ends the line is cut with an ellipsis, and a
// room too short for the versions before the enabled one shows the enabled one first.
class ModVersionLine final : public QWidget {
public:
    explicit ModVersionLine(QList<ModVersionCellPart> parts, QWidget* parent = nullptr);

    // What a width of `room` shows: each piece's text and whether it is drawn at full strength.
    QList<ModVersionCellPart> shownParts(int room) const;
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    const QList<int>& pieceWidths() const;

    QList<ModVersionCellPart> parts_;
    // The versions with the separators between them, and their widths in `piecesFont_`.
    QList<ModVersionCellPart> pieces_;
    mutable QList<int> pieceWidths_;
    mutable QFont piecesFont_;
};
