/*
 * Checks the controls of a mods grid row, and the side panel, as real widgets working on mod
 * folders on disk. A test writes its folders and the list of enabled ids first, then calls
 * start(), and then builds a control from the mod as the container's state knows it. It presses
 * the control or calls its methods, and turns the event loop with runUntil until the disk, the
 * state or the snack bar shows the result. The order matters: a control built from a mod gets that
 * mod as it stood after the start. Controls are made with a bare new because their parent widget
 * deletes them.
 */
#include "mod_manager/ui/favorite_button.h"
#include "mod_manager/ui/missing_dependency_button.h"
#include "mod_manager/ui/mod_data_warning_icon.h"
#include "mod_manager/ui/mod_summary_panel.h"
#include "mod_manager/ui/mod_version_selection_dropdown.h"

#include "halyx/app_state.h"
#include "halyx/downloads/download_manager.h"
#include "mod_manager/ui/mod_menus_test_support.h"
#include "mod_manager/ui/force_game_version_warning_dialog.h"
#include "widgets/controls/disable.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// The lookups give back an empty value when nothing matches instead of failing the test, so they
// can be polled inside runUntil before the thing they look for exists.
class RowControlsTest : public ModManagerWindowFixture {
protected:
    // Empty while there is no host, no notice or no label in the notice. A wait can therefore
    // start before the snack bar appears, and a failed wait can still print the text.
    QString rowSnackText() {
        SnackBarHost* host = SnackBarHost::of(window.get());
        auto* label = host && host->notice() ? host->notice()->findChild<QLabel*>() : nullptr;
        return label ? label->text() : QString();
    }
    // Compares the id alone, so one version left of a mod is enough for true.
    bool hasVariant(const QString& id) {
        for (const ModVariant& variant : variants()) {
            if (variant.modInfo.id == id) return true;
        }
        return false;
    }
    // Takes the mod from the state at the moment of the call. An unknown id gives a default Mod,
    // which the caller would notice only through its own checks.
    Mod currentMod(const QString& id) {
        for (const Mod& mod : container->read(ModState::mods)) {
            if (mod.id() == id) return mod;
        }
        return Mod();
    }
};

}  // namespace

// Three folders hold one mod id, and two of them have the same version, 1.2. The marker's file
// name carries the state: mod_info.json is enabled, mod_info.json.disabled is not. So 1.2 is
// enabled from Dup12a, and 1.3 is the higher version to move up to.
TEST_F(RowControlsTest, DuplicateFoldersShowRedAndTheUpgradeButtonSwitchesTheMarkers) {
    addVariant(QStringLiteral("Dup12a"), QStringLiteral("mod_info.json"), modInfo(QStringLiteral("dup"), QStringLiteral("1.2")));
    addVariant(QStringLiteral("Dup12b"), QStringLiteral("mod_info.json.disabled"),
               modInfo(QStringLiteral("dup"), QStringLiteral("1.2")));
    addVariant(QStringLiteral("Dup13"), QStringLiteral("mod_info.json.disabled"),
               modInfo(QStringLiteral("dup"), QStringLiteral("1.3")));
    writeEnabledMods({QStringLiteral("dup")});
    start();

    auto* control = new ModVersionSelectionDropdown(*container, modById(QStringLiteral("dup")), 200, window.get());
    // fromRgba reads the value as alpha, red, green, blue: FF is opaque, then FF, 3A and 30 make
    // the red.
    EXPECT_EQ(control->colors().background, QColor::fromRgba(0xFFFF3A30));
    ASSERT_TRUE(control->selection().warningText.has_value());
    // The warning names the version that exists twice, not the higher 1.3.
    EXPECT_TRUE(control->selection().warningText->contains(QStringLiteral("(1.2)")));
    ASSERT_NE(control->sideButton(), nullptr);
    EXPECT_EQ(control->sideButton()->objectName(), QStringLiteral("versionUpgradeButton"));
    // Duplicates warn but do not block: the control still takes a press.
    EXPECT_TRUE(control->isUsable());

    control->sideButton()->click();
    // The switch goes on after click() returns, so the new marker is waited for. The checks below
    // run once without a wait, so they also demand an order: by the time 1.3 has its enabled
    // marker, the one of 1.2 must already be renamed.
    EXPECT_TRUE(runUntil([&] { return exists(QStringLiteral("Dup13/mod_info.json")); }, std::chrono::seconds(10)));
    EXPECT_TRUE(exists(QStringLiteral("Dup12a/mod_info.json.disabled")));
    EXPECT_FALSE(exists(QStringLiteral("Dup12a/mod_info.json")));
    // The enabled list holds ids without versions, so moving from 1.2 to 1.3 leaves it with the
    // same single entry.
    EXPECT_EQ(enabledIdsOnDisk(), QStringList{QStringLiteral("dup")});
}

