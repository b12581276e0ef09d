/*
 * Provides the button that reloads the installed mods, the button that installs picked ones, and
 * wrappers that disable a control while its folder cannot be written. The widgets follow
 * providers: a change makes them read the current state again and derive their whole look from it,
 * and the same function sets the first look at the end of construction. Reloads and installations
 * are started without waiting; the refresh button shows its progress through the loading state of
 * the providers.
 */
#include "widgets/mod_controls/ui/mod_list_buttons.h"

#include "halyx/downloads/download_manager.h"
#include "halyx/state/game_folder_chain.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "mod_manager/install/batch_installation.h"
#include "mod_manager/version_checker_notifier.h"
#include "models/mod_variant.h"
#include "utils/logging.h"
#include "utils/state/provider_container.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/disable.h"
#include "widgets/dialogs/file_pickers.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/controls/theme_applier.h"
#include "widgets/mod_controls/mod_download_status.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionToolButton>
#include <QVariantAnimation>

// Empty by default, so it has to be tested before it is called.
const StateProvider<std::function<void(ProviderContainer&)>> refreshChangelogInvalidator(
    QStringLiteral("refreshChangelogInvalidator"), {});

namespace {

// Loading or absent counts as writable: a guard never blocks on a check that has not ended.
bool writable(const AsyncValue<bool>& canWrite) {
    // The order matters: the value is dereferenced only once it is known to exist. A check that is
    // running again counts as writable even if its last result was false.
    return canWrite.isLoading() || !canWrite.hasValue() || *canWrite.valueOrNull();
}

std::optional<QString> folderValue(ProviderContainer& container, const AsyncProvider<std::optional<QString>>& folder) {
    const AsyncValue<std::optional<QString>>& value = container.read(folder);
    // A value not there yet and a value that names no folder both come out as none.
    return value.hasValue() ? *value.valueOrNull() : std::nullopt;
}

// Says why the folder cannot be written when it is missing (then permissions are not the
// fix); none when the check's failure is not explained by a missing folder.
using MissingFolderAdvice = std::function<std::optional<QString>(ProviderContainer&)>;

// Returns the wrapper, which belongs in the layout in place of `child`. The container is captured
// by reference and must outlive the wrapper's listener.
QWidget* guard(ProviderContainer& container, const AsyncProvider<bool>& canWrite, MessageId why, QWidget* child,
               MissingFolderAdvice missingFolder) {
    auto* wrapper = new Disable(child, true);
    auto* tooltip = MovingTooltip::text(wrapper, QString());
    container.listen(
        canWrite, wrapper,
        [&container, wrapper, tooltip, why, missingFolder](const AsyncValue<bool>& value) {
            const bool ok = writable(value);
            wrapper->setChildEnabled(ok);
            // The reason is cleared, so a control that works again does not keep an old
            // explanation.
            if (ok) {
                tooltip->setText(QString());
                return;
            }
            // Asked at each failed check, not once at construction, because the folders may have
            // been set or changed since. Without advice the general reason is shown.
            const std::optional<QString> advice = missingFolder ? missingFolder(container) : std::nullopt;
            tooltip->setText(advice.value_or(appText(why)));
        },
        /*fireImmediately=*/true);
    return wrapper;
}

}  // namespace

