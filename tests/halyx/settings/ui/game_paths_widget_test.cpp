/*
 * Drives a GamePathsWidget through its fields, checkboxes and buttons, and compares what it shows
 * with what the container's settings hold. Each test writes the starting settings first and builds
 * the widget on them afterwards, so the first checks cover the state the widget opens in. Typed
 * text is a draft that reaches the settings through the apply button, while a picked folder is
 * stored by the pick itself. Results that need the event loop are awaited with waitUntil; those
 * read right after a click must be there when the click returns.
 */
#include "halyx/settings/ui/game_paths_widget.h"

#include "halyx/settings/game_paths_test_support.h"
#include "widgets/dialogs/file_pickers.h"

#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Answers every question with the folder or file the test chose, and records the titles asked.
class PathsAnsweringPickers final : public FilePickers {
public:
    // Returned by every picker method; a null string plays a dismissed dialog. pickFiles wraps it
    // in a list of one entry even then.
    QString answer;
    QStringList titles;
    // Filled together with titles, so the same index in both lists belongs to the same question.
    // Only pickFolder and pickFile add to them.
    QStringList startFolders;

    QString pickFolder(QWidget*, const QString& title, const QString& startFolder) override {
        titles << title;
        startFolders << startFolder;
        return answer;
    }
    QString pickFile(QWidget*, const QString& title, const QString& startFolder, const QStringList&) override {
        titles << title;
        startFolders << startFolder;
        return answer;
    }
    QStringList pickFiles(QWidget*, const QString&, const QString&, const QStringList&) override { return {answer}; }
    QString pickSaveFile(QWidget*, const QString&, const QString&, const QStringList&) override { return answer; }
};

// Replaces the field's text as a user's typing does, so that it counts as an edit.
void pathsType(QLineEdit* field, const QString& text) {
    // The field has to be editable by now, because a read-only line edit ignores typed keys.
    // Callers therefore switch the override on first, by a click or in the stored settings.
    field->setFocus();
    field->selectAll();
    // The event carries the whole string as its text under key code 0, so the line edit replaces
    // the selection with it in one step. setText would emit textChanged but not textEdited.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QCoreApplication::sendEvent(field, &press);
}

class GamePathsWidgetTest : public GamePathsTestBase {};

TEST_F(GamePathsWidgetTest, AnOverrideSwitchedOffAndOnRestoresTheLastTypedText) {
    const QString game = pathsGameFolder(QStringLiteral("game"));
    // The custom path is stored while its override is still off, so the field has two candidates
    // to show: the folder derived from the game folder, and this one.
    pathsStore([&](Settings& s) {
        s.gameDir = game;
        s.customSavesPath = QStringLiteral("/saved/saves");
    });
    GamePathsWidget widget(container);
    CustomPathField* saves = widget.savesField();
    EXPECT_EQ(saves->text(), game + QStringLiteral("/saves"));
    EXPECT_TRUE(saves->textField()->isReadOnly());

    saves->checkbox()->click();
    ASSERT_TRUE(waitUntil([&] { return saves->text() == QStringLiteral("/saved/saves"); }));
    EXPECT_TRUE(settings().useCustomSavesPath);
    EXPECT_FALSE(saves->textField()->isReadOnly());

    pathsType(saves->textField(), QStringLiteral("/typed"));
    EXPECT_EQ(saves->text(), QStringLiteral("/typed"));
    // The test never shows the widget, and isVisible() is false for every child of a hidden
    // window. isVisibleTo() asks whether the button would appear if the widget did.
    EXPECT_TRUE(saves->applyButton()->isVisibleTo(&widget));
    EXPECT_EQ(settings().customSavesPath, QStringLiteral("/saved/saves"));  // typing saves nothing

    // The draft "/typed" differs from the stored "/saved/saves", so switching off and on again
    // shows which of the two the widget kept.
    saves->checkbox()->click();
    ASSERT_TRUE(waitUntil([&] { return saves->text() == game + QStringLiteral("/saves"); }));
    saves->checkbox()->click();
    ASSERT_TRUE(waitUntil([&] { return saves->text() == QStringLiteral("/typed"); }));

    // "Discard change" goes back to the saved path; "Apply" saves what is typed.
    saves->discardButton()->click();
    EXPECT_EQ(saves->text(), QStringLiteral("/saved/saves"));
    EXPECT_FALSE(saves->applyButton()->isVisibleTo(&widget));
    pathsType(saves->textField(), QStringLiteral("/typed again"));
    saves->applyButton()->click();
    EXPECT_EQ(settings().customSavesPath, QStringLiteral("/typed again"));
}