TEST_F(RowControlsTest, AFailedSwitchShowsAnErrorAndReadsTheVariantsAgain) {
    addVariant(QStringLiteral("Gone"), QStringLiteral("mod_info.json.disabled"),
               modInfo(QStringLiteral("gone"), QStringLiteral("1.0")));
    writeEnabledMods({});
    start();
    // Read before the folder is deleted, so the control below holds a mod whose files are gone
    // when it is pressed.
    const Mod gone = modById(QStringLiteral("gone"));
    auto* control = new ModVersionSelectionDropdown(*container, gone, 200, window.get());
    EXPECT_EQ(control->mainButton()->text(), QStringLiteral("Enable"));
    ASSERT_TRUE(control->isUsable());

    // The folder goes behind the page's back: the switch cannot restore its marker.
    ASSERT_TRUE(QDir(mods + QStringLiteral("/Gone")).removeRecursively());
    control->pressMain();
    // Just the start of the message is compared; the whole text is printed if the wait fails.
    EXPECT_TRUE(runUntil([&] { return rowSnackText().startsWith(QStringLiteral("Couldn't change gone")); },
                         std::chrono::seconds(10)))
        << rowSnackText().toStdString();
    // The mod can leave the state only if the variants are read again after the failure.
    EXPECT_TRUE(runUntil([&] { return !hasVariant(QStringLiteral("gone")); }, std::chrono::seconds(10)));
    // The failed switch must not leave the id behind in the enabled list.
    EXPECT_TRUE(enabledIdsOnDisk().isEmpty());
}

// The descriptor asks for lw_lazylib and no folder provides it, so enabling is refused while the
// button still reads "Enable".
TEST_F(RowControlsTest, ADisabledModWithAMissingDependencyIsDimmedUntilEnabled) {
    addVariant(QStringLiteral("Needy"), QStringLiteral("mod_info.json.disabled"),
               modInfo(QStringLiteral("needy"), QStringLiteral("1.0"),
                       QStringLiteral("[{\"id\": \"lw_lazylib\", \"name\": \"LazyLib\"}]")));
    writeEnabledMods({});
    start();
    auto* control = new ModVersionSelectionDropdown(*container, modById(QStringLiteral("needy")), 200, window.get());
    EXPECT_FALSE(control->isUsable());
    EXPECT_EQ(control->findChild<Disable*>()->childOpacity(), 0.5);
    // The tooltip uses the dependency's name from the descriptor, LazyLib, and not its id.
    EXPECT_EQ(control->selection().tooltip, QStringLiteral("Requires LazyLib"));
    EXPECT_EQ(control->mainButton()->text(), QStringLiteral("Enable"));

    // The dimmed button takes no pointer input, yet the pointer on it shows why.
    control->show();
    QTest::mouseMove(control->mainButton());
    // Looks at the control and its descendants, since the test does not fix which widget carries
    // the tooltip. findChildren leaves out the widget it is called on, so the control is appended
    // by hand.
    const auto shownTip = [&]() -> QString {
        QList<QWidget*> widgets = control->findChildren<QWidget*>();
        widgets.append(control);
        for (QWidget* widget : widgets) {
            if (MovingTooltip* tip = MovingTooltip::of(widget); tip != nullptr && tip->isShown()) return tip->text();
        }
        return {};
    };
    EXPECT_TRUE(runUntil([&] { return shownTip() == QStringLiteral("Requires LazyLib"); })) << shownTip().toStdString();
}

