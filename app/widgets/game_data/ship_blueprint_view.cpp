/*
 * Draws a ship in layers: hull, modules, weapons, engine glow, shields and slot overlays. Ship
 * data, modules and image sizes feed rebuild(), which works out layout, content size and hover
 * areas; painting reads those members and keeps rendered images under keys. Changes that leave the
 * layout alone go through pictureChanged(). The interactive form adds pan, zoom and stored layer
 * choices, while the compact form fits its box and lights its engines on hover. A new input to the
 * picture must enter a key or raise a generation counter, or a stale image stays.
 */
#include "widgets/game_data/ship_blueprint_view.h"

#include "halyx/app_state.h"
#include "halyx/settings/app_settings_notifier.h"
#include "l10n/app_localizations.h"
#include "ship_viewer/blueprint_engine_glow_painter.h"
#include "ship_viewer/blueprint_overlay_painters.h"
#include "ship_viewer/blueprint_shield_painter.h"
#include "ship_viewer/utils/polygon_utils.h"
#include "utils/files/decoded_image_cache.h"
#include "utils/logging.h"
#include "viewer_cache/graphics_index.h"
#include "themes/theme_conversion.h"
#include "widgets/context_menu/overflow_menu.h"
#include "weapon_viewer/weapons_manager.h"
#include "widgets/game_data/game_data_card_parts.h"
#include "widgets/game_data/ship_codex_card.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QEnterEvent>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int blueprintMaxViewHeight = 500;
constexpr double blueprintMinZoom = 0.1;
constexpr double blueprintMaxZoom = 5.0;

// Runs `onLoaded` with the decoded image once the cache has it, while `owner` lives; `inFlight`
// (the owner's) counts the loads not arrived yet.
void whenBlueprintImageLoaded(QObject* owner, int& inFlight, const QString& path, const ImageSizeLimit& limit,
                              std::function<void(const DecodedImage&)> onLoaded) {
    // Counted up before the load starts and down before `onLoaded` runs, so the callback already
    // sees the count without its own load.
    ++inFlight;
    QFuture<DecodedImage> future = sharedDecodedImageCache().load(path, limit);
    // The watcher is the owner's child and the owner is the connection's context, so after the
    // owner's end neither the callback nor the reference to its counter is used.
    auto* watcher = new QFutureWatcher<DecodedImage>(owner);
    QObject::connect(watcher, &QFutureWatcher<DecodedImage>::finished, owner,
                     [watcher, &inFlight, onLoaded = std::move(onLoaded)] {
        watcher->deleteLater();
        --inFlight;
        const QFuture<DecodedImage> done = watcher->future();
        // A cancelled load finishes without a result; it is passed on as an empty image, which the
        // callers treat like a failed decode.
        onLoaded(done.isValid() && done.resultCount() > 0 ? done.result() : DecodedImage());
    });
    // Set after the connection, as Qt advises: a future that is already done could otherwise
    // report its end before anyone listens.
    watcher->setFuture(future);
}

// Makes a clock that runs from 0 to 1 and does not start it. `start` is a fraction of the
// duration: 1 with 180 ms sets the time to 180, so the clock rests at its end value.
QVariantAnimation* blueprintClock(QObject* owner, int durationMs, bool repeating, double start) {
    auto* clock = new QVariantAnimation(owner);
    clock->setStartValue(0.0);
    clock->setEndValue(1.0);
    clock->setDuration(durationMs);
    if (repeating) clock->setLoopCount(-1);
    clock->setCurrentTime(static_cast<int>(start * durationMs));
    return clock;
}

double blueprintClockValue(const QVariantAnimation* clock) {
    // A missing clock or one without a value reads as 0, which the painting takes as unlit or as
    // the start of the cycle.
    if (!clock) return 0;
    const QVariant value = clock->currentValue();
    return value.isValid() ? value.toDouble() : 0;
}

// Keeps the provider's data (or `empty` while it loads or failed) in `kept`, then tells the view.
template <class P, class T>
void keepBlueprintData(ProviderContainer& container, const P& provider, QWidget* view, T& kept,
                       std::function<void()> changed, T empty = T()) {
    // `kept` is a member of the view held by reference, which is why the view itself must be the
    // listener's owner.
    container.listen(
        provider, view,
        [&kept, empty, changed = std::move(changed)](const AsyncValue<T>& value) {
            kept = value.valueOrNull() ? *value.valueOrNull() : empty;
            changed();
        },
        true);
}

