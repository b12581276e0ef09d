/*
 * Tests the small controls one by one: the disabling wrapper, labelled checkbox, radio tile, link
 * button, code text, mode switcher, dropdown, skipped style polish and themed buttons. Most tests
 * put their widgets in a ControlsTestWindow, show it, and then send mouse events through the
 * window, so that Qt decides which widget is hit. What a control reports is gathered by callbacks
 * into local variables. The tests of looks set the application's style sheet first and compare
 * palettes or grabbed pixels, with a guard that restores the sheet.
 */
#include "controls_test_support.h"
#include "themes/theme_conversion.h"
#include "widgets/controls/checkbox_with_label.h"
#include "widgets/controls/code.h"
#include "widgets/controls/disable.h"
#include "widgets/controls/dropdowns.h"
#include "widgets/controls/halyx_buttons.h"
#include "widgets/controls/mode_switcher.h"
#include "widgets/controls/plain_polish.h"
#include "widgets/controls/radio_tile.h"
#include "widgets/controls/text_link_button.h"

#include <QAbstractButton>
#include <QGraphicsBlurEffect>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A window with the widgets of one test in a column.
class ControlsTestWindow {
public:
    // The layout reparents what is added, so the window owns the tests' widgets and deletes them
    // at the end of the test.
    ControlsTestWindow() {
        window.resize(600, 400);
        layout = new QVBoxLayout(&window);
    }
    // Returns the widget in its own type, so a test can create, add and keep it in one statement.
    template <class W>
    W* add(W* widget) {
        // Left alignment keeps the widget at its own width instead of stretching it across the
        // column, so sizes and click positions are the widget's own.
        layout->addWidget(widget, 0, Qt::AlignLeft);
        return widget;
    }
    bool show() { return controlsShowWindow(window); }

    QWidget window;
    QVBoxLayout* layout;
};

}  // namespace

namespace {

// A button large enough to click that counts its clicks in `clicks`.
QPushButton* countedButton(int& clicks) {
    auto* button = new QPushButton(QStringLiteral("Press"));
    button->setMinimumSize(120, 40);
    // The lambda holds a reference, so `clicks` has to live for as long as the button can be
    // clicked.
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    return button;
}

}  // namespace

TEST(DisableTest, ADisabledChildIsDimmedAndGetsNoClicksUntilEnabledAgain) {
    ControlsTestWindow test;
    int clicks = 0;
    QPushButton* button = countedButton(clicks);
    auto* disable = test.add(new Disable(button, /*isEnabled=*/false));
    ASSERT_TRUE(test.show());

    EXPECT_DOUBLE_EQ(disable->childOpacity(), 0.5);
    // Sent to the window at the button's centre, so whatever lies over the button takes it.
    // Calling button->click() would bypass the wrapper and prove nothing.
    controlsClick(button);
    EXPECT_EQ(clicks, 0);
    // Hovering does not reach it either.
    controlsHover(button);
    // Qt sets underMouse() when a widget is entered, so false means that the button got no enter
    // event.
    EXPECT_FALSE(button->underMouse());

    disable->setChildEnabled(true);
    EXPECT_DOUBLE_EQ(disable->childOpacity(), 1.0);
    controlsClick(button);
    EXPECT_EQ(clicks, 1);
}

// Made switched on and shown first, as most wrappers are: switching it off later still dims the
// child and keeps the pointer from it.
TEST(DisableTest, AWrapperSwitchedOffOnlyAfterItShowsKeepsClicksFromTheChild) {
    ControlsTestWindow test;
    int clicks = 0;
    QPushButton* button = countedButton(clicks);
    auto* disable = test.add(new Disable(button, /*isEnabled=*/true));
    ASSERT_TRUE(test.show());
    // A click that counts first shows that the position is right; the missing count further down
    // is then the wrapper's doing.
    controlsClick(button);
    EXPECT_EQ(clicks, 1);

    disable->setChildEnabled(false);
    EXPECT_DOUBLE_EQ(disable->childOpacity(), 0.5);
    controlsClick(button);
    EXPECT_EQ(clicks, 1);

    disable->setChildEnabled(true);
    controlsClick(button);
    EXPECT_EQ(clicks, 2);
}

