/*
 * Builds two groups of the settings page: the companion mod's state with its install and folder
 * buttons, and a set of sliders and checkboxes for general settings. Controls are filled by
 * listeners on the provider container: a change by the user goes to the stored settings, and the
 * listener then brings the stored value back to the widget. Error reporting is the exception, as
 * its choice is stored only once a restart is confirmed. Work that waits runs in coroutines, which
 * must allow for the page being destroyed in the meantime.
 */
#include "halyx/settings/ui/companion_and_misc_sections.h"

#include "companion_mod/companion_mod_manager.h"
#include "halyx/app_state.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings_row_selector.h"
#include "halyx/settings/ui/settings_page_controls.h"
#include "halyx/state/game_folder_chain.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "utils/logging.h"
#include "utils/platform/desktop_actions.h"
#include "widgets/controls/checkbox_with_label.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/disable.h"
#include "widgets/controls/hint_font.h"
#include "widgets/controls/labelled_rows.h"
#include "widgets/controls/progress_indicators.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/icons/halyx_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// The crash-report service the error-reporting dialog names. A build setting.
#ifndef HALYX_CRASH_REPORT_SERVICE_URL
#define HALYX_CRASH_REPORT_SERVICE_URL "https://sentry.io"
#endif

// Gives a reference to the one stored function, so a caller can replace what a confirmed restart
// does; restartWithTask() accepts an empty function and then does nothing. The default only logs
// when the restart fails, so the user goes on in the running process.
std::function<void()>& errorReportingRestart() {
    static std::function<void()> restart = [] {
        if (!restartApplication()) Fimber::e(QStringLiteral("Couldn't restart Halyx."));
    };
    return restart;
}

namespace {

// Rethrows the stored exception to get its type back: a std::exception gives its what() text read
// as UTF-8, anything else a general localized text. The pointer must not be null, because
// rethrowing a null one is undefined.
QString exceptionText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& ex) {
        return QString::fromUtf8(ex.what());
    } catch (...) {
        return appText("settingsPage.unknownError"_msg);
    }
}

// A notice in the application's root window, else in `fallback`'s.
void showRootSnackBar(ProviderContainer& container, QWidget* fallback, const QString& text) {
    // The cast gives null both for a missing root and for one that is not a widget. With a null
    // `fallback` as well, no notice is shown.
    QObject* root = container.read(AppState::appContext).data();
    auto* context = qobject_cast<QWidget*>(root);
    if (!context) context = fallback;
    if (context) showSnackBar(context, text);
}

// Shows whether the companion mod is present and enabled, and lets the user install it or open its
// folder. The constructor builds the widgets, show() sets their state from each mods list it
// receives, and found_ carries the variant from there to openFolder().
class CompanionModControls final : public QWidget {
public:
    explicit CompanionModControls(ProviderContainer& container) : container_(container) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(4, 0, 0, 0);
        layout->setSpacing(8);

        auto* about = new QLabel(appText("settingsPage.companion.about"_msg));
        about->setObjectName(QStringLiteral("companionModAbout"));
        about->setFont(hintFont(about->font()));
        QPalette faint = about->palette();
        faint.setColor(QPalette::WindowText, colorWithOpacity(controlThemeData(this).colorScheme.onSurface, 0.7));
        about->setPalette(faint);
        layout->addWidget(about);

        // Rows and labels are made without a parent; adding them to a layout gives them one, and
        // with it an owner that deletes them.
        auto* stateRow = new QWidget;
        auto* stateLayout = new QHBoxLayout(stateRow);
        stateLayout->setContentsMargins(0, 0, 0, 0);
        stateLayout->setSpacing(8);
        state_ = new QLabel;
        state_->setObjectName(QStringLiteral("companionModState"));
        stateIcon_ = new QLabel;
        stateLayout->addWidget(state_);
        stateLayout->addWidget(stateIcon_);
        stateLayout->addStretch(1);
        layout->addWidget(stateRow);

