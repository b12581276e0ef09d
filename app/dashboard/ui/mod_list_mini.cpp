#include "dashboard/ui/mod_list_mini.h"

#include "dashboard/ui/mod_summary_widget.h"

#include "halyx/downloads/download_manager.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings.h"
#include "halyx/state/game_folder_chain.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "mod_manager/mod_list_export.h"
#include "mod_manager/ui/mod_variant_switch.h"
#include "mod_manager/version_checker_notifier.h"
#include "mod_profiles/mod_profile.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/mod_controls/ui/mod_list_buttons.h"
#include "widgets/moving_tooltip.h"

#include <QAction>
#include <QCursor>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int modRole = Qt::UserRole + 1;

QString sortName(DashboardModListSort sort) {
    switch (sort) {
    case DashboardModListSort::loadOrder: return appText("dashboard.sortLoadOrder"_msg);
    case DashboardModListSort::name: return appText("dashboard.sortName"_msg);
    case DashboardModListSort::author: return appText("dashboard.sortAuthor"_msg);
    case DashboardModListSort::version: return appText("dashboard.sortVersion"_msg);
    case DashboardModListSort::vram: return appText("dashboard.sortVram"_msg);
    case DashboardModListSort::gameVersion: return appText("dashboard.sortGameVersion"_msg);
    case DashboardModListSort::enabled: return appText("dashboard.sortEnabled"_msg);
    }
    return {};
}

QString modRowText(const Mod& mod) {
    const std::optional<ModVariant> shown = mod.findFirstEnabledOrHighestVersion();
    const QString name = shown ? shown->modInfo.name.value_or(shown->modInfo.id) : mod.id();
    const QString version = shown && shown->modInfo.version ? shown->modInfo.version->toString() : QString();
    return version.isEmpty() ? name : name + QStringLiteral("   ") + version;
}

// A copy button whose right click copies every installed variant.
class CopyModListButton final : public QToolButton {
public:
    std::function<void(bool everything)> onCopy;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::RightButton && rect().contains(event->position().toPoint())) {
            if (onCopy) onCopy(true);
            return;
        }
        QToolButton::mouseReleaseEvent(event);
    }
};

}  // namespace

QString ModListMini::modLoadOrderSettingExplanation() { return appText("dashboard.loadOrderExplanation"_msg); }

