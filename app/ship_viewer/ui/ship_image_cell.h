#pragma once

// The ships grid's picture cell: the ship's sprite in a 40 by 40 box once its file is known to
// exist, else the crossed-out image icon. The picture previews the hull at its natural size
// under the pointer, shows the sprite file on a click and offers copying it or opening its
// folder on a right click. A row shows the sprite decoded once at the box's size and shared by
// every row of the same file, painted by the cell itself: a grid builds a screen of these on
// every scroll step, so the picture's cursor, click and preview go on a bare child made when
// the pointer first comes. Only a row whose engines must glow (the hovered row, or all with the
// page's switch on) holds a live compact blueprint, as a grid of thousands of rows cannot
// afford one view per row.

#include "ship_viewer/models/ship.h"

#include <QImage>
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
    // Where the picture lies in the cell; empty until the path resolved.
    QRect pictureRect() const;
    // The widget over the picture that takes the pointer: the live view, or the bare child made
    // when the pointer first came; null before.
    QWidget* thumbnail() const { return thumbnail_; }
    // The live blueprint the picture shows instead of the sprite while the engines glow.
    ShipBlueprintView* liveView() const { return liveView_; }
    // The decoded sprite the picture paints; null until it is decoded, and with a live view.
    const QImage& spriteImage() const { return image_; }
    void setSpriteFile(std::optional<QString> spriteFile);
    // "Copy sprite to clipboard" and "Open sprite folder".
    ContextMenu spriteMenu();
    // Puts the decoded sprite on the clipboard and says so in a snack bar.
    void copySprite();

    // Whether each file exists, asked once per run.
    static void forgetKnownFilesForTests();

signals:
    void resolved();
    // The sprite was decoded (or found undecodable) for the picture.
    void imageReady();

protected:
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void resolve();
    void showResolved(std::optional<QString> path);
    void loadImage(const QString& path);
    // The cursor, the click that shows the file and the preview, on the picture's widget.
    void attachPictureActions(QWidget* picture);

    ProviderContainer& container_;
    std::optional<QString> spriteFile_;
    Ship ship_;
    bool containFit_;
    bool forceEngineGlow_;
    std::optional<QString> resolved_;
    QPointer<QWidget> thumbnail_;
    QPointer<ShipBlueprintView> liveView_;
    QImage image_;
    // The picture's size in the cell once the path resolved.
    QSize pictureSize_;
    // Counts the pictures shown: a decoding finished for an earlier one is dropped.
    int pictureGeneration_ = 0;
    bool resolving_ = false;
};