TEST_F(RowControlsTest, ADisabledDependencyOfAnEnabledModIsEnabledFromItsButton) {
    addVariant(QStringLiteral("Needy"), QStringLiteral("mod_info.json"),
               modInfo(QStringLiteral("needy"), QStringLiteral("1.0"),
                       QStringLiteral("[{\"id\": \"lw_lazylib\", \"name\": \"LazyLib\"}]")));
    addVariant(QStringLiteral("LazyLib"), QStringLiteral("mod_info.json.disabled"),
               modInfo(QStringLiteral("lw_lazylib"), QStringLiteral("2.8")));
    writeEnabledMods({QStringLiteral("needy")});
    start();
    const Mod needy = modById(QStringLiteral("needy"));
    const ModVariant row = *needy.findFirstEnabledOrHighestVersion();
    // The check result is put together by hand: the dependency comes from needy's own descriptor,
    // and the state says that version 2.8 is there but disabled. The button is thus tested apart
    // from the code that works such results out.
    const ModDependencyCheckResult result{row.modInfo.dependencies.first(),
                                          ModDependencySatisfiedState::disabled(
                                              variantOf(QStringLiteral("lw_lazylib"), QStringLiteral("2.8")))};
    auto* button = new MissingDependencyButton(*container, row, result, container->read(ModState::mods), true,
                                               std::nullopt, window.get());
    ASSERT_NE(button->button(), nullptr);
    EXPECT_EQ(button->button()->text(), QStringLiteral("Enable lw_lazylib 2.8"));
    button->button()->click();
    EXPECT_TRUE(runUntil([&] { return enabledIdsOnDisk().contains(QStringLiteral("lw_lazylib")); },
                         std::chrono::seconds(10)));
    // Checked without a wait: the marker must be in place by the time the id is in the enabled
    // list.
    EXPECT_TRUE(exists(QStringLiteral("LazyLib/mod_info.json")));

    // The same result, which still says disabled, but with the flag off: no button is made and the
    // widget takes no room in the row.
    auto* hidden = new MissingDependencyButton(*container, row, result, container->read(ModState::mods), false,
                                               std::nullopt, window.get());
    EXPECT_EQ(hidden->button(), nullptr);
    EXPECT_EQ(hidden->size(), QSize(0, 0));
}

TEST_F(RowControlsTest, HidingDataWarningsTurnsTheSettingOffAndSaysWhereToTurnItOn) {
    start();
    ModDataIssue issue{QStringLiteral("title"), QStringLiteral("description")};
    // Without issues the icon asks for no room; one issue is enough for 16 by 16.
    auto* none = new ModDataWarningIcon(*container, QStringLiteral("Empty"), {}, window.get());
    EXPECT_EQ(none->sizeHint(), QSize(0, 0));
    auto* icon = new ModDataWarningIcon(*container, QStringLiteral("Odd Mod"), {issue}, window.get());
    EXPECT_EQ(icon->sizeHint(), QSize(16, 16));
    ASSERT_EQ(icon->contextMenu().entries.size(), 1);

    // The call returns while the dialog is open, which lets the test read its title and close it.
    QDialog* dialog = icon->openIssuesDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("modDataIssueTitle"))->text(), QStringLiteral("title"));
    dialog->close();

    // The setting has to be on beforehand, or the wait below would pass without hideWarnings doing
    // anything.
    ASSERT_TRUE(container->read(appSettings).modsGridShowDataWarnings);
    icon->hideWarnings();
    EXPECT_TRUE(runUntil([&] { return !container->read(appSettings).modsGridShowDataWarnings; }));
    EXPECT_EQ(rowSnackText(), QStringLiteral("Mod data warnings are hidden. Turn them back on in the Mods page menu."));
}

