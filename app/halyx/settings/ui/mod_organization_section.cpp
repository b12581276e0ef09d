/*
 * Builds the settings section for folder naming, updates, old mod versions and parallel
 * extractions. The settings are the single source of truth: controls write through updateSettings,
 * and the version and extraction rows are redrawn from the stored values by show. A null version
 * limit means no limit, and numbers pass through effectiveVersionLimit before they are shown. The
 * clean-up button starts a coroutine that finds the surplus variants and then asks about deleting
 * them.
 */
#include "halyx/settings/ui/mod_organization_section.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/ui/settings_page_controls.h"
#include "l10n/app_localizations.h"
#include "mod_manager/install/mod_installer.h"
#include "widgets/mod_controls/ui/delete_mod_folders_dialog.h"
#include "utils/logging.h"
#include "widgets/controls/checkbox_with_label.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/disable.h"
#include "widgets/controls/dropdowns.h"
#include "widgets/controls/labelled_rows.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/controls/theme_applier.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

// Null stays null, meaning no limit; a number is raised to at least 1, so a stored 0 or -3 counts
// as 1. This also keeps a stored -1 from being taken for the dropdown's noLimit value.
std::optional<qint64> effectiveVersionLimit(std::optional<qint64> stored) {
    if (!stored) return std::nullopt;
    return std::max<qint64>(*stored, 1);
}

namespace {

// What the version limit and extraction rows show.
std::pair<std::optional<qint64>, qint64> versionLimitSettings(const Settings& settings) {
    // This pair is what the listener in ModOrganizationControls watches. A further setting drawn
    // by show has to be added here too, or a change to it would not be followed.
    return {settings.keepLastNVersions, settings.concurrentExtractions};
}

// The dropdown's value for "no limit".
constexpr qint64 noLimit = -1;

// Expects the effective limit, not the stored one: null, 1 and larger numbers each have their own
// text, and 5 is put into the last of them.
QString keepAllTooltip(std::optional<qint64> limit) {
    if (!limit) return appText("settingsPage.keepAllTooltipNone"_msg);
    if (*limit == 1) return appText("settingsPage.keepAllTooltipOne"_msg);
    return appText("settingsPage.keepAllTooltipN"_msg).arg(*limit);
}

// The first line depends on the limit, the second is the note on confirmation. With a limit of 3
// the first line is the plural text with 3 filled in.
QString cleanUpTooltip(std::optional<qint64> limit) {
    QString first;
    if (limit && *limit == 1) first = appText("settingsPage.cleanUpOne"_msg);
    if (limit && *limit > 1) first = appText("settingsPage.cleanUpN"_msg).arg(*limit);
    return first + QLatin1Char('\n') + appText("settingsPage.cleanUpConfirm"_msg);
}

// A text followed by an icon, as one label for a checkbox.
// A text followed by the warning icon, as one label for a checkbox; the icon follows the theme.
QWidget* textWithWarningIcon(ProviderContainer& container, const QString& text) {
    // The row is created without a parent; the caller hands it on as the checkbox's label widget.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(new QLabel(text));
    auto* picture = new QLabel;
    layout->addWidget(picture);
    followThemeColors(container, picture, [picture] {
        // The pixmap is drawn for the label's device pixel ratio, so it stays sharp on scaled
        // screens.
        picture->setPixmap(halyxIconPixmap(QStringLiteral("assets/images/icon-warning.svg"),
                                           controlThemeData(picture).extension.warning, 18,
                                           picture->devicePixelRatioF()));
    });
    return row;
}

// The page may be destroyed while the coroutine is suspended, hence the QPointer passed by value.
// The container is held by reference and has to outlive the whole run.
QCoro::Task<> cleanUpOldVersions(ProviderContainer& container, QPointer<QWidget> page) {
    try {
        ModInstaller installer(container);
        auto finding = installer.cleanUpAllModVariantsBasedOnRetainSetting();
        const QList<ModVariant> surplus = co_await finding;
        // The search can take a while. If the page is gone or hidden by then, the result is
        // dropped and no dialog opens.
        if (!page || !page->isVisible()) co_return;
        auto asking = showDeleteModFoldersConfirmationDialog(surplus, page, container);
        co_await asking;
    } catch (...) {
        // The click handler discards the returned task, so an exception has to be logged here or
        // nobody would see it.
        Fimber::e(QStringLiteral("Error cleaning up old mod versions."), std::current_exception());
    }
}

// The controls of the section, stacked in one column. The checkboxes bring their own read and
// write functions, while the radios, dropdown, clean-up button and slider are kept as members so
// that show can update them together.
class ModOrganizationControls final : public QWidget {
public:
    explicit ModOrganizationControls(ProviderContainer& container) : container_(container) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);

