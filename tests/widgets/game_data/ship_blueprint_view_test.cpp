/*
 * Drives ShipBlueprintView with mouse, wheel, hover and settings changes, and checks what it
 * reports: its transform, hovered indexes, clocks, redraw counts, tooltips and stored state.
 * Pictures and overlays arrive asynchronously, so the tests that send input show the view and wait
 * with runUntil for its content and layout first. Ships come from one VIC hull file in the first
 * fixture, and from a small game folder read through the ship list in the fixture derived from it.
 */
#include "widgets/game_data/ship_blueprint_view.h"

#include "halyx/app_state.h"
#include "halyx/settings/app_settings_notifier.h"
#include "starsector_json/starsector_json_reader.h"
#include "halyx/settings/settings_test_support.h"
#include "ship_viewer/engine_styles_manager.h"
#include "ship_viewer/hull_styles_manager.h"
#include "ship_viewer/ship_list_building.h"
#include "ship_viewer/ship_manager.h"
#include "ship_viewer/utils/polygon_utils.h"
#include "hullmod_viewer/hullmods_manager.h"
#include "ship_systems_manager/ship_systems_manager.h"
#include "weapon_viewer/weapons_manager.h"
#include "support/test_support.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts the paints of one widget.
class BlueprintPaintCounter final : public QObject {
public:
    int paints = 0;
    // The base class returns false, so the paint event goes on to the widget: painting is counted,
    // not stopped.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

class ShipBlueprintViewTest : public SettingsFolderTest {
protected:
    // vic_kobal as the list reads it, its sprite copied into the temp folder.
    Ship vicKobal() {
        const QString sprite = path(QStringLiteral("vic_Kobal.png"));
        // QFile::copy does not overwrite, so a second call within one test leaves the first copy
        // in place.
        QFile::copy(fixturePath(QStringLiteral("mods/VIC/graphics/ships/Kobal/vic_Kobal.png")), sprite);
        QFile file(fixturePath(QStringLiteral("mods/VIC/data/hulls/vic_kobal.ship")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const Json hull = parseStarsectorJson(QString::fromUtf8(file.readAll()));
        Json map = Json::object();
        // The keys are lower-cased before Ship::fromMap reads them: a key such as "hullId" becomes
        // "hullid". The keys added below are therefore written in lower case as well.
        for (auto entry = hull.begin(); entry != hull.end(); ++entry) {
            map[toStd(fromStd(entry.key()).toLower())] = entry.value();
        }
        // Set after the loop, so these values win over entries of the same key from the hull file.
        // The shield entries give the ship the shield that the toolbar and shield clock checks
        // count on.
        map["id"] = "vic_kobal";
        map["spritefile"] = toStd(sprite);
        map["shield type"] = "FRONT";
        map["shield arc"] = 120;
        map["max speed"] = 120;
        Ship ship = Ship::fromMap(map);
        ship.setModVariant(std::nullopt);
        return ship;
    }

    // Buttons are found by their accessible name, so renaming one breaks the tests that look for
    // it. A nullptr is a valid answer: several tests expect a toggle not to be offered.
    static QToolButton* toolbarButton(QWidget& view, const QString& name) {
        for (auto* button : view.findChildren<QToolButton*>()) {
            if (button->accessibleName() == name) return button;
        }
        return nullptr;
    }

    // sendEvent delivers the event before it returns, so callers can check the zoom at once. The
    // delta is the vertical wheel angle; the pixel delta is left empty.
    static void wheelOver(QWidget& view, QPoint at, int delta) {
        QWheelEvent event(QPointF(at), QPointF(view.mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &event);
    }

    // The texts of a shown tooltip, top to bottom.
    static QStringList tooltipLines(MovingTooltip* tooltip) {
        QList<QLabel*> labels = tooltip->overlayEntry()->findChildren<QLabel*>();
        // findChildren follows the widget tree, not the layout, so the labels are ordered by
        // height on the screen. Global positions are compared because the labels may have
        // different parents. The tooltip must already be shown, or the positions mean nothing.
        std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) {
            return a->mapToGlobal(QPoint(0, 0)).y() < b->mapToGlobal(QPoint(0, 0)).y();
        });
        QStringList lines;
        for (QLabel* label : labels) lines.append(label->text());
        return lines;
    }

    // The pointer over the hull-frame point, as the window's events bring it.
    static QPoint hoverHullPoint(ShipBlueprintView& view, QPointF hullPoint) {
        // Hull-frame points are mapped with the transform of this moment and rounded to a whole
        // pixel. After a zoom or a pan the returned point is out of date and must be asked for
        // again.
        const QPoint at = view.hullToWidget().map(hullPoint).toPoint();
        // A move to where the pointer already is sends nothing: step beside it first.
        QTest::mouseMove(&view, at + QPoint(1, 1));
        QTest::mouseMove(&view, at);
        return at;
    }

    // vic_kobal's interactive view, shown and laid out. A lookup of its own: the application's
    // weapon list arriving mid-test would change what is drawn.
    std::unique_ptr<ShipBlueprintView> shownKobal(ProviderContainer& container) {
        ShipBlueprintViewOptions options;
        options.weaponById = [](const QString&) -> const ArmamentWeapon* { return nullptr; };
        auto view = std::make_unique<ShipBlueprintView>(container, vicKobal(), options);
        view->resize(700, 400);
        view->show();
        // Until it is laid out the view reports the identity transform, and a hull point mapped
        // with that would land in the wrong place. Both conditions are needed before any pointer
        // is sent.
        EXPECT_TRUE(
            runUntil([&] { return view->contentSize().has_value() && !view->viewportTransform().isIdentity(); }));
        return view;
    }

    // Another theme's colours, as a theme switch hands them to the view.
    static void changeTheme(QWidget& view) {
        // One changed role is enough to make the palette differ from the current one, which is
        // what makes Qt report a palette change to the widget.
        QPalette palette = view.palette();
        palette.setColor(QPalette::Mid, Qt::red);
        view.setPalette(palette);
    }

    // What the settings hold, as opposed to viewState(), which is what the view itself works with.
    // Comparing the two shows whether a toggle was written through.
    static ShipBlueprintViewState storedViewState(ProviderContainer& container) {
        return ShipBlueprintViewState::fromJson(container.read(appSettings).shipBlueprintViewState);
    }
};

}  // namespace

TEST_F(ShipBlueprintViewTest, TheWheelZoomsAboutThePointerWithinItsLimitsAndNeverScrollsThePage) {
    // Declared before the widgets, so that it is destroyed after them: the view is given a
    // reference to this container.
    ScopedContainer container;
    QScrollArea page;
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    auto* view = new ShipBlueprintView(*container, vicKobal());
    view->setFixedSize(600, 300);
    layout->addWidget(view);
    // Makes the body far taller than the 400 pixel page, so the page could scroll. Without this
    // room the scroll bar check at the end would pass whatever the view did with the wheel.
    layout->addSpacing(2000);
    page.setWidget(body);
    page.resize(640, 400);
    page.show();
    ASSERT_TRUE(runUntil([&] { return view->contentSize().has_value(); }));
    ASSERT_TRUE(runUntil([&] { return std::abs(view->zoom() - 1) < 1e-9; }));

    const QPoint pointer(150, 100);
    // The content point below the pointer before the zoom, found by mapping the widget point
    // backwards. Mapping it forwards afterwards must give the pointer's position again.
    const QPointF under = view->viewportTransform().inverted().map(QPointF(pointer));
    wheelOver(*view, pointer, 120);
    // A wheel delta multiplies the zoom by exp(delta / 200): 120 gives exp(0.6), about 1.82.
    EXPECT_NEAR(view->zoom(), std::exp(120 / 200.0), 1e-9);
    // The content point under the pointer stays under it.
    const QPointF after = view->viewportTransform().map(under);
    EXPECT_NEAR(after.x(), pointer.x(), 1e-6);
    EXPECT_NEAR(after.y(), pointer.y(), 1e-6);
    // Each step of 240 multiplies by exp(1.2), about 3.32, so the first already goes from 1.82
    // past the limit of 5. The remaining steps push against the limit, which must hold exactly.
    for (int i = 0; i < 20; ++i) wheelOver(*view, pointer, 240);
    EXPECT_DOUBLE_EQ(view->zoom(), 5.0);
    // Downwards, four steps are enough: 5, 1.51, 0.45, 0.14 and then below 0.1. The rest again
    // push against the limit.
    for (int i = 0; i < 40; ++i) wheelOver(*view, pointer, -240);
    EXPECT_DOUBLE_EQ(view->zoom(), 0.1);
    // Qt offers a wheel event that a widget ignores to its parents, which is how the page would
    // come to scroll. The steps made at the limits count here too, although they change no zoom.
    EXPECT_EQ(page.verticalScrollBar()->value(), 0);
}

TEST_F(ShipBlueprintViewTest, ResetZoomRecentresAfterAPanAndTogglesAreKept) {
    ScopedContainer container;
    ShipBlueprintView view(*container, vicKobal());
    view.resize(700, 400);
    view.show();
    ASSERT_TRUE(runUntil([&] { return view.contentSize().has_value(); }));
    ASSERT_TRUE(runUntil([&] { return !view.viewportTransform().isIdentity(); }));
    // The transform of the untouched view, which the reset must bring back exactly. It is taken
    // only after the layout, as the identity would be a useless reference.
    const QTransform centred = view.viewportTransform();

    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    QTest::mouseMove(&view, QPoint(340, 230));
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(340, 230));
    EXPECT_NE(view.viewportTransform(), centred);