        auto* installRow = new QWidget;
        auto* installLayout = new QHBoxLayout(installRow);
        installLayout->setContentsMargins(0, 0, 0, 0);
        installLayout->setSpacing(8);
        // Has no text yet: show() words it as an installation or a reinstallation, depending on
        // whether the mod was found.
        install_ = new QPushButton;
        install_->setObjectName(QStringLiteral("installCompanionMod"));
        install_->setIcon(halyxIcon(QStringLiteral("installing"), controlThemeData(this).colorScheme.primary, 20));
        settingsTooltip(install_, appText("settingsPage.companion.installTooltip"_msg));
        connect(install_, &QPushButton::clicked, this, [this] { installCompanionMod(); });
        busy_ = new ThemedCircularProgressIndicator(std::nullopt, 4);
        busy_->setObjectName(QStringLiteral("companionModBusy"));
        busy_->setFixedSize(24, 24);
        busy_->hide();
        installLayout->addWidget(install_);
        installLayout->addWidget(busy_);
        installLayout->addStretch(1);
        layout->addWidget(installRow);

        auto* open = new QPushButton(appText("settingsPage.companion.openFolder"_msg));
        open->setObjectName(QStringLiteral("openCompanionModFolder"));
        open->setIcon(halyxIcon(QStringLiteral("folder"), controlThemeData(this).colorScheme.primary, 20));
        connect(open, &QPushButton::clicked, this, [this] { openFolder(); });
        // The wrapper goes into the row in place of the button, and show() switches the button
        // through it.
        openDisable_ = new Disable(open);
        openDisable_->setObjectName(QStringLiteral("openCompanionModFolderDisable"));
        auto* openRow = new QWidget;
        auto* openLayout = new QHBoxLayout(openRow);
        openLayout->setContentsMargins(0, 0, 0, 0);
        openLayout->addWidget(openDisable_);
        openLayout->addStretch(1);
        layout->addWidget(openRow);

        // Comes last because show() writes to the labels, the install button and the wrapper,
        // which must all exist by then. Passing `this` ties the listener to the widget.
        container_.listen(ModState::mods, this, [this](const QList<Mod>& mods) { show(mods); }, true);
    }

