/*
 * Tests the mod profile page and its dialogs for activating, importing and deleting profiles,
 * together with the profile cards. Each test writes mods to disk, starts the app state through the
 * fixture, then puts profiles into the store behind modProfilesProvider. From there it either
 * builds a dialog or card directly or shows the whole page, drives it with clicks, key presses or
 * clipboard text, and checks both the widgets' texts and the stored result. Much of the work
 * finishes asynchronously, so results are awaited with waitForTask or polled with waitUntil before
 * they are read. startWithMods has to come before the store is used, and showPage before anything
 * that touches the page field.
 */
#include "mod_profiles/ui/mod_profile_page.h"

#include "mod_manager/ui/mod_menus_test_support.h"
#include "mod_profiles/mod_profile_manager.h"
#include "mod_profiles/ui/mod_profile_activation_dialog.h"
#include "mod_profiles/ui/mod_profile_card.h"
#include "ui/page_parts.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/tooltip/text_halyx.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Builds a profile entry without needing an installed mod, which is how the tests describe mods or
// versions that are missing. A null version stays null in the entry and is also what createZuliId
// receives; a null name is passed on as it is.
ShallowModVariant profileEntry(const QString& id, const std::optional<QString>& name,
                               const std::optional<QString>& version) {
    const std::optional<Version> parsed = version ? std::optional<Version>(Version::parse(*version)) : std::nullopt;
    return ShallowModVariant{
        .modId = id, .modName = name, .zuliVariantId = createZuliId(id, parsed), .version = parsed};
}

void pressEnter(QWidget* widget) {
    // sendEvent delivers synchronously and straight to the widget, so the handlers have run when
    // this returns and the widget needs no keyboard focus. The events live on the stack, which
    // sendEvent allows because it takes no ownership.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// A button's text as it shows ("&&" shows as "&").
QString shownText(const QPushButton* button) {
    // text() returns a copy, so the replacement leaves the button's own label alone.
    return button->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// Lists the button labels in the order findChildren yields them, which the tests compare exactly.
// The copy button of the missing section is left out so that the list holds just the dialog's
// answers.
QStringList buttonTexts(QDialog* dialog) {
    QStringList texts;
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->objectName() != QStringLiteral("profileCopyMissing")) texts.append(shownText(button));
    }
    return texts;
}

// Returns the first button whose shown text matches, so callers write a plain "&" where the label
// holds "&&". Returns nullptr without a match; tests that click the result at once rely on the
// label being there.
QPushButton* buttonNamed(QWidget* parent, const QString& text) {
    for (QPushButton* button : parent->findChildren<QPushButton*>()) {
        if (shownText(button) == text) return button;
    }
    return nullptr;
}

// Adds profile helpers to the window fixture: seeding mods and profiles, reading the store back,
// and finding or answering dialogs. The helpers read live state at the time of the call, so a
// result goes stale once the store or the page changes.
class ModProfilePageTest : public ModManagerWindowFixture {
protected:
    // The order matters: dialogs go first, then the page, then pending work is drained while the
    // container still exists, and the base class tears down last.
    void TearDown() override {
        for (QDialog* dialog : openDialogs()) delete dialog;
        page.reset();
        // Without a started container there is no notifier to ask, so the waits are skipped.
        if (started) {
            // The flag is static and so outlives this test's container; leaving before it clears
            // would let one test's activation show up in the next.
            waitUntil([] { return !ModProfileManagerNotifier::profileActivationInProgress; });
            waitForTask(profiles().settingsManager().waitForPendingWrites());
        }
        ModManagerWindowFixture::TearDown();
    }