// Dimming the child itself: no holder between wrapper and child, and the same dimming and
// absorbed clicks as with one.
TEST(DisableTest, AWrapperThatDimsTheChildItselfHoldsItDirectlyAndStillKeepsClicksFromIt) {
    ControlsTestWindow test;
    int clicks = 0;
    QPushButton* button = countedButton(clicks);
    auto* disable = test.add(new Disable(button, /*isEnabled=*/true, nullptr, Disable::Dims::child));
    ASSERT_TRUE(test.show());
    EXPECT_EQ(button->parentWidget(), disable);
    // A graphics effect makes Qt draw the widget through an offscreen pixmap, so the child carries
    // none while it is at full opacity.
    EXPECT_EQ(button->graphicsEffect(), nullptr);
    controlsClick(button);
    EXPECT_EQ(clicks, 1);

    disable->setChildEnabled(false);
    // The cast gives null both for no effect and for one of another type, so the assertion below
    // rules out both.
    auto* dimming = qobject_cast<QGraphicsOpacityEffect*>(button->graphicsEffect());
    ASSERT_NE(dimming, nullptr);
    EXPECT_DOUBLE_EQ(dimming->opacity(), 0.5);
    controlsClick(button);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(isDisabledByWrapper(button));

    disable->setChildEnabled(true);
    // Qt deletes an effect that is taken off its widget, so `dimming` dangles from here on and
    // must not be used again.
    EXPECT_EQ(button->graphicsEffect(), nullptr);
    controlsClick(button);
    EXPECT_EQ(clicks, 2);
}

TEST(DisableTest, TheChildsOwnEffectIsLeftAlone) {
    auto* child = new QLabel(QStringLiteral("glowing"));
    auto* own = new QGraphicsBlurEffect;
    child->setGraphicsEffect(own);
    // A widget holds one effect and deletes it when another is set, so dimming by an effect on
    // this child would destroy its blur. The QPointer turns null if that happens, which lets the
    // test notice it without touching freed memory.
    QPointer<QGraphicsEffect> guarded(own);
    Disable disable(child, /*isEnabled=*/true);
    disable.setChildEnabled(false);
    disable.setChildEnabled(true);
    ASSERT_TRUE(guarded);
    EXPECT_EQ(child->graphicsEffect(), own);
}

TEST(CheckboxWithLabelTest, ClicksAnywhereCycleTheValue) {
    struct Case {
        bool tristate;
        std::optional<bool> start;
        QList<std::optional<bool>> afterEachClick;
    };
    // With three states the order is true, false, no value, and true again, entered wherever the
    // start value lies. Starting without a value, the first click therefore gives true. With two
    // states the value just alternates.
    const Case cases[] = {
        {true, true, {false, std::nullopt, true}},
        {true, std::nullopt, {true, false, std::nullopt}},
        {false, false, {true, false, true}},
    };
    for (const Case& c : cases) {
        ControlsTestWindow test;
        QList<std::optional<bool>> reported;
        CheckboxWithLabel::Options options;
        options.labelText = QStringLiteral("Only enabled mods");
        options.tristate = c.tristate;
        options.value = c.start;
        options.expand = false;
        options.onChanged = [&](std::optional<bool> value) { reported << value; };
        auto* checkbox = test.add(new CheckboxWithLabel(options));
        ASSERT_TRUE(test.show());
        // On the label, on the box (which takes no clicks itself), on the label again.
        controlsClick(checkbox->findChild<QLabel*>());
        controlsClick(checkbox->checkbox());
        controlsClick(checkbox->findChild<QLabel*>());
        // Comparing the whole list also checks that a click reports once: a click handled by both
        // the box and the control around it would leave an extra entry.
        EXPECT_EQ(reported, c.afterEachClick) << c.tristate;
        EXPECT_EQ(checkbox->value(), c.afterEachClick.last());
    }
}

