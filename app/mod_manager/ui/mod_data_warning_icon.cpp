/*
 * Shows a small warning icon for a mod with data issues and explains the issues on demand. The
 * issues are fixed at construction; with an empty list the widget has no size, paints nothing and
 * ignores clicks. A left click opens a dialog built from the same list, and a right click opens a
 * menu whose entry switches off the setting behind these warnings. The provider container is held
 * by reference, so it has to outlive the icon.
 */
#include "mod_manager/ui/mod_data_warning_icon.h"
#include "widgets/controls/scaled_font.h"

#include "halyx/settings/app_settings_notifier.h"
#include "l10n/app_localizations.h"
#include "utils/state/provider_container.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int warningIconSize = 16;
// fromRgba reads the value as ARGB, so the leading FF is full opacity.
const QColor dataWarningYellow = QColor::fromRgba(0xFFFDD418);

}  // namespace

ModDataWarningIcon::ModDataWarningIcon(ProviderContainer& container, QString modName, QList<ModDataIssue> issues,
                                       QWidget* parent)
    : QWidget(parent), container_(container), modName_(std::move(modName)), issues_(std::move(issues)) {
    // Returns before the cursor and tooltip are set, so an icon without issues leaves no hover
    // effect behind.
    if (issues_.isEmpty()) {
        setFixedSize(0, 0);
        return;
    }
    setFixedSize(warningIconSize, warningIconSize);
    setCursor(Qt::PointingHandCursor);
    QStringList titles;
    // One title per line in the tooltip; the descriptions appear in the dialog.
    for (const ModDataIssue& issue : issues_) titles.append(issue.title);
    MovingTooltip::text(this, titles.join(QLatin1Char('\n')),
                        {.warningLevel = TooltipWarningLevel::warning, .container = &container_});
}

// Matches the fixed size set in the constructor, so layouts get the same answer either way.
QSize ModDataWarningIcon::sizeHint() const {
    return issues_.isEmpty() ? QSize(0, 0) : QSize(warningIconSize, warningIconSize);
}

void ModDataWarningIcon::paintEvent(QPaintEvent*) {
    if (issues_.isEmpty()) return;
    QPainter painter(this);
    // Passing the device pixel ratio lets the pixmap be rendered for the screen's real resolution,
    // so it stays sharp on scaled displays.
    painter.drawPixmap(
        0, 0,
        halyxIconPixmap(QStringLiteral("sim-card-alert"), dataWarningYellow, warningIconSize, devicePixelRatioF()));
}

void ModDataWarningIcon::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that got the press, even if the pointer has moved away.
    // Releasing outside the icon therefore cancels the click.
    if (issues_.isEmpty() || !rect().contains(event->position().toPoint())) return;
    if (event->button() == Qt::LeftButton) {
        openIssuesDialog();
    } else if (event->button() == Qt::RightButton) {
        ContextMenu menu = contextMenu();
        // The menu position is given in window coordinates, so the point is mapped from the icon
        // to its window.
        menu.position = QPointF(mapTo(window(), event->position().toPoint()));
        openContextMenu(this, std::move(menu), {}, &container_);
    }
}

QDialog* ModDataWarningIcon::openIssuesDialog() {
    if (issues_.isEmpty()) return nullptr;
    QDialog* dialog = createModDataIssuesDialog(this, modName_, issues_);
    // The dialog deletes itself when closed, and open() returns without waiting. The returned
    // pointer is therefore valid only until the user closes the dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

ContextMenu ModDataWarningIcon::contextMenu() {
    // The menu can outlive the icon, for example when the grid rebuilds its rows while the menu is
    // open. The guarded pointer turns the action into a no-op then.
    const QPointer<ModDataWarningIcon> self(this);
    auto hide = std::make_shared<MenuItem>(
        appText("modDataIssues.hide"_msg),
        [self] {
            if (self) self->hideWarnings();
        },
        halyxIcon(QStringLiteral("eye-off"), palette().windowText().color(), 20));
    ContextMenu menu;
    menu.entries = ContextMenuEntries{hide};
    return menu;
}

void ModDataWarningIcon::hideWarnings() {
    // The updater gets the current settings and returns a changed copy, so the other settings are
    // kept. The call doesn't wait for the update to finish.
    container_.notifier(appSettings).updateUnawaited([](const Settings& settings) {
        Settings next = settings;
        next.modsGridShowDataWarnings = false;
        return next;
    });
    // The grid drops this icon as soon as the setting changes: show the notice over the window.
    if (QWidget* host = window()) showSnackBar(host, appText("modDataIssues.hidden"_msg), SnackBarType::info);
}

// Stacks one block per issue, 16 apart, with the title 4 above its description. The content widget
// has no parent here and is handed over through the dialog options.
QDialog* createModDataIssuesDialog(QWidget* context, const QString& modName, const QList<ModDataIssue>& issues) {
    auto* content = new QWidget;
    content->setFixedWidth(400);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    for (const ModDataIssue& issue : issues) {
        auto* block = new QVBoxLayout;
        block->setSpacing(4);
        auto* title = new QLabel(issue.title);
        title->setObjectName(QStringLiteral("modDataIssueTitle"));
        // Plain text keeps QLabel from reading markup: a title with angle brackets appears exactly
        // as written.
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        QFont bold = title->font();
        bold.setWeight(QFont::Bold);
        title->setFont(bold);
        auto* description = new QLabel(issue.description);
        description->setObjectName(QStringLiteral("modDataIssueDescription"));
        description->setTextFormat(Qt::PlainText);
        description->setWordWrap(true);
        QFont small = description->font();
        small = scaledFont(small, 0.9);
        description->setFont(small);
        block->addWidget(title);
        block->addWidget(description);
        // The block layout has no parent until it is added here; the column then owns it, and its
        // labels become children of `content`.
        column->addLayout(block);
    }
    AlertDialogOptions options;
    options.title = appText("modDataIssues.dialogTitle"_msg).arg(modName);
    options.widget = content;
    options.actions = QList<DialogAction>{{appText("modDataIssues.close"_msg), {}}};
    return createAlertDialog(context, std::move(options));
}

#include "moc_mod_data_warning_icon.cpp"
