/*
 * Drives the log page and its readout as a user would, with keys, clicks and the clipboard, and
 * checks what is shown, copied and opened. The BrannixAppTest cases put a log in by paste, by file
 * picker or straight through the BrannixState notifier; parsing ends later, so they wait with
 * runUntil until the page turns to its readout face. The ReadoutTest cases skip parsing and hand
 * records built by chipsWith to a Readout of their own. Both fixtures clear the clipboard first,
 * because the whole process shares it.
 */
#include "brannix/ui/brannix_app.h"

#include "brannix/brannix_state.h"
#include "brannix/log_copy_text.h"
#include "brannix/ui/desktop_drop.h"
#include "brannix/ui/mods_list.h"
#include "brannix/ui/readout.h"
#include "halyx/settings/settings_test_support.h"
#include "support/test_support.h"
#include "utils/platform/fake_platform.h"
#include "widgets/dialogs/file_pickers.h"
#include "widgets/game_log/brannix_log.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Kept as raw bytes, because one test compares them with the contents of a file the page wrote.
QByteArray sampleLogBytes() {
    QFile file(QStringLiteral(HALYX_TESTS_DIR "/brannix/samples/starsector.log"));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("the sample log is missing");
    return file.readAll();
}

// Stands in for the file dialogs. An empty answer is what a cancelled dialog gives, so the picker
// cancels until a test sets a path, and asked shows that the dialog was really requested.
class PickedLogFile final : public FilePickers {
public:
    QString answer;
    int asked = 0;
    QString pickFolder(QWidget*, const QString&, const QString&) override { return {}; }
    QString pickFile(QWidget*, const QString&, const QString&, const QStringList&) override {
        ++asked;
        return answer;
    }
    QStringList pickFiles(QWidget*, const QString&, const QString&, const QStringList&) override { return {}; }
    QString pickSaveFile(QWidget*, const QString&, const QString&, const QStringList&) override { return {}; }
};

class BrannixAppTest : public SettingsFolderTest {
protected:
    void SetUp() override {
        SettingsFolderTest::SetUp();
        QApplication::clipboard()->clear();
    }
    void TearDown() override {
        // The page was built on the container, so it goes first. If no page was made the pointer
        // is null and the delete does nothing.
        delete page;
        retireDrained(std::move(owned));
        SettingsFolderTest::TearDown();
    }

    // Waits until the window is exposed before keys and clicks are sent to it. The check is an
    // EXPECT because an ASSERT cannot be used in a function that returns a value.
    BrannixApp* makePage() {
        page = new BrannixApp(container);
        page->resize(1100, 700);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page));
        return page;
    }
    DesktopDrop::Face face() const { return page->desktopDrop()->face(); }
    // findChild gives null when no child has this type and object name. The callers use the result
    // at once, so renaming a widget in the page means renaming it here too.
    template <class T>
    T* part(const char* name) const {
        return page->findChild<T*>(QString::fromLatin1(name));
    }
    // isVisibleTo asks whether the widget would show along with the page, so the answer does not
    // depend on the state of the window itself.
    bool shown(const char* name) const { return part<QWidget>(name)->isVisibleTo(page); }
    // Null while there is no data and also when the parse gave no record. The two stars go through
    // the pointer and then the optional inside it. The tests call this afresh at each use rather
    // than keep the pointer, since a new log replaces the value.
    const LogChips* parsed() {
        const auto& state = container.read(BrannixState::logRawContents);
        return state.hasData() && *state.valueOrNull() ? &**state.valueOrNull() : nullptr;
    }

    // Must stay above container: members are initialised in the order of declaration, and the
    // reference is bound to what owned points to. TearDown gives the container away, so the
    // reference is of no use after that.
    std::unique_ptr<ProviderContainer> owned = std::make_unique<ProviderContainer>();
    ProviderContainer& container = *owned;
    QPointer<BrannixApp> page;
};