        layout->addWidget(settingsCheckbox(
            container,
            {.objectName = QStringLiteral("renameAllModFolders"),
             .label = appText("settingsPage.renameAll"_msg),
             .read =
                 [](const Settings& s) { return s.folderNamingSetting == FolderNamingSetting::allFoldersVersioned; },
             .write =
                 [](Settings& s, bool on) {
                     // This checkbox and the manual naming one below share a single setting with
                     // one value at a time, so they cannot both be on. Ticking one replaces the
                     // other's value, and unticking either falls back to
                     // doNotChangeNameForHighestVersion.
                     s.folderNamingSetting = on ? FolderNamingSetting::allFoldersVersioned
                                                : FolderNamingSetting::doNotChangeNameForHighestVersion;
                 },
             .tooltip = appText("settingsPage.renameAllTooltip"_msg)}));
        auto* manualRow = new QWidget;
        auto* manualLayout = new QHBoxLayout(manualRow);
        manualLayout->setContentsMargins(16, 0, 0, 0);
        manualLayout->addWidget(settingsCheckbox(
            container,
            {.objectName = QStringLiteral("manualFolderNaming"),
             .labelWidget = textWithWarningIcon(container, appText("settingsPage.manualNaming"_msg)),
             .read =
                 [](const Settings& s) { return s.folderNamingSetting == FolderNamingSetting::doNotChangeNamesEver; },
             .write =
                 [](Settings& s, bool on) {
                     s.folderNamingSetting = on ? FolderNamingSetting::doNotChangeNamesEver
                                                : FolderNamingSetting::doNotChangeNameForHighestVersion;
                 },
             .tooltip = appText("settingsPage.manualNamingTooltip"_msg),
             .tooltipLevel = TooltipWarningLevel::error}));
        manualLayout->addStretch(1);
        layout->addWidget(manualRow);
        layout->addWidget(settingsGap(8));
        layout->addWidget(settingsCheckbox(
            container, {.objectName = QStringLiteral("autoSwapOnUpdate"),
                        .label = appText("settingsPage.autoSwap"_msg),
                        .read =
                            [](const Settings& s) {
                                return s.modUpdateBehavior == ModUpdateBehavior::switchToNewVersionIfWasEnabled;
                            },
                        .write =
                            [](Settings& s, bool on) {
                                s.modUpdateBehavior = on ? ModUpdateBehavior::switchToNewVersionIfWasEnabled
                                                         : ModUpdateBehavior::doNotChange;
                            },
                        .tooltip = appText("settingsPage.autoSwapTooltip"_msg)}));
        layout->addWidget(settingsGap(8));

        // Old mod versions.
        keepOne_ = new QRadioButton(appText("settingsPage.keepOne"_msg));
        keepOne_->setObjectName(QStringLiteral("keepOneVersion"));
        // Automatic exclusivity works among siblings, and the two radios end up under different
        // parents. It is switched off on both, and show sets the pair instead.
        keepOne_->setAutoExclusive(false);
        settingsTooltip(keepOne_, appText("settingsPage.keepOneTooltip"_msg));
        // The signal is clicked, which setChecked does not emit, so redrawing the radios in show
        // cannot write the setting again.
        connect(keepOne_, &QRadioButton::clicked, this, [this] { writeLimit(1); });

        keepAll_ = new QRadioButton(appText("settingsPage.keepAll"_msg));
        keepAll_->setObjectName(QStringLiteral("keepAllVersions"));
        keepAll_->setAutoExclusive(false);
        // This tooltip changes with the limit: show sets its text on each call, unlike the fixed
        // one of keepOne_.
        MovingTooltip::followToolTip(keepAll_);
        // Writes no limit at all, so a click here while the limit is 5 also drops the 5 and the
        // dropdown moves to ∞.
        connect(keepAll_, &QRadioButton::clicked, this, [this] { writeLimit(std::nullopt); });

