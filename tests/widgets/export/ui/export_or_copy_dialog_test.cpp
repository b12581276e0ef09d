/*
 * Drives the export dialog through its buttons and checks what reaches the clipboard, the disk and
 * the notice on the parent window. The fixture supplies two counting producers, and a substitute
 * for the file pickers answers the save question without opening a window. The last tests use the
 * default pickers, to cover a platform without a save dialog, and the function that shows the
 * dialog and ends when it closes.
 */
#include "widgets/export/ui/export_or_copy_dialog.h"

#include "support/test_support.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/dialogs/file_pickers.h"
#include "widgets/controls/controls_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QRadioButton>

namespace {

// Records what the dialog asks for and returns the prepared answer. An empty saveAnswer stands for
// a cancelled save; the other pickers answer as if cancelled.
class ExportDialogAnswers final : public FilePickers {
public:
    QString saveAnswer;
    bool noSaveDialog = false;
    QString askedTitle;
    QString askedPath;
    QString pickFolder(QWidget*, const QString&, const QString&) override { return {}; }
    QString pickFile(QWidget*, const QString&, const QString&, const QStringList&) override { return {}; }
    QStringList pickFiles(QWidget*, const QString&, const QString&, const QStringList&) override { return {}; }
    QString pickSaveFile(QWidget*, const QString& title, const QString& suggested, const QStringList&) override {
        askedTitle = title;
        askedPath = suggested;
        if (noSaveDialog) throw SaveDialogUnavailable();
        return saveAnswer;
    }
};

// Gives an empty string when there is no host, no notice or no label, so comparing with an empty
// string checks that nothing was announced.
QString exportDialogNotice(QWidget* window) {
    SnackBarHost* host = SnackBarHost::of(window);
    if (!host || !host->notice()) return {};
    const auto* label = host->notice()->findChild<QLabel*>();
    return label ? label->text() : QString();
}

}  // namespace

class ExportOrCopyDialogTest : public TempFolderTest {
protected:
    void SetUp() override {
        window.resize(800, 600);
        window.show();
    }
    QWidget window;
    int gridCalls = 0;
    int allCalls = 0;
    // The two texts differ, so the output tells which producer made it. The lambdas capture the
    // fixture, so even a copy of them counts here.
    CsvProducers producers{[this] { ++gridCalls; return QStringLiteral("grid,csv\r\n"); },
                           [this] { ++allCalls; return QStringLiteral("all,csv\r\n"); }};
};

TEST_F(ExportOrCopyDialogTest, CopyUsesTheProducerOfTheChoiceAtThatMoment) {
    ScopedAppLanguage english(QLocale::English);
    ExportOrCopyDialog dialog(&window, QStringLiteral("weapon"), producers);
    EXPECT_EQ(dialog.option(), ExportOption::allData);
    dialog.gridDataChoice()->click();
    // Two presses call the producer twice: the text is made anew for each copy and not kept from
    // the first.
    dialog.copyButton()->click();
    dialog.copyButton()->click();
    EXPECT_EQ(gridCalls, 2);
    dialog.allDataChoice()->click();
    dialog.copyButton()->click();
    EXPECT_EQ(allCalls, 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("all,csv\r\n"));
    // The notice is looked up on the parent window, not on the dialog.
    EXPECT_EQ(exportDialogNotice(&window), QStringLiteral("Copied to clipboard!"));
}