TEST_F(BrannixAppTest, APastedLogShowsTheLoadingPhraseThenTheReadout) {
    ScopedAppLanguage english(QLocale::English);
    FakePlatformScope platform;
    makePage();
    // No game folder, so no log of its own: the instructions, and only "Load my log".
    EXPECT_EQ(face(), DesktopDrop::Face::instructions);
    EXPECT_TRUE(shown("loadMyLog"));
    EXPECT_FALSE(shown("copyAll"));
    EXPECT_FALSE(shown("openLogFile"));

    // Ctrl+V with nothing on the clipboard does nothing.
    QTest::keyClick(page, Qt::Key_V, Qt::ControlModifier);
    EXPECT_FALSE(container.read(BrannixState::isLoadingLog));
    EXPECT_EQ(face(), DesktopDrop::Face::instructions);

    QApplication::clipboard()->setText(QString::fromUtf8(sampleLogBytes()));
    QTest::keyClick(page, Qt::Key_V, Qt::ControlModifier);
    // Checked right after the key press, with no waiting between, so the paste itself must set the
    // loading flag before the parse is done.
    ASSERT_TRUE(container.read(BrannixState::isLoadingLog));
    EXPECT_EQ(face(), DesktopDrop::Face::loading);
    // Any phrase of the list will do, so the test asks whether the shown one belongs to it.
    EXPECT_TRUE(DesktopDrop::loadingPhrases().contains(page->desktopDrop()->loadingPhrase()->text()));

    ASSERT_TRUE(runUntil([&] { return face() == DesktopDrop::Face::readout; }));
    ASSERT_TRUE(parsed());
    // Pasted text has no path, which is why the name below falls back to "log".
    EXPECT_FALSE(parsed()->filePath);
    Readout* readout = page->desktopDrop()->readout();
    EXPECT_EQ(readout->findChild<QLabel*>(QStringLiteral("readoutFileName"))->text(), QStringLiteral("log"));
    // Just the fixed start is compared, as the rest of the text can differ from run to run.
    EXPECT_TRUE(readout->findChild<QLabel*>(QStringLiteral("readoutChippedIn"))
                    ->text()
                    .startsWith(QStringLiteral(" chipped in ")));
    // The sample's error block has nine lines, and its mod list three entries, the line that is no
    // mod among them.
    EXPECT_EQ(readout->errorsTitle()->text(), QStringLiteral("Errors (9)"));
    EXPECT_EQ(readout->modsList()->mods().size(), 3);

    // A pasted log has no file to open.
    ASSERT_TRUE(shown("openLogFile"));
    part<QPushButton>("openLogFile")->click();
    EXPECT_TRUE(platform->opened.isEmpty());
    part<QPushButton>("copyAll")->click();
    // Compares with the function that builds the text, so this checks that the button copies the
    // current record, not how the text is laid out.
    EXPECT_EQ(QApplication::clipboard()->text(), createCopyAllString(*parsed()));
}

TEST_F(BrannixAppTest, TheUploadButtonParsesThePickedFileAndOpenLogFileOpensIt) {
    ScopedAppLanguage english(QLocale::English);
    FakePlatformScope platform;
    PickedLogFile picker;
    // The picker is declared first and so outlives this scope object, which is built on it.
    ScopedFilePickers pickers(picker);
    const QString log = writeFile(QStringLiteral("picked/starsector.log"), sampleLogBytes());
    makePage();

    // Cancelled: nothing is parsed.
    part<QToolButton>("uploadLogFile")->click();
    // The answer is still empty here, so the dialog was asked for once and cancelled. The page
    // notes that in its log and does not start loading.
    EXPECT_EQ(picker.asked, 1);
    EXPECT_FALSE(container.read(BrannixState::isLoadingLog));
    EXPECT_GT(countLogLines(QStringLiteral("Error reading file! ")), 0);

    picker.answer = log;
    QTest::mouseClick(part<QToolButton>("uploadLogFile"), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return face() == DesktopDrop::Face::readout; }));
    // Unlike a paste, a picked file leaves its path in the record. The readout takes its file name
    // from there, and the open button its target.
    EXPECT_EQ(parsed()->filePath, log);
    EXPECT_EQ(page->desktopDrop()->readout()->findChild<QLabel*>(QStringLiteral("readoutFileName"))->text(),
              QStringLiteral("starsector.log"));
    part<QPushButton>("openLogFile")->click();
    EXPECT_EQ(platform->opened, QStringList{log});
}

TEST_F(BrannixAppTest, ALogFetchedThroughAShortcutOpensAsATemporaryLogFile) {
    FakePlatformScope platform;
    makePage();
    const QString shortcut = writeFile(QStringLiteral("crash.url"), "URL=http://127.0.0.1:1/log\n");
    // Path and contents are handed over together, so the test needs nothing to answer at the
    // shortcut's URL.
    container.notifier(BrannixState::logRawContents)
        .parseLogAndSetState(LogFile{shortcut, QString::fromUtf8(sampleLogBytes())});
    ASSERT_TRUE(runUntil([&] { return face() == DesktopDrop::Face::readout; }));
    part<QPushButton>("openLogFile")->click();
    // The opening is waited for here, while the test with a picked file can check it right after
    // the click.
    ASSERT_TRUE(runUntil([&] { return !platform->opened.isEmpty(); }));
    const QString opened = platform->opened.first();
    // Opening the shortcut itself would lead to its URL, not to the text that was parsed, so the
    // page must open a file of its own that holds this text.
    EXPECT_TRUE(opened.endsWith(QStringLiteral(".log"))) << opened.toStdString();
    QFile file(opened);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), sampleLogBytes());
    // The page leaves the file behind for the program that opens it, so the test removes it.
    file.remove();
}