    // Alpha 1.0 enabled, 2.0 installed; gamma 1.3 installed.
    void startWithMods() {
        addVariant(QStringLiteral("Alpha-1.0"), QStringLiteral("mod_info.json"),
                   modInfo(QStringLiteral("Alpha"), QStringLiteral("1.0")));
        // The ".disabled" file name is what sets 2.0 apart from 1.0: the enabled list below names
        // just the id "Alpha", which both versions share. Gamma has a plain mod_info.json but is
        // not in that list, so it counts as installed and not enabled.
        addVariant(QStringLiteral("Alpha-2.0"), QStringLiteral("mod_info.json.disabled"),
                   modInfo(QStringLiteral("Alpha"), QStringLiteral("2.0")));
        addVariant(QStringLiteral("Gamma-1.3"), QStringLiteral("mod_info.json"),
                   modInfo(QStringLiteral("gamma"), QStringLiteral("1.3")));
        writeEnabledMods({QStringLiteral("Alpha")});
        start();
        // Waits for the first load of the profiles, so that an empty stored() afterwards means no
        // profiles and not a store that is still loading.
        waitForTask(container->future(modProfilesProvider));
    }
    void showPage() {
        // The unique_ptr owns the page although the window is passed in too, so TearDown has to
        // release it before the base class cleans up.
        page.reset(createModProfilePage(*container, window.get()));
        page->resize(1400, 800);
        page->show();
    }

    ModProfileManagerNotifier& profiles() { return container->notifier(modProfilesProvider); }
    // Returns a copy of the profiles, or an empty list while the provider holds no value, so it
    // can be polled without a check first.
    QList<ModProfile> stored() {
        const auto& value = container->read(modProfilesProvider);
        return value.hasValue() ? value.valueOrNull()->modProfiles : QList<ModProfile>();
    }
    QStringList storedNames() {
        QStringList names;
        for (const ModProfile& profile : stored()) names.append(profile.name);
        return names;
    }
    // Creates the profile through the notifier and returns its id. It takes the last list element,
    // so it depends on new profiles being appended; tests use stored().last() on the same ground.
    QString addProfile(const QString& name, const QList<ShallowModVariant>& entries) {
        const ModProfiles after = waitForTask(profiles().createModProfile(name, entries));
        return after.modProfiles.last().id;
    }
    // Writes the active id straight into the settings, without going through the activation
    // dialog, and returns once the update is done.
    void setActive(const QString& id) {
        waitForTask(container->notifier(appSettings).update([id](const Settings& settings) {
            Settings changed = settings;
            changed.activeModProfileId = id;
            return changed;
        }));
    }
    // The currently enabled variants in the form a profile stores. After startWithMods that is
    // Alpha 1.0 alone, so a profile made from this list has nothing to change.
    QList<ShallowModVariant> enabledEntries() {
        QList<ShallowModVariant> entries;
        for (const ModVariant& variant : container->read(ModState::enabledModVariants)) {
            entries.append(ShallowModVariant::fromModVariant(variant));
        }
        return entries;
    }

    // Collects visible dialogs from two places: top-level widgets, and children of the window,
    // which also catches dialogs embedded in it. The contains check keeps a dialog found both ways
    // from being listed twice, which matters because TearDown deletes each entry.
    QList<QDialog*> openDialogs() const {
        QList<QDialog*> dialogs;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) dialogs.append(dialog);
        }
        if (window) {
            for (QDialog* dialog : window->findChildren<QDialog*>()) {
                if (dialog->isVisible() && !dialogs.contains(dialog)) dialogs.append(dialog);
            }
        }
        return dialogs;
    }
    QDialog* dialogTitled(const QString& title) const {
        for (QDialog* dialog : openDialogs()) {
            if (dialog->windowTitle() == title) return dialog;
        }
        return nullptr;
    }
    // Polls until the dialog is visible. On a timeout it records a failure but does not stop the
    // test, and returns nullptr, so callers assert on the result before using it.
    QDialog* waitForDialog(const QString& title) {
        QDialog* found = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (found = dialogTitled(title)) != nullptr; })) << title.toStdString();
        return found;
    }
    // Presses `button` of the dialog titled `title` as soon as it shows, while a task waits.
    void answerWhenShown(const QString& title, const QString& button) {
        // The page is the timer's parent, so a dialog that never appears leaves no timer running
        // once the page is gone. showPage must therefore have been called first.
        auto* timer = new QTimer(page.get());
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, title, button] {
            if (QDialog* dialog = dialogTitled(title)) {
                // Stopped before the click, since the click may run further events and a second
                // tick would press the button again.
                timer->stop();
                timer->deleteLater();
                QPushButton* pressed = buttonNamed(dialog, button);
                // A failed ASSERT leaves just this lambda, not the test. The timer has already
                // stopped by then, so the dialog stays unanswered.
                ASSERT_NE(pressed, nullptr) << button.toStdString();
                pressed->click();
            }
        });
        timer->start();
    }
    // Text of the snack bar on the page, or an empty string if there is no host or its content is
    // not a label.
    QString snackText() const {
        SnackBarHost* host = SnackBarHost::of(page.get());
        auto* label = host ? qobject_cast<QLabel*>(host->content()) : nullptr;
        return label ? label->text() : QString();
    }
    // Finds a card by its displayed title and returns nullptr while no such card is built, so
    // tests can poll it. It searches anew on each call instead of keeping a pointer across page
    // updates.
    ModProfileCard* cardNamed(const QString& name) {
        for (ModProfileCard* card : page->profileCards()) {
            if (auto* title = card->findChild<TextHalyx*>(QStringLiteral("profileCardTitle"));
                title && title->text() == name)
                return card;
        }
        return nullptr;
    }

    // Null until showPage; tests that build a dialog or card directly leave it so.
    std::unique_ptr<ModProfilePage> page;
};

