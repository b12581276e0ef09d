#pragma once

// The heart in the mods grid's favourites column.

#include "models/mod.h"

#include <QWidget>

class ProviderContainer;

class FavoriteButton final : public QWidget {
    Q_OBJECT

public:
    FavoriteButton(ProviderContainer& container, Mod mod, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(FavoriteButton)

    bool isFavorite() const { return favorite_; }
    // The grid tells the button when the pointer enters or leaves its row.
    void setRowHovered(bool hovered);
    // Whether a heart is drawn now: always for a favourite, else only on a hovered row.
    bool showsHeart() const { return favorite_ || rowHovered_; }
    // Flips the favourite in the mod's user metadata (made first when missing).
    void toggle();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ProviderContainer& container_;
    Mod mod_;
    bool favorite_ = false;
    bool rowHovered_ = false;
};
