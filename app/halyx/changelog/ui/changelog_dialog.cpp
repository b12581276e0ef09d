/*
 * Builds the window around a HalyxChangelogViewer, fits it to the screen, adds the close button
 * and opens it without waiting for it to end.
 */
#include "halyx/changelog/ui/changelog_dialog.h"

#include "halyx/changelog/ui/halyx_changelog_viewer.h"
#include "l10n/app_localizations.h"
#include "widgets/dialogs/common_dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QScreen>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

QDialog* showHalyxChangelogDialog(ProviderContainer& container, QWidget* context, const std::optional<Version>& version) {
    auto* dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("halyxChangelogDialog"));
    // The dialog deletes itself when it closes, so a caller that keeps the returned pointer must
    // expect it to become invalid.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(appText("changelog.title"_msg));
    auto* layout = new QVBoxLayout(dialog);
    auto* viewer = new HalyxChangelogViewer(container, version);
    // 600 by 1200, as much of the height as the screen has.
    viewer->setFixedWidth(600);
    // An available height of 1040 gives 1040 - 120 = 920. For 400 the result of 280 is raised to
    // 300 below, and without a screen 1200 stays.
    int height = 1200;
    if (QScreen* screen = context ? context->screen() : QGuiApplication::primaryScreen()) {
        height = std::min(height, screen->availableGeometry().height() - 120);
    }
    viewer->setFixedHeight(std::max(height, 300));
    layout->addWidget(viewer, 1);
    auto* buttons = new QDialogButtonBox;
    QPushButton* close = buttons->addButton(appText("changelog.close"_msg), QDialogButtonBox::RejectRole);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    closeOnClickOutside(dialog);
    showDialog(dialog);
    return dialog;
}