// ---- Activation dialog ----------------------------------------------------------------------

TEST_F(ModProfilePageTest, AnIdenticalProfileShowsOnlyItsTextAndActivates) {
    startWithMods();
    // Copying the enabled mods makes the profile equal to the current state, which leads to the
    // dialog's short form without change rows.
    const QString id = addProfile(QStringLiteral("Same"), enabledEntries());
    std::unique_ptr<QDialog> dialog(createModProfileActivationDialog(*container, stored().last(), window.get()));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Activate 'Same'?"));
    ASSERT_NE(dialog->findChild<QLabel*>(QStringLiteral("profileActivationIdentical")), nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("profileActivationIdentical"))->text(),
              QStringLiteral("The new profile will be activated and is identical to your current profile."));
    EXPECT_TRUE(dialog->findChildren<QWidget*>(QStringLiteral("profileChangeRow")).isEmpty());
    EXPECT_EQ(buttonTexts(dialog.get()), (QStringList{QStringLiteral("Cancel"), QStringLiteral("Activate")}));
    buttonNamed(dialog.get(), QStringLiteral("Activate"))->click();
    // The click only starts the activation; the active id changes later, so it is polled.
    ASSERT_TRUE(waitUntil([&] { return container->read(appSettings).activeModProfileId == id; }));
}

TEST_F(ModProfilePageTest, AMissingModShowsTheSectionTheWarningAndTheBackup) {
    startWithMods();
    QList<ShallowModVariant> entries = enabledEntries();
    // beta_x is not installed in any version, so it is missing outright. Alpha 1.0 stays as it is
    // and yields no row.
    entries.append(profileEntry(QStringLiteral("beta_x"), QStringLiteral("Beta"), QStringLiteral("0.9")));
    addProfile(QStringLiteral("Main"), entries);
    std::unique_ptr<QDialog> dialog(createModProfileActivationDialog(*container, stored().last(), window.get()));
    QStringList labels;
    for (QLabel* label : dialog->findChildren<QLabel*>()) labels.append(label->text());
    EXPECT_TRUE(labels.contains(QStringLiteral("Mods Being Enabled, Disabled, or Changing Version")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Missing Mods")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Mod \"beta_x\" is missing.")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Missing mods will be discarded from your profile after activating.")));
    // The three groups are empty: the only rows are the missing section's.
    for (QWidget* row : dialog->findChildren<QWidget*>(QStringLiteral("profileChangeRow"))) {
        EXPECT_TRUE(dialog->findChild<QWidget*>(QStringLiteral("profileMissingSection"))->isAncestorOf(row));
    }
    EXPECT_EQ(buttonTexts(dialog.get()),
              (QStringList{QStringLiteral("Cancel"), QStringLiteral("Activate (ignore missing mods)"),
                           QStringLiteral("Back up Profile & Activate")}));
    // Its "&" shows as itself, not as a shortcut mark under the next letter.
    EXPECT_EQ(buttonNamed(dialog.get(), QStringLiteral("Back up Profile & Activate"))->text(),
              QStringLiteral("Back up Profile && Activate"));
    dialog->findChild<QPushButton*>(QStringLiteral("profileCopyMissing"))->click();
    // The clipboard text uses the mod's name, "Beta", while the row above names it by its id,
    // "beta_x".
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Beta - 0.9"));
}

TEST_F(ModProfilePageTest, ASwapAndMissingVersionsReadAsTheUserExpects) {
    startWithMods();
    addProfile(QStringLiteral("Next"),
               {profileEntry(QStringLiteral("Alpha"), QStringLiteral("Alpha"), QStringLiteral("2.0")),
                profileEntry(QStringLiteral("gamma"), QStringLiteral("gamma"), QStringLiteral("1.2")),
                profileEntry(QStringLiteral("delta"), std::nullopt, std::nullopt)});
    std::unique_ptr<QDialog> dialog(createModProfileActivationDialog(*container, stored().last(), window.get()));
    QStringList rows;
    for (QLabel* label : dialog->findChildren<QLabel*>(QStringLiteral("profileChangeText"))) rows.append(label->text());
    EXPECT_TRUE(rows.contains(QStringLiteral("1.0 Alpha → 2.0"))) << rows.join(u'|').toStdString();
    // gamma 1.3 is installed, newer than 1.2: it stands in.
    EXPECT_TRUE(
        rows.contains(QStringLiteral("Version 1.2 of \"gamma\" is not available, so 1.3 will be used instead.")))
        << rows.join(u'|').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("Mod \"delta\" is missing.")));
    EXPECT_EQ(ModProfileChangeTexts::missingClipboardText(ModProfileManagerNotifier::computeModProfileChanges(
                  stored().last(), container->read(ModState::mods), variants(),
                  container->read(ModState::enabledModVariants))),
              QStringLiteral("delta - ???\ngamma - 1.2"));
}