    // Bounds lie within the hull: its content, and so the user's view, stay as they are.
    QToolButton* bounds = toolbarButton(view, QStringLiteral("Show bounds"));
    ASSERT_NE(bounds, nullptr);
    // Taken after the pan, so that the check below notices a toggle that recentres the view.
    const QTransform panned = view.viewportTransform();
    QTest::mouseClick(bounds, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return view.viewState().showBounds; }));
    EXPECT_EQ(view.viewportTransform(), panned);
    EXPECT_TRUE(storedViewState(*container).showBounds);

    QToolButton* reset = toolbarButton(view, QStringLiteral("Reset zoom"));
    ASSERT_NE(reset, nullptr);
    QTest::mouseClick(reset, Qt::LeftButton);
    // Checked without waiting, so the reset must have its effect within the click itself.
    EXPECT_EQ(view.viewportTransform(), centred);

    // vic_kobal's decorative built-ins are drawn only under their own toggle; no armament
    // lookup here, so neither weapons toggle is offered, while shields and engines are.
    EXPECT_EQ(toolbarButton(view, QStringLiteral("Show built-in weapons")), nullptr);
    EXPECT_NE(toolbarButton(view, QStringLiteral("Show shields")), nullptr);
    EXPECT_NE(toolbarButton(view, QStringLiteral("Show engine glow")), nullptr);
    EXPECT_EQ(toolbarButton(view, QStringLiteral("Show modules")), nullptr);
}