// An invisible pointer region over one slot marker or one module: it tells the view when the
// pointer comes and goes and passes every other event on to the view (pan, zoom, module hover).
class BlueprintHoverArea final : public QWidget {
public:
    explicit BlueprintHoverArea(QWidget* parent) : QWidget(parent) {
        // Without tracking, moves with no button held would not arrive here and so would not pass
        // on to the view, and the module hover would stop wherever a slot area lies.
        setMouseTracking(true);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    std::function<void(bool hovered)> onHover;

protected:
    void enterEvent(QEnterEvent* event) override {
        QWidget::enterEvent(event);
        if (onHover) onHover(true);
    }
    void leaveEvent(QEvent* event) override {
        QWidget::leaveEvent(event);
        if (onHover) onHover(false);
    }
};

// Takes a hover area away without its leave reaching the view's state first.
void retireHoverArea(QWidget* area) {
    if (auto* hover = dynamic_cast<BlueprintHoverArea*>(area)) hover->onHover = nullptr;
    area->hide();
    // Deleted later, not at once: the call can come out of an event that this very area is still
    // handling.
    area->deleteLater();
}

// The slot's colour in its tooltip: a square for a hardpoint, a circle otherwise.
class SlotSwatch final : public QWidget {
public:
    SlotSwatch(QColor color, bool square) : color_(color), square_(square) { setFixedSize(10, 10); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        square_ ? painter.drawRect(rect()) : painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor color_;
    bool square_;
};

// Absent numbers become an empty list, so the drawing code has one case less to tell apart.
std::vector<double> blueprintNumbers(const PackedNumbers& numbers) {
    return numbers ? *numbers : std::vector<double>();
}

ArmamentWeapon armamentWeaponOf(const Weapon& weapon) {
    ArmamentWeapon drawn;
    drawn.turretSprite = weapon.turretSprite;
    drawn.turretGunSprite = weapon.turretGunSprite;
    drawn.turretUnderSprite = weapon.turretUnderSprite;
    drawn.hardpointSprite = weapon.hardpointSprite;
    drawn.hardpointGunSprite = weapon.hardpointGunSprite;
    drawn.hardpointUnderSprite = weapon.hardpointUnderSprite;
    drawn.renderBarrelBelow = weapon.renderBarrelBelow();
    drawn.renderLoadedMissiles = weapon.renderLoadedMissiles();
    drawn.loadedMissileSprite = weapon.loadedMissileSprite;
    drawn.loadedMissileSize = blueprintNumbers(weapon.loadedMissileSize);
    drawn.loadedMissileCenter = blueprintNumbers(weapon.loadedMissileCenter);
    drawn.turretOffsets = blueprintNumbers(weapon.turretOffsets);
    drawn.hardpointOffsets = blueprintNumbers(weapon.hardpointOffsets);
    drawn.turretAngleOffsets = blueprintNumbers(weapon.turretAngleOffsets);
    drawn.hardpointAngleOffsets = blueprintNumbers(weapon.hardpointAngleOffsets);
    return drawn;
}

// Case does not count, so "hardpoint" matches too. Any other mount is shown as a turret by the
// tooltip.
bool isHardpoint(const ShipWeaponSlot& slot) { return slot.mount.toUpper() == QLatin1String("HARDPOINT"); }

QString wholeDegrees(double degrees) { return QString::number(degrees, 'f', 0) + QStringLiteral("°"); }

QString spriteFileName(const std::optional<QString>& spriteFile) {
    if (!spriteFile) return {};
    // Mods write either separator.
    const qsizetype cut = std::max(spriteFile->lastIndexOf(QLatin1Char('/')), spriteFile->lastIndexOf(QLatin1Char('\\')));
    // "ships\a/b.png" gives "b.png". With neither separator both searches give -1, the cut starts
    // at 0 and the whole text is the name.
    return spriteFile->mid(cut + 1);
}

}  // namespace

// The order of the steps counts. The layer state comes before the clocks, since the glow clock
// starts from it; the clocks come before the listeners, whose handlers read them; the weapon
// lookups come before rebuild(), which computes the armaments with them; and the toolbar exists
// before rebuild() fills it.
ShipBlueprintView::ShipBlueprintView(ProviderContainer& container, Ship ship, ShipBlueprintViewOptions options,
                                     QWidget* parent)
    : QWidget(parent), container_(container), ship_(std::move(ship)), options_(std::move(options)) {
    setMouseTracking(true);
    // The view does not cover its whole rectangle: the corners are rounded and the compact form
    // has no background, so what lies behind must be painted first.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    if (options_.interactive) {
        // The interactive form starts from the layer choices stored in the settings. The compact
        // form takes its choices from the options and does not store them, as persistState()
        // returns early for it.
        state_ = ShipBlueprintViewState::fromJson(container_.read(appSettings).shipBlueprintViewState);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    } else {
        state_.showModules = true;
        state_.showBounds = false;
        state_.showMounts = options_.initialShowMounts;
        state_.showArcs = options_.initialShowArcs;
        state_.showWeapons = options_.initialShowWeapons;
        state_.showDecorativeWeapons = true;
        state_.showEngineGlow = false;
        state_.showShield = false;
    }
    // A glow that is already switched on in the stored state starts at its full value instead of
    // fading in.
    glowClock_ = blueprintClock(this, 180, false, state_.showEngineGlow ? 1 : 0);
    flickerClock_ = blueprintClock(this, 1000, true, 0);
    shieldClock_ = blueprintClock(this, 16000, true, 0);
    for (QVariantAnimation* clock : {glowClock_, flickerClock_, shieldClock_}) {
        // A tick asks for a repaint and nothing more. The layout does not depend on the clocks, so
        // no rebuild is needed for an animation step.
        connect(clock, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
    // The flicker runs while the glow is above 0, so it is looked at again when a fade begins and
    // when it ends. Without the second check the flicker would go on repainting after the glow had
    // faded to 0.
    connect(glowClock_, &QAbstractAnimation::stateChanged, this, [this] { updateEngineFlicker(); });
    connect(glowClock_, &QAbstractAnimation::finished, this, [this] { updateEngineFlicker(); });

    // A station's hundreds of arcs are drawn away from the UI thread.
    if (options_.interactive) {
        // Once the overlay is ready its generation goes up, which changes the frame key. A repaint
        // alone could find the old key unchanged and show a frame without the new overlay.
        overlayCache_.drawOffThread(this, [this] {
            ++overlayGeneration_;
            update();
        });
    }
    useApplicationLists();
    listenToSources();
    resolveImageSize();
    if (options_.interactive && options_.showToolbar) buildToolbar();
    rebuild();
}

ShipBlueprintView::~ShipBlueprintView() {
    // A running clock reports its stop as the widget's children go, after the view's members,
    // and its handlers read the ship: the clocks stay quiet from here.
    for (QVariantAnimation* clock : {glowClock_, flickerClock_, shieldClock_}) {
        if (clock) clock->blockSignals(true);
    }
}

// Makes the compact form with the overlays and tooltips off; weapons are off too, but decorative
// weapons still show because the constructor turns them on. An empty `weaponById` makes the view
// use the application's own weapon list.
ShipBlueprintView* ShipBlueprintView::minimal(ProviderContainer& container, Ship ship, std::optional<int> cacheWidth,
                                              bool clipContent, bool forceEngineGlow, ArmamentWeaponLookup weaponById,
                                              QWidget* parent) {
    ShipBlueprintViewOptions options;
    options.initialShowMounts = false;
    options.initialShowArcs = false;
    options.initialShowWeapons = false;
    options.showTooltips = false;
    options.showToolbar = false;
    options.interactive = false;
    options.clipContent = clipContent;
    options.forceEngineGlow = forceEngineGlow;
    options.cacheWidth = cacheWidth;
    options.weaponById = std::move(weaponById);
    return new ShipBlueprintView(container, std::move(ship), std::move(options), parent);
}

// Fills in the lookups the caller left empty and leaves given ones as they are. The lambdas
// capture the view, which holds them in its own options.
void ShipBlueprintView::useApplicationLists() {
    if (!options_.weaponById) {
        // Every installed mod's weapons: a built-in weapon is drawn whichever mods are enabled.
        weaponsById_ = container_.read(weaponsByIdProvider(false));
        container_.listen(weaponsByIdProvider(false), this, [this](const WeaponsById& weapons) {
            // An equal list is ignored, which spares a rebuild. A different one makes the
            // converted weapons outdated, so they are dropped before rebuild() asks for them
            // again.
            if (weapons == weaponsById_) return;
            weaponsById_ = weapons;
            drawnWeapons_.clear();
            rebuild();
        });
        // A weapon is converted the first time it is asked for and then kept. The pointer returned
        // leads into drawnWeapons_ and holds only until that is cleared. An unknown id is not
        // remembered, so it is looked up again the next time.
        options_.weaponById = [this](const QString& weaponId) -> const ArmamentWeapon* {
            auto drawn = drawnWeapons_.find(weaponId);
            if (drawn == drawnWeapons_.end()) {
                const Weapon* weapon = weaponsById_.find(weaponId);
                if (!weapon) return nullptr;
                drawn = drawnWeapons_.emplace(weaponId, armamentWeaponOf(*weapon)).first;
            }
            return &drawn->second;
        };
    }
    if (!options_.weaponNameById) {
        // Read when a tooltip shows: the list of the mods the user has chosen to see.
        options_.weaponNameById = [this](const QString& weaponId) -> std::optional<QString> {
            const bool onlyEnabled = container_.read(onlyEnabledModsProvider);
            for (const Weapon& weapon : weaponsOf(container_.read(weaponListNotifierProvider(onlyEnabled)))) {
                if (weapon.id == weaponId) return weapon.name;
            }
            // No match makes builtInWeaponName() show the id instead of a name.
            return std::nullopt;
        };
    }
    if (!options_.attachModuleCard && options_.showTooltips) {
        options_.attachModuleCard = [this](QWidget* area, const Ship& module) {
            ShipCodexCard::tooltip(area, container_, module, container_.read(shipSystemsByIdProvider),
                                   container_.read(weaponsByIdProvider(false)), container_.read(hullmodsByIdProvider));
        };
    }
}

void ShipBlueprintView::listenToSources() {
    container_.listen(
        resolvedModulesProvider(ship_.id), this,
        [this](const QList<ResolvedModule>& modules) {
            // An equal list changes nothing, so the hover and the layout stay as they are.
            if (modules == modules_) return;
            // The image sizes are kept by ship id. If the same modules merely change slots, the
            // two sets are equal and the sizes stay valid; a new or missing id has the sizes read
            // again.
            QSet<QString> before, after;
            for (const ResolvedModule& module : modules_) before.insert(module.ship.id);
            for (const ResolvedModule& module : modules) after.insert(module.ship.id);
            modules_ = modules;
            // The index pointed into the slots of the old module list and could name a different
            // slot in the new one.
            hoveredModuleSlotIndex_.reset();
            if (before != after) {
                moduleImageSizes_.clear();
                resolveModuleImageSizes();
            }
            rebuild();
        },
        true);
    container_.listen(
        settingsSelector<&Settings::showEngineTrails>(), this,
        [this](bool show) {
            // The trails do not change the layout, so a repaint is enough. The flag is part of the
            // frame key, which makes the kept frame give way.
            showEngineTrails_ = show;
            update();
        },
        true);
    // These sources change colours and textures, not positions, so they use the short path without
    // a rebuild.
    const auto changed = [this] { pictureChanged(); };
    if (hasEngines()) {
        keepBlueprintData(container_, engineStylesProvider, this, engineStyles_, changed);
        keepBlueprintData(container_, engineGlowSpritesProvider, this, engineGlowSprites_, changed);
    }
    // A station's modules may bring shields of their own.
    if (shipHasShield(ship_) || ship_.hasStationSlots()) {
        keepBlueprintData(container_, hullStyleShieldColorsProvider, this, shieldColors_, changed);
        keepBlueprintData(container_, shieldSpritesProvider, this, shieldSprites_, changed);
        keepBlueprintData(container_, shieldTextureOverridesProvider, this, shieldTextures_, changed);
    }
    container_.listen(
        AppState::isWindowFocused, this,
        [this](bool focused) {
            // Both clocks depend on the focus: a window in the background has its flicker and
            // shield motion stopped, and with them the steady repainting.
            windowFocused_ = focused;
            updateEngineFlicker();
            updateShieldClock();
            update();
        },
        true);
    if (options_.interactive) {
        // The background path is resolved through this resolver, so a new resolver may lead to
        // another file, or to none.
        container_.listen(
            gameFileResolverProvider(false), this, [this](const auto&) { loadBackground(); }, true);
    }
}

// Reads just the image's size first, so that the layout can be built before the pixels are
// decoded. Without a sprite file nothing is loaded, and rebuild() leaves the view without a
// content size.
void ShipBlueprintView::resolveImageSize() {
    if (!ship_.spriteFile) return;
    QPointer<ShipBlueprintView> self(this);
    const QString file = *ship_.spriteFile;
    ++imageLoadsInFlight_;
    // The coroutine takes its values as parameters because these are copied into its frame.
    // Captures would belong to the lambda object, which is gone by the time the coroutine resumes.
    // The QPointer tells whether the view still lives then.
    [](QPointer<ShipBlueprintView> view, QString path) -> QCoro::Task<void> {
        auto sizing = loadImageSize(path);
        const std::optional<QSizeF> size = co_await sizing;
        // Counted down even when no size was found, or the number of loads in flight would never
        // return to 0.
        if (view) --view->imageLoadsInFlight_;
        if (!view || !size) co_return;
        view->imageSize_ = size->toSize();
        view->loadHullImage();
        view->rebuild();
    }(self, file);
}

void ShipBlueprintView::loadHullImage() {
    if (!ship_.spriteFile) return;
    // A cache width of 200 gives a limit of 200 by 65536: the height is set so large that in
    // practice the width alone decides.
    const ImageSizeLimit limit =
        options_.cacheWidth ? ImageSizeLimit(QSize(*options_.cacheWidth, 1 << 16)) : ImageSizeLimit();
    whenBlueprintImageLoaded(this, imageLoadsInFlight_, *ship_.spriteFile, limit, [this](const DecodedImage& image) {
        // Tells a failed load from one still under way: paintHull() draws an outline for the first
        // and nothing for the second.
        hullImageFailed_ = !image;
        if (image) hullImage_ = *image;
        pictureChanged();
    });
}

void ShipBlueprintView::resolveModuleImageSizes() {
    if (modules_.isEmpty()) return;
    QPointer<ShipBlueprintView> self(this);
    // A copy, because modules_ can be replaced while the sizes are being read one after the other.
    const QList<ResolvedModule> modules = modules_;
    ++imageLoadsInFlight_;
    [](QPointer<ShipBlueprintView> view, QList<ResolvedModule> list) -> QCoro::Task<void> {
        QHash<QString, QSize> sizes;
        for (const ResolvedModule& module : list) {
            auto sizing = loadImageSize(module.ship.spriteFile);
            const std::optional<QSizeF> size = co_await sizing;
            if (size) sizes.insert(module.ship.id, size->toSize());
        }
        if (view) --view->imageLoadsInFlight_;
        // One rebuild for the whole list.
        if (!view || sizes.isEmpty()) co_return;
        // Merged by ship id, not assigned: a late answer for an earlier module list adds its
        // entries and does not remove those of a newer one.
        view->moduleImageSizes_.insert(sizes);
        view->rebuild();
    }(self, modules);
}

void ShipBlueprintView::requestModuleImages() {
    if (!moduleGeometry_) return;
    for (const ModuleSpriteLayout& layout : moduleGeometry_->sprites) {
        // rebuild() comes here each time, so files already asked for are skipped. The mark is set
        // before the load and stays after a failure, so a broken file is not tried again at every
        // rebuild. Modules with the same sprite share one image.
        if (pendingModuleImages_.contains(layout.spriteFile)) continue;
        pendingModuleImages_.insert(layout.spriteFile);
        // The hull width is the ship's own, else that of its image, else 0 while neither is known;
        // the module's decode width is worked out in relation to it.
        const double hullWidth = ship_.width.value_or(imageSize_ ? imageSize_->width() : 0);
        const std::optional<int> width = moduleCacheWidth(options_.cacheWidth, layout.width, hullWidth);
        const ImageSizeLimit limit = width ? ImageSizeLimit(QSize(*width, 1 << 16)) : ImageSizeLimit();
        const QString file = layout.spriteFile;
        whenBlueprintImageLoaded(this, imageLoadsInFlight_, file, limit, [this, file](const DecodedImage& image) {
            if (image) moduleImages_.insert(file, *image);
            // No rebuild: the module's box comes from the geometry and not from the decoded
            // pixels.
            pictureChanged();
        });
    }
}

void ShipBlueprintView::requestArmamentImages() {
    // The interactive form loads hidden weapons too, since rebuild() counts them into the content
    // size and a toggle may show them at any time. The compact form loads what it draws.
    const QList<ArmamentRender> renders = options_.interactive ? armaments_ : visibleArmaments();
    for (const ArmamentRender& render : renders) {
        for (const QString& path : render.spritePaths()) {
            if (pendingArmamentImages_.contains(path)) continue;
            pendingArmamentImages_.insert(path);
            whenBlueprintImageLoaded(this, imageLoadsInFlight_, path, std::nullopt, [this, path](const DecodedImage& image) {
                if (!image) return;
                armamentImages_.insert(path, *image);
                // The content rectangle is widened with the help of these images, so the layout
                // has to be worked out again. That leads back into this method, where the set of
                // requested paths keeps it from loading the same files in a circle.
                rebuild();
            });
        }
    }
}

void ShipBlueprintView::loadBackground() {
    // Cleared first, so the former background does not stay on screen while the new one loads or
    // if it cannot be resolved.
    backgroundImage_ = QImage();
    backgroundFile_.reset();
    const std::optional<QString> path = backgroundImagePath(state_.background);
    const std::shared_ptr<GameFileResolver> resolver = container_.read(gameFileResolverProvider(false));
    if (path && resolver) backgroundFile_ = resolver->resolve(*path);
    if (backgroundFile_) {
        const QString file = *backgroundFile_;
        whenBlueprintImageLoaded(this, imageLoadsInFlight_, file, QSize(1024, 1 << 16), [this, file](const DecodedImage& image) {
            // A slow load can arrive after another background was chosen; its image is then
            // dropped instead of replacing the newer choice.
            if (backgroundFile_ != file) return;
            backgroundImage_ = image ? *image : QImage();
            pictureChanged();
        });
    }
    pictureChanged();
}

QList<ArmamentRender> ShipBlueprintView::visibleArmaments() const {
    QList<ArmamentRender> visible;
    for (const ArmamentRender& render : armaments_) {
        if (render.isDecorative ? state_.showDecorativeWeapons : state_.showWeapons) visible.append(render);
    }
    return visible;
}

// Works out everything that depends on the ship, its modules, the image sizes and the layer
// choices. It must run after a change to any of these. It also asks for images that are still
// missing, whose arrival may call it again.
void ShipBlueprintView::rebuild() {
    overlayCache_.invalidate();
    ++pictureGeneration_;
    hasShield_ = shipHasShield(ship_);
    // Shields of modules count only while modules are shown. The result decides whether the shield
    // clock may run and whether the toolbar offers the shield entries.
    if (state_.showModules && !hasShield_) {
        hasShield_ = std::any_of(modules_.cbegin(), modules_.cend(),
                                 [](const ResolvedModule& module) { return shipHasShield(module.ship); });
    }
    moduleGeometry_ = computeModuleGeometry(ship_, imageSize_, modules_, moduleImageSizes_);
    requestModuleImages();
    updateEngineFlicker();
    updateShieldClock();

    const std::optional<QSizeF> hull = hullSpriteSize(ship_, imageSize_);
    // Without a sprite or a hull size there is nothing to lay out. Clearing the content size makes
    // the size hint 0 by 0 and paintEvent() draw nothing; rebuilt() is not emitted on this path.
    if (!ship_.spriteFile || !hull) {
        contentSize_.reset();
        updateGeometry();
        update();
        return;
    }
    const double h = hull->height();
    armaments_ = hasCenter() ? computeArmaments(ship_, h, moduleGeometry_ ? &*moduleGeometry_ : nullptr,
                                                state_.showModules, options_.weaponById)
                             : QList<ArmamentRender>();
    requestArmamentImages();

    // Coordinates are hull pixels from the sprite's top left corner, with y downwards. The
    // rectangle starts as the hull and grows by what sticks out, so its left and top can become
    // negative.
    QRectF content(QPointF(0, 0), *hull);
    if (state_.showModules && moduleGeometry_ && moduleGeometry_->unionBounds) {
        content = content.united(*moduleGeometry_->unionBounds);
    }
    if (options_.interactive) {
        // Takes in hidden weapons as well, so showing or hiding them does not change the content
        // size and shift the picture. The compact form below counts the visible ones alone.
        content = expandForArmaments(content, armaments_, armamentImages_);
        if (state_.showShield && hasCenter()) {
            if (shipHasShield(ship_)) {
                // The ship's centre is measured from the bottom of the sprite, hence the height
                // minus its y. With height 120, centre (50, 60) and shield centre (5, 0) the
                // origin is (50, 55): the first shield value moves it up, the second to the left.
                const QPointF origin((*ship_.center)[0] - (*ship_.shieldCenter)[1],
                                     h - (*ship_.center)[1] - (*ship_.shieldCenter)[0]);
                content = content.united(
                    shieldWedgeBounds(origin, *ship_.shieldRadius, ship_.shieldArc.value_or(30), 0));
            }
            if (state_.showModules && moduleGeometry_) {
                for (const ModuleSpriteLayout& layout : moduleGeometry_->sprites) {
                    if (!layout.shieldOrigin) continue;
                    content = content.united(shieldWedgeBounds(*layout.shieldOrigin, *layout.ship.shieldRadius,
                                                               layout.ship.shieldArc.value_or(30), layout.rotation));
                }
            }
        }
        margin_ = 0;
        // The margin is five times the largest slot radius: a largest radius of 4 gives 20 on each
        // side, so 40 in width and in height. It does not ask whether mounts or arcs are shown, so
        // those toggles leave the size alone.
        const auto widen = [&](const ShipWeaponSlot& slot) { margin_ = std::max(margin_, 5 * slotRadiusForSize(slot.size)); };
        if (hasCenter() && ship_.weaponSlots) std::for_each(ship_.weaponSlots->cbegin(), ship_.weaponSlots->cend(), widen);
        if (state_.showModules && moduleGeometry_) {
            for (const TransformedSlot& slot : moduleGeometry_->transformedSlots) widen(slot.slot);
        }
    } else {
        content = expandForArmaments(content, visibleArmaments(), armamentImages_);
        margin_ = 0;
    }
    contentRect_ = content;
    contentSize_ = QSizeF(content.width() + 2 * margin_, content.height() + 2 * margin_);
    updateGeometry();
    // Needs the new content size from just above. The hover areas are synced afterwards, so they
    // are placed with the final transform.
    if (options_.interactive) recentreIfNeeded(false);
    syncSlotAreas();
    syncModuleCardArea();
    updateToolbar();
    update();
    emit rebuilt();
}

// The width plays no part. A content 240.2 high gives 241, and one 812 high is cut to the limit of
// 500.
int ShipBlueprintView::heightForWidth(int) const {
    if (!contentSize_) return 0;
    return std::clamp(static_cast<int>(std::ceil(contentSize_->height())), 0, blueprintMaxViewHeight);
}

QSize ShipBlueprintView::sizeHint() const {
    if (!contentSize_) return QSize(0, 0);
    if (options_.interactive) return QSize(static_cast<int>(std::ceil(contentSize_->width())), heightForWidth(0));
    // The compact hint is the content's own size without the height limit; hullToWidget() scales
    // the content to whatever box the view then gets.
    return contentSize_->toSize();
}

void ShipBlueprintView::recentreIfNeeded(bool layoutChanged) {
    if (!contentSize_ || width() <= 0 || height() <= 0) return;
    // appliedTransform_ is the last transform the view set by itself. If viewport_ differs from
    // it, the user has panned or zoomed, and a change of content leaves that position alone. A
    // change of the widget's size centres again in any case.
    const bool untouched = !appliedTransform_ || *appliedTransform_ == viewport_;
    if (layoutChanged || (untouched && contentSize_ != centeredContentSize_)) {
        centeredContentSize_ = contentSize_;
        viewport_ = centeringTransform(contentSize_, lastMaxWidth_, lastViewHeight_);
        appliedTransform_ = viewport_;
        placeHoverAreas();
        update();
    }
}

// Recording the centred transform as the applied one makes the view count as untouched, so later
// content changes centre it again.
void ShipBlueprintView::resetZoom() {
    centeredContentSize_ = contentSize_;
    viewport_ = centeringTransform(contentSize_, lastMaxWidth_, lastViewHeight_);
    appliedTransform_ = viewport_;
    placeHoverAreas();
    update();
}

void ShipBlueprintView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!options_.interactive) return;
    // Compared before the stored size is overwritten, and stored before recentreIfNeeded() runs,
    // because the centring works from these two members.
    const bool changed = lastMaxWidth_ != width() || lastViewHeight_ != height();
    lastMaxWidth_ = width();
    lastViewHeight_ = height();
    if (changed) recentreIfNeeded(true);
    // Keeps the toolbar 4 above the lower edge; in a view lower than the toolbar it stops at the
    // top edge.
    if (toolbar_) toolbar_->move(4, std::max(0, height() - toolbar_->height() - 4));
}