// The heart shows when the mod is a favourite or the row is hovered. The steps go through neither,
// hovered alone, favourite alone, and neither again.
TEST_F(RowControlsTest, TheHeartFlipsTheFavouriteAndShowsOnlyWhenItMatters) {
    addVariant(QStringLiteral("Fav"), QStringLiteral("mod_info.json"), modInfo(QStringLiteral("fav"), QStringLiteral("1.0")));
    writeEnabledMods({QStringLiteral("fav")});
    start();
    ASSERT_TRUE(runUntil([&] { return container->read(ModState::modsMetadata).hasValue(); }));
    auto* heart = new FavoriteButton(*container, modById(QStringLiteral("fav")), window.get());
    EXPECT_FALSE(heart->isFavorite());
    EXPECT_FALSE(heart->showsHeart());
    heart->setRowHovered(true);
    EXPECT_TRUE(heart->showsHeart());
    heart->toggle();
    // The new value comes back through the state after toggle() returns, so it is polled.
    EXPECT_TRUE(runUntil([&] { return heart->isFavorite(); }));
    // With the hover taken away, the heart can show only because the mod is a favourite.
    heart->setRowHovered(false);
    EXPECT_TRUE(heart->showsHeart());
    heart->toggle();
    EXPECT_TRUE(runUntil([&] { return !heart->isFavorite(); }));
    EXPECT_FALSE(heart->showsHeart());
}

