/*
 * Puts together the About dialog from a bold title, a subtitle and a scrolling AboutPage, then
 * shows it and waits for it to close. Building and showing are separate steps: the first function
 * returns a finished dialog without showing it, and the second sizes that dialog, centres it over
 * its parent window and awaits its end.
 */
#include "about/ui/about_dialog.h"
#include "widgets/controls/scaled_font.h"

#include "about/ui/about_page.h"
#include "l10n/app_localizations.h"
#include "utils/constants.h"
#include "utils/logging/crash_reporting.h"
#include "widgets/dialogs/common_dialogs.h"

#include <QDialog>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int aboutPageMaxWidth = 700;

}  // namespace

QDialog* createHalyxAboutDialog(QWidget* context, const QString& appName) {
    const QString title = appName + QStringLiteral(" v") + Constants::currentVersionText();
    QDialog* dialog = createEmptyDialog(context, title);
    dialog->setObjectName(QStringLiteral("aboutDialog"));
    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("aboutTitle"));
    // Plain text, since QLabel would otherwise guess the format and could render a name holding
    // markup.
    heading->setTextFormat(Qt::PlainText);
    QFont font = scaledFont(heading->font(), 1.4);
    font.setBold(true);
    heading->setFont(font);
    layout->addWidget(heading);
    auto* subtitle = new QLabel(appText("dialogs.aboutSubtitle"_msg));
    subtitle->setObjectName(QStringLiteral("aboutSubtitle"));
    subtitle->setTextFormat(Qt::PlainText);
    layout->addWidget(subtitle);
    auto* page = new AboutPage(appName, !crashReportDsn().isEmpty());
    page->setMaximumWidth(aboutPageMaxWidth);
    layout->addWidget(dialogScrollingBody(page), 1);
    // Within a window it is a card without a frame that a press beside it closes; alone it
    // keeps its frame, to be closed at all.
    if (dialog->parentWidget()) {
        dialog->setWindowFlag(Qt::FramelessWindowHint);
        closeOnClickOutside(dialog);
    }
    // The selector uses the object name set above; without it the border would spread to the child
    // widgets.
    dialog->setStyleSheet(QStringLiteral("QDialog#aboutDialog { border: 1px solid palette(mid); }"));
    return dialog;
}

QCoro::Task<> showHalyxAboutDialog(QWidget* context, QString appName) {
    QDialog* dialog = createHalyxAboutDialog(context, appName);
    // Sizing comes before centring, which uses the dialog's size.
    dialog->adjustSize();
    if (QWidget* window = dialog->parentWidget()) {
        dialog->move(window->geometry().center() - dialog->rect().center());
    }
    auto showing = showDialogAndWait(dialog);
    co_await showing;
}