// The state changes first, then rebuild() brings layout, hover areas and toolbar in line with it.
// The glow needs its own call, since rebuild() updates the flicker but does not start a fade.
void ShipBlueprintView::toggleLayer(bool ShipBlueprintViewState::*toggle) {
    state_.*toggle = !(state_.*toggle);
    rebuild();
    if (toggle == &ShipBlueprintViewState::showEngineGlow) updateEngineGlow();
    if (toggle == &ShipBlueprintViewState::showShield || toggle == &ShipBlueprintViewState::animateShields) {
        updateShieldClock();
    }
    if (toggle == &ShipBlueprintViewState::animateEngines) updateEngineFlicker();
    persistState();
}

void ShipBlueprintView::setBackground(ShipBlueprintBackground background) {
    state_.background = background;
    // No rebuild is needed, as the background has no part in the layout; loadBackground() raises
    // the picture's generation itself. The toolbar follows because its menu marks the current
    // choice.
    loadBackground();
    updateToolbar();
    persistState();
}

void ShipBlueprintView::persistState() {
    if (!options_.interactive) return;
    try {
        // Turned into JSON before the update is handed over, so the update carries the state of
        // this moment, whatever is toggled before it runs.
        const Json stored = toJson(state_);
        container_.notifier(appSettings).updateUnawaited([stored](const Settings& settings) {
            // The update starts from the settings it is given and replaces one field, so other
            // settings changed in the meantime are kept.
            Settings changed = settings;
            changed.shipBlueprintViewState = stored;
            return changed;
        });
    } catch (const std::exception& error) {
        // A failure is logged and goes no further: the change stays visible in this view even if
        // it was not stored.
        Fimber::w(QStringLiteral("Failed to persist ship blueprint view state"), error);
    }
}

