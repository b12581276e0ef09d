/*
 * Decides at each launch request whether to start the game or to show the problems found first,
 * and builds the dialog for them. launchGame gathers the inputs, runs the check and goes either to
 * the dialog or straight to launchGameWithoutPrecheck. In the dialog a fix button runs its
 * coroutine and closes the window on success, while the button below the list launches despite the
 * problems. Click handlers discard the tasks they start, so the coroutines here guard their
 * widgets with QPointer and log their own exceptions.
 */
#include "launcher/ui/launch_precheck_dialog.h"
#include "widgets/controls/scaled_font.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "launcher/game_launch.h"
#include "utils/logging.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/halyx_buttons.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/icons/halyx_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The problem is copied and the widgets are held through QPointer because the dialog can be
// closed, and so deleted, while the fix is still running. The pointers then read as null and the
// steps after the wait are skipped.
QCoro::Task<> runFixThenClose(ProviderContainer& container, LaunchPrecheckError problem, QPointer<QDialog> dialog,
                              QPointer<QPushButton> button) {
    // Disabled before the first wait, so a second click can't start the same fix again.
    if (button) button->setEnabled(false);
    try {
        auto fixing = runLaunchPrecheckFix(container, problem);
        co_await fixing;
        if (dialog) dialog->accept();
    } catch (...) {
        Fimber::e(QStringLiteral("Launch precheck fix failed"), std::current_exception());
        // Usable again after a failure, so the user can retry from the same row.
        if (button) button->setEnabled(true);
    }
}

// Builds one row without a parent; the layout it is added to gives it one. The index only makes
// the object name distinct, for example precheckRow0 for the first problem.
QWidget* problemRow(ProviderContainer& container, QDialog* dialog, const LaunchPrecheckError& problem, int index) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("precheckRow%1").arg(index));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 6, 8, 6);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(problem.message);
    title->setObjectName(QStringLiteral("precheckMessage"));
    title->setWordWrap(true);
    QFont titleFont = title->font();
    titleFont.setPixelSize(15);
    title->setFont(titleFont);
    auto* subtitle = new QLabel(problem.modVariant.modInfo.formattedNameVersion());
    subtitle->setObjectName(QStringLiteral("precheckMod"));
    QFont subtitleFont = subtitle->font();
    subtitleFont.setPixelSize(13);
    subtitle->setFont(subtitleFont);
    QColor faded = controlThemeData(dialog).colorScheme.onSurface;
    faded.setAlphaF(0.7);
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(faded.name(QColor::HexArgb)));
    texts->addWidget(title);
    texts->addWidget(subtitle);
    layout->addLayout(texts, 1);
    // Problems without a fix have no label and therefore get no button.
    if (const std::optional<QString> label = problem.fixActionLabel()) {
        auto* fix = new HalyxOutlinedButton(*label);
        fix->setObjectName(QStringLiteral("precheckFix"));
        fix->setCursor(Qt::PointingHandCursor);
        QPointer<QDialog> guardedDialog(dialog);
        QPointer<QPushButton> guardedButton(fix);
        // The handler keeps its own copy of the problem, since the list given to the dialog may be
        // gone by the time of the click. The container is held by reference and must outlive the
        // dialog.
        QObject::connect(fix, &QPushButton::clicked, dialog, [&container, problem, guardedDialog, guardedButton] {
            auto fixing = runFixThenClose(container, problem, guardedDialog, guardedButton);
            Q_UNUSED(fixing);
        });
        layout->addWidget(fix, 0, Qt::AlignVCenter);
    }
    return row;
}

}  // namespace

QDialog* createLaunchPrecheckDialog(ProviderContainer& container, QWidget* context,
                                    const QList<LaunchPrecheckError>& problems) {
    auto* dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("launchPrecheckDialog"));
    // Closing deletes the dialog, so code that keeps a pointer to it across a wait has to expect
    // it to vanish.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(appText("launch.precheck.title"_msg));
    dialog->setMinimumWidth(520);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 20);
    auto* title = new QLabel(appText("launch.precheck.title"_msg));
    title->setObjectName(QStringLiteral("precheckTitle"));
    title->setFont(scaledFont(title->font(), 1.5));
    column->addWidget(title);
    column->addSpacing(8);

    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    for (int i = 0; i < problems.size(); ++i) rows->addWidget(problemRow(container, dialog, problems.at(i), i));
    // Takes up the spare height, so a few rows stay together at the top.
    rows->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("precheckScroll"));
    // Lets the list follow the width of the scroll area, which the word-wrapped messages need to
    // break at the right place.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    // Below the list rather than at its end: with hundreds of problems it would be out of reach.
    column->addSpacing(16);
    auto* anyway = new QPushButton(appText("launch.precheck.launchAnyway"_msg));
    anyway->setObjectName(QStringLiteral("precheckLaunchAnyway"));
    anyway->setCursor(Qt::PointingHandCursor);
    anyway->setIconSize(QSize(20, 20));
    anyway->setIcon(halyxIcon(QStringLiteral("assets/images/icon-skip.svg"),
                              controlThemeData(dialog).colorScheme.primary, 20));
    // One game from one dialog: the dialog stays open after the launch, and the button is
    // usable again only once the game is detected as gone, like the launch button.
    auto launched = std::make_shared<bool>(false);
    // The flag covers the gap between the click and the detection of the game. A click sets it and
    // disables the button; a check that finds the game clears it, with the running state now
    // keeping the button off; a later check without the game finds both false and enables it. The
    // flag is shared because the click handler and each copy of this lambda must see the same
    // value.
    const auto refresh = [&container, anyway, launched] {
        const AsyncValue<GameRunningCheck>& check = container.read(ModState::gameRunningChecker);
        const bool running = check.hasValue() && check.valueOrNull()->isRunning();
        if (running) *launched = false;
        anyway->setEnabled(!running && !*launched);
    };
    QObject::connect(anyway, &QPushButton::clicked, dialog, [&container, launched, refresh] {
        if (*launched) return;
        *launched = true;
        refresh();
        auto launching = launchGameWithoutPrecheck(container);
        Q_UNUSED(launching);
    });
    container.listen(ModState::gameRunningChecker, static_cast<QObject*>(anyway),
                     [refresh](const AsyncValue<GameRunningCheck>&) { refresh(); });
    // Sets the state at opening, since the game may be running already.
    refresh();
    column->addWidget(anyway, 0, Qt::AlignLeft);
    closeOnClickOutside(dialog);
    return dialog;
}

QCoro::Task<> launchGame(ProviderContainer& container, QWidget* context) {
    // The widget may be destroyed while the inputs are read; the pointer is then null and the
    // dialog opens without a parent window.
    QPointer<QWidget> guardedContext(context);
    try {
        auto reading = currentLaunchPrecheckInputs(container);
        const LaunchPrecheckInputs inputs = co_await reading;
        const QList<LaunchPrecheckError> problems = performLaunchPrecheck(inputs);
        // The setting only decides whether problems are shown: the check runs either way, and with
        // the setting off its result is dropped.
        if (!problems.isEmpty() && container.read(appSettings).enableLauncherPrecheck) {
            showDialog(createLaunchPrecheckDialog(container, guardedContext, problems));
            co_return;
        }
        auto launching = launchGameWithoutPrecheck(container);
        co_await launching;
    } catch (...) {
        // Exceptions end here, because the button that starts this coroutine does not look at its
        // result.
        Fimber::e(QStringLiteral("Error launching game"), std::current_exception());
    }
}