// Two versions of base play different parts. The description comes from 2.0, the highest, though
// it is disabled; dependents are matched against 1.0, the enabled one. So "old", which wants 1.0,
// is listed, "new", which wants 2.0, is not, and "off", itself disabled and naming no version,
// goes under the disabled dependents.
TEST_F(RowControlsTest, ThePanelDescribesTheNewestVersionAndListsDependentsOfTheEnabledOne) {
    addVariant(QStringLiteral("Base10"), QStringLiteral("mod_info.json"), modInfo(QStringLiteral("base"), QStringLiteral("1.0")));
    addVariant(QStringLiteral("Base20"), QStringLiteral("mod_info.json.disabled"),
               modInfo(QStringLiteral("base"), QStringLiteral("2.0"), QStringLiteral("[]"), QStringLiteral("0.99a")));
    addVariant(QStringLiteral("Old"), QStringLiteral("mod_info.json"),
               modInfo(QStringLiteral("old"), QStringLiteral("1"), QStringLiteral("[{\"id\": \"base\", \"version\": \"1.0\"}]")));
    addVariant(QStringLiteral("New"), QStringLiteral("mod_info.json"),
               modInfo(QStringLiteral("new"), QStringLiteral("1"), QStringLiteral("[{\"id\": \"base\", \"version\": \"2.0\"}]")));
    addVariant(QStringLiteral("Off"), QStringLiteral("mod_info.json.disabled"),
               modInfo(QStringLiteral("off"), QStringLiteral("1"), QStringLiteral("[{\"id\": \"base\"}]")));
    writeEnabledMods({QStringLiteral("base"), QStringLiteral("old"), QStringLiteral("new")});
    start();
    int closed = 0;
    auto* panel = new ModSummaryPanel(*container, currentMod(QStringLiteral("base")), [&closed] { ++closed; }, window.get());
    const QStringList texts = panel->texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("base 2.0"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Starsector 0.99a")));
    EXPECT_TRUE(texts.contains(QStringLiteral("- old (wants 1.0)")));
    EXPECT_FALSE(texts.contains(QStringLiteral("- new (wants 2.0)"))) << "2.0 is not the enabled version";
    EXPECT_TRUE(texts.contains(QStringLiteral("Disabled Dependents")));
    EXPECT_TRUE(texts.contains(QStringLiteral("- off")));
    EXPECT_TRUE(texts.contains(QStringLiteral("None")));
    // The texts come in order, a heading followed by its value, so the versions stand one place
    // after their heading. A missing heading gives -1, and the check stops the test before index 0
    // is read in its place.
    const qsizetype versions = texts.indexOf(QStringLiteral("Version(s)"));
    ASSERT_GE(versions, 0);
    EXPECT_TRUE(texts.at(versions + 1).contains(QStringLiteral("1.0")) && texts.at(versions + 1).contains(QStringLiteral("2.0")))
        << texts.at(versions + 1).toStdString();
    EXPECT_EQ(panel->forumButton(), nullptr);

    panel->closeButton()->click();
    EXPECT_EQ(closed, 1);
}

// Version 1.0 is made for 0.95a while the settings below say the game is 0.98a-RC8, so choosing it
// has to raise the question.
TEST_F(RowControlsTest, ChoosingAVersionForAnotherGameAsksFirstAndChangesNothingMeanwhile) {
    addVariant(QStringLiteral("Multi1"), QStringLiteral("mod_info.json.disabled"),
               modInfo(QStringLiteral("multi"), QStringLiteral("1.0"), QStringLiteral("[]"), QStringLiteral("0.95a")));
    addVariant(QStringLiteral("Multi2"), QStringLiteral("mod_info.json"), modInfo(QStringLiteral("multi"), QStringLiteral("2.0")));
    writeEnabledMods({QStringLiteral("multi")});
    start();
    waitForTask(container->notifier(appSettings).update([](const Settings& settings) {
        Settings changed = settings;
        changed.lastStarsectorVersion = QStringLiteral("0.98a-RC8");
        return changed;
    }));
    runUntil([&] { return container->read(ModState::gameRunningChecker).hasValue(); }, std::chrono::seconds(5));
    container->notifier(AppState::appContext).set(QPointer<QObject>(window.get()));
    installForceGameVersionWarningDialog(*container);
    // Taken once the setup is done and before the control exists, so a later difference comes from
    // the choice of version.
    const QMap<QString, QByteArray> before = snapshot();

    auto* control = new ModVersionSelectionDropdown(*container, modById(QStringLiteral("multi")), 200, window.get());
    // The enabled 2.0 is already the highest, so the side button lists versions. In the duplicates
    // test, with 1.3 above the enabled 1.2, it offers the upgrade.
    ASSERT_EQ(control->sideButton()->objectName(), QStringLiteral("versionListButton"));
    const ContextMenu menu = control->versionMenu();
    ASSERT_EQ(menu.entries.size(), 3) << "Disable, 2.0, 1.0";
    EXPECT_EQ(static_cast<MenuItem*>(menu.entries[2].get())->label, QStringLiteral("1.0"));
    // Runs the entry's action directly, without opening the menu on screen.
    menu.entries[2]->asItem()->onSelected();

    ForceGameVersionWarningDialog* dialog = nullptr;
    ASSERT_TRUE(runUntil([&] {
        // Top-level widgets include hidden ones, so the dialog counts only once it is visible.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* found = qobject_cast<ForceGameVersionWarningDialog*>(widget);
            if (found && found->isVisible()) dialog = found;
        }
        return dialog != nullptr;
    }));
    EXPECT_EQ(snapshot(), before);
    dialog->reject();
    // Nothing is expected to happen, so there is no condition to wait for. The loop turns for a
    // while to let a change started by mistake reach the disk.
    runFor(std::chrono::milliseconds(50));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(RowControlsTest, AMissingDependencyIsDownloadedFromTheCatalogOnlyAfterAsking) {
    addVariant(QStringLiteral("Needy"), QStringLiteral("mod_info.json"),
               modInfo(QStringLiteral("needy"), QStringLiteral("1.0"),
                       QStringLiteral("[{\"id\": \"lw_lazylib\", \"name\": \"LazyLib\"}]")));
    writeEnabledMods({QStringLiteral("needy")});
    start();
    const ModVariant row = *modById(QStringLiteral("needy")).findFirstEnabledOrHighestVersion();
    const ModDependencyCheckResult result{row.modInfo.dependencies.first(), ModDependencySatisfiedState::missing()};
    // The entry has a name and a link but no mod id, so the name is what it shares with the
    // dependency.
    ModRepoEntry lazyLib;
    lazyLib.name = QStringLiteral("LazyLib");
    // The link points back at this machine, so no outside server is asked. The test needs the
    // download to be listed, not to finish.
    lazyLib.urls =
        QMap<ModUrlType, QString>{{ModUrlType::DirectDownload, QStringLiteral("https://127.0.0.1:9/lazylib.zip")}};
    auto* button = new MissingDependencyButton(*container, row, result, container->read(ModState::mods), true,
                                               QList<ModRepoEntry>{lazyLib}, window.get());
    ASSERT_NE(button->button(), nullptr);
    // Looks first among the window's descendants, then among the top-level widgets, for a dialog
    // with another parent. Hidden dialogs are passed over, because a closed one may still exist.
    const auto confirmation = [&]() -> QDialog* {
        for (QDialog* dialog : window->findChildren<QDialog*>()) {
            if (dialog->isVisible()) return dialog;
        }
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) return dialog;
        }
        return nullptr;
    };
    // Needs an open dialog, so each call follows a wait for one. A label that matches no button
    // clicks nothing, and the wait after the press then fails.
    const auto press = [&](const QString& label) {
        for (QPushButton* choice : confirmation()->findChildren<QPushButton*>()) {
            if (choice->text() == label) QTest::mouseClick(choice, Qt::LeftButton);
        }
    };

    QTest::mouseClick(button->button(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return confirmation() != nullptr; }));
    EXPECT_TRUE(container->read(downloadManager).isEmpty());
    press(QStringLiteral("Cancel"));
    ASSERT_TRUE(runUntil([&] { return confirmation() == nullptr; }));
    EXPECT_TRUE(container->read(downloadManager).isEmpty());

    // Cancelling is not remembered: a second press asks again.
    QTest::mouseClick(button->button(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return confirmation() != nullptr; }));
    press(QStringLiteral("Download"));
    ASSERT_TRUE(runUntil([&] { return !container->read(downloadManager).isEmpty(); }));
}