// The readout alone, given records built by hand.
class ReadoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        QApplication::clipboard()->clear();
        readout.resize(1000, 600);
        readout.show();
    }
    // Builds a record with just the parts asked for; the details left out stay without a value.
    // Error lines are numbered from 1, but their texts count from 0.
    LogChips chipsWith(bool game, bool java, bool os, int mods, bool complete, int errors) {
        LogChips chips;
        if (game) chips.gameVersion = QStringLiteral("0.97a-RC11");
        if (java) chips.javaVersion = QStringLiteral("1.7.0_79");
        if (os) chips.os = QStringLiteral("Linux");
        for (int i = 0; i < mods; ++i) chips.modList.mods.append(ModEntry{QStringLiteral("Mod %1").arg(i), {}, {}});
        chips.modList.isComplete = complete;
        for (int i = 0; i < errors; ++i)
            chips.errorBlock.append(UnknownLogLine{i + 1, QStringLiteral("line %1").arg(i)});
        // The growing offset keeps the times of two records apart even when both are built within
        // one millisecond, so that a second record counts as a new log.
        chips.lastUpdated = QDateTime::currentDateTime().addMSecs(++made);
        return chips;
    }
    bool visible(QWidget* widget) const { return widget->isVisibleTo(&readout); }

    // Declared before the readout so that English is set when the readout creates its texts.
    ScopedAppLanguage english{QLocale::English};
    Readout readout;
    int made = 0;
};

TEST_F(ReadoutTest, WhatShowsFollowsWhatTheLogHolds) {
    // The rows together give the rules. The system column needs a game or Java version; the OS
    // alone is not enough. The top row shows when there is a system column or a mod. The note on
    // incomplete mods needs at least one mod as well as an unfinished list, so it stays hidden in
    // the first row.
    const struct {
        const char* name;
        LogChips chips;
        bool topRow;
        bool system;
        bool errors;
        bool incomplete;
    } cases[] = {
        {"nothing found", chipsWith(false, false, false, 0, false, 0), false, false, false, false},
        {"the OS alone", chipsWith(false, false, true, 0, false, 0), false, false, false, false},
        {"the OS and mods", chipsWith(false, false, true, 2, true, 0), true, false, false, false},
        {"the Java version", chipsWith(false, true, false, 0, false, 1), true, true, true, false},
        {"mods from CSV lines", chipsWith(true, false, false, 2, false, 3), true, true, true, true},
    };
    // One readout takes all the records in turn, so a part that an earlier record showed must also
    // hide again.
    for (const auto& c : cases) {
        readout.setLog(c.chips);
        EXPECT_EQ(visible(readout.topRow()), c.topRow) << c.name;
        EXPECT_EQ(visible(readout.systemColumn()), c.system) << c.name;
        EXPECT_EQ(visible(readout.errorsSection()), c.errors) << c.name;
        EXPECT_EQ(visible(readout.findChild<QLabel*>(QStringLiteral("modsIncomplete"))), c.incomplete) << c.name;
    }
    // Game and OS are known and Java is not, so the second value has to say so rather than stay
    // blank.
    readout.setLog(chipsWith(true, false, true, 0, false, 0));
    EXPECT_EQ(readout.findChild<QLabel*>(QStringLiteral("systemValue1"))->text(), QStringLiteral("Not found in log."));
}

// The open mods dialog of the readout's window, if any.
QDialog* openModsDialog() {
    // The dialog is a window of its own, so it is looked for among the top-level widgets and told
    // apart by the mods list inside it. One that is closed but not yet deleted is passed over by
    // the visibility check.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible() && dialog->findChild<ModsList*>()) return dialog;
    }
    return nullptr;
}

