#pragma once

// A ship seen from above in the game's own coordinates: hull and station modules, built-in
// weapons, weapon slots with their arcs, bounds, engine glow and shields over a chosen
// background. The interactive form pans and zooms and keeps its toggles in the settings; the
// compact form is a still picture fitted into its box whose engines light under the pointer.

#include "ship_viewer/blueprint_armaments.h"
#include "ship_viewer/blueprint_effect_layer.h"
#include "ship_viewer/blueprint_geometry.h"
#include "ship_viewer/blueprint_overlay_painters.h"
#include "ship_viewer/blueprint_shield_painter.h"
#include "ship_viewer/engine_styles_manager.h"
#include "ship_viewer/hull_styles_manager.h"
#include "ship_viewer/models/ship.h"
#include "ship_viewer/ship_blueprint_view_state.h"
#include "ship_viewer/ship_module_resolver.h"
#include "weapon_viewer/weapons_manager.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QTransform>
#include <QWidget>

#include <functional>
#include <map>

#include <optional>

class ProviderContainer;
class QHBoxLayout;
class QToolButton;
class QVariantAnimation;

struct ShipBlueprintViewOptions {
    bool initialShowMounts = true;
    bool initialShowArcs = true;
    bool initialShowWeapons = true;
    bool showTooltips = true;
    bool showToolbar = true;
    bool interactive = true;
    bool clipContent = true;
    bool forceEngineGlow = false;
    // The width at which the hull sprite is decoded; none decodes it whole.
    std::optional<int> cacheWidth;
    // The weapons the built-in armaments are drawn from; none: every installed mod's weapons.
    ArmamentWeaponLookup weaponById;
    // The name a slot's tooltip gives its built-in weapon (none or no name shows the weapon's
    // id); none: the name in the weapon list of the mods the user shows.
    std::function<std::optional<QString>(const QString& weaponId)> weaponNameById;
    // Gives `area` (over a hovered module) the module ship's tooltip; none: the module's codex
    // card, while the view shows tooltips.
    std::function<void(QWidget* area, const Ship& module)> attachModuleCard;
};

class ShipBlueprintView final : public QWidget {
    Q_OBJECT

public:
    ShipBlueprintView(ProviderContainer& container, Ship ship, ShipBlueprintViewOptions options = {},
                      QWidget* parent = nullptr);
    ~ShipBlueprintView() override;
    Q_DISABLE_COPY_MOVE(ShipBlueprintView)

    // The compact form, for grid cells, cards and list rows.
    static ShipBlueprintView* minimal(ProviderContainer& container, Ship ship, std::optional<int> cacheWidth = {},
                                      bool clipContent = true, bool forceEngineGlow = false,
                                      ArmamentWeaponLookup weaponById = {}, QWidget* parent = nullptr);

    const Ship& ship() const { return ship_; }
    const ShipBlueprintViewState& viewState() const { return state_; }
    bool isInteractive() const { return options_.interactive; }
    // The viewport: content (the hull frame moved by the margin and origin) to widget.
    QTransform viewportTransform() const { return viewport_; }
    double zoom() const { return viewport_.m11(); }
    // The engine glow intensity, 0 (dark) to 1 (lit), and whether the repeating clocks run.
    double engineGlow() const;
    bool isFlickerRunning() const;
    bool isShieldClockRunning() const;
    // The content size of the last build (with the margin), none before the sprite's size is known.
    std::optional<QSizeF> contentSize() const { return contentSize_; }
    bool hasModules() const { return !modules_.isEmpty(); }
    // The ship slot, the module slot and the module under the pointer.
    std::optional<int> hoveredSlotIndex() const { return hoveredSlotIndex_; }
    std::optional<int> hoveredModuleSlotIndex() const { return hoveredModuleSlotIndex_; }
    std::optional<int> hoveredModuleIndex() const { return hoveredModuleIndex_; }
    const std::optional<ModuleGeometry>& moduleGeometry() const { return moduleGeometry_; }
    // Maps the hull frame (blueprint_geometry.h) to this widget.
    QTransform hullToWidget() const;
    // How often the still overlays were drawn anew.
    int overlayRedraws() const { return overlayCache_.redraws(); }
    // How often the hull layer (hull, modules, built-in weapons) and the whole picture were drawn
    // anew; a frame that changes neither draws them from the last.
    int hullLayerRedraws() const { return hullLayerRedraws_; }
    int frameRedraws() const { return frameRedraws_; }
    // The slot markers are being drawn anew on the background pool.
    bool isDrawingOverlays() const { return overlayCache_.isDrawing(); }
    // Pictures and picture sizes asked for and not arrived yet: each that arrives changes the
    // picture.
    int imageLoadsInFlight() const { return imageLoadsInFlight_; }

    void setForceEngineGlow(bool force);
    // Re-centres the content as the view first showed it.
    void resetZoom();
    // Flips one toggle of the interactive form as its toolbar button does, and keeps it.
    void toggleLayer(bool ShipBlueprintViewState::*toggle);
    void setBackground(ShipBlueprintBackground background);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return options_.interactive; }
    int heightForWidth(int width) const override;