TEST_F(ShipBlueprintViewTest, AnInteractiveViewOpensAsTheLastWasLeft) {
    ScopedContainer container;
    ShipBlueprintViewState stored;
    stored.showArcs = false;
    stored.background = ShipBlueprintBackground::darkRed;
    const Json storedJson = toJson(stored);
    // The view reads the stored state when it is constructed, so the write has to be finished
    // before that. The update is given as a function from the old settings to the new ones and
    // changes one field, leaving the others as they were.
    waitForTask(container->notifier(appSettings).update([storedJson](const Settings& settings) {
        Settings changed = settings;
        changed.shipBlueprintViewState = storedJson;
        return changed;
    }));
    // Never shown: the stored state must be there straight after construction.
    ShipBlueprintView view(*container, vicKobal());
    EXPECT_EQ(view.viewState(), stored);
    view.toggleLayer(&ShipBlueprintViewState::showMounts);
    ShipBlueprintViewState expected = stored;
    expected.showMounts = false;
    // The whole state is compared, so the toggle must write the mounts without losing the arcs and
    // the background that were stored before.
    EXPECT_EQ(storedViewState(*container), expected);
}

TEST_F(ShipBlueprintViewTest, ACompactViewLightsUnderThePointerAndNeverWritesTheSettings) {
    ScopedContainer container;
    QWidget window;
    // Given the window as its parent, which deletes it; the test keeps only a plain pointer.
    auto* compact = ShipBlueprintView::minimal(*container, vicKobal(), 200, true, false, {}, &window);
    compact->setGeometry(10, 10, 200, 110);
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(runUntil([&] { return compact->contentSize().has_value(); }));
    EXPECT_EQ(compact->engineGlow(), 0);

    // The enter event is sent straight to the view, so the test does not depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(50, 50), QPointF(60, 60), QPointF(60, 60));
    QApplication::sendEvent(compact, &enter);
    QElapsedTimer lighting;
    lighting.start();
    ASSERT_TRUE(runUntil([&] { return compact->engineGlow() >= 1; }));
    EXPECT_LT(lighting.elapsed(), 1000);  // a fade of 180 ms, with room for a busy machine
    EXPECT_TRUE(compact->isFlickerRunning());
    EXPECT_FALSE(compact->isShieldClockRunning());  // the compact form draws no shields

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(compact, &leave);
    ASSERT_TRUE(runUntil([&] { return compact->engineGlow() <= 0; }));
    // Waited for separately, since the flicker need not stop in the same step in which the glow
    // reaches zero.
    ASSERT_TRUE(runUntil([&] { return !compact->isFlickerRunning(); }));

    // The settings are read before the toggle and again after it: the toggle may change the
    // compact view, but not what is stored.
    const Json before = container->read(appSettings).shipBlueprintViewState;
    compact->toggleLayer(&ShipBlueprintViewState::showBounds);
    // Lets the event loop run for a while, so that a write made later than the toggle itself would
    // still be caught.
    runFor(std::chrono::milliseconds(50));
    EXPECT_EQ(container->read(appSettings).shipBlueprintViewState, before);
}

TEST_F(ShipBlueprintViewTest, NoClockRunsWhileTheWindowIsUnfocused) {
    ScopedContainer container;
    ShipBlueprintView view(*container, vicKobal());
    view.resize(600, 300);
    view.show();
    ASSERT_TRUE(runUntil([&] { return view.isShieldClockRunning() && view.isFlickerRunning(); }));
    // The clocks are checked directly after the change, without running the event loop: the view
    // must react to the focus while set() runs.
    container->notifier(AppState::isWindowFocused).set(false);
    EXPECT_FALSE(view.isShieldClockRunning());
    EXPECT_FALSE(view.isFlickerRunning());
    container->notifier(AppState::isWindowFocused).set(true);
    EXPECT_TRUE(view.isShieldClockRunning());
    EXPECT_TRUE(view.isFlickerRunning());

    // The shield clock needs its own toggle as well as the focus. With the window focused again,
    // the toggle alone must stop it.
    view.toggleLayer(&ShipBlueprintViewState::animateShields);
    EXPECT_FALSE(view.isShieldClockRunning());
}

TEST_F(ShipBlueprintViewTest, AnUnrelatedSettingsWriteRepaintsNoCompactView) {
    ScopedContainer container;
    QWidget window;
    QCursor::setPos(2000, 2000);  // not over the picture, which would light it
    auto* compact = ShipBlueprintView::minimal(*container, vicKobal(), 200, true, false, {}, &window);
    compact->setGeometry(0, 0, 200, 110);
    window.resize(200, 110);
    window.show();
    // Settled: built, every picture in, and the paints these asked for done now rather than
    // whenever a busy machine gets to them.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(runUntil([&] {
        return compact->contentSize().has_value() && compact->imageLoadsInFlight() == 0 &&
               !compact->isDrawingOverlays();
    }));
    QCoreApplication::sendPostedEvents();
    window.repaint();
    // Installed only after the last requested paint, so the count starts at zero with nothing left
    // to draw.
    BlueprintPaintCounter counter;
    compact->installEventFilter(&counter);
    waitForTask(container->notifier(appSettings).update([](const Settings& settings) {
        Settings changed = settings;
        // A setting the blueprint does not draw with. It is flipped rather than set, so the write
        // changes the settings whatever the default is.
        changed.onlyEnabledMods = !settings.onlyEnabledMods;
        return changed;
    }));
    // A repaint asked for by update() comes with the event loop, so the count means something only
    // after the loop has run.
    runFor(std::chrono::milliseconds(50));
    EXPECT_EQ(counter.paints, 0);

    // The trails setting it draws with does repaint it.
    waitForTask(container->notifier(appSettings).update([](const Settings& settings) {
        Settings changed = settings;
        changed.showEngineTrails = !settings.showEngineTrails;
        return changed;
    }));
    ASSERT_TRUE(runUntil([&] { return counter.paints > 0; }));
}

