#include "widgets/controls/scaled_font.h"
#pragma once

// The dialogs many pages share: a plain alert whose links can be clicked and a dialog around a
// list of widgets. Each shows modally over the window of `context` and the task ends when the
// dialog closes (or goes with its window). The parts they are made of serve dialogs of their
// own (the About dialog, about/ui/about_dialog.h).

#include <QDialog>
#include <QFont>
#include <QList>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;

struct DialogAction {
    QString label;
    // Called before the dialog closes; none: the button only closes it.
    std::function<void()> onPressed;
};

struct AlertDialogOptions {
    std::optional<QString> title;
    // Plain text; web and e-mail addresses in it become links.
    std::optional<QString> content;
    // Shown instead of `content` (taken over).
    QWidget* widget = nullptr;
    // None: one "Close" button; an empty list: no buttons.
    std::optional<QList<DialogAction>> actions;
    // A press outside the dialog closes it (closeOnClickOutside).
    bool closeOnClickOutside = false;
};

// Makes a press anywhere in the dialog's parent window outside the dialog close it, as a
// rejection. A transparent layer over the window takes the press and keeps the pointer off
// the page behind, as modality would; the dialog itself loses its modality, since the window
// behind a modal dialog never sees a press. Show it with showDialog (open() makes it modal).
// Nothing happens for a dialog without a parent.
void closeOnClickOutside(QDialog* dialog);
// Shows the dialog: opened modally, or without modality when a click outside closes it.
void showDialog(QDialog* dialog);

// Only web and e-mail links leave the program: anything else a text could name (a file, a
// program's own scheme) is not opened.
bool isOpenableDialogLink(const QUrl& url);

// `text` escaped as rich text, with http(s) addresses, "www." addresses and e-mail addresses
// as links and line breaks kept.
QString linkifiedDialogHtml(const QString& text);


// The dialogs, built but not shown, for callers that place them and for tests.
QDialog* createAlertDialog(QWidget* context, AlertDialogOptions options);
QDialog* createMyDialog(QWidget* context, const QList<QWidget*>& body, QWidget* title = nullptr);

QCoro::Task<> showAlertDialog(QWidget* context, AlertDialogOptions options);
QCoro::Task<> showMyDialog(QWidget* context, QList<QWidget*> body, QWidget* title = nullptr);

// An empty modal dialog over the window of `context`, deleted when it closes.
QDialog* createEmptyDialog(QWidget* context, const std::optional<QString>& title);
// The body in a vertically scrolling area that is as high as its content allows.
QScrollArea* dialogScrollingBody(QWidget* content);
// Shows the dialog (showDialog) and ends when it is finished or gone.
QCoro::Task<> showDialogAndWait(QDialog* dialog);