ModListMini::ModListMini(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("modListMini"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(appText("dashboard.modsTitle"_msg));
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    title->setFont(titleFont);
    count_ = new QLabel;
    count_->setObjectName(QStringLiteral("enabledCount"));
    titles->addWidget(title);
    titles->addWidget(count_);
    header->addLayout(titles, 1);
    header->addWidget(new RefreshModsButton(container_));
    auto* copy = new CopyModListButton;
    copy->setObjectName(QStringLiteral("copyModList"));
    copy->setAutoRaise(true);
    copy->setIcon(halyxIcon(QStringLiteral("assets/images/icon-copy.svg"), palette().color(QPalette::WindowText), 20));
    copy->setToolTip(appText("dashboard.copyModList"_msg));
    copy->onCopy = [this](bool everything) {
        const QList<ModVariant> variants = container_.read(ModState::modVariants).valueOrNull()
                                               ? *container_.read(ModState::modVariants).valueOrNull()
                                               : QList<ModVariant>();
        const QList<Mod> mods = container_.read(ModState::mods);
        QList<ShallowModVariant> copied;
        for (const ModVariant& variant : variants) {
            if (everything || variant.isEnabled(mods)) copied.append(ShallowModVariant::fromModVariant(variant));
        }
        copyModListToClipboard(this, copied);
    };
    connect(copy, &QToolButton::clicked, this, [copy] { copy->onCopy(false); });
    header->addWidget(copy);
    header->addWidget(new AddNewModsButton(container_, AddNewModsButton::Options{}));
    column->addLayout(header);

    filter_ = new QLineEdit;
    filter_->setObjectName(QStringLiteral("modListFilter"));
    filter_->setPlaceholderText(appText("dashboard.filter"_msg));
    filter_->setClearButtonEnabled(true);
    filter_->setFixedHeight(30);
    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
        query_ = text;
        rebuild();
    });
    column->addWidget(filter_);

    auto* toolbar = new QHBoxLayout;
    enabledFilterButton_ = new QToolButton;
    enabledFilterButton_->setObjectName(QStringLiteral("enabledFilter"));
    enabledFilterButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    enabledFilterButton_->setAutoRaise(true);
    connect(enabledFilterButton_, &QToolButton::clicked, this, [this] {
        enabledFilter_ = nextDashboardEnabledFilter(enabledFilter_);
        rebuild();
    });
    sort_ = new QToolButton;
    sort_->setObjectName(QStringLiteral("modListSort"));
    sort_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    sort_->setAutoRaise(true);
    sort_->setPopupMode(QToolButton::InstantPopup);
    sort_->setToolTip(appText("dashboard.sortBy"_msg));
    auto* sortMenu = new QMenu(sort_);
    for (DashboardModListSort sort : {DashboardModListSort::loadOrder, DashboardModListSort::name, DashboardModListSort::author,
                                      DashboardModListSort::version, DashboardModListSort::vram,
                                      DashboardModListSort::gameVersion, DashboardModListSort::enabled}) {
        sortMenu->addAction(appText("dashboard.sortByItem"_msg).arg(sortName(sort)), this, [this, sort] {
            container_.notifier(appSettings).updateUnawaited([sort](const Settings& settings) {
                Settings changed = settings;
                changed.dashboardModListSort = sort;
                return changed;
            });
        });
    }
    sort_->setMenu(sortMenu);
    settings_ = new QToolButton;
    settings_->setAutoRaise(true);
    settings_->setPopupMode(QToolButton::InstantPopup);
    settings_->setIcon(halyxIcon(QStringLiteral("settings"), palette().color(QPalette::WindowText), 20));
    settings_->setToolTip(appText("dashboard.moreSettings"_msg));
    auto* settingsMenu = new QMenu(settings_);
    QAction* swap = settingsMenu->addAction(appText("dashboard.swapOnUpdate"_msg));
    swap->setCheckable(true);
    swap->setToolTip(appText("dashboard.swapOnUpdateTooltip"_msg));
    QAction* colorful = settingsMenu->addAction(appText("dashboard.colorful"_msg));
    colorful->setCheckable(true);
    colorful->setToolTip(appText("dashboard.colorfulTooltip"_msg));
    settingsMenu->setToolTipsVisible(true);
    connect(swap, &QAction::triggered, this, [this](bool checked) {
        container_.notifier(appSettings).updateUnawaited([checked](const Settings& settings) {
            Settings changed = settings;
            changed.modUpdateBehavior =
                checked ? ModUpdateBehavior::switchToNewVersionIfWasEnabled : ModUpdateBehavior::doNotChange;
            return changed;
        });
    });
    connect(colorful, &QAction::triggered, this, [this](bool checked) {
        container_.notifier(appSettings).updateUnawaited([checked](const Settings& settings) {
            Settings changed = settings;
            changed.dashboardModListColorful = checked;
            return changed;
        });
    });
    connect(settingsMenu, &QMenu::aboutToShow, this, [this, swap, colorful] {
        const Settings& settings = container_.read(appSettings);
        swap->setChecked(settings.modUpdateBehavior == ModUpdateBehavior::switchToNewVersionIfWasEnabled);
        colorful->setChecked(settings.dashboardModListColorful);
    });
    settings_->setMenu(settingsMenu);
    toolbar->addWidget(enabledFilterButton_);
    toolbar->addWidget(sort_);
    toolbar->addStretch(1);
    toolbar->addWidget(settings_);
    column->addLayout(toolbar);

    list_ = new QListWidget;
    list_->setObjectName(QStringLiteral("modListRows"));
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { clickRow(list_->row(item)); });
    // Hovering a mod shows its summary card.
    FramedTooltipOptions hoverOptions;
    hoverOptions.position = TooltipPosition::topLeft;
    hoverOptions.container = &container_;
    MovingTooltip::framed(
        list_->viewport(),
        [this]() -> QWidget* {
            const int row = list_->row(list_->itemAt(list_->viewport()->mapFromGlobal(QCursor::pos())));
            if (row < 0 || row >= rows_.rows.size() || !rows_.rows[row].mod) return nullptr;
            const Mod& mod = *rows_.rows[row].mod;
            const std::optional<ModVariant> shown =
                mod.findFirstEnabledOrHighestVersion() ? mod.findFirstEnabledOrHighestVersion()
                                                       : (mod.modVariants().isEmpty() ? std::nullopt
                                                                                      : std::optional(mod.modVariants().first()));
            if (!shown) return nullptr;
            const auto& version = container_.read(GameFolderChain::starsectorVersion);
            const GameCompatibility compatibility =
                compareGameVersions(shown->modInfo.gameVersion, version.hasData() ? *version.valueOrNull() : std::nullopt);
            const QColor color = compatibility == GameCompatibility::incompatible ? QColor(0xFFFC6300)
                                 : compatibility == GameCompatibility::warning    ? QColor(0xFFFDD418)
                                                                                  : palette().color(QPalette::WindowText);
            auto* summary = new ModSummaryWidget(container_, *shown, color, compatibility, true);
            summary->setFixedWidth(400);
            return summary;
        },
        hoverOptions);
    column->addWidget(list_, 1);

    container_.listen(ModState::mods, static_cast<QObject*>(this), [this](const QList<Mod>&) { rebuild(); });
    container_.listen(versionCheckResultsProvider, static_cast<QObject*>(this), [this](const auto&) { rebuild(); });
    container_.listen(ModState::modsMetadata, static_cast<QObject*>(this), [this](const auto&) { rebuild(); });
    container_.listen(appSettings, static_cast<QObject*>(this), [this](const Settings&) { rebuild(); });
    container_.listen(ModState::isGameRunning, static_cast<QObject*>(this), [this](const auto&) { rebuild(); });
    container_.listen(GameFolderChain::starsectorVersion, static_cast<QObject*>(this), [this](const auto&) { rebuild(); });
    // A row click reads these: listening keeps them computed.
    container_.listen(GameFolderChain::modsFolder, static_cast<QObject*>(this), [](const auto&) {});
    container_.listen(ModState::enabledModIds, static_cast<QObject*>(this), [](const auto&) {});
    rebuild();
}