TEST(CheckboxWithLabelTest, TheLabelIsPlainTextAndFlipsToTheFront) {
    CheckboxWithLabel::Options options;
    // A QLabel left to detect the format itself would show this as a bold "Mod"; as plain text the
    // tags stay visible.
    options.labelText = QStringLiteral("<b>Mod</b>");
    options.flipCheckbox = true;
    CheckboxWithLabel checkbox(options);
    checkbox.resize(300, 30);
    checkbox.show();
    // The positions compared below are set by the layout, which is applied when the widget is
    // shown.
    ASSERT_TRUE(runUntil([&] { return checkbox.isVisible(); }));
    auto* label = checkbox.findChild<QLabel*>();
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_LT(label->mapTo(&checkbox, QPoint()).x(), checkbox.checkbox()->x());
}

TEST(CheckboxWithLabelTest, TheWrapperStandsInTheBoxsPlace) {
    QWidget* wrapper = nullptr;
    CheckboxWithLabel::Options options;
    options.labelText = QStringLiteral("Wrapped");
    // Called while the control is being built: it gets the finished box and returns the widget to
    // put in the box's place. The box must be somewhere inside that widget, or it would not appear
    // in the control.
    options.checkWrapper = [&](QWidget* box) {
        wrapper = new QWidget;
        auto* layout = new QVBoxLayout(wrapper);
        layout->addWidget(box);
        return wrapper;
    };
    CheckboxWithLabel checkbox(options);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->parentWidget(), &checkbox);
    EXPECT_EQ(checkbox.checkbox()->parentWidget(), wrapper);
}

TEST(RadioTileTest, AClickAnywhereChoosesTheTileValueAndNeverTurnsItOff) {
    ControlsTestWindow test;
    QString group = QStringLiteral("dark");
    QList<QString> chosen;
    auto onChanged = [&](const QString& value) { chosen << value; };
    auto* dark = test.add(new HalyxRadioTile<QString>(QStringLiteral("dark"), group, onChanged, QStringLiteral("Dark")));
    auto* light =
        test.add(new HalyxRadioTile<QString>(QStringLiteral("light"), group, onChanged, QStringLiteral("Light")));
    ASSERT_TRUE(test.show());
    EXPECT_TRUE(dark->radioButton()->isChecked());
    EXPECT_FALSE(light->radioButton()->isChecked());

    // On the title, far from the button; then on the button of the chosen tile.
    controlsClick(light->titleLabel());
    // The dark tile is already the chosen one at this point, yet the click is expected in the
    // list: a tile reports its value even when that changes nothing.
    controlsClick(dark->radioButton());
    EXPECT_EQ(chosen, (QList<QString>{QStringLiteral("light"), QStringLiteral("dark")}));
    // The owner decides: the dark tile stays chosen until the group value changes.
    EXPECT_TRUE(dark->radioButton()->isChecked());
    // Both tiles keep their own copy of the group value, so both have to be told. Telling only the
    // dark one would leave neither checked, and telling only the light one would leave both
    // checked.
    dark->setGroupValue(QStringLiteral("light"));
    light->setGroupValue(QStringLiteral("light"));
    EXPECT_FALSE(dark->radioButton()->isChecked());
    EXPECT_TRUE(light->radioButton()->isChecked());
    EXPECT_EQ(light->titleLabel()->textFormat(), Qt::PlainText);
}