TEST_F(ShipBlueprintViewTest, HoveringASlotHighlightsItAndExplainsItInATooltip) {
    ScopedContainer container;
    ShipBlueprintViewOptions options;
    // Knows a single id, the weapon built into WS0008. The expected "Built-in: Kobal Exhaust" line
    // can therefore only come from this lookup.
    options.weaponNameById = [](const QString& id) -> std::optional<QString> {
        if (id == QLatin1String("vic_kobal_engine_glow_middle")) return QStringLiteral("Kobal Exhaust");
        return std::nullopt;
    };
    // A lookup of its own: the application's weapon list arriving mid-test would move the view
    // away from the point the pointer was sent to.
    options.weaponById = [](const QString&) -> const ArmamentWeapon* { return nullptr; };
    ShipBlueprintView view(*container, vicKobal(), options);
    view.resize(700, 400);
    view.show();
    ASSERT_TRUE(runUntil([&] { return view.contentSize().has_value() && !view.viewportTransform().isIdentity(); }));

    // WS0004, a medium hardpoint at [23.5, 0] of the centre [77, 45] on an 84-high sprite.
    const int redraws = view.overlayRedraws();
    // The centre is counted from the sprite's bottom, the hull frame from its top: 84 - 45 = 39.
    // The slot lies 23.5 ahead of the centre, which is upwards: 39 - 23.5 = 15.5. Its sideways
    // offset is 0, so x stays 77.
    QPoint at = hoverHullPoint(view, QPointF(77, 84 - 45 - 23.5));
    // The index is the slot's place in the ship's list, not the number in its id: WS0004 is at 3,
    // while WS0008 below is at 8.
    ASSERT_TRUE(runUntil([&] { return view.hoveredSlotIndex() == 3; }));
    EXPECT_FALSE(view.hoveredModuleSlotIndex().has_value());
    ASSERT_TRUE(runUntil([&] { return view.overlayRedraws() > redraws; }));  // drawn highlighted
    // Each slot has a child widget laid over its marker, and the tooltip belongs to that widget.
    // childAt finds it at the very point the pointer was sent to.
    MovingTooltip* tooltip = MovingTooltip::of(view.childAt(at));
    ASSERT_NE(tooltip, nullptr);
    ASSERT_TRUE(runUntil([&] { return tooltip->isShown(); }));
    EXPECT_EQ(tooltipLines(tooltip), (QStringList{QStringLiteral("WS0004"), QStringLiteral("MEDIUM Hardpoint"),
                                                  QStringLiteral("Type: UNIVERSAL"), QStringLiteral("Arc: 10°"),
                                                  QStringLiteral("Angle: 0°")}));

    // WS0008, a decorative turret with a built-in weapon and no arc, zoomed in first.
    wheelOver(view, at, 80);
    // The zoom kept the first slot in place but moved everything else, so this point is mapped
    // anew. WS0008 lies 42 behind the centre, further down: 39 + 42 = 81.
    at = hoverHullPoint(view, QPointF(77, 84 - 45 + 42));
    ASSERT_TRUE(runUntil([&] { return view.hoveredSlotIndex() == 8; }));
    tooltip = MovingTooltip::of(view.childAt(at));
    ASSERT_NE(tooltip, nullptr);
    ASSERT_TRUE(runUntil([&] { return tooltip->isShown(); }));
    EXPECT_EQ(tooltipLines(tooltip), (QStringList{QStringLiteral("Built-in: Kobal Exhaust"), QStringLiteral("WS0008"),
                                                  QStringLiteral("MEDIUM Turret"), QStringLiteral("Type: DECORATIVE"),
                                                  QStringLiteral("Angle: 0°")}));
    // The area is as large as the zoomed marker: 2 (8 + 6) hull pixels.
    EXPECT_NEAR(view.childAt(at)->width(), 28 * view.zoom(), 2);

    // Off the slots: nothing is hovered; with the mounts hidden there are no areas at all.
    QTest::mouseMove(&view, QPoint(2, 200));
    ASSERT_TRUE(runUntil([&] { return !view.hoveredSlotIndex().has_value(); }));
    view.toggleLayer(&ShipBlueprintViewState::showMounts);
    // (77, 81) is WS0008's own position, where childAt found an area before the mounts were
    // hidden.
    EXPECT_EQ(view.childAt(view.hullToWidget().map(QPointF(77, 81)).toPoint()), nullptr);
}

TEST_F(ShipBlueprintViewTest, WithoutTooltipsASlotStillHighlightsButExplainsNothing) {
    ScopedContainer container;
    ShipBlueprintViewOptions options;
    options.showTooltips = false;
    ShipBlueprintView view(*container, vicKobal(), options);
    view.resize(700, 400);
    view.show();
    ASSERT_TRUE(runUntil([&] { return view.contentSize().has_value() && !view.viewportTransform().isIdentity(); }));
    const QPoint at = hoverHullPoint(view, QPointF(77, 84 - 45 - 23.5));
    ASSERT_TRUE(runUntil([&] { return view.hoveredSlotIndex() == 3; }));
    // The area is still there, as the highlight depends on it; only the tooltip is left off.
    // Checking the widget first makes sure that the missing tooltip is not just a missing area.
    ASSERT_NE(view.childAt(at), nullptr);
    EXPECT_EQ(MovingTooltip::of(view.childAt(at)), nullptr);
}