void ShipBlueprintView::setForceEngineGlow(bool force) {
    if (options_.forceEngineGlow == force) return;
    options_.forceEngineGlow = force;
    updateEngineGlow();
}

double ShipBlueprintView::engineGlow() const { return blueprintClockValue(glowClock_); }
bool ShipBlueprintView::isFlickerRunning() const { return flickerClock_->state() == QAbstractAnimation::Running; }
bool ShipBlueprintView::isShieldClockRunning() const { return shieldClock_->state() == QAbstractAnimation::Running; }

void ShipBlueprintView::updateEngineGlow() {
    // In the interactive form the toggle alone decides. In the compact form hovering or forcing
    // lights the engines as well, and they stay lit as long as one of the reasons remains.
    const bool lit = options_.interactive
                         ? state_.showEngineGlow
                         : state_.showEngineGlow || isHovered_ || options_.forceEngineGlow;
    const double target = lit ? 1.0 : 0.0;
    // Read before the clock gets new end values, because setting those can change its current
    // value. Starting from here lets a fade that is interrupted turn back without a jump.
    const double current = engineGlow();
    glowClock_->stop();
    if (current != target) {
        glowClock_->setStartValue(current);
        glowClock_->setEndValue(target);
        // A shorter way takes less time: from 0.25 up to 1 it is 180 times 0.75, or 135 ms. The
        // lower bound of 1 avoids a fade with no duration.
        glowClock_->setDuration(std::max(1, static_cast<int>(std::lround(180 * std::abs(target - current)))));
        glowClock_->start();
    }
    updateEngineFlicker();
}

void ShipBlueprintView::updateEngineFlicker() {
    // All conditions must hold. While one fails the clock stands still, so it asks for no
    // repaints, and paintEvent() can go on using a kept frame. Callers run this after any of these
    // values changes.
    const bool run = hasEngines() && state_.animateEngines && windowFocused_ && shown_ && engineGlow() > 0;
    const bool running = flickerClock_->state() == QAbstractAnimation::Running;
    if (run && !running) flickerClock_->start();
    if (!run && running) flickerClock_->stop();
}

void ShipBlueprintView::updateShieldClock() {
    // hasShield_ comes from rebuild(), so this must run after it when modules or their visibility
    // change.
    const bool run = hasShield_ && state_.showShield && state_.animateShields && windowFocused_ && shown_;
    const bool running = shieldClock_->state() == QAbstractAnimation::Running;
    if (run && !running) shieldClock_->start();
    if (!run && running) shieldClock_->stop();
}

void ShipBlueprintView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    shown_ = true;
    if (!glowEvaluated_) {
        // Lit at once when it is created under the pointer or forced, not at the next hover.
        glowEvaluated_ = true;
        // Put off to the event loop, so the show event is over before a fade starts. With the view
        // as context the call is dropped if the view goes first.
        QTimer::singleShot(0, this, [this] { updateEngineGlow(); });
    }
    updateEngineFlicker();
    updateShieldClock();
}

void ShipBlueprintView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    shown_ = false;
    // A list may keep many views out of sight: their kept pictures are drawn again when shown.
    hullLayer_ = QImage();
    // The keys go together with the images. A key left behind could still match at the next paint,
    // and the empty image would then be drawn as the picture.
    hullLayerKey_.reset();
    frame_ = QImage();
    frameKey_.reset();
    updateEngineFlicker();
    updateShieldClock();
}

void ShipBlueprintView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // Hovering lights the engines in the compact form alone, and just for a ship whose engines can
    // be placed, which takes a centre.
    if (options_.interactive || !hasEngines() || !hasCenter()) return;
    isHovered_ = true;
    updateEngineGlow();
}

void ShipBlueprintView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // Cleared here because no further move event would come to end the highlight and the card.
    if (hoveredModuleIndex_) {
        hoveredModuleIndex_.reset();
        syncModuleCardArea();
        update();
    }
    if (options_.interactive || !isHovered_) return;
    isHovered_ = false;
    updateEngineGlow();
}

void ShipBlueprintView::wheelEvent(QWheelEvent* event) {
    // The view claims every wheel turn, so the dialog around it never scrolls while zooming.
    event->accept();
    if (!options_.interactive) return;
    // Touchpads report pixels, a plain wheel reports angles, usually 120 a notch.
    const double delta = event->pixelDelta().isNull() ? event->angleDelta().y() : event->pixelDelta().y();
    const double current = zoom();
    // One notch of 120 multiplies the zoom by exp(0.6), about 1.82, and a notch back divides by
    // the same, so the two cancel out. From 4 the result would be about 7.3 and is held at 5.
    const double wanted = std::clamp(current * std::exp(delta / 200.0), blueprintMinZoom, blueprintMaxZoom);
    if (wanted == current) return;
    const QPointF pointer = event->position();
    // The content point under the pointer has to stay there. Going from zoom 1 without a shift to
    // zoom 2 at (100, 50), the point would move to (200, 100), so the picture is shifted by (-100,
    // -50).
    const QPointF under = viewport_.inverted().map(pointer);
    QTransform zoomed;
    zoomed.scale(wanted, wanted);
    const QPointF moved = zoomed.map(under);
    viewport_ = zoomed * QTransform::fromTranslate(pointer.x() - moved.x(), pointer.y() - moved.y());
    placeHoverAreas();
    update();
}

