#pragma once

// The ships grid's picture cell: the ship's compact blueprint in a 40 by 40 box once its sprite
// file is known to exist, else the crossed-out image icon. The picture previews the hull at its
// natural size under the pointer, shows the sprite file on a click and offers copying it or
// opening its folder on a right click.

#include "ship_viewer/models/ship.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class ProviderContainer;
class ShipBlueprintView;
struct ContextMenu;

class ShipImageCell final : public QWidget {
    Q_OBJECT

public:
    // `containFit` scales the picture up or down to fill the box; otherwise it only shrinks.
    ShipImageCell(ProviderContainer& container, std::optional<QString> spriteFile, Ship ship, bool containFit,
                  bool forceEngineGlow, QWidget* parent = nullptr);

    // Present once the file is known to exist.
    const std::optional<QString>& resolvedPath() const { return resolved_; }
    // Null until the path resolved.
    ShipBlueprintView* thumbnail() const { return thumbnail_; }
    void setSpriteFile(std::optional<QString> spriteFile);
    // "Copy sprite to clipboard" and "Open sprite folder".
    ContextMenu spriteMenu();
    // Puts the decoded sprite on the clipboard and says so in a snack bar.
    void copySprite();

    // Whether each file exists, asked once per run.
    static void forgetKnownFilesForTests();

signals:
    void resolved();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void resolve();
    void showResolved(std::optional<QString> path);

    ProviderContainer& container_;
    std::optional<QString> spriteFile_;
    Ship ship_;
    bool containFit_;
    bool forceEngineGlow_;
    std::optional<QString> resolved_;
    QPointer<ShipBlueprintView> thumbnail_;
    bool resolving_ = false;
};