RefreshModsButton::RefreshModsButton(ProviderContainer& container, bool keepStandardSize, QWidget* parent)
    : QToolButton(parent), container_(container), turning_(new QVariantAnimation(this)) {
    setAutoRaise(true);
    // Built before it joins a themed window: the icon takes the theme's colour once it is known.
    followThemeColors(container_, this,
                      [this] { setIcon(halyxIcon(QStringLiteral("refresh"), controlThemeData(this).iconColor, 24)); });
    setIconSize(QSize(24, 24));
    // 32 wide and 24 high, which leaves 4 on either side of the icon.
    if (!keepStandardSize) setFixedSize(QSize(24 + 8, 24));
    setContentsMargins(4, 0, 4, 0);
    MovingTooltip::text(this, appText("modControls.refreshTooltip"_msg));
    turning_->setStartValue(0.0);
    turning_->setEndValue(360.0);
    turning_->setDuration(2000);
    // Loops until `refreshBusy` stops it. One turn takes two seconds, so the icon stands at 180
    // degrees after one, and the jump from 360 to 0 cannot be seen.
    turning_->setLoopCount(-1);
    connect(turning_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        rotation_ = value.toDouble();
        update();
    });
    container_.listen(ModState::modVariants, static_cast<QObject*>(this),
                      [this](const AsyncValue<QList<ModVariant>>&) { refreshBusy(); });
    container_.listen(versionCheckResultsProvider, static_cast<QObject*>(this),
                      [this](const AsyncValue<VersionCheckerState>&) { refreshBusy(); });
    connect(this, &QToolButton::clicked, this, &RefreshModsButton::refresh);
    // Sets the first state, so a button created during a load is disabled and turning from the
    // start.
    refreshBusy();
}

// The caller's flag is one of three reasons to be busy: clearing it does not stop the icon while
// the variants or the version check still load.
void RefreshModsButton::setCallerBusy(bool busy) {
    callerBusy_ = busy;
    refreshBusy();
}

void RefreshModsButton::refreshBusy() {
    busy_ = callerBusy_ || container_.read(ModState::modVariants).isLoading() ||
            container_.read(versionCheckResultsProvider).isLoading();
    setEnabled(!busy_);
    // An icon already turning is left alone when another load joins in, so its movement does not
    // jump.
    if (busy_ && turning_->state() != QAbstractAnimation::Running) {
        turning_->start();
    } else if (!busy_) {
        turning_->stop();
        // Stopping leaves the last angle in place, so the icon is set upright and painted once
        // more.
        rotation_ = 0;
        update();
    }
}

void RefreshModsButton::refresh() {
    // A refresh asked for during a load is dropped, not queued.
    if (busy_) return;
    // The flag is set and the icon cache emptied before the reload starts, so the reload cannot
    // get ahead of them and meet old entries.
    VersionCheckerAsyncProvider::clearCacheOnNextCheck = true;
    ModVariant::iconCache().clear();
    auto reloading = container_.notifier(ModState::modVariants).reloadModVariants();
    const auto invalidate = container_.read(refreshChangelogInvalidator);
    if (invalidate) invalidate(container_);
}

void RefreshModsButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The style draws the button without its icon, which is kept aside and painted rotated
    // afterwards; the frame and background thus stay still.
    const QIcon icon = option.icon;
    option.icon = QIcon();
    style()->drawComplexControl(QStyle::CC_ToolButton, &option, &painter, this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Moving the origin to the centre makes the rotation turn the icon about its middle. A 24 by
    // 24 icon is then drawn from -12, -12.
    painter.translate(rect().center());
    painter.rotate(rotation_);
    const QSize size = iconSize();
    const QPixmap pixmap = icon.pixmap(size, devicePixelRatioF(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
    painter.drawPixmap(QRect(QPoint(-size.width() / 2, -size.height() / 2), size), pixmap);
}

QWidget* disableIfCannotWriteMods(ProviderContainer& container, QWidget* child, const AsyncProvider<bool>* canWrite) {
    // A check supplied by the caller gets no folder advice, since the advice reads the
    // application's own folders, which that check need not concern.
    if (canWrite) return guard(container, *canWrite, "modControls.cannotWriteMods"_msg, child, nullptr);
    return guard(container, GameFolderChain::canWriteToModsFolder, "modControls.cannotWriteMods"_msg, child,
                 [](ProviderContainer& from) {
                     return missingModsFolderAdvice(folderValue(from, GameFolderChain::gameFolder),
                                                    folderValue(from, GameFolderChain::modsFolder));
                 });
}

QWidget* disableIfCannotWriteGameFolder(ProviderContainer& container, QWidget* child,
                                        const AsyncProvider<bool>* canWrite) {
    if (canWrite) return guard(container, *canWrite, "modControls.cannotWriteGame"_msg, child, nullptr);
    // Only the game folder is looked up here; the mods folder plays no part in this advice.
    return guard(container, GameFolderChain::canWriteToStarsectorFolder, "modControls.cannotWriteGame"_msg, child,
                 [](ProviderContainer& from) {
                     return missingGameFolderAdvice(folderValue(from, GameFolderChain::gameFolder));
                 });
}

AddNewModsButton::AddNewModsButton(ProviderContainer& container, Options options, QWidget* parent)
    : QWidget(parent), container_(container), options_(std::move(options)) {
    const QString& label = options_.label;
    const QColor primary = controlThemeData(this).colorScheme.primary;
    const QIcon plus = halyxIcon(QStringLiteral("assets/images/icon-plus.svg"), primary, 20);
    if (label.isEmpty()) {
        auto* icon = new QToolButton;
        icon->setAutoRaise(true);
        icon->setIcon(plus);
        icon->setIconSize(QSize(20, 20));
        button_ = icon;
    } else {
        auto* outlined = new QPushButton(plus, label);
        outlined->setProperty("buttonVariant", QStringLiteral("outlined"));
        outlined->setIconSize(QSize(20, 20));
        button_ = outlined;
    }
    // The text changes with the game's state, so the tooltip follows the button's own tool tip,
    // which `refreshGameRunning` sets.
    MovingTooltip::followToolTip(button_);
    connect(button_, &QAbstractButton::clicked, this, &AddNewModsButton::pickAndInstall);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(options_.inset);
    // The layout takes the wrapper, not the button. The write check acts through the wrapper, the
    // running game through `button_`.
    row->addWidget(disableIfCannotWriteMods(container_, button_, options_.canWriteMods));
    // The same choice of provider is made in `refreshGameRunning`; the two must agree, or the
    // button would listen to one source and read another.
    container_.listen(options_.isGameRunning ? *options_.isGameRunning : ModState::isGameRunning,
                      static_cast<QObject*>(this), [this](const AsyncValue<bool>&) { refreshGameRunning(); });
    refreshGameRunning();
}

void AddNewModsButton::refreshGameRunning() {
    const auto& running = container_.read(options_.isGameRunning ? *options_.isGameRunning : ModState::isGameRunning);
    // A state not known yet counts as not running, so the button is usable until the check says
    // otherwise.
    const bool isRunning = running.hasValue() && *running.valueOrNull();
    button_->setEnabled(!isRunning);
    if (isRunning) button_->setToolTip(appText("modControls.gameRunning"_msg));
    else
        button_->setToolTip(options_.label.isEmpty() ? appText("modControls.addTip"_msg)
                                                     : appText("modControls.addTipLabelled"_msg));
}

void AddNewModsButton::pickAndInstall() {
    const QStringList picked =
        filePickers().pickFiles(window(), appText("modControls.addPickerTitle"_msg), QString(), {});
    // Cancelling the picker gives an empty list and ends here.
    if (picked.isEmpty()) return;
    const PickedModFiles split = splitPickedModFiles(picked);
    auto& installer = container_.notifier(batchInstallationProvider);
    // All picked archives go into one batch; without archives no empty batch is created.
    if (!split.archives.isEmpty()) {
        auto installing = installer.create(split.archives);
    }
    auto& downloads = container_.notifier(downloadManager);
    // Each mod info file becomes a batch of its own, whose source is the folder around it: picking
    // "mod_info.json" in "/a/b" installs "/a/b".
    for (const auto& file : split.modInfoFiles) {
        const QFileInfo info(file);
        // The entry has to exist before the batch, which is tied to it through `batchDownloadFor`.
        const Download entry = downloads.addInstallation(info.fileName(), file);
        Fimber::i(QStringLiteral("Installing mod folder %1.").arg(info.absolutePath()));
        auto installing = installer.create({info.absolutePath()}, downloads.batchDownloadFor(entry));
    }
}

#include "moc_mod_list_buttons.cpp"