namespace {

// Nexerelin and VIC copied into a game folder whose small hand-made core has the Remnant shards
// that the Silverlight mounts: shard_left_Attack and shard_right_Attack, but no
// shard_left_Attack2, so three of its four module slots are filled.
class ShipBlueprintModulesTest : public ShipBlueprintViewTest {
protected:
    void SetUp() override {
        // The base class comes first, since path() below needs the temp folder.
        ShipBlueprintViewTest::SetUp();
        const QString game = path(QStringLiteral("Starsector"));
        for (const QString& mod : {QStringLiteral("VIC"), QStringLiteral("Nexerelin")}) {
            copyTree(fixturePath(QStringLiteral("mods/") + mod), game + QStringLiteral("/mods/") + mod);
        }
        writeFile("Starsector/data/hulls/ship_data.csv",
                  "name,id,designation,tech/manufacturer,fleet pts,hitpoints,max flux,base value\n"
                  "Shard,shard_left,Module,Remnant,0,3000,1000,0\n"
                  "Shard,shard_right,Module,Remnant,0,3000,1000,0\n");
        // Both shards are alike but for their ids. The four bounds points, (30, 0), (0, 25), (-30,
        // 0) and (0, -25), form a diamond, so a shard's body is smaller than the rectangle around
        // it.
        for (const char* side : {"left", "right"}) {
            const QString id = QStringLiteral("shard_") + QLatin1String(side);
            writeFile(QStringLiteral("Starsector/data/hulls/%1.ship").arg(id),
                      QStringLiteral(R"({"hullId": "%1", "hullSize": "FRIGATE", "spriteName": "graphics/ships/%1.png",
                          "width": 60, "height": 80, "center": [30, 40],
                          "bounds": [30, 0, 0, 25, -30, 0, 0, -25],
                          "weaponSlots": [{"id": "WS0001", "size": "SMALL", "type": "energy", "mount": "TURRET",
                                           "arc": 90, "angle": 90, "locations": [20, 0]}]})")
                          .arg(id)
                          .toUtf8());
            // The smallest variant that will do: it ties the id ending in _Attack, by which a
            // station refers to its module, to the hull written above.
            writeFile(QStringLiteral("Starsector/data/variants/%1_Attack.variant").arg(id),
                      QStringLiteral(R"({"variantId": "%1_Attack", "hullId": "%1"})").arg(id).toUtf8());
            QImage sprite(60, 80, QImage::Format_ARGB32);
            sprite.fill(QColor(120, 140, 200));
            QDir().mkpath(game + QStringLiteral("/graphics/ships"));
            ASSERT_TRUE(sprite.save(game + QStringLiteral("/graphics/ships/%1.png").arg(id)));
        }
        writeFile("Starsector/mods/enabled_mods.json", R"({"enabledMods": ["nexerelin", "vic"]})");
        // Set last, when every file is in place, so that whatever loads from the folder finds it
        // complete.
        setGameFolder(*container, game);
    }

    // The ship of the id once the list of every source is merged and `ready` holds for it.
    Ship listedShip(const QString& id, const std::function<bool(const Ship&)>& ready) {
        // The subscription is kept for the rest of the test, so the list stays listened to while
        // the loop below polls it.
        listening.push_back(container->listen(shipListNotifierProvider(true), [](const auto&) {}));
        std::optional<Ship> found;
        EXPECT_TRUE(runUntil(
            [&] {
                const auto& value = container->read(shipListNotifierProvider(true));
                // While sources are still loading the list may lack ships or hold early versions
                // of them, so such a pass is skipped.
                if (container->read(isLoadingShipsList) || !value.hasData()) return false;
                for (const Ship& ship : shipsOf(value)) {
                    // Each pass overwrites the ship found before, so `ready` judges the copy from
                    // the newest list.
                    if (ship.id == id) found = ship;
                }
                return found.has_value() && ready(*found);
            },
            std::chrono::seconds(120)));
        // After a timeout this may be a ship that never became ready, or an empty one if none was
        // found. The EXPECT above has failed by then, but the caller still runs on.
        return found.value_or(Ship());
    }
    // nex_silverlight with its modules resolved.
    Ship silverlight() {
        return listedShip(QStringLiteral("nex_silverlight"), [this](const Ship& ship) {
            // Waits for the third module, because the modules of a ship are resolved apart from
            // the list itself. The fourth slot stays empty, so waiting for four would never end.
            return container->read(resolvedModulesProvider(ship.id)).size() == 3;
        });
    }

    // A point of the module's body away from every slot area, in the widget, from which the
    // pointer can move a pixel on and still be over that module alone.
    static std::optional<QPoint> moduleBodyPoint(ShipBlueprintView& view, int module) {
        // The geometry must be there already; callers wait for moduleGeometry() before they ask
        // for a point.
        const ModuleGeometry& geometry = *view.moduleGeometry();
        const QTransform toHull = view.hullToWidget().inverted();
        // The module the view's own hit test finds there: the last one drawn wins.
        const auto moduleAt = [&](QPoint at) -> std::optional<int> {
            const QPointF hull = toHull.map(QPointF(at));
            // Counts down from the module drawn last, so where two overlap the upper one is
            // returned. A module without a polygon is tested by its rectangle.
            for (int i = static_cast<int>(geometry.polygons.size()) - 1; i >= 0; --i) {
                const bool inside = geometry.polygons[i].isEmpty() ? geometry.rects[i].contains(hull)
                                                                   : polygonContainsPoint(geometry.polygons[i], hull);
                if (inside) return i;
            }
            return std::nullopt;
        };
        const QRectF rect = geometry.rects[module];
        // Tries a grid over the module's rectangle, 3 hull units apart and starting 2 in from the
        // edges. Many of these points can lie outside the polygon or below another module, so each
        // is tested by itself.
        for (double y = rect.top() + 2; y < rect.bottom(); y += 3) {
            for (double x = rect.left() + 2; x < rect.right(); x += 3) {
                const QPoint at = view.hullToWidget().map(QPointF(x, y)).toPoint();
                // The pixel to the right is tested too, because callers move there to bring up the
                // card.
                if (moduleAt(at) != module || moduleAt(at + QPoint(1, 0)) != module) continue;
                // A child at the point would be a slot area or a toolbar button and would take the
                // pointer from the module. The card's own area is a child as well, so this search
                // has to run before the module is hovered.
                if (view.rect().contains(at) && view.childAt(at) == nullptr) return at;
            }
        }
        return std::nullopt;
    }