TEST_F(ExportOrCopyDialogTest, SaveWritesTheFileWithItsExtensionAndCancelWritesNothing) {
    ScopedAppLanguage english(QLocale::English);
    ExportDialogAnswers answers;
    ScopedFilePickers scoped(answers);
    ExportOrCopyDialog dialog(&window, QStringLiteral("weapon"), producers);

    // Cancelling must leave allCalls at 0, so the path has to be asked for before any text is
    // produced.
    answers.saveAnswer.clear();
    dialog.saveButton()->click();
    EXPECT_EQ(answers.askedTitle, QStringLiteral("Save Weapons CSV"));
    EXPECT_TRUE(answers.askedPath.endsWith(QStringLiteral("/weapons_export.csv")));
    EXPECT_EQ(allCalls, 0);
    EXPECT_EQ(exportDialogNotice(&window), QString());

    answers.saveAnswer = path(QStringLiteral("list.txt"));
    dialog.saveButton()->click();
    // The chosen "list.txt" gains ".csv", and the notice has to name the file really written, not
    // the name that was picked.
    QFile file(path(QStringLiteral("list.txt.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("all,csv\r\n"));
    EXPECT_EQ(exportDialogNotice(&window), QStringLiteral("Saved: ") + path(QStringLiteral("list.txt.csv")));
}

TEST_F(ExportOrCopyDialogTest, AFailedWriteShowsTheReasonInsteadOfSaved) {
    ScopedAppLanguage english(QLocale::English);
    ExportDialogAnswers answers;
    ScopedFilePickers scoped(answers);
    ExportOrCopyDialog dialog(&window, QStringLiteral("ship"), producers);
    // The parent folder does not exist, so the write fails. Only the start of the notice is
    // compared, because the reason after the colon comes from the failure itself.
    answers.saveAnswer = path(QStringLiteral("no/such/folder/ships.csv"));
    dialog.saveButton()->click();
    const QString notice = exportDialogNotice(&window);
    EXPECT_TRUE(notice.startsWith(QStringLiteral("Could not save ") + answers.saveAnswer + QStringLiteral(": ")))
        << notice.toStdString();
    EXPECT_FALSE(notice.startsWith(QStringLiteral("Saved: ")));
    EXPECT_FALSE(QFile::exists(answers.saveAnswer));
}

TEST_F(ExportOrCopyDialogTest, WithoutASaveDialogTheTextGoesToTheTemporaryFolderAndTheNoticeSaysWhere) {
    ScopedAppLanguage english(QLocale::English);
    // QDir::tempPath reads TMPDIR on Unix, so pointing it at the test's folder keeps the fallback
    // file there, where it can be checked.
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", path().toUtf8());
    // A platform that shows no windows (these tests run on one) has no save dialog to offer.
    EXPECT_THROW(filePickers().pickSaveFile(nullptr, QString(), QString(), {}), SaveDialogUnavailable);
    {
        ExportOrCopyDialog dialog(&window, QStringLiteral("weapon"), producers);
        dialog.gridDataChoice()->click();
        dialog.saveButton()->click();
    }
    // Put back before the assertions, since a failing ASSERT_TRUE would leave the function with
    // the variable still changed.
    qputenv("TMPDIR", oldTemp);
    QFile file(path(QStringLiteral("weapons_export.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("grid,csv\r\n"));
    EXPECT_EQ(exportDialogNotice(&window),
              QStringLiteral("Save dialog unavailable. Example file at: ") + path(QStringLiteral("weapons_export.csv")));
}

TEST_F(ExportOrCopyDialogTest, APressBesideTheDialogClosesItAndAPressInsideDoesNot) {
    // The returned task ends when the dialog closes, so it is held here and awaited only after the
    // press that should close it.
    auto showing = showExportOrCopyDialog(&window, QStringLiteral("mod"), producers.gridCsv, producers.allCsv);
    QPointer<ExportOrCopyDialog> dialog = window.findChild<ExportOrCopyDialog*>();
    ASSERT_TRUE(dialog && dialog->isVisible());
    // The position is in the dialog's own coordinates, so (3, 3) is just inside its corner; the
    // next press uses the window's coordinates and lands in the corner of the 800 by 600 window,
    // beside the dialog.
    controlsClick(dialog, QPoint(3, 3));
    EXPECT_TRUE(dialog && dialog->isVisible());
    controlsClick(&window, QPoint(5, 5));
    waitForTask(std::move(showing));
    // Closing may hide the dialog or delete it, and either counts as closed.
    EXPECT_TRUE(!dialog || !dialog->isVisible());
}