TEST(TextLinkButtonTest, AClickCallsItAndHoverShowsItsBackground) {
    ControlsTestWindow test;
    auto* link = test.add(new TextLinkButton(QStringLiteral("Forum thread")));
    int pressed = 0;
    QObject::connect(link, &QAbstractButton::clicked, [&] { ++pressed; });
    ASSERT_TRUE(test.show());
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    // 12 inside left and right, 8 above and below.
    EXPECT_EQ(link->sizeHint(), link->fontMetrics().size(Qt::TextSingleLine, link->text()) + QSize(24, 16));
    // The hover state comes from real mouse events sent through the window, so it is checked
    // before the click moves on to press and release.
    controlsHover(link);
    EXPECT_TRUE(link->isHovered());
    controlsClick(link);
    EXPECT_EQ(pressed, 1);
}

TEST(CodeTest, ShowsPlainMonospaceTextPadded) {
    Code code(QStringLiteral("<i>w × h × 4</i>"));
    EXPECT_EQ(code.textFormat(), Qt::PlainText);
    EXPECT_EQ(code.font().pixelSize(), 14);
    // QFontInfo describes the font that was really found, whereas QFont would only repeat what was
    // asked for.
    EXPECT_TRUE(QFontInfo(code.font()).fixedPitch());
    EXPECT_EQ(code.contentsMargins(), QMargins(4, 2, 4, 2));
}

TEST(ModeSwitcherTest, ExactlyOneSegmentIsChosenAndIconsOnlyHidesTheLabels) {
    enum class ControlsView { list, grid };
    ControlsTestWindow test;
    QList<ControlsView> changes;
    auto* switcher = test.add(new ModeSwitcher<ControlsView>(
        ControlsView::list, {{ControlsView::list, QStringLiteral("List")}, {ControlsView::grid, QStringLiteral("Grid")}},
        [&](const ControlsView& view) { changes << view; }));
    // This second switcher has no callback and is never clicked; it is there to compare widths and
    // to show that the start value is taken over.
    auto* iconsOnly = test.add(new ModeSwitcher<ControlsView>(
        ControlsView::grid, {{ControlsView::list, QStringLiteral("List")}, {ControlsView::grid, QStringLiteral("Grid")}},
        {}, {}, /*iconsOnly=*/true));
    ASSERT_TRUE(test.show());

    controlsClick(switcher->segmentButton(1));
    controlsClick(switcher->segmentButton(1));
    // The second click lands on the segment that is already chosen. It neither switches that
    // segment off nor goes unreported, so grid appears twice and a callback has to cope with an
    // unchanged value.
    EXPECT_EQ(changes, (QList<ControlsView>{ControlsView::grid, ControlsView::grid}));
    EXPECT_EQ(switcher->selected(), ControlsView::grid);
    EXPECT_FALSE(switcher->segmentButton(0)->isChecked());
    EXPECT_TRUE(switcher->segmentButton(1)->isChecked());
    // Without label text the segments are narrower than the labelled ones.
    EXPECT_LT(iconsOnly->segmentButton(0)->sizeHint().width(), switcher->segmentButton(0)->sizeHint().width());
    EXPECT_EQ(iconsOnly->selected(), ControlsView::grid);
}