TEST_F(ReadoutTest, ThePopupButtonAndATapOnTheListOpenTheModsDialog) {
    readout.setLog(chipsWith(true, false, false, 3, true, 0));
    QTest::mouseClick(readout.findChild<QToolButton*>(QStringLiteral("modsPopup")), Qt::LeftButton);
    ASSERT_TRUE(runUntil([] { return openModsDialog() != nullptr; }));
    // Closing may delete the dialog. The QPointer turns null in that case, and the wait after the
    // click accepts either a deleted or a hidden dialog.
    QPointer<QDialog> dialog = openModsDialog();
    EXPECT_EQ(dialog->findChild<ModsList*>()->model()->rowCount(), 3);
    QStringList labels;
    for (QLabel* label : dialog->findChildren<QLabel*>()) labels.append(label->text());
    EXPECT_TRUE(labels.contains(QStringLiteral("Mods (3)"))) << labels.join(QStringLiteral(", ")).toStdString();

    QPushButton* close = nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Close")) close = button;
    }
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return !dialog || !dialog->isVisible(); }));

    auto* list = readout.findChild<ModsList*>();
    // visualRect gives the row's place in viewport coordinates, so the click goes to the viewport
    // and not to the list widget around it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    ASSERT_TRUE(runUntil([] { return openModsDialog() != nullptr; }));
    // Closes the dialog so that it does not stay open into later tests.
    openModsDialog()->reject();
}

TEST_F(ReadoutTest, TheCopyButtonsPutTheirTextsOnTheClipboard) {
    LogChips chips = chipsWith(true, true, true, 0, true, 2);
    chips.modList.mods = {ModEntry{QStringLiteral("LazyLib"), QStringLiteral("lw_lazylib"), QStringLiteral("2.8b")}};
    readout.setLog(chips);
    const struct {
        const char* button;
        QString text;
    } cases[] = {
        {"copySystem", createSystemCopyString(chips)},
        {"copyMods", QStringLiteral("Mods (1)\nLazyLib  v2.8b  [lw_lazylib]")},
        {"copyModsLess", QStringLiteral("Mods (1)\nlw_lazylib 2.8b")},
        {"copyErrors", createErrorsCopyString(chips)},
    };
    for (const auto& c : cases) {
        auto* button = readout.findChild<QToolButton*>(QString::fromLatin1(c.button));
        // Drawn, not only wired.
        EXPECT_TRUE(button->isVisibleTo(&readout) && !button->icon().isNull() && button->iconSize().width() >= 14)
            << c.button;
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(QApplication::clipboard()->text(), c.text) << c.button;
    }
}

TEST_F(ReadoutTest, TheFilterKeepsMatchingLinesWhateverTheirCaseAndANewLogEmptiesIt) {
    LogChips chips = chipsWith(true, false, false, 0, true, 0);
    // The numbers 5, 6 and 9 have a gap on purpose: filtered lines must keep the numbers they have
    // in the log and not be counted anew.
    chips.errorBlock = {UnknownLogLine{5, QStringLiteral("java.lang.NullPointerException")},
                        UnknownLogLine{6, QStringLiteral("\tat data.scripts.A.b(A.java:1)")},
                        UnknownLogLine{9, QStringLiteral("Caused by nullpointer again")}};
    readout.setLog(chips);
    EXPECT_EQ(readout.errorsTitle()->text(), QStringLiteral("Errors (3)"));

    // Typed at once, and again once the lower-cased lines are made: the same lines are kept.
    for (const bool indexed : {false, true}) {
        if (indexed) {
            // Emptying the field matters because keyClicks adds to the text already there; the
            // second round would otherwise search for the word twice over.
            readout.filterField()->clear();
            ASSERT_TRUE(runUntil([&] { return readout.hasFilterIndex(); }));
        }
        QTest::keyClicks(readout.filterField(), QStringLiteral("NULLPOINTER"));
        // Kept lines over all lines: 5 and 9 contain the word, 6 does not.
        EXPECT_EQ(readout.errorsTitle()->text(), QStringLiteral("Errors (2/3)"));
        const QList<LogLine>& kept = readout.errorList()->model().lines();
        ASSERT_EQ(kept.size(), 2);
        EXPECT_EQ(lineNumberOf(kept[0]), 5);
        EXPECT_EQ(lineNumberOf(kept[1]), 9);
        // The highlight keeps the text as typed, though the match ignores case.
        EXPECT_EQ(readout.errorList()->model().highlight(), QStringLiteral("NULLPOINTER"));
    }
    // The copy holds every line, not only the kept ones.
    QTest::mouseClick(readout.findChild<QToolButton*>(QStringLiteral("copyErrors")), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), createErrorsCopyString(chips));

    // The same record again keeps the filter; a new one empties it.
    readout.setLog(chips);
    EXPECT_EQ(readout.filterField()->text(), QStringLiteral("NULLPOINTER"));
    // This record has a later time and other lines, so it counts as a new log and all four of its
    // lines show.
    readout.setLog(chipsWith(true, false, false, 0, true, 4));
    EXPECT_TRUE(readout.filterField()->text().isEmpty());
    EXPECT_EQ(readout.errorsTitle()->text(), QStringLiteral("Errors (4)"));
    EXPECT_EQ(readout.errorList()->model().lines().size(), 4);
}

}  // namespace