TEST_F(GamePathsWidgetTest, ALauncherPathNamingAFolderShowsPathDoesNotExist) {
    const QString game = pathsGameFolder(QStringLiteral("game"));
    pathsStore([&](Settings& s) { s.gameDir = game; });
    GamePathsWidget widget(container);
    CustomPathField* launcher = widget.launcherField();
    EXPECT_FALSE(launcher->errorLabel()->isVisibleTo(&widget));

    launcher->checkbox()->click();
    ASSERT_TRUE(waitUntil([&] { return launcher->text() == game + QStringLiteral("/starsector.sh"); }));
    // The game folder exists but is a folder, not a launcher file, and has to give the same
    // message as a path that is missing.
    pathsType(launcher->textField(), game);
    ASSERT_TRUE(waitUntil([&] { return launcher->errorLabel()->isVisibleTo(&widget); }));
    EXPECT_EQ(launcher->errorLabel()->text(), QStringLiteral("Path does not exist"));

    pathsType(launcher->textField(), game + QStringLiteral("/starsector.sh"));
    EXPECT_TRUE(waitUntil([&] { return !launcher->errorLabel()->isVisibleTo(&widget); }));
}

TEST_F(GamePathsWidgetTest, AFolderCheckShowsTheWarningOfTheMissingModsFolder) {
    const QString game = pathsGameFolder(QStringLiteral("game"));
    pathsStore([&](Settings& s) {
        s.gameDir = game;
        // An existing folder, so the widget opens without a warning and the one awaited below can
        // only come from the typed path.
        s.modsDir = game;
        s.hasCustomModsDir = true;
    });
    GamePathsWidget widget(container);
    CustomPathField* mods = widget.modsField();
    EXPECT_FALSE(mods->errorLabel()->isVisibleTo(&widget));
    pathsType(mods->textField(), path(QStringLiteral("missing")));
    EXPECT_TRUE(waitUntil([&] { return mods->errorLabel()->isVisibleTo(&widget); }));
}

TEST_F(GamePathsWidgetTest, AGameFolderPickedIsShownAndSavedWithoutApply) {
    const QString gameA = pathsGameFolder(QStringLiteral("gameA"));
    const QString gameB = pathsGameFolder(QStringLiteral("gameB"));
    pathsStore([&](Settings& s) { s.gameDir = gameA; });
    GamePathsWidget widget(container);
    EXPECT_EQ(widget.gameFolderField()->text(), gameA);
    EXPECT_FALSE(widget.gameFolderApply()->isVisibleTo(&widget));
    EXPECT_FALSE(widget.gameFolderError()->isVisibleTo(&widget));

    PathsAnsweringPickers pickers;
    // Declared after pickers and so destroyed before it; the replacement ends while the object it
    // refers to still exists.
    ScopedFilePickers scoped(pickers);
    pickers.answer = gameB;
    widget.gameFolderPicker()->click();
    EXPECT_EQ(widget.gameFolderField()->text(), gameB);
    EXPECT_EQ(settings().gameDir, gameB);
    // No custom mods folder is switched on, so the mods folder moves along with the game folder.
    EXPECT_EQ(settings().modsDir, gameB + QStringLiteral("/mods"));
    EXPECT_EQ(pickers.titles, QStringList{QString()});

    // A typed folder waits for "Apply"; one without the game is shown as not found and not saved.
    const QString elsewhere = path(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
    // setText is enough here: the apply button of this field has to appear on a changed text, not
    // just on typed keys.
    widget.gameFolderField()->setText(elsewhere);
    EXPECT_TRUE(widget.gameFolderApply()->isVisibleTo(&widget));
    widget.gameFolderApply()->click();
    ASSERT_TRUE(waitUntil([&] { return widget.gameFolderError()->isVisibleTo(&widget); }));
    EXPECT_EQ(widget.gameFolderError()->text(), QStringLiteral("Starsector not found"));
    EXPECT_EQ(settings().gameDir, gameB);
}

TEST_F(GamePathsWidgetTest, APickedModsFolderIsSubmittedAndThePickerStartsInTheGameFolder) {
    const QString game = pathsGameFolder(QStringLiteral("game"));
    pathsStore([&](Settings& s) {
        s.gameDir = game;
        s.hasCustomModsDir = true;
    });
    GamePathsWidget widget(container);
    PathsAnsweringPickers pickers;
    ScopedFilePickers scoped(pickers);

    pickers.answer = QString();  // dismissed: nothing changes
    widget.modsField()->pickerButton()->click();
    const std::optional<QString> before = settings().modsDir;

    const QString chosen = path(QStringLiteral("chosen mods"));
    QDir().mkpath(chosen);
    // The trailing "/." names the same folder in another spelling, so the field and the settings
    // match only if the picked path is normalized before it is shown and stored.
    pickers.answer = chosen + QStringLiteral("/.");
    widget.modsField()->pickerButton()->click();
    EXPECT_EQ(widget.modsField()->text(), normalizePath(chosen));
    EXPECT_EQ(settings().modsDir, normalizePath(chosen));
    EXPECT_NE(before, settings().modsDir);
    // Two entries for two clicks: the dismissed question was asked as well.
    EXPECT_EQ(pickers.titles, (QStringList{QStringLiteral("Select Mods folder"), QStringLiteral("Select Mods folder")}));
    EXPECT_EQ(pickers.startFolders.value(0), game);
}

}  // namespace