TEST(DropdownMenuTest, TheSizeHintFollowsTheEntriesThePlaceholderAndTheFont) {
    ControlsTestWindow test;
    auto* menu = test.add(new HalyxDropdownMenu<int>({{QStringLiteral("A"), 1, {}, {}}}, 1, [](const int&) {}));
    ASSERT_TRUE(test.show());
    const int narrow = menu->sizeHint().width();
    // Asking twice must give the same width; the checks below then make sure that a hint already
    // given does not outlive a change.
    EXPECT_EQ(menu->sizeHint().width(), narrow);

    // Each change of what is measured gives a new hint, even right after one was asked.
    menu->addItem(QStringLiteral("A much longer entry than the first"));
    const int wide = menu->sizeHint().width();
    EXPECT_GT(wide, narrow);
    // Index 1 is the entry just added, the first one being at 0.
    menu->setItemText(1, QStringLiteral("An entry longer still than the much longer one"));
    const int wider = menu->sizeHint().width();
    EXPECT_GT(wider, wide);
    // With the long entry gone the hint has to shrink back to its first width, not stay at the
    // widest one seen.
    menu->removeItem(1);
    EXPECT_EQ(menu->sizeHint().width(), narrow);
    // The placeholder counts towards the width even though an entry is selected and the
    // placeholder is not on display.
    menu->setPlaceholderText(QStringLiteral("A long placeholder, longer than any entry"));
    const int placeholder = menu->sizeHint().width();
    EXPECT_GT(placeholder, narrow);
    QFont larger = menu->font();
    // A QFont is sized either in pixels or in points and gives -1 for the other, so the unit in
    // use has to be found before doubling.
    if (larger.pixelSize() > 0) larger.setPixelSize(larger.pixelSize() * 2);
    else
        larger.setPointSizeF(larger.pointSizeF() * 2);
    menu->setFont(larger);
    EXPECT_GT(menu->sizeHint().width(), placeholder);
}

TEST(DropdownMenuTest, ASelectionWithoutEntryShowsNothingAndTypingDoesNotJump) {
    ControlsTestWindow test;
    QList<int> selected;
    QPixmap red(16, 16);
    red.fill(Qt::red);
    // The start value 7 matches neither entry, so the menu begins without a selection: index -1
    // and no selected value.
    auto* menu = test.add(new HalyxDropdownMenu<int>(
        {{QStringLiteral("Newest"), 1, QIcon(red), {}}, {QStringLiteral("Oldest"), 2, {}, {}}}, 7,
        [&](const int& value) { selected << value; }));
    ASSERT_TRUE(test.show());
    EXPECT_EQ(menu->currentIndex(), -1);
    EXPECT_EQ(menu->selected(), std::nullopt);
    EXPECT_EQ(menu->height(), 30);

    // Selection goes by value, not by index: 1 is the value of "Newest", which sits at index 0.
    menu->setSelected(1);
    EXPECT_EQ(menu->selected(), 1);
    menu->setFocus();
    // A plain QComboBox would take this letter as a search and jump to "Oldest".
    QKeyEvent press(QEvent::KeyPress, Qt::Key_O, Qt::NoModifier, QStringLiteral("o"));
    QCoreApplication::sendEvent(menu, &press);
    EXPECT_EQ(menu->selected(), 1);
    // Still empty after setSelected(1) and the key press: a selection made by the program is not
    // reported through the callback.
    EXPECT_TRUE(selected.isEmpty());
    // Choosing an entry reports its value.
    emit menu->activated(1);
    // The signal carried index 1, and the callback receives the value stored there, 2.
    EXPECT_EQ(selected, QList<int>{2});
}

namespace {

// The app's style sheet as it was, back after the test.
struct AppSheetInForce {
    // Read when the guard is made, so the guard has to be declared before the test sets its own
    // sheet. Declared first, it is also destroyed last, after the test's window and widgets are
    // gone.
    QString before = qApp->styleSheet();
    ~AppSheetInForce() { qApp->setStyleSheet(before); }
};

}  // namespace