void ShipBlueprintView::mousePressEvent(QMouseEvent* event) {
    if (options_.interactive && event->button() == Qt::LeftButton) {
        dragFrom_ = event->position();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ShipBlueprintView::mouseMoveEvent(QMouseEvent* event) {
    if (dragFrom_) {
        // The step is in widget pixels and is applied after the zoom, so the picture follows the
        // pointer one to one at any zoom.
        const QPointF step = event->position() - *dragFrom_;
        dragFrom_ = event->position();
        viewport_ = viewport_ * QTransform::fromTranslate(step.x(), step.y());
        placeHoverAreas();
        update();
        // The module hover is not worked out during a drag; it catches up with the first move
        // after the release.
        return;
    }
    // updateHoveredModule() uses the geometry without a check of its own, so this condition must
    // stay in front of it.
    if (options_.interactive && state_.showModules && moduleGeometry_) updateHoveredModule(event->position());
    QWidget::mouseMoveEvent(event);
}

void ShipBlueprintView::mouseReleaseEvent(QMouseEvent* event) {
    // The release of any button ends the drag, not just that of the left one.
    dragFrom_.reset();
    QWidget::mouseReleaseEvent(event);
}

void ShipBlueprintView::updateHoveredModule(QPointF widgetPoint) {
    const QPointF point = hullToWidget().inverted().map(widgetPoint);
    std::optional<int> hit;
    // From last to first, the reverse of the order paintHull() draws in, so where modules overlap
    // the one on top is hit.
    for (qsizetype i = moduleGeometry_->polygons.size() - 1; i >= 0; --i) {
        const QList<QPointF>& polygon = moduleGeometry_->polygons[i];
        const QRectF& rect = moduleGeometry_->rects[i];
        // A module without a bounds polygon is hit by its rectangle. The left and top edges belong
        // to it, the right and bottom ones do not: from 10 to 20, 10 hits and 20 does not.
        const bool inside = polygon.isEmpty() ? rect.left() <= point.x() && point.x() < rect.right() &&
                                                    rect.top() <= point.y() && point.y() < rect.bottom()
                                              : polygonContainsPoint(polygon, point);
        if (inside) {
            hit = static_cast<int>(i);
            break;
        }
    }
    if (hit != hoveredModuleIndex_) {
        hoveredModuleIndex_ = hit;
        syncModuleCardArea();
        update();
    }
}

// Makes one hover area for each slot marker that is shown. When mounts are hidden, or the hull
// size or centre is missing, the list stays empty and all area widgets are retired.
void ShipBlueprintView::syncSlotAreas() {
    QList<SlotArea> areas;
    const std::optional<QSizeF> hull = hullSpriteSize(ship_, imageSize_);
    if (options_.interactive && state_.showMounts && contentSize_ && hull && hasCenter()) {
        if (ship_.weaponSlots) {
            for (qsizetype i = 0; i < ship_.weaponSlots->size(); ++i) {
                const ShipWeaponSlot& slot = (*ship_.weaponSlots)[i];
                // A slot with several locations gets one area, at its first.
                if (const std::optional<QPointF> at = slotScreenPos(ship_, slot, hull->height())) {
                    areas.append({false, static_cast<int>(i), slotHoverSquare(*at, slot.size)});
                }
            }
        }
        if (state_.showModules && moduleGeometry_) {
            for (qsizetype i = 0; i < moduleGeometry_->transformedSlots.size(); ++i) {
                const TransformedSlot& slot = moduleGeometry_->transformedSlots[i];
                // The index counts within the module geometry's slots, a different list from the
                // ship's own; the flag in front tells which of the two is meant.
                areas.append({true, static_cast<int>(i), slotHoverSquare(slot.position, slot.slot.size)});
            }
        }
    }
    const auto hasArea = [&areas](bool moduleSlot, const std::optional<int>& index) {
        return index && std::any_of(areas.cbegin(), areas.cend(), [&](const SlotArea& area) {
                   return area.moduleSlot == moduleSlot && area.index == *index;
               });
    };
    // A slot that lost its area sends no leave any more, so its highlight would stay for good
    // without this.
    if (!hasArea(false, hoveredSlotIndex_)) hoveredSlotIndex_.reset();
    if (!hasArea(true, hoveredModuleSlotIndex_)) hoveredModuleSlotIndex_.reset();
    // The widget at position i stands for the area at position i. The widgets are added or retired
    // at the end of the list until both have the same length.
    slotAreas_ = areas;

    while (slotAreaWidgets_.size() > slotAreas_.size()) retireHoverArea(slotAreaWidgets_.takeLast());
    while (slotAreaWidgets_.size() < slotAreas_.size()) {
        auto* area = new BlueprintHoverArea(this);
        // The widgets are kept across builds; each reads the slot it stands for when it is used.
        area->onHover = [this, area](bool hovered) {
            // A widget that has been taken out of the list gives -1 and is ignored.
            const qsizetype index = slotAreaWidgets_.indexOf(area);
            if (index >= 0) setHoveredSlot(slotAreas_[index], hovered);
        };
        if (options_.showTooltips) {
            FramedTooltipOptions tooltip;
            tooltip.padding = QMargins(8, 8, 8, 8);
            tooltip.container = &container_;
            // The content is built when the tooltip is shown, from the slot the widget stands for
            // at that time, so a rebuild needs no new tooltip.
            MovingTooltip::framed(
                area,
                [this, area]() -> QWidget* {
                    const qsizetype index = slotAreaWidgets_.indexOf(area);
                    return index >= 0 ? slotTooltipContent(slotAreas_[index]) : nullptr;
                },
                tooltip);
        }
        slotAreaWidgets_.append(area);
    }
    placeHoverAreas();
}

// Moves the hover areas to where the current transform puts their slots and module. It has to
// follow each change of the viewport, or the areas would stay behind the picture.
void ShipBlueprintView::placeHoverAreas() {
    if (slotAreaWidgets_.isEmpty() && !moduleCardArea_) return;
    const QTransform toWidget = hullToWidget();
    for (qsizetype i = 0; i < slotAreaWidgets_.size(); ++i) {
        // Rounded outwards to whole pixels, so the area covers the marker completely even when
        // zoomed far out.
        slotAreaWidgets_[i]->setGeometry(toWidget.mapRect(slotAreas_[i].square).toAlignedRect());
        slotAreaWidgets_[i]->show();
    }
    if (moduleCardArea_ && hoveredModuleIndex_ && moduleGeometry_ &&
        *hoveredModuleIndex_ < moduleGeometry_->rects.size()) {
        moduleCardArea_->setGeometry(toWidget.mapRect(moduleGeometry_->rects[*hoveredModuleIndex_]).toAlignedRect());
        // Below the slot areas, before it shows (a widget shown under the pointer takes the
        // hover): a slot inside a module keeps its own tooltip.
        moduleCardArea_->lower();
        moduleCardArea_->show();
    }
    // The hover areas are siblings of the toolbar and may be created after it. Without raising the
    // controls an area could lie over a button and take its clicks.
    if (toolbar_) toolbar_->raise();
    if (resetZoomButton_) resetZoomButton_->raise();
}

void ShipBlueprintView::setHoveredSlot(const SlotArea& area, bool hovered) {
    std::optional<int>& index = area.moduleSlot ? hoveredModuleSlotIndex_ : hoveredSlotIndex_;
    std::optional<int> next = index;
    if (hovered) {
        next = area.index;
    } else if (index == area.index) {
        next.reset();
    }
    if (next == index) return;
    index = next;
    // The marked slot is drawn within the overlay, so the cached overlay is out of date; the rest
    // of the picture needs no rebuild.
    overlayCache_.invalidate();
    update();
}

QString ShipBlueprintView::builtInWeaponName(const QString& weaponId) const {
    // While the weapons are loading, or for a weapon they do not have, the id stands in.
    const std::optional<QString> name = options_.weaponNameById ? options_.weaponNameById(weaponId) : std::nullopt;
    return name && !name->isEmpty() ? *name : weaponId;
}

QWidget* ShipBlueprintView::slotTooltipContent(const SlotArea& area) const {
    const ShipWeaponSlot* slot = nullptr;
    const TransformedSlot* moduleSlot = nullptr;
    std::optional<QString> builtIn;
    if (area.moduleSlot) {
        // The lists can have become shorter since the area was made. A null result means there is
        // no content to show.
        if (!moduleGeometry_ || area.index >= moduleGeometry_->transformedSlots.size()) return nullptr;
        moduleSlot = &moduleGeometry_->transformedSlots[area.index];
        slot = &moduleSlot->slot;
        builtIn = moduleSlot->builtInWeaponId;
    } else {
        if (!ship_.weaponSlots || area.index >= ship_.weaponSlots->size()) return nullptr;
        slot = &(*ship_.weaponSlots)[area.index];
        if (ship_.builtInWeapons && ship_.builtInWeapons->contains(slot->id))
            builtIn = ship_.builtInWeapons->value(slot->id);
    }

    const QFont body = gameDataCardFont(gameDataCardTheme(container_));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const auto label = [&body](const QString& text, bool bold = false, bool italic = false) {
        // Slot ids, types and names come from mods: plain text only.
        auto* line = new QLabel(text);
        line->setTextFormat(Qt::PlainText);
        QFont font = body;
        font.setBold(bold);
        font.setItalic(italic);
        line->setFont(font);
        return line;
    };
    const auto line = [&](const QString& text, bool bold = false, bool italic = false) {
        column->addWidget(label(text, bold, italic));
    };

    if (builtIn) {
        line(appText("shipBlueprint.slot.builtIn"_msg) + builtInWeaponName(*builtIn), true);
        column->addSpacing(4);
    }
    auto* swatchRow = new QHBoxLayout;
    swatchRow->setSpacing(6);
    // A ship slot is coloured by its type as written, a module slot by its type upper-cased.
    const QColor color = slotColorForType(moduleSlot ? slot->type.toUpper() : slot->type);
    swatchRow->addWidget(new SlotSwatch(color, isHardpoint(*slot)), 0, Qt::AlignVCenter);
    swatchRow->addWidget(label(slot->id, true));
    swatchRow->addStretch(1);
    column->addLayout(swatchRow);
    column->addSpacing(4);

    const QString sizeAndMount =
        slot->size.toUpper() + QLatin1Char(' ') +
        (isHardpoint(*slot) ? appText("shipBlueprint.slot.hardpoint"_msg) : appText("shipBlueprint.slot.turret"_msg));
    const auto weaponLines = [&] {
        line(sizeAndMount);
        line(appText("shipBlueprint.slot.type"_msg) + slot->type);
        // An arc of 0 gets no line.
        if (slot->arc > 0) line(appText("shipBlueprint.slot.arc"_msg) + wholeDegrees(slot->arc));
    };
    if (moduleSlot) {
        line(moduleSlot->moduleName, false, true);
        weaponLines();
        // Uses the angle held by the transformed slot, not the one in the module's own slot data
        // that the ship's slots show below.
        line(appText("shipBlueprint.slot.angle"_msg) + wholeDegrees(moduleSlot->angle));
    } else {
        // A module slot on the ship shows its kind instead of size, mount and arc, and names the
        // module when a resolved one has this slot's id.
        if (slot->type.toUpper() == QLatin1String("STATION_MODULE")) {
            line(appText("shipBlueprint.slot.stationModule"_msg));
            const auto module = std::find_if(modules_.cbegin(), modules_.cend(),
                                             [slot](const ResolvedModule& entry) { return entry.slot.id == slot->id; });
            if (module != modules_.cend()) {
                line(appText("shipBlueprint.slot.module"_msg) + moduleDisplayName(module->ship));
            }
        } else {
            weaponLines();
        }
        line(appText("shipBlueprint.slot.angle"_msg) + wholeDegrees(slot->angle));
    }
    return content;
}

void ShipBlueprintView::syncModuleCardArea() {
    // The index is checked against both lists, because the rectangle places the area and the
    // sprite entry supplies the ship for the card.
    const bool shown = options_.interactive && options_.showTooltips && state_.showModules && hoveredModuleIndex_ &&
                       moduleGeometry_ && *hoveredModuleIndex_ < moduleGeometry_->rects.size() &&
                       *hoveredModuleIndex_ < moduleGeometry_->sprites.size();
    // Another module gets a fresh area, and so a fresh card.
    const QString key =
        shown ? QStringLiteral("module-tooltip-") + moduleGeometry_->sprites[*hoveredModuleIndex_].ship.id : QString();
    // The key holds the ship's id, not the index: going from one module to another of the same
    // ship keeps the area and its card, and placeHoverAreas() just moves it. With nothing hovered
    // the key is empty and the area is retired.
    if (key != moduleCardKey_) {
        if (moduleCardArea_) retireHoverArea(moduleCardArea_);
        moduleCardArea_ = nullptr;
        moduleCardKey_ = key;
        if (shown) {
            moduleCardArea_ = new BlueprintHoverArea(this);
            moduleCardArea_->setObjectName(key);
            if (options_.attachModuleCard) {
                options_.attachModuleCard(moduleCardArea_, moduleGeometry_->sprites[*hoveredModuleIndex_].ship);
            }
        }
    }
    placeHoverAreas();
}

QTransform ShipBlueprintView::hullToWidget() const {
    // Moves the content's top left corner to the margin. With a left edge of -30 and a margin of
    // 20 the shift is 50, so the hull's x of -30 lands at 20.
    const QTransform hullToContent =
        QTransform::fromTranslate(margin_ - contentRect_.left(), margin_ - contentRect_.top());
    if (options_.interactive) return hullToContent * viewport_;
    // The compact form fits its content into its box, centred.
    if (!contentSize_ || contentSize_->isEmpty()) return hullToContent;
    // The smaller ratio makes both sides fit. Content of 200 by 100 in a box of 100 by 100 gets a
    // scale of 0.5, becomes 100 by 50 and is moved down by 25. The empty check above keeps zero
    // out of the divisions.
    const double scale = std::min(width() / contentSize_->width(), height() / contentSize_->height());
    return hullToContent * QTransform::fromScale(scale, scale) *
           QTransform::fromTranslate((width() - contentSize_->width() * scale) / 2,
                                     (height() - contentSize_->height() * scale) / 2);
}

// Draws in hull coordinates, the painter's transform being set by the caller. Modules lie over the
// hull, and the weapons come last, over both.
void ShipBlueprintView::paintHull(QPainter& painter, QSizeF hull) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!hullImage_.isNull()) {
        painter.drawImage(QRectF(QPointF(0, 0), hull), hullImage_);
    } else if (hullImageFailed_) {
        painter.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DashLine));
        painter.drawRect(QRectF(QPointF(0, 0), hull));
    }
    if (state_.showModules && moduleGeometry_) {
        for (qsizetype i = 0; i < moduleGeometry_->sprites.size(); ++i) {
            const ModuleSpriteLayout& layout = moduleGeometry_->sprites[i];
            const QImage image = moduleImages_.value(layout.spriteFile);
            // Not loaded yet, or failed: the module is left out, and a later arrival repaints the
            // picture.
            if (image.isNull()) continue;
            painter.save();
            if (layout.angleDegrees != 0) {
                // Turns the module about its anchor: the anchor is moved to the origin, the turn
                // is made there, then it is moved back. QPainter turns clockwise for positive
                // angles, so the sign is reversed for angles that count the other way.
                painter.translate(layout.left + layout.anchorX, layout.top + layout.anchorY);
                painter.rotate(-layout.angleDegrees);
                painter.translate(-(layout.left + layout.anchorX), -(layout.top + layout.anchorY));
            }
            const QRectF box(layout.left, layout.top, layout.width, layout.height);
            painter.drawImage(box, image);
            if (hoveredModuleIndex_ == i) {
                // The highlight is painted on a copy, so the stored module image stays as it is.
                // White at alpha 0x4D, 77 of 255 or about 30 %, lightens it, and SourceAtop keeps
                // the sprite's transparent pixels transparent.
                QImage lightened = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
                QPainter tint(&lightened);
                tint.setCompositionMode(QPainter::CompositionMode_SourceAtop);
                tint.fillRect(lightened.rect(), QColor::fromRgba(0x4DFFFFFF));
                tint.end();
                painter.drawImage(box, lightened);
            }
            painter.restore();
        }
    }
    const QList<ArmamentRender> visible = visibleArmaments();
    if (!visible.isEmpty()) paintArmaments(painter, visible, armamentImages_);
}

