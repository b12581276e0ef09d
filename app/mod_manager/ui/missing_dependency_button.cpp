/*
 * Shows one button for an unmet dependency and carries out the action behind it. The constructor
 * has missingDependencyAction decide once on label, icon, tooltips and kind, and press later
 * switches on that stored kind to enable a variant, start a download or open an address. The
 * download path is a coroutine that outlives the click, so it guards against the button being
 * destroyed while the user is being asked.
 */
#include "mod_manager/ui/missing_dependency_button.h"

#include "halyx/downloads/download_manager.h"
#include "halyx/downloads/pending_download_clicks.h"
#include "l10n/app_localizations.h"
#include "widgets/mod_controls/ui/mod_variant_switch.h"
#include "widgets/mod_controls/ui/download_candidate_actions.h"
#include "widgets/open_web_address.h"
#include "utils/state/provider_container.h"
#include "widgets/controls/control_theme.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QHBoxLayout>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

namespace {

QIcon iconFor(const MissingDependencyAction& action, const QColor& color) {
    using Icon = MissingDependencyAction::Icon;
    switch (action.icon) {
    case Icon::none: return {};
    case Icon::variantIcon: {
        // No variant, no icon path and an unreadable picture all end in an empty icon, leaving the
        // button with its label alone.
        const std::optional<QString> path =
            action.variantToEnable ? action.variantToEnable->iconFilePath() : std::nullopt;
        if (!path) return {};
        const QPixmap picture(*path);
        // The width follows the picture's shape: 64 by 32 becomes 40 by 20.
        return picture.isNull() ? QIcon() : QIcon(picture.scaledToHeight(20, Qt::SmoothTransformation));
    }
    case Icon::download: return halyxIcon(QStringLiteral("download"), color, 20);
    case Icon::search: return halyxIcon(QStringLiteral("assets/images/icon-search.svg"), color, 20);
    case Icon::openInBrowser: return halyxIcon(QStringLiteral("open-in-new"), color, 20);
    }
    return {};
}

}  // namespace

// The row variant, check result and catalog are used only to compute action_ and are not kept, so
// a change in them needs a new button. allMods_ is kept because press looks up the variant's mod
// in it.
MissingDependencyButton::MissingDependencyButton(ProviderContainer& container, ModVariant rowVariant,
                                                 ModDependencyCheckResult result, QList<Mod> allMods,
                                                 bool rowModEnabled, std::optional<QList<ModRepoEntry>> catalog,
                                                 QWidget* parent)
    : QWidget(parent), container_(container), allMods_(std::move(allMods)),
      action_(missingDependencyAction(rowVariant, result, rowModEnabled, catalog)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The widget stays in place with no size and button_ stays null, so users of button() must
    // check it.
    if (action_.kind == MissingDependencyAction::Kind::none) {
        setFixedSize(0, 0);
        return;
    }
    // The theme's colours are fixed into the icon and the style sheet here, once.
    const HalyxThemeData& theme = controlThemeData(this);
    button_ = new QPushButton(iconFor(action_, theme.colorScheme.primary), action_.label);
    button_->setObjectName(QStringLiteral("missingDependencyButton"));
    button_->setIconSize(QSize(20, 20));
    button_->setMinimumSize(60, 34);
    button_->setCursor(Qt::PointingHandCursor);
    button_->setStyleSheet(QStringLiteral("QPushButton { padding: 4px 8px; border-radius: 6px; border: 1px solid %1; }")
                               .arg(theme.colorScheme.outline.name(QColor::HexArgb)));
    if (!action_.buttonTooltip.isEmpty())
        MovingTooltip::text(button_, action_.buttonTooltip, {.container = &container_});
    connect(button_, &QPushButton::clicked, this, [this] { press(); });
    layout->addWidget(button_);
    MovingTooltip::text(this, action_.controlTooltip, {.container = &container_});
}

void MissingDependencyButton::press() {
    using Kind = MissingDependencyAction::Kind;
    switch (action_.kind) {
    case Kind::none: return;
    case Kind::enable: {
        if (!action_.variantToEnable) return;
        // Switching needs the whole mod, not just the variant; if the list does not hold it, the
        // press does nothing.
        const std::optional<Mod> mod = action_.variantToEnable->mod(allMods_);
        if (mod) startModVariantSwitch(container_, this, *mod, action_.variantToEnable);
        return;
    }
    case Kind::download: {
        // downloadAfterAsking reads both optionals without checking, so this test has to come
        // before it.
        if (!action_.address || !action_.downloadTarget) return;
        // An address that may not be opened never reaches the download question; openWebAddress
        // gets it together with the message instead.
        if (!isOpenableWebAddress(*action_.address)) {
            openWebAddress(this, *action_.address, appText("missingDependency.unsafeAddress"_msg));
            return;
        }
        // The task is not awaited, so press returns while the question may still be open.
        downloadAfterAsking();
        return;
    }
    case Kind::openWebsite:
    case Kind::webSearch:
        if (action_.address) openWebAddress(this, *action_.address, appText("missingDependency.unsafeAddress"_msg));
        return;
    }
}

QCoro::Task<> MissingDependencyButton::downloadAfterAsking() {
    // The button may be destroyed while the question is open, so the address and target are copied
    // first and the button itself is watched.
    const QPointer<MissingDependencyButton> self(this);
    const QString address = *action_.address;
    const DownloadTarget target = *action_.downloadTarget;
    auto asking = confirmAndDownloadModViaManager(this, container_, address, target.displayName.value_or(address));
    const bool started = co_await asking;
    // container_ is reached through this object, so self must be checked before it is used. The
    // target is marked only when the download really started.
    if (started && self) container_.notifier(pendingDownloadClicks).markClicked(target);
}

#include "moc_missing_dependency_button.cpp"