private:
    // Only the variant in the mods folder's "Halyx-Mod" is the companion mod: a copy of its
    // id elsewhere is the user's own.
    void show(const QList<Mod>& mods) {
        // Read afresh on each call but not listened to: a changed folder is taken into account
        // when the next mods list arrives.
        const auto& modsFolder = container_.read(GameFolderChain::modsFolder);
        // Two things can be missing here, the provider's value and the folder inside it. The first
        // star reaches the optional folder and the second the folder itself, so both are tested
        // before the search; without a folder the mod counts as missing.
        const std::optional<LoadedCompanionMod> loaded = modsFolder.hasValue() && *modsFolder.valueOrNull()
                                                             ? findLoadedCompanionMod(mods, **modsFolder.valueOrNull())
                                                             : std::nullopt;
        const bool found = loaded.has_value();
        // Asks about this very variant. Together with `found` it gives three states: found and
        // enabled is a success, found but not enabled a warning, and not found an error.
        const bool enabled = loaded && loaded->mod.isEnabled(loaded->variant);
        const HalyxThemeData& theme = controlThemeData(this);
        QString text;
        QString icon;
        QColor color;
        if (found && enabled) {
            text = appText("settingsPage.companion.ok"_msg);
            icon = QStringLiteral("check-circle");
            color = theme.extension.success;
        } else if (found) {
            text = appText("settingsPage.companion.disabled"_msg);
            icon = QStringLiteral("assets/images/icon-warning.svg");
            color = theme.extension.warning;
        } else {
            text = appText("settingsPage.companion.missing"_msg);
            icon = QStringLiteral("error");
            color = theme.colorScheme.error;
        }
        state_->setText(text);
        stateIcon_->setPixmap(halyxIconPixmap(icon, color, 20, devicePixelRatioF()));
        install_->setText(found ? appText("settingsPage.companion.reinstall"_msg)
                                : appText("settingsPage.companion.install"_msg));
        openDisable_->setChildEnabled(found);
        // Keeps a copy, since `loaded` ends with this call while the folder button may be pressed
        // much later. It is emptied when the mod is gone, so an old folder is not opened.
        found_ = loaded ? std::optional(loaded->variant) : std::nullopt;
    }

    // The button is off while an installation runs, so that one press installs once.
    QCoro::Task<> installCompanionModTask() {
        // The widget can be destroyed while the installation runs. The guarded pointer tells
        // whether it still exists afterwards, and the local reference to the container spares
        // reading a member of a destroyed object.
        QPointer<CompanionModControls> self(this);
        ProviderContainer& container = container_;
        busy_->show();
        install_->setEnabled(false);
        // Holds the exception beyond the catch block, so that success and failure share the code
        // below that makes the button usable again.
        std::exception_ptr failure;
        try {
            // This local shares ownership of the manager until the wait is over.
            std::shared_ptr<CompanionModManager> manager = container.read(companionModManagerProvider);
            auto setting = manager->fullySetUpCompanionMod(container);
            co_await setting;
        } catch (...) {
            failure = std::current_exception();
        }
        // Only the widgets depend on the page still being there; the failure below is logged and
        // reported either way.
        if (self) {
            self->busy_->hide();
            self->install_->setEnabled(true);
        }
        if (failure) {
            Fimber::e(QStringLiteral("Error setting up the companion mod."), failure);
            // If the page is gone, self.data() is null and the root window alone can show the
            // notice.
            showRootSnackBar(container, self.data(), exceptionText(failure));
        }
    }
    // Drops the returned task, which a click handler has no use for: a QCoro task starts at once
    // and runs on to its end without being awaited.
    void installCompanionMod() { installCompanionModTask(); }

    void openFolder() {
        if (!found_) return;
        const std::optional<ModVariant>& variant = found_;
        if (!variant) return;
        // A false result means the folder could not be opened; the notice then names its path, so
        // the user can go there by hand.
        if (!openInExplorer(variant->modFolder)) {
            showRootSnackBar(container_, this, appText("settingsPage.companion.openFailed"_msg).arg(variant->modFolder));
        }
    }

    // Not owned: the container must outlive this widget and an installation that is still waiting.
    ProviderContainer& container_;
    QLabel* state_;
    QLabel* stateIcon_;
    QPushButton* install_;
    ThemedCircularProgressIndicator* busy_;
    Disable* openDisable_;
    // The variant that show() last found in the mods folder, or empty when there was none.
    std::optional<ModVariant> found_;
};

// A slider under its label, at most 400 wide; the label shows the stored number.
struct SliderSetting {
    // Also the row name given to settingsRowSelector, so it must be unique among rows of the same
    // value type: a second row with the same name would get the first row's selector and show the
    // first row's field. The box and the label add "Box" and "Label" to it.
    QString objectName;
    // Turns the stored number into the label's text, so it is called again whenever that number
    // changes.
    std::function<QString(qint64)> label;
    std::function<qint64(const Settings&)> read;
    // Changes the one field in the settings it is handed; settingsSlider() does the storing.
    std::function<void(Settings&, qint64)> write;
    double min;
    double max;
    int divisions;
    QString tooltip;
};

// Joins a label and a slider to one settings field. Moving the slider stores a number, and the
// listener sets the label and the slider from what is stored, so the label does not follow a value
// that was not kept. The box is returned without a parent; the caller's layout takes it over.
QWidget* settingsSlider(ProviderContainer& container, const SliderSetting& setting) {
    auto* box = new QWidget;
    box->setObjectName(setting.objectName + QStringLiteral("Box"));
    box->setMaximumWidth(400);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* label = new QLabel;
    label->setObjectName(setting.objectName + QStringLiteral("Label"));
    // Captures `setting` by value, because the callback outlives this call and the argument is
    // often a temporary. The container is held by reference and must outlive the slider.
    auto* slider = new DivisionSlider(setting.min, setting.max, setting.divisions, [&container, setting](double value) {
        // The slider works in doubles while the settings keep whole numbers, so the fraction is
        // cut and not rounded: 10.9 is stored as 10.
        const qint64 stored = qint64(std::trunc(value));
        updateSettings(container, [&](Settings& s) { setting.write(s, stored); });
    });
    slider->setObjectName(setting.objectName);
    layout->addWidget(label);
    layout->addWidget(slider);
    settingsTooltip(box, setting.tooltip);
    // Tied to the box, which also owns the label and the slider, so the plain pointers in the
    // callback are valid for as long as the listener is.
    container.listen(
        settingsRowSelector<qint64>(setting.objectName, setting.read), box,
        [label, slider, setting](qint64 value) {
            label->setText(setting.label(value));
            slider->showValue(double(value));
        },
        true);
    return box;
}