// Puts the picture together from back to front: glow behind the hull, the kept hull layer, glow in
// front, shields, then bounds and slots. The order matters because the glow and shield layers add
// their light to what is already painted.
void ShipBlueprintView::paintShip(QPainter& painter, const QTransform& hullToTarget, bool withOverlays, QSize pixels,
                                  qreal ratio) {
    const std::optional<QSizeF> hull = hullSpriteSize(ship_, imageSize_);
    if (!hull) return;
    const double h = hull->height();
    // The layers are images in device pixels, while the painter works in logical units, hence the
    // extra scaling by the pixel ratio.
    const QTransform toLayer = hullToTarget * QTransform::fromScale(ratio, ratio);

    EngineGlowPaint glow;
    const bool glowDrawn = hasEngines() && hasCenter() && engineGlowSprites_ && engineGlow() > 0;
    if (glowDrawn) {
        glow.engineSlots = ship_.engineSlotsParsed();
        glow.styles = engineStyles_;
        glow.hullStyle = ship_.style;
        glow.sprites = *engineGlowSprites_;
        glow.spriteHeight = h;
        glow.center = *ship_.center;
        glow.isFighter = ship_.hullSize && ship_.hullSize->toUpper() == QLatin1String("FIGHTER");
        glow.maxSpeed = ship_.maxSpeed;
        glow.glow = engineGlow();
        // With the animation off the clock may have stopped anywhere in its cycle, so a fixed 0 is
        // used for a steady picture.
        glow.flicker = state_.animateEngines ? blueprintClockValue(flickerClock_) : 0;
        glow.showTrails = showEngineTrails_;
    }
    const auto additiveLayer = [&](BlueprintEffectLayer& layer, double scale,
                                   const std::function<void(QImage&, const QTransform&, QRect*)>& draw) {
        // Kept for every frame: the clocks repaint many times a second.
        QImage& image = layer.begin(pixels, scale);
        // Joins two steps into one transform: from the hull to device pixels, and from there to
        // the layer's own scale. The effect is drawn with it and then added to the picture.
        draw(image, toLayer * layer.toLayer(), layer.touched());
        layer.addOnto(painter, ratio);
    };
    if (glowDrawn && showEngineTrails_) {
        glow.behindHull = true;
        additiveLayer(behindGlowLayer_, behindHullGlowScale,
                      [&](QImage& layer, const QTransform& toPixels, QRect* touched) {
                          paintEngineGlow(layer, toPixels, glow, touched);
                      });
    }

    // Holds what the hull layer depends on. The clocks are left out on purpose, so a flicker frame
    // reuses the layer and draws the light anew; loaded images and layout changes come in through
    // the generation.
    const HullLayerKey key{pixels,
                           ratio,
                           hullToTarget,
                           pictureGeneration_,
                           state_.showModules,
                           state_.showWeapons,
                           state_.showDecorativeWeapons,
                           hoveredModuleIndex_};
    if (key != hullLayerKey_) {
        hullLayerKey_ = key;
        ++hullLayerRedraws_;
        // The image is allocated again only when the size differs. It is cleared in either case,
        // as the old picture would show through the new one.
        if (hullLayer_.size() != pixels) hullLayer_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        hullLayer_.fill(Qt::transparent);
        QPainter layerPainter(&hullLayer_);
        // A new painter starts with its own default hints, so those of the caller are passed on.
        layerPainter.setRenderHints(painter.renderHints());
        layerPainter.setTransform(hullToTarget * QTransform::fromScale(ratio, ratio));
        paintHull(layerPainter, *hull);
    }
    painter.save();
    painter.resetTransform();
    // The layer already contains the transform, so it is drawn without one, at its logical size:
    // 300 pixels at a ratio of 1.5 cover 200 units.
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels) / ratio), hullLayer_);
    painter.restore();

    if (glowDrawn) {
        glow.behindHull = false;
        additiveLayer(frontGlowLayer_, 1, [&](QImage& layer, const QTransform& toPixels, QRect* touched) {
            paintEngineGlow(layer, toPixels, glow, touched);
        });
    }
    // The compact form ends here, without shields, bounds and slots.
    if (!withOverlays) return;

    if (state_.showShield && shieldSprites_ && hasCenter()) {
        const auto shieldFor = [&](const Ship& shieldShip, QPointF origin, double rotation) {
            ShieldPaint shield;
            shield.origin = origin;
            shield.rotation = rotation;
            shield.radius = shieldShip.shieldRadius.value_or(0);
            shield.arcDegrees = shieldShip.shieldArc.value_or(30);
            // The colours are looked up by the upper-cased style; a style that is not listed gets
            // the default colours.
            shield.colors = shieldColors_.value(shieldShip.style.value_or(QString()).toUpper(), ShieldStyleColors{});
            const std::optional<QImage> fill =
                shieldTextures_.fillFor(shieldShip.id, shieldShip.builtInMods ? *shieldShip.builtInMods : QStringList());
            // A texture override for the ship or its built-in mods comes first. Otherwise the
            // radius picks the size: 50 takes fill64, 64 to below 128 takes fill128, and 128 or
            // more takes fill256.
            shield.fillTexture = fill ? *fill
                                 : shield.radius >= 128 ? shieldSprites_->fill256
                                 : shield.radius >= 64  ? shieldSprites_->fill128
                                                        : shieldSprites_->fill64;
            shield.ringTexture = shieldSprites_->ring;
            const QString size = shieldShip.hullSize.value_or(QString()).toUpper();
            shield.ringWidth = size == QLatin1String("FIGHTER") ? 3 : size == QLatin1String("FRIGATE") ? 4 : 5;
            shield.clockValue = state_.animateShields ? blueprintClockValue(shieldClock_) : 0;
            return shield;
        };
        std::vector<ShieldPaint> shields;
        if (shipHasShield(ship_)) {
            // The same calculation as in rebuild(). The two must agree, or the content rectangle
            // would be made for a shield in another place.
            const QPointF origin((*ship_.center)[0] - (*ship_.shieldCenter)[1],
                                 h - (*ship_.center)[1] - (*ship_.shieldCenter)[0]);
            shields.push_back(shieldFor(ship_, origin, 0));
        }
        if (state_.showModules && moduleGeometry_) {
            for (const ModuleSpriteLayout& layout : moduleGeometry_->sprites) {
                if (layout.shieldOrigin)
                    shields.push_back(shieldFor(layout.ship, *layout.shieldOrigin, layout.rotation));
            }
        }
        additiveLayer(shieldLayer_, 1, [&](QImage& layer, const QTransform& toPixels, QRect* touched) {
            shieldLayers_.paint(layer, toPixels, shields, touched);
        });
    }

    if (!state_.showBounds && !state_.showMounts && !state_.showArcs) return;
    // Copies: the overlay layer may be drawn on another thread.
    std::optional<QList<QPointF>> polygon;
    QList<QList<QPointF>> modulePolygons;
    if (state_.showBounds) {
        // Present but empty means that bounds are to be drawn although the hull has none of its
        // own, so the polygons of the modules still appear.
        polygon = QList<QPointF>();
        // Six numbers are three points, the least that make an area.
        if (hasCenter() && ship_.bounds && ship_.bounds->size() >= 6) {
            polygon = parseBoundsToPolygon(*ship_.bounds, (*ship_.center)[0], h - (*ship_.center)[1]);
        }
        if (state_.showModules && moduleGeometry_) modulePolygons = moduleGeometry_->polygons;
    }
    std::optional<SlotOverlayPaint> slotPaint;
    if (state_.showMounts || state_.showArcs) {
        slotPaint = SlotOverlayPaint();
        if (hasCenter() && ship_.weaponSlots) slotPaint->weaponSlots = *ship_.weaponSlots;
        if (state_.showModules && moduleGeometry_) slotPaint->moduleSlots = moduleGeometry_->transformedSlots;
        slotPaint->spriteHeight = h;
        if (hasCenter()) slotPaint->center = *ship_.center;
        slotPaint->hoveredSlotIndex = hoveredSlotIndex_;
        slotPaint->hoveredModuleSlotIndex = hoveredModuleSlotIndex_;
        slotPaint->showMounts = state_.showMounts;
        slotPaint->showArcs = state_.showArcs;
    }
    // The drawing gets its own values and does not touch the view. Since the cache keeps the
    // result, rebuild() and setHoveredSlot() invalidate it when these values change.
    overlayCache_.paint(painter, hullToTarget, [polygon, modulePolygons, slotPaint](QPainter& layer) {
        if (polygon) paintBounds(layer, *polygon, modulePolygons);
        if (slotPaint) paintWeaponSlots(layer, *slotPaint);
    });
}

