#pragma once

// A weapon's composite sprite in a square cell, scaled by the fit; its glow fades in over
// 180 ms while the pointer is on it, while the caller's row is hovered or while the page asks
// for glows. A hover preview shows the sprite at its own pixel size; the context menu opens
// the sprite's folder or copies the sprite as a PNG image.

#include "weapon_viewer/models/weapon.h"
#include "widgets/context_menu/context_menu.h"
#include "widgets/game_data/weapon_sprite_composite.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <memory>
#include <optional>

class ProviderContainer;
class QPainter;

enum class WeaponImageFit { contain, scaleDown };

class WeaponImageCell final : public QWidget {
    Q_OBJECT

public:
    WeaponImageCell(Weapon weapon, WeaponImageFit fit, int size, QWidget* parent = nullptr,
                    ProviderContainer* container = nullptr);
    ~WeaponImageCell() override;

    // A weapon of other sprites loads again; the same sprites are kept.
    void setWeapon(Weapon weapon);
    void setFit(WeaponImageFit fit);
    // The caller's hover (the row under the pointer) or the page's "always show the glow".
    void setHovering(bool hovering);
    void setAlwaysShowGlow(bool always);

    bool isLoaded() const { return loaded_; }
    const WeaponComposite& composite() const { return composite_; }
    double glowIntensity() const { return glowIntensity_; }
    // The sprite file the folder item opens: the main sprite, else the first of all files.
    std::optional<QString> spriteFile() const;

    // The right click's menu: the sprite's folder when there is a file, then one copy item, or
    // one without and one with the glow.
    ContextMenu contextMenu() const;
    // Puts the composite on the clipboard as a PNG image and says so; nothing without a
    // picture.
    void copySpriteToClipboard(bool withGlow) const;

signals:
    // Loaded, or the glow moved: a view that draws the composite itself repaints.
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void startLoading();
    void updateGlow();
    QWidget* buildPreview() const;

    Weapon weapon_;
    WeaponImageFit fit_;
    int size_;
    ProviderContainer* container_;
    WeaponComposite composite_;
    bool loaded_ = false;
    bool pointerInside_ = false;
    bool hovering_ = false;
    bool alwaysShowGlow_ = false;
    double glowIntensity_ = 0;
    QVariantAnimation glow_;
    // Only the newest load may fill the cell.
    int loadSerial_ = 0;
};

// The composite scaled by the fit into `box`, centred.
void paintWeaponCompositeFitted(QPainter& painter, const QRectF& box, const WeaponComposite& composite,
                                WeaponImageFit fit, double glowIntensity);

// The weapon's mount outline in an 80 by 80 badge with its sprite turned 45 degrees on top.
class WeaponMountIndicator final : public QWidget {
    Q_OBJECT

public:
    explicit WeaponMountIndicator(const Weapon& weapon, QWidget* parent = nullptr,
                                  ProviderContainer* container = nullptr);

    WeaponImageCell* imageCell() const { return cell_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString mountType_;
    QString slotSize_;
    WeaponImageCell* cell_ = nullptr;
};