// Holds the general settings: sliders and most checkboxes store a change directly, while the
// error-reporting box goes through askToRestart() and restartWith(). The label under the
// game-running box shows what that check last failed with.
class MiscControls final : public QWidget {
public:
    // `linkRegistration` may be null, and its row is then left out; otherwise the layout takes
    // ownership of it.
    MiscControls(ProviderContainer& container, QWidget* linkRegistration) : container_(container) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);

        // From 1 to 30 in 29 equal steps is exactly 1 a step, so cutting the fraction loses
        // nothing here.
        layout->addWidget(settingsSlider(
            container, {QStringLiteral("modFolderRescanSlider"),
                        [](qint64 n) { return appText("settingsPage.rescan"_msg).arg(n); },
                        [](const Settings& s) { return s.secondsBetweenModFolderChecks; },
                        [](Settings& s, qint64 n) { s.secondsBetweenModFolderChecks = n; }, 1, 30, 29,
                        appText("settingsPage.rescanTooltip"_msg)}));
        layout->addWidget(settingsSlider(
            container, {QStringLiteral("toastDurationSlider"),
                        [](qint64 n) { return appText("settingsPage.toastDuration"_msg).arg(n); },
                        [](const Settings& s) { return s.toastDurationSeconds; },
                        [](Settings& s, qint64 n) { s.toastDurationSeconds = n; }, 1, 45, 45,
                        appText("settingsPage.toastDurationTooltip"_msg)}));
        // From 1 to 100 in ten equal steps is 9.9 a step: 1, 10.9, 20.8 and so on up to 100. With
        // the fraction cut, the stored numbers are 1, 10, 20 and so on up to 100.
        layout->addWidget(settingsSlider(
            container, {QStringLiteral("maxHttpRequestsSlider"),
                        [](qint64 n) { return appText("settingsPage.httpRequests"_msg).arg(n); },
                        [](const Settings& s) { return s.maxHttpRequestsAtOnce; },
                        [](Settings& s, qint64 n) { s.maxHttpRequestsAtOnce = n; }, 1, 100, 10,
                        appText("settingsPage.httpRequestsTooltip"_msg)}));
        // With the column's spacing: 16 between the sliders and the boxes.
        layout->addWidget(settingsGap(0));

        // Error reporting: the box asks before anything is written.
        auto* reportingRow = new QWidget;
        auto* reportingLayout = new QHBoxLayout(reportingRow);
        reportingLayout->setContentsMargins(0, 0, 0, 0);
        reportingLayout->setSpacing(4);
        // Has an onChanged handler and no write function, so a click only reaches askToRestart().
        // A choice that was never made is shown as off. The pointer is kept because askToRestart()
        // sets the box back.
        errorReporting_ = settingsCheckbox(
            container, {.objectName = QStringLiteral("allowErrorReporting"),
                        .label = appText("settingsPage.errorReporting"_msg),
                        .read = [](const Settings& s) { return s.allowCrashReporting.value_or(false); },
                        .onChanged = [this](bool checked) { askToRestart(checked); },
                        .tooltip = appText("settingsPage.errorReportingTooltip"_msg)});
        reportingLayout->addWidget(errorReporting_);
        auto* info = new QToolButton;
        info->setObjectName(QStringLiteral("errorReportingInfo"));
        info->setAutoRaise(true);
        info->setIcon(halyxIcon(QStringLiteral("assets/images/icon-info.svg"), controlThemeData(this).iconColor, 20));
        connect(info, &QToolButton::clicked, this, [this] { showErrorReportingInfo(); });
        reportingLayout->addWidget(info);
        reportingLayout->addStretch(1);
        layout->addWidget(reportingRow);

        layout->addWidget(settingsCheckbox(
            container, {.objectName = QStringLiteral("enableLaunchPrecheck"),
                        .label = appText("settingsPage.launchPrecheck"_msg),
                        .read = [](const Settings& s) { return s.enableLauncherPrecheck; },
                        .write = [](Settings& s, bool on) { s.enableLauncherPrecheck = on; },
                        .tooltip = appText("settingsPage.launchPrecheckTooltip"_msg)}));

        // Wraps the checkbox and its error label, so that the tooltip covers both and no column
        // spacing comes between them.
        auto* runningBox = new QWidget;
        auto* runningLayout = new QVBoxLayout(runningBox);
        runningLayout->setContentsMargins(0, 0, 0, 0);
        runningLayout->setSpacing(0);
        runningLayout->addWidget(settingsCheckbox(
            container, {.objectName = QStringLiteral("checkIfGameIsRunning"),
                        .label = appText("settingsPage.checkGameRunning"_msg),
                        .read = [](const Settings& s) { return s.checkIfGameIsRunning; },
                        .write = [](Settings& s, bool on) { s.checkIfGameIsRunning = on; }}));
        runningErrors_ = new QLabel;
        runningErrors_->setObjectName(QStringLiteral("gameRunningCheckErrors"));
        // Indents the messages from the left edge of the checkbox above.
        runningErrors_->setContentsMargins(48, 0, 0, 0);
        runningErrors_->hide();
        runningLayout->addWidget(runningErrors_);
        settingsTooltip(runningBox, appText("settingsPage.checkGameRunningTooltip"_msg));
        layout->addWidget(runningBox);

        layout->addWidget(settingsCheckbox(
            container, {.objectName = QStringLiteral("skipLinkConfirmation"),
                        .label = appText("settingsPage.skipLinkConfirmation"_msg),
                        .read = [](const Settings& s) { return s.deepLinkSkipConfirmation; },
                        .write = [](Settings& s, bool on) { s.deepLinkSkipConfirmation = on; },
                        .tooltip = appText("settingsPage.skipLinkConfirmationTooltip"_msg)}));
        if (linkRegistration) layout->addWidget(linkRegistration);

        // Comes after runningErrors_ is made, because the callback writes to that label.
        container_.listen(
            ModState::gameRunningCheckError, this,
            [this](const AsyncValue<std::optional<QList<std::exception_ptr>>>& value) { showRunningErrors(value); }, true);
    }