TEST_F(ModProfilePageTest, BackingUpKeepsTheMissingEntriesInTheCopy) {
    startWithMods();
    QList<ShallowModVariant> entries = enabledEntries();
    entries.append(profileEntry(QStringLiteral("beta_x"), QStringLiteral("Beta"), QStringLiteral("0.9")));
    const QString main = addProfile(QStringLiteral("Main"), entries);
    std::unique_ptr<QDialog> dialog(createModProfileActivationDialog(*container, stored().last(), window.get()));
    buttonNamed(dialog.get(), QStringLiteral("Back up Profile & Activate"))->click();
    // The three effects need not land together, so the poll asks for the active id, the end of the
    // activation and the stored copy at once.
    ASSERT_TRUE(waitUntil([&] {
        return container->read(appSettings).activeModProfileId == main &&
               !ModProfileManagerNotifier::profileActivationInProgress &&
               storedNames().contains(QStringLiteral("Main (Copy)"));
    }));
    const auto modIds = [](const ModProfile& profile) {
        QStringList ids;
        for (const ShallowModVariant& variant : profile.enabledModVariants) ids.append(variant.modId);
        return ids;
    };
    for (const ModProfile& profile : stored()) {
        if (profile.name == QStringLiteral("Main (Copy)")) {
            EXPECT_EQ(modIds(profile), (QStringList{"Alpha", "beta_x"}));
        }
    }
    // The original profile loses beta_x while the copy keeps it. This is polled separately because
    // the trimmed list may be stored after the conditions above already hold.
    ASSERT_TRUE(waitUntil([&] {
        for (const ModProfile& profile : stored()) {
            if (profile.id == main) return modIds(profile) == QStringList{QStringLiteral("Alpha")};
        }
        return false;
    }));
}

// ---- Page -------------------------------------------------------------------------------------

TEST_F(ModProfilePageTest, AnEmptyStoreShowsOnlyTheNewProfileCardAndAnEmptyNameCreatesNothing) {
    startWithMods();
    showPage();
    ASSERT_TRUE(waitUntil([&] { return page->nameField() != nullptr; }));
    EXPECT_TRUE(page->profileCards().isEmpty());
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("newProfileCard")), nullptr);

    // Enter on the empty field must create nothing. The check on the names further down proves it:
    // after the second Enter, "Typed" is the sole profile.
    pressEnter(page->nameField());
    page->nameField()->setText(QStringLiteral("Typed"));
    pressEnter(page->nameField());
    ASSERT_TRUE(waitUntil([&] { return !stored().isEmpty(); }));
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("Typed")});
    // A profile created on the page takes over the mods enabled at that moment, and creating it
    // does not make it active.
    EXPECT_EQ(stored()[0].enabledModVariants, enabledEntries());
    EXPECT_FALSE(container->read(appSettings).activeModProfileId);
    // The field is fetched again and checked for null, as the page may be rebuilding while this
    // polls.
    ASSERT_TRUE(waitUntil(
        [&] { return page->profileCards().size() == 1 && page->nameField() && page->nameField()->text().isEmpty(); }));
}