    // Declared before the subscriptions: members are destroyed in reverse order, so these end
    // while the container still exists.
    ScopedContainer container;
    std::vector<ProviderSubscription> listening;
};

}  // namespace

TEST_F(ShipBlueprintModulesTest, TheSilverlightDrawsItsThreeShardsWithTheirSlotsAndCards) {
    // Declared before the view, because the callback in its options keeps a reference to this
    // list.
    QStringList cardsAttached;
    ShipBlueprintViewOptions options;
    options.attachModuleCard = [&cardsAttached](QWidget* area, const Ship& module) {
        cardsAttached.append(module.id);
        MovingTooltip::text(area, QStringLiteral("card of ") + module.id);
    };
    ShipBlueprintView view(*container, silverlight(), options);
    view.resize(900, 500);
    view.show();
    ASSERT_TRUE(runUntil([&] { return view.moduleGeometry() && view.moduleGeometry()->sprites.size() == 3; },
                         std::chrono::seconds(30)));
    ASSERT_TRUE(runUntil([&] { return !view.viewportTransform().isIdentity(); }));
    EXPECT_TRUE(view.hasModules());
    EXPECT_NE(toolbarButton(view, QStringLiteral("Show modules")), nullptr);

    // A shard's slot at 90 degrees on the module mounted at 45 (WS0023) reads 135 degrees; its
    // tooltip colours it by its type upper-cased.
    const QList<TransformedSlot>& moduleSlots = view.moduleGeometry()->transformedSlots;
    ASSERT_EQ(moduleSlots.size(), 3);
    // The angle is a computed floating-point value, so it is compared within a tolerance: 90 + 45
    // = 135. Only one of the three slots has to match, and its place in the list is the index the
    // view reports.
    const auto turned = std::find_if(moduleSlots.cbegin(), moduleSlots.cend(),
                                     [](const TransformedSlot& slot) { return std::abs(slot.angle - 135) < 1e-9; });
    ASSERT_NE(turned, moduleSlots.cend());
    const int turnedIndex = static_cast<int>(turned - moduleSlots.cbegin());
    QPoint at = hoverHullPoint(view, turned->position);
    ASSERT_TRUE(runUntil([&] { return view.hoveredModuleSlotIndex() == turnedIndex; }));
    // Slots of modules and slots of the ship itself are reported through separate indexes, and
    // only one of the two may be set here.
    EXPECT_FALSE(view.hoveredSlotIndex().has_value());
    MovingTooltip* tooltip = MovingTooltip::of(view.childAt(at));
    ASSERT_NE(tooltip, nullptr);
    ASSERT_TRUE(runUntil([&] { return tooltip->isShown(); }));
    EXPECT_EQ(tooltipLines(tooltip),
              (QStringList{QStringLiteral("WS0001"), QStringLiteral("Shard"), QStringLiteral("SMALL Turret"),
                           QStringLiteral("Type: energy"), QStringLiteral("Arc: 90°"), QStringLiteral("Angle: 135°")}));

    // The empty station slot WS0026 names no module.
    const QList<ShipWeaponSlot>& shipSlots = *view.ship().weaponSlots;
    const auto empty = std::find_if(shipSlots.cbegin(), shipSlots.cend(),
                                    [](const ShipWeaponSlot& slot) { return slot.id == QLatin1String("WS0026"); });
    ASSERT_NE(empty, shipSlots.cend());
    at = hoverHullPoint(view, *slotScreenPos(view.ship(), *empty, 550));
    ASSERT_TRUE(runUntil([&] { return view.hoveredSlotIndex() == static_cast<int>(empty - shipSlots.cbegin()); }));
    tooltip = MovingTooltip::of(view.childAt(at));
    ASSERT_NE(tooltip, nullptr);
    ASSERT_TRUE(runUntil([&] { return tooltip->isShown(); }));
    // A station slot gets neither a size, a type nor an arc line, and with no module in it there
    // is no name either.
    EXPECT_EQ(tooltipLines(tooltip), (QStringList{QStringLiteral("WS0026"), QStringLiteral("Station Module"),
                                                  QStringLiteral("Angle: -120°")}));

    // Over a shard's body: that shard's card, over exactly its bounds.
    cardsAttached.clear();
    const int module = 0;
    const std::optional<QPoint> body = moduleBodyPoint(view, module);
    ASSERT_TRUE(body.has_value());
    QTest::mouseMove(&view, *body);
    ASSERT_TRUE(runUntil([&] { return view.hoveredModuleIndex() == module; }));
    const QString moduleId = view.moduleGeometry()->sprites[module].ship.id;
    QWidget* card = nullptr;
    ASSERT_TRUE(runUntil([&] {
        card = view.findChild<QWidget*>(QStringLiteral("module-tooltip-") + moduleId);
        return card != nullptr;
    }));
    EXPECT_EQ(cardsAttached, QStringList{moduleId});
    // The rectangle is mapped to the widget and widened to whole pixels, so the area covers the
    // module's bounds entirely. It is the bounding rectangle, not the polygon the hit test uses.
    EXPECT_EQ(card->geometry(), view.hullToWidget().mapRect(view.moduleGeometry()->rects[module]).toAlignedRect());
    // The area appeared under a pointer at rest. One more pixel gives it a move of its own, which
    // the tooltip needs in order to show.
    QTest::mouseMove(&view, *body + QPoint(1, 0));
    tooltip = MovingTooltip::of(card);
    ASSERT_NE(tooltip, nullptr);
    ASSERT_TRUE(runUntil([&] { return tooltip->isShown(); }));

    // Modules hidden: no module slot areas, no card.
    view.toggleLayer(&ShipBlueprintViewState::showModules);
    // Either the geometry is gone or no slot of it is hovered; both count as hidden. Testing the
    // geometry first keeps the check independent of which one the view does.
    EXPECT_FALSE(view.moduleGeometry() && view.hoveredModuleSlotIndex());
    ASSERT_TRUE(runUntil([&] {
        // Retired outside any event, so it goes with the deletions the event loop would run next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return view.findChild<QWidget*>(QStringLiteral("module-tooltip-") + moduleId) == nullptr;
    }));
}