private:
    // Shows the errors of the game-running check, or hides the label when there is nothing to
    // tell: no value yet, a value without a list, or an empty list.
    void showRunningErrors(const AsyncValue<std::optional<QList<std::exception_ptr>>>& value) {
        const auto* errors = value.hasValue() ? value.valueOrNull() : nullptr;
        if (!errors || !*errors || (*errors)->isEmpty()) {
            runningErrors_->hide();
            return;
        }
        QStringList lines{appText("settingsPage.gameRunningError"_msg)};
        // One line for each error below the heading, so two errors make a label of three lines.
        for (const std::exception_ptr& error : **errors) lines << exceptionText(error);
        runningErrors_->setText(lines.join(QLatin1Char('\n')));
        // The colour is taken from the theme each time errors are shown, not once in the
        // constructor.
        QPalette palette = runningErrors_->palette();
        palette.setColor(QPalette::WindowText, controlThemeData(this).colorScheme.error);
        runningErrors_->setPalette(palette);
        runningErrors_->show();
    }

    void showErrorReportingInfo() {
        AlertDialogOptions options;
        options.title = appText("settingsPage.errorReportingInfoTitle"_msg);
        // The service's address is a macro that a build may define itself. It must be a string
        // literal, since QStringLiteral accepts nothing else.
        options.content = appText("settingsPage.errorReportingInfo"_msg).arg(QStringLiteral(HALYX_CRASH_REPORT_SERVICE_URL));
        showDialog(createAlertDialog(this, std::move(options)));
    }

    // The box shows the stored choice until the user restarts.
    void askToRestart(bool checked) {
        // Undoes the click before asking. With "off" stored, ticking the box passes `checked` as
        // true, the box returns to unticked, and the wish lives on only in `checked`. Declining
        // therefore leaves nothing to restore.
        errorReporting_->setValue(container_.read(appSettings).allowCrashReporting.value_or(false));
        // While the widget is not visible, the box is still set back but no question is asked.
        if (!isVisible()) return;
        AlertDialogOptions options;
        options.title = appText("settingsPage.restartTitle"_msg);
        options.content = appText("settingsPage.restartText"_msg);
        // Both actions have empty callbacks; the first one gets its work below, once its button
        // exists.
        options.actions = QList<DialogAction>{
            {appText("settingsPage.restartNow"_msg), {}},
            {appText("settingsPage.nevermind"_msg), {}},
        };
        QDialog* dialog = createAlertDialog(this, std::move(options));
        dialog->setObjectName(QStringLiteral("errorReportingRestartDialog"));
        // "Restart Now" keeps the dialog open while the choice is written and Halyx restarts.
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            // The button is recognised by its localized text, so the two actions must be worded
            // differently in every language.
            if (button->text() != appText("settingsPage.restartNow"_msg)) continue;
            // Removes all connections from the button's signals, including what the dialog itself
            // attached; without this a press would also run the dialog's own handling.
            button->disconnect();
            // With `this` as context, the connection ends when the widget is destroyed, so the
            // handler does not run on a dead object.
            connect(button, &QPushButton::clicked, this, [this, checked] { restartWith(checked); });
        }
        showDialog(dialog);
    }

    // Stores the choice, waits for that to finish and only then restarts; restarting earlier could
    // end the process before the choice was written.
    QCoro::Task<> restartWithTask(bool checked) {
        // Taken before the wait, so that nothing after it needs a member of a widget that may be
        // gone.
        ProviderContainer& container = container_;
        try {
            // The function receives the settings and returns a copy with one field changed, so the
            // other fields keep the values they have when the update is applied.
            auto writing = container.notifier(appSettings).update([checked](const Settings& settings) {
                Settings changed = settings;
                changed.allowCrashReporting = checked;
                return changed;
            });
            co_await writing;
        } catch (...) {
            Fimber::e(QStringLiteral("Couldn't store the error-reporting choice."), std::current_exception());
            // Leaves without restarting, because a restart would not bring the choice into effect.
            co_return;
        }
        if (errorReportingRestart()) errorReportingRestart()();
    }
    // Lets the click handler start the coroutine and drop its task.
    void restartWith(bool checked) { restartWithTask(checked); }

    ProviderContainer& container_;
    // Set in the constructor; askToRestart() uses it to show the stored choice again.
    CheckboxWithLabel* errorReporting_;
    // Hidden until the game-running check reports at least one error.
    QLabel* runningErrors_;
};

}  // namespace

// Puts the companion controls into a titled group. The controls are made without a parent and
// handed to the group, and the object name lets the section be found in the widget tree.
QWidget* createCompanionModSection(ProviderContainer& container, QWidget* parent) {
    auto* group = new SettingsGroup(appText("settingsPage.section.companionMod"_msg),
                                    {new CompanionModControls(container)}, 16, parent);
    group->setObjectName(QStringLiteral("companionModSection"));
    return group;
}

// Passes `linkRegistration` on to the controls, which place it as their last row; null leaves that
// row out.
QWidget* createMiscSection(ProviderContainer& container, QWidget* linkRegistration, QWidget* parent) {
    auto* group = new SettingsGroup(appText("settingsPage.section.misc"_msg),
                                    {new MiscControls(container, linkRegistration)}, 16, parent);
    group->setObjectName(QStringLiteral("miscSection"));
    return group;
}