TEST_F(ModProfilePageTest, ImportingTwiceAsksAndOverwritesInPlace) {
    startWithMods();
    // "Before" and "After" sit on either side of the import, so an overwrite that removed and
    // re-added the profile would show up as a changed order.
    addProfile(QStringLiteral("Before"), {});
    showPage();
    QGuiApplication::clipboard()->setText(QStringLiteral("Weekend run (abc12)\n---\nAlpha v1.0 (Alpha)"));
    EXPECT_TRUE(waitForTask(page->importModProfileFromClipboard()));
    EXPECT_EQ(snackText(), QStringLiteral("Successfully imported profile: Weekend run"));
    addProfile(QStringLiteral("After"), {});
    EXPECT_EQ(storedNames(), (QStringList{"Before", "Weekend run", "After"}));
    // The import sits at index 1 yet has sort order 0, so the list position does not follow from
    // that value.
    EXPECT_EQ(stored()[1].sortOrder, 0);

    // Same name and id as the first import, with Alpha at 2.0 instead of 1.0, so the version tells
    // whether the overwrite took effect.
    QGuiApplication::clipboard()->setText(QStringLiteral("Weekend run (abc12)\n---\nAlpha v2.0 (Alpha)"));
    // Has to be armed before the import: waitForTask does not return until the dialog is answered,
    // so the test itself could not press the button.
    answerWhenShown(QStringLiteral("Profile Already Exists"), QStringLiteral("Overwrite Existing"));
    EXPECT_TRUE(waitForTask(page->importModProfileFromClipboard()));
    EXPECT_EQ(snackText(), QStringLiteral("Successfully overwritten profile: Weekend run"));
    EXPECT_EQ(storedNames(), (QStringList{"Before", "Weekend run", "After"}));
    EXPECT_EQ(stored()[1].id, QStringLiteral("abc12"));
    EXPECT_EQ(stored()[1].enabledModVariants[0].version->toString(), QStringLiteral("2.0"));
}

TEST_F(ModProfilePageTest, TheConflictDialogComparesTheVersions) {
    startWithMods();
    ModProfile existing;
    existing.id = QStringLiteral("abc12");
    existing.name = QStringLiteral("Weekend run");
    // Beta has the same version on both sides and alpha differs, while charlie exists only in the
    // import below.
    existing.enabledModVariants = {profileEntry(QStringLiteral("a"), QStringLiteral("alpha"), QStringLiteral("1.0")),
                                   profileEntry(QStringLiteral("b"), QStringLiteral("Beta"), QStringLiteral("1.0"))};
    const SharedModList imported = SharedModListCodec::fromShareString(
        QStringLiteral("Weekend run (abc12)\n---\nalpha v2.0 (a)\nBeta v1.0 (b)\ncharlie v3 (c)"), QStringLiteral("F"));
    std::unique_ptr<QDialog> dialog(
        createProfileImportConflictDialog(window.get(), QStringLiteral("Weekend run"), existing, true, imported));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Profile Already Exists"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("profileConflictMessage"))->text(),
              QStringLiteral("Unable to import profile 'Weekend run'.\nA profile with the same ID (name: 'Weekend "
                             "run') already exists."));
    QStringList cells;
    for (QLabel* label : dialog->findChild<QWidget*>(QStringLiteral("profileConflictTable"))->findChildren<QLabel*>()) {
        cells.append(label->text());
    }
    // The cells read as rows of three after the header. Beta 1.0 is equal on both sides and gets
    // no row; charlie has no existing version and shows a dash.
    EXPECT_EQ(cells, (QStringList{"Mod", "Existing", "Imported", "alpha", "1.0", "2.0", "charlie", "—", "3"}));
    EXPECT_EQ(buttonTexts(dialog.get()), (QStringList{"Cancel", "Import as Copy", "Overwrite Existing"}));
}