TEST_F(ShipBlueprintModulesTest, WithoutLookupsOfItsOwnTheViewDrawsAndNamesTheListsWeapons) {
    // The view gets no lookups in this test, so the weapon list has to be loaded through the
    // container. These subscriptions are kept in the fixture and outlive the view.
    listening.push_back(container->listen(weaponListNotifierProvider(true), [](const auto&) {}));
    listening.push_back(container->listen(shipSystemsByIdProvider, [](const auto&) {}));
    listening.push_back(container->listen(hullmodsByIdProvider, [](const auto&) {}));
    // The condition ignores the ship and waits for the weapons, since the ship list and the weapon
    // list arrive independently.
    const Ship kobal = listedShip(QStringLiteral("vic_kobal"), [this](const Ship&) {
        return !weaponsOf(container->read(weaponListNotifierProvider(true))).isEmpty();
    });

    // Its built-ins are decorative weapons of the list, drawn and named from it.
    ShipBlueprintView view(*container, kobal);
    view.resize(900, 500);
    view.show();
    // This toggle is offered once the decorative built-ins are found in the list. Their arrival
    // can also move the picture, so the pointer is sent only afterwards.
    ASSERT_TRUE(runUntil([&] { return toolbarButton(view, QStringLiteral("Show decorative weapons")) != nullptr; },
                         std::chrono::seconds(30)));
    ASSERT_TRUE(runUntil([&] { return view.contentSize().has_value() && !view.viewportTransform().isIdentity(); }));
    // WS0008 at [-42, 0] of the centre [77, 45] on the 84-high sprite.
    const QPoint at = hoverHullPoint(view, QPointF(77, 84 - 45 + 42));
    ASSERT_TRUE(runUntil([&] { return view.hoveredSlotIndex() == 8; }));
    MovingTooltip* tooltip = MovingTooltip::of(view.childAt(at));
    ASSERT_NE(tooltip, nullptr);
    ASSERT_TRUE(runUntil([&] { return tooltip->isShown(); }));
    // The name now comes from the weapon list, unlike the "Kobal Exhaust" of the test with its own
    // lookup. value(0) gives an empty string if there are no lines, so the check fails instead of
    // reading past the end.
    EXPECT_EQ(tooltipLines(tooltip).value(0), QStringLiteral("Built-in: Kobal Engine Glow Middle"));
}

TEST_F(ShipBlueprintModulesTest, WithoutACardOfItsOwnAModuleShowsItsCodexCard) {
    ShipBlueprintView station(*container, silverlight());
    station.resize(900, 500);
    station.show();
    ASSERT_TRUE(runUntil([&] { return station.moduleGeometry() && station.moduleGeometry()->sprites.size() == 3; },
                         std::chrono::seconds(30)));
    ASSERT_TRUE(runUntil([&] { return !station.viewportTransform().isIdentity(); }));
    // Asked for before the pointer enters the module, while no card area lies over it.
    const std::optional<QPoint> body = moduleBodyPoint(station, 0);
    ASSERT_TRUE(body.has_value());
    QTest::mouseMove(&station, *body);
    ASSERT_TRUE(runUntil([&] { return station.hoveredModuleIndex() == 0; }));
    auto* card =
        station.findChild<QWidget*>(QStringLiteral("module-tooltip-") + station.moduleGeometry()->sprites[0].ship.id);
    ASSERT_NE(card, nullptr);
    QTest::mouseMove(&station, *body + QPoint(1, 0));
    MovingTooltip* tooltip = MovingTooltip::of(card);
    ASSERT_NE(tooltip, nullptr);
    ASSERT_TRUE(runUntil([&] { return tooltip->isShown(); }));
    // The combat section is looked up by object name inside the shown overlay, which tells the
    // full card from a plain text tooltip.
    EXPECT_NE(tooltip->overlayEntry()->findChild<QWidget*>(QStringLiteral("shipCardCombat")), nullptr);
    EXPECT_TRUE(tooltipLines(tooltip).contains(QStringLiteral("Shard")));
}

