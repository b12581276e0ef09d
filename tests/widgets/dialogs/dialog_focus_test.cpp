/*
 * Opens several kinds of dialog over an active window and checks that each one takes the keyboard
 * and closes on Escape. A table pairs a maker with a way of showing, and one loop drives every row
 * through the same steps. installDialogFocus runs on the application before the first dialog
 * exists, and the window is activated again after each dialog is shown, so the dialog has to win
 * the focus back.
 */
#include "widgets/dialogs/dialog_focus.h"

#include "about/ui/about_dialog.h"
#include "support/test_support.h"
#include "widgets/dialogs/common_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

#include <gtest/gtest.h>

namespace {

// isAncestorOf is false for the widget itself, so the dialog is compared separately; that covers a
// dialog whose children take no focus.
bool holdsTheFocus(QDialog* dialog) {
    QWidget* focus = QApplication::focusWidget();
    return dialog->isActiveWindow() && focus && (focus == dialog || dialog->isAncestorOf(focus));
}

TEST(DialogFocus, EveryDialogTakesTheKeyboardWhenItOpensAndEscapeClosesIt) {
    installDialogFocus(*qApp);
    struct Case {
        const char* dialog;
        std::function<QDialog*(QWidget*)> make;
        std::function<void(QDialog*)> show;
    };
    const auto shared = [](QDialog* dialog) { showDialog(dialog); };
    const Case cases[] = {
        {"alert",
         [](QWidget* window) {
             return createAlertDialog(window, {.title = QStringLiteral("Heads up"), .content = QStringLiteral("Text")});
         },
         shared},
        {"about, closed by a press beside it", [](QWidget* window) { return createHalyxAboutDialog(window, "Halyx"); },
         shared},
        {"texts only",
         [](QWidget* window) {
             QDialog* dialog = createEmptyDialog(window, QStringLiteral("Texts"));
             auto* column = new QVBoxLayout(dialog);
             column->addWidget(new QLabel(QStringLiteral("Nothing here takes the Tab key.")));
             return dialog;
         },
         shared},
        {"message box opened on its own",
         [](QWidget* window) {
             auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Note"), QStringLiteral("Text"),
                                         QMessageBox::Ok, window);
             box->setAttribute(Qt::WA_DeleteOnClose);
             return box;
         },
         [](QDialog* dialog) { dialog->open(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        QWidget window;
        window.resize(800, 600);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(runUntil([&] { return window.isActiveWindow(); }));

        // A dialog may delete itself on closing, as the message box does through WA_DeleteOnClose;
        // the pointer then turns null instead of dangling.
        QPointer<QDialog> dialog = c.make(&window);
        c.show(dialog);
        // As on X without a window manager: the new window is mapped, the focus stays behind.
        window.activateWindow();
        ASSERT_TRUE(runUntil([&] { return dialog && holdsTheFocus(dialog); }));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(runUntil([&] { return dialog.isNull() || !dialog->isVisible(); }));
        // Deleting null does nothing, so this line serves both a dialog already gone and one that
        // only hid.
        delete dialog.data();
    }
}

}  // namespace