// The expected positions come from a real QHBoxLayout and not from fixed numbers, because Qt's
// squeezing of widgets below their minimum is hard to state by hand. At 200 the 32 wide side
// button leaves 168 for the main one; at 20 and 2 not even the side button fits.
TEST_F(RowControlsTest, TheVersionControlPlacesItsButtonsAsARowLayoutWouldAtEveryWidth) {
    addVariant(QStringLiteral("Multi1"), QStringLiteral("mod_info.json.disabled"),
               modInfo(QStringLiteral("multi"), QStringLiteral("1.0")));
    addVariant(QStringLiteral("Multi2"), QStringLiteral("mod_info.json"),
               modInfo(QStringLiteral("multi"), QStringLiteral("2.0")));
    writeEnabledMods({QStringLiteral("multi")});
    start();
    auto* cell = new QWidget(window.get());
    cell->setGeometry(0, 0, 300, 40);
    cell->show();
    auto* control = new ModVersionSelectionDropdown(*container, modById(QStringLiteral("multi")), 200, cell);
    control->show();
    ASSERT_NE(control->sideButton(), nullptr);
    QPushButton* main = control->mainButton();
    QToolButton* side = control->sideButton();

    // What a row layout without spacing makes of the same two buttons, from roomy to too narrow
    // for both, and the width changed while the control shows (as a column drag does).
    for (const int width : {200, 130, 64, 63, 50, 33, 20, 2}) {
        control->setWidth(width);
        // The new size hint is waited for before it is used as the control's geometry below.
        ASSERT_TRUE(runUntil([&] { return control->sizeHint() == QSize(width, 32); }, std::chrono::seconds(5)))
            << width;
        // Centred in the cell as a row would do it: (40 - 32) / 2 = 4.
        control->setGeometry(QRect(QPoint(0, 4), control->sizeHint()));
        // Made anew for each width. Adding the buttons to its layout makes them its children, so
        // they go with it at the end of the pass.
        QWidget reference;
        auto* row = new QHBoxLayout(&reference);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* referenceMain = new QPushButton(main->text());
        // A push button's minimum width depends on its text and font, so both are copied;
        // otherwise the narrow widths would be shared out differently.
        referenceMain->setFont(main->font());
        referenceMain->setFlat(true);
        referenceMain->setFixedHeight(32);
        referenceMain->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(referenceMain);
        auto* referenceSide = new QToolButton;
        referenceSide->setFixedSize(32, 32);
        row->addWidget(referenceSide);
        reference.setFixedSize(width, 32);
        // The reference is not shown, so its layout is made to run by hand.
        row->activate();
        row->setGeometry(reference.rect());

        // Geometry is relative to the parent. The parent must have the reference's size for the
        // two comparisons below to mean the same thing.
        EXPECT_EQ(main->parentWidget()->size(), QSize(width, 32)) << width;
        EXPECT_EQ(main->geometry(), referenceMain->geometry()) << width;
        EXPECT_EQ(side->geometry(), referenceSide->geometry()) << width;
        // The buttons start at the control's own corner; its offset of 4 in the cell must not
        // shift them.
        EXPECT_EQ(main->mapTo(control, QPoint(0, 0)), QPoint(0, 0)) << width;
    }
}