TEST(PlainPolishTest, ASkippedWidgetMissesOnlyItsFirstStylePolishAndItsChildrenKeepTheirs) {
    const AppSheetInForce sheet;
    // Names all three widgets, so a missing red can only come from the skipped polish and not from
    // a rule that does not match.
    qApp->setStyleSheet(QStringLiteral("#skipped, #polished, #child { color: rgb(255, 0, 0); }"));
    ControlsTestWindow test;
    auto* skipped = test.add(new QWidget);
    skipped->setObjectName(QStringLiteral("skipped"));
    auto* child = new QPushButton(QStringLiteral("child"), skipped);
    child->setObjectName(QStringLiteral("child"));
    auto* polished = test.add(new QWidget);
    polished->setObjectName(QStringLiteral("polished"));
    // Has to come before the window shows, because Qt polishes a widget when it is first shown.
    skipStylePolish(skipped);
    ASSERT_TRUE(test.show());

    const QColor red(255, 0, 0);
    // Qt marks the widget as polished although the style never saw it, and so will not send the
    // event again at a later show.
    EXPECT_TRUE(skipped->testAttribute(Qt::WA_WState_Polished));
    // The style sheet's colour reaches the palette during polishing, which makes the palette the
    // place to see whether that took place.
    EXPECT_NE(skipped->palette().color(QPalette::WindowText), red);
    EXPECT_EQ(polished->palette().color(QPalette::WindowText), red);
    // The child is polished by an event of its own, so skipping the parent must not cost it its
    // style.
    EXPECT_EQ(child->palette().color(QPalette::ButtonText), red);

    // Only the first polish is taken: a later one (a theme applied again) reaches the style.
    QEvent again(QEvent::Polish);
    // Sent directly, because Qt itself does not repeat the polish of a widget that already counts
    // as polished.
    QCoreApplication::sendEvent(skipped, &again);
    EXPECT_EQ(skipped->palette().color(QPalette::WindowText), red);
}