bool ModListMini::gameRunning() const {
    const AsyncValue<bool>& running = container_.read(ModState::isGameRunning);
    return running.hasData() && *running.valueOrNull();
}

void ModListMini::rebuild() {
    const QList<Mod> mods = container_.read(ModState::mods);
    QSet<QString> enabledIds;
    for (const Mod& mod : mods) {
        if (mod.isEnabledInGame()) enabledIds.insert(mod.id());
    }
    count_->setText(appText("dashboard.enabledCount"_msg).arg(enabledIds.size()).arg(mods.size()));

    const QColor iconColor = palette().color(QPalette::WindowText);
    if (!enabledFilter_) {
        enabledFilterButton_->setText(appText("dashboard.showAll"_msg));
        enabledFilterButton_->setToolTip(appText("dashboard.showingAll"_msg));
        enabledFilterButton_->setIcon(halyxIcon(QStringLiteral("check"), iconColor, 16));
    } else if (*enabledFilter_) {
        enabledFilterButton_->setText(appText("dashboard.enabledOnly"_msg));
        enabledFilterButton_->setToolTip(appText("dashboard.showingEnabled"_msg));
        enabledFilterButton_->setIcon(halyxIcon(QStringLiteral("check"), iconColor, 16));
    } else {
        enabledFilterButton_->setText(appText("dashboard.disabledOnly"_msg));
        enabledFilterButton_->setToolTip(appText("dashboard.showingDisabled"_msg));
        enabledFilterButton_->setIcon(halyxIcon(QStringLiteral("circle"), iconColor, 16));
    }
    const Settings& settings = container_.read(appSettings);
    sort_->setText(sortName(settings.dashboardModListSort));

    const QList<Mod> displayed = dashboardDisplayedMods(mods, enabledFilter_, query_, settings.dashboardModListSort);
    const AsyncValue<VersionCheckerState>& checks = container_.read(versionCheckResultsProvider);
    const auto& metadata = container_.read(ModState::modsMetadata);
    rows_ = dashboardModListRows(displayed,
                                 checks.valueOrNull() ? std::optional(*checks.valueOrNull()) : std::nullopt,
                                 metadata.hasData() ? metadata.valueOrNull() : nullptr,
                                 settings.dashboardGridModUpdateVisibility);

    list_->clear();
    const bool running = gameRunning();
    const auto& versionValue = container_.read(GameFolderChain::starsectorVersion);
    const std::optional<QString> gameVersion = versionValue.hasData() ? *versionValue.valueOrNull() : std::nullopt;
    for (const DashboardModListRow& row : rows_.rows) {
        auto* item = new QListWidgetItem(list_);
        switch (row.kind) {
        case DashboardModListRow::Kind::updatesHeader: {
            QString text;
            switch (settings.dashboardGridModUpdateVisibility) {
            case DashboardGridModUpdateVisibility::allVisible:
                text = appText("dashboard.allUpdates"_msg).arg(rows_.visibleCount);
                break;
            case DashboardGridModUpdateVisibility::hideMuted:
                text = rows_.mutedCount > 0
                           ? appText("dashboard.updatesWithMuted"_msg).arg(rows_.visibleCount).arg(rows_.mutedCount)
                           : appText("dashboard.updates"_msg).arg(rows_.visibleCount);
                break;
            case DashboardGridModUpdateVisibility::hideAll:
                text = rows_.mutedCount > 0 ? appText("dashboard.hiddenUpdatesWithMuted"_msg)
                                                  .arg(rows_.updateCount - rows_.mutedCount)
                                                  .arg(rows_.mutedCount)
                                            : appText("dashboard.hiddenUpdates"_msg).arg(rows_.updateCount - rows_.mutedCount);
                break;
            }
            item->setText(text);
            item->setFlags(Qt::ItemIsEnabled);
            auto* headerRow = new QWidget;
            auto* line = new QHBoxLayout(headerRow);
            line->setContentsMargins(4, 0, 4, 0);
            auto* label = new QLabel(text);
            label->setObjectName(QStringLiteral("updatesHeader"));
            auto* eye = new QToolButton;
            eye->setAutoRaise(true);
            const DashboardGridModUpdateVisibility visibility = settings.dashboardGridModUpdateVisibility;
            eye->setIcon(halyxIcon(visibility == DashboardGridModUpdateVisibility::hideAll ? QStringLiteral("eye-off")
                                                                                           : QStringLiteral("eye"),
                                   iconColor, 15));
            eye->setToolTip(visibility == DashboardGridModUpdateVisibility::allVisible  ? appText("dashboard.showingAllUpdates"_msg)
                            : visibility == DashboardGridModUpdateVisibility::hideMuted ? appText("dashboard.showingUnmuted"_msg)
                                                                                        : appText("dashboard.updatesHidden"_msg));
            connect(eye, &QToolButton::clicked, this, [this, visibility] {
                container_.notifier(appSettings).updateUnawaited([visibility](const Settings& s) {
                    Settings changed = s;
                    changed.dashboardGridModUpdateVisibility = nextDashboardUpdateVisibility(visibility);
                    return changed;
                });
            });
            auto* updateAllButton = new QToolButton;
            updateAllButton->setObjectName(QStringLiteral("updateAll"));
            updateAllButton->setText(appText("dashboard.updateAll"_msg));
            updateAllButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            updateAllButton->setIcon(halyxIcon(QStringLiteral("download"), iconColor, 18));
            updateAllButton->setEnabled(!running);
            const qsizetype n = rows_.updates.size();
            updateAllButton->setToolTip(running ? appText("dashboard.gameRunning"_msg)
                                        : n < 2 ? appText("dashboard.downloadUpdate"_msg).arg(n)
                                                : appText("dashboard.downloadAllUpdates"_msg).arg(n));
            connect(updateAllButton, &QToolButton::clicked, this, [this] { updateAll(); });
            line->addWidget(label);
            line->addWidget(eye);
            line->addStretch(1);
            line->addWidget(updateAllButton);
            item->setSizeHint(QSize(0, 30));
            item->setText(QString());
            item->setData(Qt::AccessibleTextRole, text);
            list_->setItemWidget(item, headerRow);
            break;
        }
        case DashboardModListRow::Kind::empty:
            item->setFlags(Qt::NoItemFlags);
            item->setSizeHint(QSize(0, 0));
            break;
        case DashboardModListRow::Kind::allModsHeader:
            item->setText(appText("dashboard.allMods"_msg));
            item->setFlags(Qt::ItemIsEnabled);
            break;
        case DashboardModListRow::Kind::mod: {
            const Mod& mod = *row.mod;
            item->setText(modRowText(mod));
            item->setFlags(running ? Qt::ItemIsUserCheckable : Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(mod.findFirstEnabled() ? Qt::Checked : Qt::Unchecked);
            item->setData(modRole, mod.id());
            if (const std::optional<ModVariant> shown = mod.findFirstEnabledOrHighestVersion()) {
                const GameCompatibility compatibility = compareGameVersions(shown->modInfo.gameVersion, gameVersion);
                if (compatibility == GameCompatibility::incompatible) item->setForeground(QColor::fromRgba(qRgba(252, 99, 0, 140)));
                if (compatibility == GameCompatibility::warning) item->setForeground(QColor(0xFFFDD418));
            }
            const std::optional<VersionCheckComparison> comparison =
                updateCheck(mod, checks.valueOrNull() ? std::optional(*checks.valueOrNull()) : std::nullopt);
            if (comparison && comparison->hasUpdate()) {
                item->setIcon(halyxIcon(QStringLiteral("download"), iconColor, 16));
                item->setToolTip(appText("dashboard.remoteVersion"_msg).arg(comparison->remoteVersionString().value_or(QString())));
            }
            break;
        }
        }
    }
}

QStringList ModListMini::rowTexts() const {
    QStringList texts;
    for (int i = 0; i < list_->count(); ++i) {
        const QListWidgetItem* item = list_->item(i);
        const QString accessible = item->data(Qt::AccessibleTextRole).toString();
        if (!accessible.isEmpty()) texts.append(accessible);
        else if (!item->text().isEmpty()) texts.append(item->text());
    }
    return texts;
}

void ModListMini::clickRow(int row) {
    if (row < 0 || row >= rows_.rows.size()) return;
    const DashboardModListRow& entry = rows_.rows[row];
    if (entry.kind != DashboardModListRow::Kind::mod) return;
    toggleMod(*entry.mod);
}

void ModListMini::toggleMod(const Mod& mod) {
    if (gameRunning()) return;
    const auto& variants = container_.read(ModState::modVariants);
    const auto& enabledIds = container_.read(ModState::enabledModIds);
    const auto& version = container_.read(GameFolderChain::starsectorVersion);
    const DashboardModToggle toggle = dashboardModToggle(
        mod, variants.valueOrNull() ? *variants.valueOrNull() : QList<ModVariant>(),
        enabledIds.valueOrNull() ? *enabledIds.valueOrNull() : QStringList(),
        version.hasData() ? *version.valueOrNull() : std::nullopt);
    if (toggle.blockedBy) {
        const std::optional<ModVariant> shown = mod.findFirstEnabledOrHighestVersion();
        const QString name = shown ? shown->modInfo.name.value_or(QString()) : QString();
        showSnackBar(this, appText("dashboard.missingDependency"_msg).arg(*toggle.blockedBy, name), SnackBarType::error);
        return;
    }
    const auto& modsFolder = container_.read(GameFolderChain::modsFolder);
    if (!modsFolder.hasData() || !*modsFolder.valueOrNull()) return;
    startModVariantSwitch(container_, this, mod, toggle.variant);
}

void ModListMini::updateAll() {
    const QList<Mod> updates = rows_.updates;
    AlertDialogOptions options;
    options.title = appText("dashboard.areYouSure"_msg);
    options.content = appText("dashboard.downloadUpdatesFor"_msg).arg(updates.size());
    options.actions = QList<DialogAction>{
        {appText("dashboard.cancel"_msg), nullptr},
        {appText("dashboard.download"_msg),
         [this, updates] {
             const AsyncValue<VersionCheckerState>& checks = container_.read(versionCheckResultsProvider);
             if (!checks.valueOrNull()) return;
             for (const Mod& mod : updates) {
                 const std::optional<ModVariant> highest = mod.findHighestVersion();
                 if (!highest) continue;
                 const auto result = checks.valueOrNull()->versionCheckResultsByZuliId.constFind(highest->zuliId());
                 if (result == checks.valueOrNull()->versionCheckResultsByZuliId.cend() || !result->remoteVersion) continue;
                 container_.notifier(downloadManager).downloadUpdateViaBrowser(*result->remoteVersion, highest->modInfo);
             }
         }},
    };
    QDialog* dialog = createAlertDialog(this, options);
    dialog->setObjectName(QStringLiteral("updateAllDialog"));
    showDialog(dialog);
}