        auto* upTo = new QWidget;
        // Kept as a member because rebuildDropdown later puts the dropdown between the two labels
        // added here.
        upToLayout_ = new QHBoxLayout(upTo);
        upToLayout_->setContentsMargins(0, 0, 0, 0);
        upToLayout_->setSpacing(0);
        upToLayout_->addWidget(new QLabel(appText("settingsPage.upTo"_msg)));
        upToLayout_->addWidget(new QLabel(appText("settingsPage.upToClose"_msg)));
        upToDisable_ = new Disable(upTo);
        upToDisable_->setObjectName(QStringLiteral("keepVersionsUpTo"));

        auto* keepAllRow = new QWidget;
        auto* keepAllLayout = new QHBoxLayout(keepAllRow);
        keepAllLayout->setContentsMargins(0, 0, 0, 0);
        keepAllLayout->setSpacing(0);
        keepAllLayout->addWidget(keepAll_);
        keepAllLayout->addWidget(upToDisable_);
        keepAllLayout->addStretch(1);

        cleanUp_ = new QPushButton(appText("settingsPage.cleanUp"_msg));
        cleanUp_->setObjectName(QStringLiteral("cleanUpOldVersions"));
        cleanUp_->setIcon(halyxIcon(QStringLiteral("assets/images/icon-shredder.svg"),
                                    controlThemeData(this).colorScheme.primary, 20));
        MovingTooltip::followToolTip(cleanUp_);
        // The task is not awaited: the handler returns at the first suspension and the interface
        // stays responsive.
        connect(cleanUp_, &QPushButton::clicked, this,
                [this] { cleanUpOldVersions(container_, QPointer<QWidget>(this)); });
        cleanUpDisable_ = new Disable(cleanUp_);
        cleanUpDisable_->setObjectName(QStringLiteral("cleanUpDisable"));
        auto* cleanUpRow = new QWidget;
        auto* cleanUpLayout = new QHBoxLayout(cleanUpRow);
        cleanUpLayout->setContentsMargins(0, 0, 0, 0);
        cleanUpLayout->addWidget(cleanUpDisable_);
        cleanUpLayout->addStretch(1);

        layout->addWidget(SettingsGroup::subsection({keepOne_, keepAllRow, settingsGap(16), cleanUpRow},
                                                    appText("settingsPage.oldVersions"_msg)));
        layout->addWidget(settingsGap(16));

        // Concurrent extractions.
        auto* extractionsRow = new QWidget;
        extractionsRow->setObjectName(QStringLiteral("concurrentExtractionsRow"));
        auto* extractionsLayout = new QHBoxLayout(extractionsRow);
        extractionsLayout->setContentsMargins(0, 0, 0, 0);
        extractionsLayout->setSpacing(0);
        extractionsLayout->addWidget(new QLabel(appText("settingsPage.extractions"_msg)));
        extractionsLayout->addSpacing(16);
        // The range 1 to 6 in 5 divisions gives steps of one. The slider reports a double, so
        // lround turns a value such as 2.9999 into 3 where a plain cast would give 2.
        extractions_ = new DivisionSlider(1, 6, 5, [this](double value) {
            const qint64 count = std::lround(value);
            updateSettings(container_, [count](Settings& s) { s.concurrentExtractions = count; });
        });
        extractions_->setObjectName(QStringLiteral("concurrentExtractions"));
        extractions_->setFixedWidth(200);
        extractionsLayout->addWidget(extractions_);
        extractionsValue_ = new QLabel;
        extractionsValue_->setObjectName(QStringLiteral("concurrentExtractionsValue"));
        extractionsLayout->addSpacing(8);
        extractionsLayout->addWidget(extractionsValue_);
        extractionsLayout->addStretch(1);
        settingsTooltip(extractionsRow, appText("settingsPage.extractionsTooltip"_msg));
        layout->addWidget(extractionsRow);

        // Registered last, because show touches the radios, both Disable wrappers, the slider and
        // its label. The listener ignores the selected pair and reads the full settings, which
        // show takes as its argument.
        container_.listen(
            settingsSelector<&versionLimitSettings>(), static_cast<QObject*>(this),
            [this](const auto&) { show(container_.read(appSettings)); }, true);
    }