TEST_F(ModProfilePageTest, ImportAsCopyFindsTheNextFreeName) {
    startWithMods();
    addProfile(QStringLiteral("Foo"), {});
    addProfile(QStringLiteral("Foo (Copy)"), {});
    showPage();
    QGuiApplication::clipboard()->setText(QStringLiteral("Foo (other-id)\n---\nAlpha v1.0 (Alpha)"));
    // The stored "Foo" does not have the id "other-id", so the clash is one of names. "Foo (Copy)"
    // is taken, giving "Foo (Copy 2)" first. That copy gets an id of its own, so importing the
    // same text again clashes by name once more and gives "Foo (Copy 3)".
    for (const char* expected : {"Foo (Copy 2)", "Foo (Copy 3)"}) {
        answerWhenShown(QStringLiteral("Profile Already Exists"), QStringLiteral("Import as Copy"));
        EXPECT_TRUE(waitForTask(page->importModProfileFromClipboard()));
        EXPECT_EQ(stored().last().name, QString::fromLatin1(expected));
        EXPECT_NE(stored().last().id, QStringLiteral("other-id"));
    }
    // A name that is still free comes back unchanged, without a suffix.
    EXPECT_EQ(generateUniqueProfileName(QStringLiteral("New"), stored()), QStringLiteral("New"));
}

TEST_F(ModProfilePageTest, CancellingImportsNothingAndShowsNoHelp) {
    startWithMods();
    addProfile(QStringLiteral("Foo"), {});
    showPage();
    QGuiApplication::clipboard()->setText(QStringLiteral("Foo (x)\n---\nAlpha v1.0 (Alpha)"));
    answerWhenShown(QStringLiteral("Profile Already Exists"), QStringLiteral("Cancel"));
    // importPressed is the button's path, which can open the help after an import that found
    // nothing. A cancelled conflict must not count as that.
    waitForTask(page->importPressed());
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("Foo")});
    EXPECT_EQ(dialogTitled(QStringLiteral("Sharing Mod Profiles")), nullptr);
}