TEST_F(ShipBlueprintViewTest, AnimationFramesReuseTheOverlaysAndTheHullUntilTheyChange) {
    ScopedContainer container;
    const std::unique_ptr<ShipBlueprintView> shown = shownKobal(*container);
    ShipBlueprintView& view = *shown;
    // Each of the engine and shield data and of the pictures arriving changes the picture: under
    // load one may come after the first frames, so the counts are taken once all have.
    waitForTask(container->future(engineStylesProvider));
    waitForTask(container->future(engineGlowSpritesProvider));
    waitForTask(container->future(hullStyleShieldColorsProvider));
    waitForTask(container->future(shieldSpritesProvider));
    waitForTask(container->future(shieldTextureOverridesProvider));
    ASSERT_TRUE(runUntil([&] {
        return view.isShieldClockRunning() && view.overlayRedraws() > 0 && !view.isDrawingOverlays() &&
               view.imageLoadsInFlight() == 0;
    }));
    BlueprintPaintCounter counter;
    view.installEventFilter(&counter);
    ASSERT_TRUE(runUntil([&] { return counter.paints > 0; }));
    const int redraws = view.overlayRedraws();
    // Not const, unlike the overlay count: it is read again before each change at the end of the
    // test.
    int hullRedraws = view.hullLayerRedraws();
    // The shield clock repaints the view frame after frame; the slot markers and the hull stay
    // as drawn, while every frame is composed anew.
    ASSERT_TRUE(runUntil([&] { return counter.paints >= 4; }));
    EXPECT_EQ(view.overlayRedraws(), redraws);
    EXPECT_EQ(view.hullLayerRedraws(), hullRedraws);
    // At least, not exactly: frames drawn before the counter was installed are in frameRedraws()
    // but not in the count of paints.
    EXPECT_GE(view.frameRedraws(), counter.paints);
    view.setBackground(ShipBlueprintBackground::black);
    // The background is changed first and four more paints are awaited, so the check also covers
    // frames drawn over a background of the view's own.
    const int paints = counter.paints;
    ASSERT_TRUE(runUntil([&] { return counter.paints >= paints + 4; }));
    EXPECT_GE(view.frameRedraws(), counter.paints);

    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(20, 100));
    QTest::mouseMove(&view, QPoint(60, 120));
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(60, 120));
    // A pan moves the slot markers within the widget, so the drawing kept for them no longer fits
    // and has to be made again.
    ASSERT_TRUE(runUntil([&] { return view.overlayRedraws() > redraws; }));

    // Each of these changes must make the kept hull drawing out of date. They are applied one
    // after another to the same view, so each starts from what the one before it left.
    const struct {
        const char* change;
        std::function<void()> apply;
    } changes[] = {
        {"zoom", [&] { wheelOver(view, QPoint(350, 200), 80); }},
        {"resize", [&] { view.resize(640, 380); }},
        {"toggle", [&] { view.toggleLayer(&ShipBlueprintViewState::showDecorativeWeapons); }},
        {"theme", [&] { changeTheme(view); }},
    };
    for (const auto& entry : changes) {
        SCOPED_TRACE(entry.change);
        // Read again for every change, so that a redraw caused by the previous one is not credited
        // to this one.
        hullRedraws = view.hullLayerRedraws();
        entry.apply();
        ASSERT_TRUE(runUntil([&] { return view.hullLayerRedraws() > hullRedraws; }));
    }
}

TEST_F(ShipBlueprintViewTest, WithAnimationsOffARepaintShowsTheKeptPictureUntilSomethingMoves) {
    ScopedContainer container;
    const std::unique_ptr<ShipBlueprintView> shown = shownKobal(*container);
    ShipBlueprintView& view = *shown;
    // toggleLayer flips a layer, so it is called only where the animation is on; otherwise it
    // could start the very clock this test needs stopped.
    for (bool ShipBlueprintViewState::*toggle :
         {&ShipBlueprintViewState::animateShields, &ShipBlueprintViewState::animateEngines}) {
        if (view.viewState().*toggle) view.toggleLayer(toggle);
    }
    // A background of its own under the picture: the effects add light onto it. The pointer
    // off the slots (an earlier test may have left it over one).
    view.setBackground(ShipBlueprintBackground::black);
    // Two moves, because one to where the pointer already is would send nothing.
    QTest::mouseMove(&view, QPoint(3, 200));
    QTest::mouseMove(&view, QPoint(2, 200));
    ASSERT_TRUE(runUntil([&] { return !view.hoveredSlotIndex().has_value(); }));
    ASSERT_TRUE(runUntil([&] { return !view.isShieldClockRunning() && !view.isFlickerRunning(); }));
    // A frame starts drawing the slot markers on the pool; the one after their arrival is kept.
    BlueprintPaintCounter counter;
    view.installEventFilter(&counter);
    // update() only asks for a paint, so the lambda waits until one has been counted. A failed
    // ASSERT leaves just the lambda; the test records it and goes on.
    const auto repaint = [&] {
        const int before = counter.paints;
        view.update();
        ASSERT_TRUE(runUntil([&] { return counter.paints > before; }));
    };
    // The first repaint starts the drawing of the markers if they are out of date, the wait lets
    // it finish, and the second puts the result into the picture that is kept.
    const auto settle = [&] {
        repaint();
        ASSERT_TRUE(runUntil([&] { return !view.isDrawingOverlays(); }));
        repaint();
    };
    settle();
    const QImage kept = view.grab().toImage();

    // Nothing moves: no clock asks for frames, and a repaint draws the picture as it was.
    int redraws = view.frameRedraws();
    for (int i = 0; i < 3; ++i) repaint();
    EXPECT_EQ(view.frameRedraws(), redraws);
    EXPECT_EQ(view.grab().toImage(), kept);

    const struct {
        const char* change;
        std::function<void()> apply;
    } changes[] = {
        // WS0004, a medium hardpoint at [23.5, 0] of the centre [77, 45] on an 84-high sprite.
        {"hovered slot",
         [&] {
             // The highlight is drawn into the picture, so moving onto a slot counts as a change
             // even with both clocks stopped.
             hoverHullPoint(view, QPointF(77, 84 - 45 - 23.5));
             ASSERT_TRUE(runUntil([&] { return view.hoveredSlotIndex() == 3; }));
         }},
        {"zoom", [&] { wheelOver(view, QPoint(350, 200), 80); }},
        {"background", [&] { view.setBackground(ShipBlueprintBackground::darkRed); }},
        {"toggle", [&] { view.toggleLayer(&ShipBlueprintViewState::showArcs); }},
        {"theme", [&] { changeTheme(view); }},
    };
    for (const auto& entry : changes) {
        SCOPED_TRACE(entry.change);
        redraws = view.frameRedraws();
        entry.apply();
        ASSERT_TRUE(runUntil([&] { return view.frameRedraws() > redraws; }));
        settle();
        // Once settled, one more repaint must add no frame; this shows that the new picture is
        // kept and not drawn on every paint.
        const int settled = view.frameRedraws();
        repaint();
        EXPECT_EQ(view.frameRedraws(), settled);
    }
    // Guards against a view that counts frames but goes on showing the first picture.
    EXPECT_NE(view.grab().toImage(), kept);
}