void ShipBlueprintView::paintPicture(QPainter& painter, QSize pixels, qreal ratio) {
    painter.setRenderHint(QPainter::Antialiasing);
    if (options_.interactive) {
        QPainterPath frame;
        frame.addRoundedRect(QRectF(rect()), 8, 8);
        // The clip also holds back the parts of the ship and the background that pan and zoom push
        // past the rounded frame.
        painter.setClipPath(frame);
        if (!backgroundImage_.isNull()) {
            // The image covers the whole view and the surplus is cut off evenly. 1000 by 500 in a
            // view of 400 by 400 becomes 800 by 400 and starts at x = -200.
            const QSizeF covered = QSizeF(backgroundImage_.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
            painter.drawImage(QRectF(QPointF((width() - covered.width()) / 2, (height() - covered.height()) / 2), covered),
                              backgroundImage_);
        } else if (!backgroundFile_) {
            // Reached when no image file was resolved. While a resolved image is still loading,
            // neither image nor colour is drawn.
            if (const auto color = backgroundColor(state_.background)) painter.fillRect(rect(), *color);
        }
    } else if (options_.clipContent) {
        painter.setClipRect(rect());
    }
    paintShip(painter, hullToWidget(), options_.interactive, pixels, ratio);
}

// Paints either straight onto the widget or through a kept frame. The frame serves the interactive
// form at rest, where hover moves and partial repaints would otherwise draw the whole ship again.
void ShipBlueprintView::paintEvent(QPaintEvent*) {
    if (!contentSize_) return;
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    QPainter painter(this);
    const bool clockRunning =
        glowClock_->state() == QAbstractAnimation::Running || isFlickerRunning() || isShieldClockRunning();
    // The effects add light onto what lies below them, so a kept picture needs a background of
    // its own that covers it.
    const bool opaqueBackground = !backgroundImage_.isNull()
                                      ? !backgroundImage_.hasAlphaChannel()
                                      : !backgroundFile_ && backgroundColor(state_.background).has_value();
    // A running clock changes the picture at each tick and an unfinished overlay will change it
    // shortly, so keeping a frame would cost memory for nothing. The old frame and its key are
    // dropped together.
    if (!options_.interactive || clockRunning || overlayCache_.isDrawing() || !opaqueBackground) {
        frameKey_.reset();
        frame_ = QImage();
        ++frameRedraws_;
        paintPicture(painter, pixels, ratio);
        return;
    }
    // Lists what the picture is made from. The two generations stand for images, geometry and the
    // overlay, which are not compared themselves; something new that affects the picture has to be
    // added here or raise one of them.
    const FrameKey key{pixels,
                       ratio,
                       hullToWidget(),
                       pictureGeneration_,
                       overlayGeneration_,
                       state_,
                       hoveredSlotIndex_,
                       hoveredModuleSlotIndex_,
                       hoveredModuleIndex_,
                       engineGlow(),
                       blueprintClockValue(flickerClock_),
                       blueprintClockValue(shieldClock_),
                       showEngineTrails_};
    if (key != frameKey_) {
        frameKey_ = key;
        ++frameRedraws_;
        if (frame_.size() != pixels) frame_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        // With the ratio set, a painter on the frame works in the same logical units as one on the
        // widget, so paintPicture() serves both without a difference.
        frame_.setDevicePixelRatio(ratio);
        frame_.fill(Qt::transparent);
        QPainter framePainter(&frame_);
        paintPicture(framePainter, pixels, ratio);
    }
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size())), frame_);
}