TEST_F(ModProfilePageTest, ABlankClipboardSaysSoThenShowsTheHelp) {
    startWithMods();
    showPage();
    // Whitespace alone counts as an empty clipboard, and the message differs from the one for
    // unreadable text below.
    QGuiApplication::clipboard()->setText(QStringLiteral("  \n\t "));
    waitForTask(page->importPressed());
    EXPECT_EQ(snackText(), QStringLiteral("Clipboard is empty"));
    QDialog* help = waitForDialog(QStringLiteral("Sharing Mod Profiles"));
    ASSERT_NE(help, nullptr);
    QStringList texts;
    for (QLabel* label : help->findChildren<QLabel*>()) texts.append(label->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("No valid mod profile was found on your clipboard.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("2. Paste the text to another Halyx user.")));
    EXPECT_TRUE(stored().isEmpty());

    // A text that is no list shows the reader's error.
    help->reject();
    QGuiApplication::clipboard()->setText(QStringLiteral("just words"));
    EXPECT_FALSE(waitForTask(page->importModProfileFromClipboard()));
    EXPECT_EQ(snackText(), QStringLiteral("Line 1: missing mod id in parentheses at end"));
}

TEST_F(ModProfilePageTest, TheOnlyOrTheActiveProfileCannotBeDeleted) {
    startWithMods();
    const QString only = addProfile(QStringLiteral("Only"), {});
    showPage();
    ASSERT_TRUE(waitUntil([&] { return page->profileCards().size() == 1; }));
    // No profile is active here, so the button is disabled purely because this is the last one
    // left.
    EXPECT_FALSE(page->profileCards()[0]->deleteButton()->isEnabled());

    const QString second = addProfile(QStringLiteral("Second"), {});
    // With two profiles the reason changes: now just the active one is locked, and the other can
    // be deleted.
    setActive(only);
    // The cards follow the store with a delay, so both are awaited before their buttons are read.
    ASSERT_TRUE(waitUntil([&] { return cardNamed(QStringLiteral("Only")) && cardNamed(QStringLiteral("Second")); }));
    EXPECT_FALSE(cardNamed(QStringLiteral("Only"))->deleteButton()->isEnabled());
    EXPECT_TRUE(cardNamed(QStringLiteral("Only"))->isActive());
    EXPECT_EQ(cardNamed(QStringLiteral("Only"))->enableButton()->text(), QStringLiteral("Enabled"));
    ASSERT_TRUE(cardNamed(QStringLiteral("Second"))->deleteButton()->isEnabled());

    // The click alone deletes nothing; the profile goes once the confirmation is answered.
    cardNamed(QStringLiteral("Second"))->deleteButton()->click();
    QDialog* confirm = waitForDialog(QStringLiteral("Delete profile?"));
    ASSERT_NE(confirm, nullptr);
    buttonNamed(confirm, QStringLiteral("Delete"))->click();
    ASSERT_TRUE(waitUntil([&] { return storedNames() == QStringList{QStringLiteral("Only")}; }));
    (void)second;
}

TEST_F(ModProfilePageTest, TheCardMarksMissingVersionsAndShowsWhatIsUnknown) {
    startWithMods();
    ModProfile undated;
    undated.id = newProfileId();
    undated.name = QStringLiteral("Undated");
    undated.enabledModVariants = {profileEntry(QStringLiteral("gamma"), QStringLiteral("gamma"), QStringLiteral("1.2")),
                                  profileEntry(QStringLiteral("nowhere"), std::nullopt, std::nullopt)};
    // Appends to the state directly instead of using addProfile, so the profile keeps exactly the
    // fields set above and has no date. The updater gets a const state and returns a changed copy.
    waitForTask(profiles().updateState([undated](const ModProfiles& current) {
        ModProfiles next = current;
        next.modProfiles.append(undated);
        return next;
    }));
    showPage();
    // Waits for the card's computed changes as well as the card, since the tooltips below depend
    // on them.
    ASSERT_TRUE(waitUntil([&] {
        ModProfileCard* card = cardNamed(QStringLiteral("Undated"));
        return card && card->changes().contains(QStringLiteral("gamma")) &&
               card->changes().contains(QStringLiteral("nowhere"));
    }));
    ModProfileCard* card = cardNamed(QStringLiteral("Undated"));
    EXPECT_TRUE(
        card->findChild<QLabel*>(QStringLiteral("profileCardInfo"))->text().endsWith(QStringLiteral("(date missing)")));
    const QList<QWidget*> rows = card->findChildren<QWidget*>(QStringLiteral("profileEntry"));
    ASSERT_EQ(rows.size(), 2);
    // Rows follow the order of the profile's entries. Gamma is installed as 1.3, so the tooltip
    // names both versions; "nowhere" has no installed version and shows its id in place of a name.
    EXPECT_EQ(rows[0]->toolTip(), QStringLiteral("Version 1.2 not found for gamma. You have 1.3 installed."));
    EXPECT_EQ(rows[1]->toolTip(), QStringLiteral("Mod not found"));
    EXPECT_EQ(rows[1]->findChild<QLabel*>(QStringLiteral("profileEntryVersion"))->text(), QStringLiteral("???"));
    EXPECT_EQ(rows[1]->findChild<TextHalyx*>(QStringLiteral("profileEntryName"))->text(), QStringLiteral("nowhere"));
}

TEST_F(ModProfilePageTest, ASaveWhosePortraitIsNowhereShowsNoImage) {
    startWithMods();
    SaveFile save;
    save.id = QStringLiteral("save_x");
    save.characterName = QStringLiteral("Ada");
    save.portrait = QStringLiteral("graphics/portraits/unknown.png");
    save.saveDate = QDateTime::currentDateTimeUtc();
    // The card is built on its own, without the page, and with no image found portrait() stays
    // null. The resolver is then asked directly, to show that the lookup itself ends without a
    // result.
    ModProfileCard card(*container, save, true);
    EXPECT_EQ(card.portrait(), nullptr);
    EXPECT_FALSE(waitForTask(ModProfileCard::resolvePortrait(*container, save)));
    // A path that climbs out of every folder is never looked at.
    writeFile(QStringLiteral("outside.png"), QByteArrayLiteral("x"));
    save.portrait = QStringLiteral("../../outside.png");
    EXPECT_FALSE(waitForTask(ModProfileCard::resolvePortrait(*container, save)));
}

}  // namespace
