/*
 * Offers published releases in a dropdown beside an update button and a pre-release checkbox, and
 * installs the chosen one. Fetched releases land in releases_, the pick in selectedRelease_, and
 * both reach the screen through rebuild(), which replaces the dropdown and relabels the button.
 * The button and the checkbox must exist before the first rebuild(), which lays them out.
 */
#include "halyx/settings/ui/release_picker_row.h"

#include "halyx/app_state.h"
#include "halyx/self_update/self_updater.h"
#include "halyx/settings/ui/debug_controls.h"
#include "l10n/app_localizations.h"
#include "widgets/controls/checkbox_with_label.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/dropdowns.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "widgets/controls/theme_applier.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

ReleasePickerRow::ReleasePickerRow(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(8);

    update_ = new QPushButton(this);
    update_->setObjectName(QStringLiteral("updateToRelease"));
    MovingTooltip::TextOptions warning;
    warning.warningLevel = TooltipWarningLevel::error;
    MovingTooltip::text(update_, appText("debug.updateToTooltip"_msg), warning);
    connect(update_, &QPushButton::clicked, this, [this] { pressUpdate(); });

    CheckboxWithLabel::Options options;
    options.labelText = appText("debug.includePrereleases"_msg);
    options.value = false;
    options.expand = false;
    options.onChanged = [this](std::optional<bool> value) { setIncludePrereleases(value.value_or(false)); };
    prereleases_ = new CheckboxWithLabel(std::move(options), this);
    prereleases_->setObjectName(QStringLiteral("includePrereleases"));

    followThemeColors(container_, this, [this] { rebuild(); });
    rebuild();
    fetchReleases();
}

void ReleasePickerRow::chooseRelease(int index) {
    if (!releases_ || index < 0 || index >= releases_->size()) return;
    selectedRelease_ = releases_->at(index);
    rebuild();
}

void ReleasePickerRow::setIncludePrereleases(bool include) {
    includePrereleases_ = include;
    // A call from code leaves the box behind, so it is brought level here; a box already showing
    // the value is left alone.
    if (prereleases_->value() != include) prereleases_->setValue(include);
    rebuild();
    // The list on show stays until the new one arrives.
    fetchReleases();
}

QCoro::Task<> ReleasePickerRow::fetchReleases() {
    const QPointer<ReleasePickerRow> self(this);
    const QString address = container_.notifier(AppState::selfUpdate).releasesUrl();
    auto fetching = NetworkUtils::getAllReleases(address, includePrereleases_, releaseLimit);
    std::optional<QList<Release>> releases = co_await fetching;
    // The row may be destroyed during the wait, so no member is touched before this check.
    if (!self) co_return;
    // The choice stays, even when the new list no longer holds it.
    releases_ = std::move(releases);
    rebuild();
    emit releasesFetched();
}

void ReleasePickerRow::rebuild() {
    // A choice arrives from inside the old dropdown's own callback, so the dropdown is only
    // deleted once control is back in the event loop.
    if (picker_ != nullptr) {
        row_->removeWidget(picker_);
        picker_->deleteLater();
    }
    QList<DropdownEntry<int>> entries;
    if (releases_) {
        for (qsizetype i = 0; i < releases_->size(); ++i) entries.append({releases_->at(i).tagName, int(i), {}, {}});
    }
    std::optional<int> selected;
    if (selectedRelease_ && releases_) {
        // Looked up by equality because positions shift between lists: a pick made at 0 that now
        // sits at 2 selects 2. If it is missing, the dropdown shows no selection while the button
        // still names the release.
        const qsizetype index = releases_->indexOf(*selectedRelease_);
        if (index >= 0) selected = int(index);
    }
    picker_ = new HalyxDropdownMenu<int>(
        std::move(entries), selected, [this](const int& index) { chooseRelease(index); }, std::nullopt, this);
    picker_->setObjectName(QStringLiteral("releasePicker"));
    picker_->setMinimumWidth(160);
    row_->insertWidget(0, picker_);

    if (selectedRelease_) {
        update_->setText(appText("debug.updateTo"_msg).arg(selectedRelease_->tagName));
        update_->setIconSize(QSize(20, 20));
        update_->setIcon(debugIcon(QStringLiteral("restore"), controlThemeData(this).colorScheme.primary, 20));
    } else {
        update_->setText(appText("debug.selectRelease"_msg));
        update_->setIcon(QIcon());
    }
    // Only the first pass adds these; later ones put a new dropdown at position 0, in front of
    // them.
    if (row_->indexOf(update_) < 0) {
        row_->addWidget(update_);
        row_->addWidget(prereleases_);
        row_->addStretch(1);
    }
}

void ReleasePickerRow::pressUpdate() {
    // The button stays enabled with nothing chosen, so such a click must end here.
    if (!selectedRelease_) return;
    container_.notifier(AppState::selfUpdate).updateSelf(*selectedRelease_);
}

#include "moc_release_picker_row.cpp"