private:
    // Shared by both radios and the dropdown. With automatic exclusivity off, a click on a checked
    // radio unchecks it, so show has to run even if the stored limit stays the same.
    void writeLimit(std::optional<qint64> limit) {
        updateSettings(container_, [limit](Settings& s) { s.keepLastNVersions = limit; });
        // A click on the radio already chosen changes nothing; its look goes back.
        show(container_.read(appSettings));
    }

    // Redraws the version and extraction rows from the settings alone, so it can be called at any
    // time once the constructor has made the controls.
    void show(const Settings& settings) {
        const std::optional<qint64> limit = effectiveVersionLimit(settings.keepLastNVersions);
        // A null limit compares unequal to 1, so both "no limit" and numbers from 2 up select the
        // keep-all radio.
        const bool keepOne = limit == std::optional<qint64>(1);
        {
            const QSignalBlocker quietOne(keepOne_);
            const QSignalBlocker quietAll(keepAll_);
            // The two values are opposites, so exactly one radio is on afterwards, whatever a
            // click left behind.
            keepOne_->setChecked(keepOne);
            keepAll_->setChecked(!keepOne);
        }
        keepAll_->setToolTip(keepAllTooltip(limit));
        upToDisable_->setChildEnabled(!keepOne);
        // The test for a missing dropdown is needed on the first call: shownLimit_ starts as null,
        // which equals "no limit", and without the test no dropdown would be made in that case.
        if (!dropdown_ || shownLimit_ != limit) rebuildDropdown(limit);
        // Without a limit there are no surplus versions to clean up, so the button is enabled only
        // when a number is set.
        cleanUpDisable_->setChildEnabled(limit.has_value());
        cleanUp_->setToolTip(cleanUpTooltip(limit));
        extractions_->showValue(double(settings.concurrentExtractions));
        // The label shows the stored count as it is, even if it lies outside the slider's range.
        extractionsValue_->setText(QString::number(settings.concurrentExtractions));
    }

    // The list is made afresh for each limit: it shows the limit, with an entry of its own
    // for a stored limit above the list's.
    void rebuildDropdown(std::optional<qint64> limit) {
        // The old dropdown may be the sender of the very call that led here, through writeLimit
        // and show, so a plain delete at this point would destroy it in the middle of its own
        // signal.
        discardControl(dropdown_);
        QList<std::pair<qint64, QString>> items;
        for (qint64 n = 1; n <= 10; ++n) items.append({n, QStringLiteral(" ") + QString::number(n)});
        // A limit of 25 gives the entries 1 to 10, then 25, then ∞. Once a smaller limit is
        // chosen, the next rebuild leaves the 25 out.
        if (limit && *limit > 10) items.append({*limit, QStringLiteral(" ") + QString::number(*limit)});
        items.append({noLimit, QStringLiteral(" ∞")});
        // A null limit selects the ∞ entry through noLimit, and the callback turns noLimit back
        // into null, so -1 never reaches the settings. Choosing 1 here has the same effect as the
        // keep-one radio and disables this dropdown.
        dropdown_ = new HalyxDropdownButton<qint64>(items, limit.value_or(noLimit), [this](const qint64& value) {
            writeLimit(value == noLimit ? std::nullopt : std::optional<qint64>(value));
        });
        dropdown_->setObjectName(QStringLiteral("keepVersionsDropdown"));
        // Index 1 is the place right after the opening label, before the closing one.
        upToLayout_->insertWidget(1, dropdown_);
        // Remembered so that show skips the rebuild while the limit is unchanged, for example when
        // just the extraction count moves.
        shownLimit_ = limit;
    }

    ProviderContainer& container_;
    QRadioButton* keepOne_;
    QRadioButton* keepAll_;
    QHBoxLayout* upToLayout_;
    Disable* upToDisable_;
    // A QPointer, so it turns null by itself when the dropdown is destroyed, and show then makes a
    // new one.
    QPointer<QComboBox> dropdown_;
    // The effective limit the current dropdown was built for; it says nothing until dropdown_ is
    // set.
    std::optional<qint64> shownLimit_;
    QPushButton* cleanUp_;
    Disable* cleanUpDisable_;
    DivisionSlider* extractions_;
    QLabel* extractionsValue_;
};

}  // namespace

// The controls are created without a parent and passed to the group, which is the widget the
// caller gets and which takes the given parent. The container is kept by reference in the
// controls, so it must outlive the section.
QWidget* createModOrganizationSection(ProviderContainer& container, QWidget* parent) {
    auto* group = new SettingsGroup(appText("settingsPage.section.modOrganization"_msg),
                                    {new ModOrganizationControls(container)}, 16, parent);
    group->setObjectName(QStringLiteral("modOrganizationSection"));
    return group;
}