signals:
    // A build finished with new content or a new viewport.
    void rebuilt();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Fills the lookups the caller left out from the application's weapon, system and hull mod
    // lists.
    void useApplicationLists();
    void listenToSources();
    void resolveImageSize();
    void loadHullImage();
    void resolveModuleImageSizes();
    void requestArmamentImages();
    void requestModuleImages();
    void loadBackground();
    void rebuild();
    void recentreIfNeeded(bool layoutChanged);
    void buildToolbar();
    void updateToolbar();
    void persistState();
    void updateEngineGlow();
    void updateEngineFlicker();
    void updateShieldClock();
    bool hasEngines() const { return !ship_.engineSlotsParsed().empty(); }
    bool hasCenter() const { return ship_.center && ship_.center->size() >= 2; }
    QList<ArmamentRender> visibleArmaments() const;
    // `pixels` and `ratio`: the size and pixel ratio of the painter's device.
    void paintShip(QPainter& painter, const QTransform& hullToTarget, bool withOverlays, QSize pixels, qreal ratio);
    // The hull, its modules and built-in weapons, `painter` in the hull frame.
    void paintHull(QPainter& painter, QSizeF hull);
    void paintPicture(QPainter& painter, QSize pixels, qreal ratio);
    // What the picture is drawn from changed (an image or list arrived, the theme changed).
    void pictureChanged();
    void updateHoveredModule(QPointF widgetPoint);
    // The hover areas of the slot markers: kept widgets, given their slots on each build and
    // placed over the markers whenever the viewport moves.
    struct SlotArea {
        bool moduleSlot = false;
        int index = 0;
        QRectF square;  // in the hull frame
    };
    void syncSlotAreas();
    void placeHoverAreas();
    void setHoveredSlot(const SlotArea& area, bool hovered);
    QWidget* slotTooltipContent(const SlotArea& area) const;
    QString builtInWeaponName(const QString& weaponId) const;
    void syncModuleCardArea();

    ProviderContainer& container_;
    Ship ship_;
    ShipBlueprintViewOptions options_;
    ShipBlueprintViewState state_;

    std::optional<QSize> imageSize_;
    QImage hullImage_;
    bool hullImageFailed_ = false;
    QList<ResolvedModule> modules_;
    QHash<QString, QSize> moduleImageSizes_;
    QHash<QString, QImage> moduleImages_;
    QSet<QString> pendingModuleImages_;
    std::optional<ModuleGeometry> moduleGeometry_;
    QList<ArmamentRender> armaments_;
    QHash<QString, QImage> armamentImages_;
    QSet<QString> pendingArmamentImages_;
    int imageLoadsInFlight_ = 0;
    WeaponsById weaponsById_;
    // Node-based: the lookup hands out pointers into it.
    std::map<QString, ArmamentWeapon> drawnWeapons_;
    QHash<QString, EngineStyleSpec> engineStyles_;
    std::optional<EngineGlowSprites> engineGlowSprites_;
    QHash<QString, ShieldStyleColors> shieldColors_;
    std::optional<ShieldSprites> shieldSprites_;
    ShieldTextureImages shieldTextures_;
    bool hasShield_ = false;
    bool showEngineTrails_ = false;
    bool windowFocused_ = true;
    bool isHovered_ = false;
    bool shown_ = false;
    bool glowEvaluated_ = false;
    std::optional<int> hoveredModuleIndex_;
    std::optional<int> hoveredSlotIndex_;
    std::optional<int> hoveredModuleSlotIndex_;
    BlueprintOverlayCache overlayCache_;
    // One per additive pass: the glow behind the hull, the glow in front, the shields.
    BlueprintEffectLayer behindGlowLayer_;
    BlueprintEffectLayer frontGlowLayer_;
    BlueprintEffectLayer shieldLayer_;
    ShieldLayerCache shieldLayers_;
    // The hull, modules and built-in weapons as last drawn, in device pixels, and what they were
    // drawn from: the clocks repaint many times a second and only the effects move.
    struct HullLayerKey {
        QSize pixels;
        qreal ratio = 1;
        QTransform hullToTarget;
        int generation = 0;
        bool showModules = false, showWeapons = false, showDecorativeWeapons = false;
        std::optional<int> hoveredModuleIndex;
        bool operator==(const HullLayerKey&) const = default;
    };
    QImage hullLayer_;
    QRect hullLayerArea_;
    std::optional<HullLayerKey> hullLayerKey_;
    int hullLayerRedraws_ = 0;
    // The whole picture of the interactive form while no clock runs: a repaint with nothing
    // changed (a tooltip, the dialog scrolling) draws it as it was.
    struct FrameKey {
        QSize pixels;
        qreal ratio = 1;
        QTransform hullToWidget;
        int generation = 0;
        int overlays = 0;
        ShipBlueprintViewState state;
        std::optional<int> hoveredSlotIndex, hoveredModuleSlotIndex, hoveredModuleIndex;
        double glow = 0, flicker = 0, shieldPhase = 0;
        bool showEngineTrails = false;
        bool operator==(const FrameKey&) const = default;
    };
    QImage frame_;
    std::optional<FrameKey> frameKey_;
    int frameRedraws_ = 0;
    int pictureGeneration_ = 0;
    int overlayGeneration_ = 0;  // slot markers drawn on the pool that arrived
    QImage backgroundImage_;
    std::optional<QString> backgroundFile_;

    // The content of the last build, in the hull frame.
    QRectF contentRect_;
    double margin_ = 0;
    std::optional<QSizeF> contentSize_;
    std::optional<QSizeF> centeredContentSize_;
    std::optional<QTransform> appliedTransform_;
    std::optional<double> lastMaxWidth_;
    std::optional<double> lastViewHeight_;
    QTransform viewport_;
    std::optional<QPointF> dragFrom_;

    QVariantAnimation* glowClock_ = nullptr;
    QVariantAnimation* flickerClock_ = nullptr;
    QVariantAnimation* shieldClock_ = nullptr;

    QList<SlotArea> slotAreas_;
    QList<QWidget*> slotAreaWidgets_;
    QWidget* moduleCardArea_ = nullptr;
    QString moduleCardKey_;

    QToolButton* resetZoomButton_ = nullptr;
    QWidget* toolbar_ = nullptr;
    QHBoxLayout* toolbarLayout_ = nullptr;
};