// For changes that affect how the picture looks but not where things are. Raising the generation
// makes both the hull layer and the kept frame outdated; a change of layout needs rebuild()
// instead.
void ShipBlueprintView::pictureChanged() {
    ++pictureGeneration_;
    update();
}

void ShipBlueprintView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The theme's colours are in the picture (a hull that failed to load is outlined in them).
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) pictureChanged();
}

void ShipBlueprintView::buildToolbar() {
    const QColor iconColor = palette().color(QPalette::ButtonText);
    // A child of the view and not of the toolbar, so it keeps its place in the upper corner when
    // the toolbar is filled anew.
    resetZoomButton_ = new QToolButton(this);
    resetZoomButton_->setIcon(halyxIcon(QStringLiteral("blueprint-reset-zoom"), iconColor, 16));
    resetZoomButton_->setAutoRaise(true);
    resetZoomButton_->setMinimumSize(28, 28);
    resetZoomButton_->setAccessibleName(appText("shipBlueprint.resetZoom"_msg));
    MovingTooltip::text(resetZoomButton_, appText("shipBlueprint.resetZoom"_msg));
    resetZoomButton_->move(4, 4);
    connect(resetZoomButton_, &QToolButton::clicked, this, [this] { resetZoom(); });

    toolbar_ = new QWidget(this);
    toolbarLayout_ = new QHBoxLayout(toolbar_);
    toolbarLayout_->setContentsMargins(0, 0, 0, 0);
    toolbarLayout_->setSpacing(4);
    updateToolbar();
}

void ShipBlueprintView::updateToolbar() {
    // rebuild() calls this for views without a toolbar too.
    if (!toolbar_) return;
    // Everything is taken out and made again, so the buttons and check marks match the present
    // state. takeAt() hands over the layout item, which is deleted here; its widget is separate
    // and goes later, as one of its signals may still be running.
    while (QLayoutItem* item = toolbarLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Out of sight at once: it stays a child until the event loop deletes it.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const QColor iconColor = palette().color(QPalette::ButtonText);

    ContextMenuEntries menu;
    if (hasShield_) {
        menu.append(PopupStyleMenuAnchor::checkboxItem(appText("shipBlueprint.animateShields"_msg),
                                                       [this] { toggleLayer(&ShipBlueprintViewState::animateShields); },
                                                       state_.animateShields));
    }
    if (hasEngines()) {
        menu.append(PopupStyleMenuAnchor::checkboxItem(appText("shipBlueprint.animateEngines"_msg),
                                                       [this] { toggleLayer(&ShipBlueprintViewState::animateEngines); },
                                                       state_.animateEngines));
    }
    ContextMenuEntries backgrounds;
    const std::shared_ptr<GameFileResolver> resolver = container_.read(gameFileResolverProvider(false));
    bool dividerPlaced = false;
    // While there is no resolver, no image path resolves.
    const auto resolve = [&resolver](const QString& path) {
        return resolver ? resolver->resolve(path) : std::optional<QString>();
    };
    for (const BlueprintBackgroundOption& option : availableBackgrounds(resolve)) {
        // The images stand apart from the colours.
        if (option.file && !dividerPlaced) {
            backgrounds.append(std::make_shared<MenuDivider>());
            dividerPlaced = true;
        }
        const ShipBlueprintBackground background = option.option;
        const bool current = background == state_.background;
        backgrounds.append(std::make_shared<MenuItem>(
            (current ? QStringLiteral("● ") : QStringLiteral("○ ")) + backgroundLabel(background),
            [this, background] { setBackground(background); }));
    }
    auto backgroundMenu = std::make_shared<MenuItem>(
        appText("shipBlueprint.background"_msg) + backgroundLabel(state_.background), std::function<void()>{},
        halyxIcon(QStringLiteral("palette"), iconColor, 16));
    backgroundMenu->items = backgrounds;
    menu.append(backgroundMenu);
    auto* overflow = new PopupStyleMenuAnchor(
        [iconColor](PopupStyleMenuAnchor::Controller& controller) {
            auto* button = new QToolButton;
            button->setIcon(halyxIcon(QStringLiteral("blueprint-more"), iconColor, 16));
            button->setAutoRaise(true);
            button->setMinimumSize(28, 28);
            MovingTooltip::text(button, appText("shipBlueprint.moreOptions"_msg));
            QObject::connect(button, &QToolButton::clicked, button, [&controller] {
                controller.isOpen() ? controller.close() : controller.open();
            });
            return button;
        },
        menu, &container_);
    toolbarLayout_->addWidget(overflow);

    bool anyWeapon = false, anyDecorative = false;
    // Weapons and decorative weapons have a toggle each, offered only if the ship has one of that
    // kind. This looks at all armaments, hidden ones included, or switching a layer off would
    // remove the button that brings it back.
    for (const ArmamentRender& render : armaments_) (render.isDecorative ? anyDecorative : anyWeapon) = true;
    // A row's first field decides whether its button appears; the last one names the state field
    // that the button shows and flips, so one loop serves all layers.
    const struct {
        bool shown;
        MessageId text;
        const char* icon;
        bool ShipBlueprintViewState::*toggle;
    } toggles[] = {
        {true, "shipBlueprint.showBounds"_msg, "blueprint-bounds", &ShipBlueprintViewState::showBounds},
        {!modules_.isEmpty(), "shipBlueprint.showModules"_msg, "blueprint-modules", &ShipBlueprintViewState::showModules},
        {true, "shipBlueprint.showMounts"_msg, "blueprint-mounts", &ShipBlueprintViewState::showMounts},
        {true, "shipBlueprint.showArcs"_msg, "blueprint-arcs", &ShipBlueprintViewState::showArcs},
        {anyWeapon, "shipBlueprint.showWeapons"_msg, "blueprint-weapons", &ShipBlueprintViewState::showWeapons},
        {anyDecorative, "shipBlueprint.showDecorativeWeapons"_msg, "blueprint-decorative",
         &ShipBlueprintViewState::showDecorativeWeapons},
        {hasEngines(), "shipBlueprint.showEngineGlow"_msg, "blueprint-engines", &ShipBlueprintViewState::showEngineGlow},
        {hasShield_, "shipBlueprint.showShields"_msg, "blueprint-shields", &ShipBlueprintViewState::showShield},
    };
    for (const auto& entry : toggles) {
        if (!entry.shown) continue;
        auto* button = new QToolButton(toolbar_);
        button->setIcon(halyxIcon(QString::fromLatin1(entry.icon), iconColor, 16));
        button->setCheckable(true);
        button->setChecked(state_.*entry.toggle);
        // A layer that is on keeps its button raised, one that is off looks flat until the pointer
        // is over it.
        button->setAutoRaise(!(state_.*entry.toggle));
        button->setMinimumSize(28, 28);
        button->setAccessibleName(appText(entry.text));
        MovingTooltip::text(button, appText(entry.text));
        // Copied out for the handler, because the table is gone when the click comes.
        const auto toggle = entry.toggle;
        connect(button, &QToolButton::clicked, this, [this, toggle] {
            // Rebuilt after the click has finished with this button.
            QTimer::singleShot(0, this, [this, toggle] { toggleLayer(toggle); });
        });
        toolbarLayout_->addWidget(button);
    }
    auto* fileName = new QLabel(spriteFileName(ship_.spriteFile), toolbar_);
    fileName->setTextFormat(Qt::PlainText);
    toolbarLayout_->addWidget(fileName, 1);
    // Children made after the toolbar was shown stay hidden until told otherwise.
    for (int i = 0; i < toolbarLayout_->count(); ++i) toolbarLayout_->itemAt(i)->widget()->show();
    // The size has to be settled before the move, since the position is counted from the lower
    // edge: a view 400 high and a toolbar 28 high give y = 368.
    toolbar_->adjustSize();
    toolbar_->move(4, std::max(0, height() - toolbar_->height() - 4));
    toolbar_->show();
}

#include "moc_ship_blueprint_view.cpp"