TEST(PlainPolishTest, ASkippedButtonTakesWhatTheStyleGivesEveryButtonUnlessASheetOfItsOwnNamesIt) {
    const AppSheetInForce sheet;
    // A sheet that names other widgets only, as the app's names no push or tool button.
    qApp->setStyleSheet(QStringLiteral("QLabel { color: rgb(0, 0, 255); }"));
    ControlsTestWindow test;
    // Makes the same button with or without the skip, so that the two can be compared. Text, flat
    // look and fixed size are set alike, which leaves the polish as the one difference.
    const auto makeTool = [&test](bool skipped) {
        auto* button = test.add(new QToolButton);
        button->setText(QStringLiteral("Tool"));
        button->setAutoRaise(true);
        button->setFixedSize(60, 30);
        if (skipped) skipButtonStylePolish(button);
        return button;
    };
    const auto makePush = [&test](bool skipped) {
        auto* button = test.add(new QPushButton(QStringLiteral("Push")));
        button->setFlat(true);
        button->setFixedSize(60, 30);
        if (skipped) skipButtonStylePolish(button);
        return button;
    };
    const QList<std::pair<QAbstractButton*, QAbstractButton*>> pairs{{makeTool(false), makeTool(true)},
                                                                     {makePush(false), makePush(true)}};
    // The skip is requested inside makeTool, before the button has a sheet, so a sheet set
    // afterwards still has to be honoured.
    auto* ownSheet = makeTool(true);
    ownSheet->setStyleSheet(QStringLiteral("QToolButton { color: rgb(255, 0, 0); }"));
    ASSERT_TRUE(test.show());

    // The skipped button is measured against its normally polished twin rather than against fixed
    // values, so the test holds whatever style it runs under.
    for (const auto& [polished, skipped] : pairs) {
        SCOPED_TRACE(polished->metaObject()->className());
        EXPECT_TRUE(skipped->testAttribute(Qt::WA_WState_Polished));
        // The hover look: a button that takes no hover events never paints itself under the pointer.
        for (const Qt::WidgetAttribute attribute :
             {Qt::WA_Hover, Qt::WA_OpaquePaintEvent, Qt::WA_StyleSheetTarget, Qt::WA_StyledBackground}) {
            EXPECT_EQ(skipped->testAttribute(attribute), polished->testAttribute(attribute)) << attribute;
        }
        EXPECT_EQ(skipped->hasMouseTracking(), polished->hasMouseTracking());
        EXPECT_EQ(skipped->palette(), polished->palette());
        EXPECT_EQ(skipped->font(), polished->font());
        // Grabbing paints both buttons into images of equal size, so this also catches a
        // difference in drawing that none of the attributes above shows.
        EXPECT_EQ(skipped->grab().toImage(), polished->grab().toImage());
    }
    EXPECT_EQ(ownSheet->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
}

TEST(HalyxButtonsTest, EachKindTakesItsOwnLookFromTheThemesSheetAndAPlainButtonNone) {
    const AppSheetInForce sheet;
    HalyxTheme theme;
    theme.id = QStringLiteral("t");
    theme.displayName = QStringLiteral("T");
    theme.isDark = true;
    // A few fields are enough here: the expected colours below are taken from the converted theme,
    // not written out by hand.
    theme.primary = QColor(0x10, 0x80, 0xD6);
    const HalyxThemeData data = convertToThemeData(theme);
    qApp->setStyleSheet(data.styleSheet());
    const HalyxColorScheme& scheme = data.colorScheme;

    ControlsTestWindow test;
    // The buttons have no text and are all 80 by 40, so the sampled points fall on border or
    // background and never on a letter.
    const auto sized = [&test](auto* button) {
        button->setFixedSize(80, 40);
        return test.add(button);
    };
    auto* outlined = sized(new HalyxOutlinedButton);
    auto* outlinedOff = sized(new HalyxOutlinedButton);
    outlinedOff->setEnabled(false);
    // A kind the sheet names keeps the sheet's polish even when asked to skip it.
    auto* outlinedOffSkipped = sized(new HalyxOutlinedButton);
    outlinedOffSkipped->setEnabled(false);
    skipButtonStylePolish(outlinedOffSkipped);
    auto* elevated = sized(new HalyxElevatedButton);
    auto* fab = sized(new HalyxFabButton);
    // The two plain buttons are the counter-check: rules meant for the themed kinds must not reach
    // an ordinary push or tool button.
    auto* plainPush = sized(new QPushButton);
    auto* plainTool = sized(new QToolButton);
    ASSERT_TRUE(test.show());

    // Half way down the left side, clear of any rounded corner. This and the middle point assume a
    // device pixel ratio of 1, where the grabbed image is 80 by 40.
    const auto edge = [](QWidget* widget) { return widget->grab().toImage().pixelColor(0, 20); };
    const auto middle = [](QWidget* widget) { return widget->grab().toImage().pixelColor(40, 20); };
    // The theme's own border colour if it sets one, otherwise the scheme's outline; the other
    // expected colours fall back in the same way.
    const QColor outline = data.outlinedButtonTheme.borderColor.value_or(scheme.outline);
    EXPECT_EQ(edge(outlined), outline);
    EXPECT_NE(edge(plainPush), outline);
    QColor disabledLabel = scheme.onSurface;
    // 0.38 * 255 is 96.9, rounded to 97.
    disabledLabel.setAlpha(97);  // 38 %
    // The label colour is read from the palette's disabled group, as these buttons have no text to
    // sample. Comparing rgba() includes the alpha, which is what sets this colour apart from the
    // scheme's onSurface.
    EXPECT_EQ(outlinedOff->palette().color(QPalette::Disabled, QPalette::ButtonText).rgba(), disabledLabel.rgba());
    EXPECT_EQ(outlinedOffSkipped->palette().color(QPalette::Disabled, QPalette::ButtonText).rgba(),
              disabledLabel.rgba());
    const QColor raised = data.elevatedButtonTheme.backgroundColor.value_or(scheme.surfaceContainerLow);
    EXPECT_EQ(middle(elevated), raised);
    EXPECT_EQ(elevated->palette().color(QPalette::ButtonText), scheme.primary);
    const QColor container = data.floatingActionButtonTheme.backgroundColor.value_or(scheme.primaryContainer);
    EXPECT_EQ(middle(fab), container);
    // The themed kinds must not share their backgrounds with the plain buttons, or the matches
    // above would say nothing about the sheet.
    EXPECT_NE(middle(plainTool), container);
    EXPECT_NE(middle(plainPush), raised);
}
