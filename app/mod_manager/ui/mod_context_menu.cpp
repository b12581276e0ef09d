/*
 * Builds the right-click menus for one mod and for several checked mods. buildRowContextMenu picks
 * between the two, and each builder reads the game state and settings, asks the menu rules for an
 * ordered list of entry kinds and turns each kind into an item through a switch. Item actions run
 * after the builder has returned, so they copy the ModMenuContext and the mods they work on. Work
 * started from a click runs as a coroutine on the context's container, which has to outlive it.
 * The colour submenus share one builder: colours are read from merged metadata and written back as
 * user metadata.
 */
#include "mod_manager/ui/mod_context_menu.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "mod_manager/mod_list_export.h"
#include "mod_manager/mod_manager_notifier.h"
#include "mod_manager/mod_menu_rules.h"
#include "mod_manager/ui/force_game_version_warning_dialog.h"
#include "mod_manager/version_checker_notifier.h"
#include "utils/logging.h"
#include "widgets/context_menu/context_menu_state.h"
#include "widgets/controls/control_theme.h"
#include "widgets/icons/halyx_icons.h"

#include <QPainter>
#include <QWidget>

namespace {

constexpr int iconSize = 18;

// Takes the icon colour from the theme of the host widget at the moment of the call, so a menu
// built after a theme change gets the new colour.
QIcon icon(const ModMenuContext& context, const char* name) {
    return halyxIcon(QString::fromLatin1(name), controlThemeData(context.host.data()).iconColor, iconSize);
}

std::shared_ptr<MenuItem> entry(QString label, QIcon icon, std::function<void()> action = {}) {
    return std::make_shared<MenuItem>(std::move(label), std::move(action), std::move(icon));
}

// Undecided counts as running, so nothing offers to touch the game's files while it might use them.
bool gameRunning(ProviderContainer& container) {
    const auto& value = container.read(ModState::isGameRunning);
    const bool* running = value.valueOrNull();
    return !running || *running;
}

// Empty while no version is stored in the settings; the menu code then passes or shows an empty
// string.
std::optional<QString> gameVersion(ProviderContainer& container) {
    return container.read(appSettings).lastStarsectorVersion;
}

// Gives no colour in three cases: the metadata has no value yet, the mod has no merged entry, or
// its entry has no colour. Callers can't tell these apart.
std::optional<QColor> colorOf(ProviderContainer& container, const QString& modId) {
    const auto& value = container.read(ModState::modsMetadata);
    const ModsMetadata* metadata = value.valueOrNull();
    if (!metadata) return std::nullopt;
    const auto merged = metadata->getMergedModMetadata(modId);
    return merged ? merged->color : std::nullopt;
}

// Starts the write and returns at once. A null `color` clears the user's colour, and `modIds` may
// hold one mod or several.
void setColors(const ModMenuContext& context, QStringList modIds, std::optional<QColor> color) {
    // The coroutine takes its data as parameters and captures nothing: parameters are copied or
    // moved into the coroutine frame, while captures would stay in the temporary lambda, which is
    // gone after the first suspension.
    [](ProviderContainer* container, QStringList modIds, std::optional<QColor> color) -> QCoro::Task<> {
        try {
            // Changes a copy of the stored metadata, so the other fields keep their values. The
            // mutator lives in the coroutine frame until the update below has finished.
            ModMetadataStore::ModMutator mutator = [color](const ModMetadata& metadata) {
                ModMetadata changed = metadata;
                changed.color = color;
                return changed;
            };
            // One id goes through the single-mod update; any other count goes through the batch
            // update with one call for the whole list.
            auto task = modIds.size() == 1
                            ? container->notifier(ModState::modsMetadata).updateModUserMetadata(modIds.first(), mutator)
                            : container->notifier(ModState::modsMetadata).updateModsUserMetadata(modIds, mutator);
            // Awaited inside the try because nobody awaits the outer task: an error from the
            // update ends in the log below.
            co_await task;
        } catch (...) {
            Fimber::e(QStringLiteral("Couldn't change the colour of ") + modIds.join(QStringLiteral(", ")),
                      std::current_exception());
        }
    }(context.container, std::move(modIds), std::move(color));
}

// Puts the clear entry first, then one swatch per preset in preset order. `selected` is compared
// with each index, so at most one swatch is marked as current.
std::shared_ptr<MenuItem> colorSubmenu(const ModMenuContext& context, QStringList modIds,
                                       const std::optional<QRgb>& current) {
    // Has no label, just the icon; choosing it writes an empty colour for the same mods.
    auto clear =
        entry(QString(), icon(context, "clear"), [context, modIds] { setColors(context, modIds, std::nullopt); });
    clear->padding = QMargins(4, 0, 0, 0);
    ContextMenuEntries entries{clear};
    const auto selected = selectedPresetIndex(current);
    const auto& presets = modColorPresets();
    for (int i = 0; i < presets.size(); ++i) {
        // fromRgba keeps the alpha byte of the preset, which the QColor constructor taking a QRgb
        // would ignore.
        const QColor color = QColor::fromRgba(presets[i].argb);
        entries.append(std::make_shared<ColorMenuItem>(
            color, selected == i, [context, modIds, color] { setColors(context, modIds, color); }));
    }
    auto submenu = entry(appText("modMenus.modColor"_msg), icon(context, "assets/images/icon-edit.svg"));
    submenu->items = entries;
    return submenu;
}

// Enables or disables the mods one after the other; the dependency pass runs once, after the last.
void bulkChange(const ModMenuContext& context, QList<Mod> mods, bool enable) {
    // The action is a coroutine with captures. These live in the closure and not in the coroutine
    // frame, so the closure has to exist until the task ends.
    runModMenuAction(context, appText("modMenus.modsCount"_msg).arg(mods.size()),
                     [container = context.container, mods, enable]() -> QCoro::Task<> {
                         auto& manager = container->notifier(modManager);
                         for (qsizetype i = 0; i < mods.size(); ++i) {
                             // With three mods `validate` is false, false, true. Checking earlier
                             // would judge dependencies while the list is half changed.
                             const bool validate = i == mods.size() - 1;
                             if (enable) {
                                 // Enabling picks the highest version of the mod, whichever
                                 // variant was active before, and goes through the call that can
                                 // ask about forcing the game version.
                                 auto task = manager.changeActiveModVariantWithForceModGameVersionDialogIfNeeded(
                                     mods[i], mods[i].findHighestVersion(), validate);
                                 co_await task;
                             } else {
                                 // An empty variant means that no version of the mod stays active.
                                 auto task = manager.changeActiveModVariant(mods[i], std::nullopt, true, validate);
                                 co_await task;
                             }
                         }
                         // Reloads once after all changes. An exception from one mod leaves the
                         // loop, so the mods after it and this reload are skipped.
                         auto reload = container->notifier(ModState::modVariants).reloadModVariants();
                         co_await reload;
                     });
}

// Mods without a reference variant are left out, so the result can be shorter than `mods` and its
// indices don't match.
QList<ModVariant> displayedVariants(const QList<Mod>& mods) {
    QList<ModVariant> variants;
    for (const Mod& mod : mods) {
        if (auto variant = menuReferenceVariant(mod)) variants.append(*variant);
    }
    return variants;
}

}  // namespace

ColorMenuItem::ColorMenuItem(QColor color, bool isSelected, std::function<void()> onChosen)
    : color(std::move(color)), isSelected(isSelected) {
    // Assigned in the body because onSelected is inherited, and a member initializer list can't
    // set a member of a base class.
    onSelected = std::move(onChosen);
}

namespace {

// Paints the row of one ColorMenuItem and handles no input itself. The menu state is held through
// a QPointer and may go away first; the item is a plain pointer and has to outlive the row.
class ColorSwatchRow final : public QWidget {
public:
    ColorSwatchRow(ContextMenuState& state, ColorMenuItem& item) : state_(&state), item_(&item) {
        setFixedHeight(32);
        // 8 before the swatch box, 32 for the box and 4 after it: 44 in all.
        setMinimumWidth(8 + 32 + 4);
        // Focus is part of the menu state, so each state change repaints the row to add or remove
        // its highlight.
        connect(&state, &ContextMenuState::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Falls back to the theme of the widget itself once the menu state is gone.
        const HalyxThemeData& theme = state_ ? state_->theme() : controlThemeData(this);
        const bool focused = state_ && state_->focusedEntry() == item_;
        // surfaceContainerLow may be unset in a theme; plain surface takes its place then.
        QColor background = theme.colorScheme.surfaceContainerLow.isValid() ? theme.colorScheme.surfaceContainerLow
                                                                            : theme.colorScheme.surface;
        if (focused) {
            // The focus tint replaces the row background instead of being painted over it. Alpha
            // 20 of 255 is about 8 percent, so what lies behind the row shows through.
            background = theme.colorScheme.primary;
            background.setAlpha(20);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(background);
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
        // The box centre is (24, 16). A selected swatch of 32 x 16 then covers x 8 to 40 and y 8
        // to 24; an unselected one of 12 x 12 covers x 18 to 30 and y 10 to 22.
        const QRectF box(8, 0, 32, 32);
        const QSizeF swatch = item_->isSelected ? QSizeF(32, 16) : QSizeF(12, 12);
        const double radius = item_->isSelected ? 4 : 2;
        painter.setBrush(item_->color);
        painter.drawRoundedRect(QRectF(box.center() - QPointF(swatch.width() / 2, swatch.height() / 2), swatch), radius,
                                radius);
    }

private:
    QPointer<ContextMenuState> state_;
    ColorMenuItem* item_;
};

}  // namespace

// The row is created without a parent, so the caller takes ownership. It keeps a pointer to this
// item.
QWidget* ColorMenuItem::build(ContextMenuState& state) { return new ColorSwatchRow(state, *this); }

// The colour is passed as an ARGB value, the same form in which the presets are stored, so the two
// can be compared.
std::shared_ptr<MenuItem> buildColorSubmenu(const QString& modId, const ModMenuContext& context) {
    const auto color = colorOf(*context.container, modId);
    return colorSubmenu(context, {modId}, color ? std::optional<QRgb>(color->rgba()) : std::nullopt);
}

// Collects one colour per mod, with an empty one for mods that have none, so that commonModColor
// sees every mod.
std::shared_ptr<MenuItem> buildBulkColorSubmenu(const QList<Mod>& mods, const ModMenuContext& context) {
    QList<std::optional<QColor>> colors;
    QStringList ids;
    for (const Mod& mod : mods) {
        colors.append(colorOf(*context.container, mod.id()));
        ids.append(mod.id());
    }
    const auto common = commonModColor(colors);
    // `common` is an optional around an optional. If the outer one is empty, the submenu is built
    // without a current colour; otherwise the inner value is passed on, which may be empty too.
    return colorSubmenu(context, ids, common ? *common : std::nullopt);
}

std::shared_ptr<MenuItem> buildCategorySubmenu(const QString& modId, const ModMenuContext& context) {
    auto submenu = entry(appText("modMenus.categories"_msg), icon(context, "assets/images/icon-tag.svg"));
    // Without a category callback the submenu is still returned, but with no entries.
    submenu->items = context.categoryMenuItems ? context.categoryMenuItems(modId) : ContextMenuEntries{};
    return submenu;
}

// Gathers the conditions first, lets modMenuEntries decide which kinds appear and in what order,
// and then builds an item for each kind.
ContextMenu buildModContextMenu(const Mod& mod, const ModMenuContext& context,
                                std::function<void(const Mod&)> openSidebar, bool showEstimateVram) {
    ProviderContainer& container = *context.container;
    // Read once, so the conditions and the troubleshoot entry work with the same answer even if
    // the game starts meanwhile.
    const bool running = gameRunning(container);
    const auto version = gameVersion(container);
    const auto displayed = menuReferenceVariant(mod);
    ModMenuConditions conditions;
    conditions.isGameRunning = running;
    // Stays false for a mod without a reference variant. The force entry below depends on that.
    conditions.isGameVersionIncorrect =
        displayed && ModManagerNotifier::isModGameVersionIncorrect(version, running, *displayed);
    conditions.hasSidePanelCallback = static_cast<bool>(openSidebar);
    // Without an estimator there is nothing to start.
    conditions.showEstimateVram = showEstimateVram && static_cast<bool>(context.startVramEstimate);

    ContextMenuEntries entries;
    // The switch has no default: a kind added to ModMenuEntry needs a case here, or it is silently
    // left out of the menu.
    for (ModMenuEntry kind : modMenuEntries(conditions)) {
        switch (kind) {
        case ModMenuEntry::changeVersion: entries.append(buildMenuItemChangeVersion(mod, context)); break;
        case ModMenuEntry::openFolder: entries.append(buildMenuItemOpenFolder(mod, context)); break;
        case ModMenuEntry::openModInfo: entries.append(buildMenuItemOpenModInfoFile(mod, context)); break;
        case ModMenuEntry::openForumPage:
            // A mod without a reference variant gets no forum entry, even if the rules list one;
            // the install link below works the same way.
            if (displayed) entries.append(buildMenuItemOpenForumPage(*displayed, context.host));
            break;
        case ModMenuEntry::viewChangelog: entries.append(buildMenuItemViewChangelog(mod, context)); break;
        case ModMenuEntry::copyInstallLink:
            if (displayed) entries.append(buildMenuItemCopyInstallLink(*displayed, context));
            break;
        case ModMenuEntry::categories: entries.append(buildCategorySubmenu(mod.id(), context)); break;
        case ModMenuEntry::modColor: entries.append(buildColorSubmenu(mod.id(), context)); break;
        case ModMenuEntry::forceGameVersion:
            // Dereferences `displayed` without a test, so the rules may list this kind only when
            // isGameVersionIncorrect is true, which implies a variant.
            entries.append(buildMenuItemForceChangeModGameVersion(version.value_or(QString()), *displayed, context));
            break;
        case ModMenuEntry::deleteMod: entries.append(menuItemDeleteFolder(mod, context)); break;
        case ModMenuEntry::halyxHeader:
            entries.append(std::make_shared<MenuHeader>(appText("modMenus.halyxHeader"_msg), true));
            break;
        case ModMenuEntry::openInSidePanel: entries.append(buildMenuItemOpenInSidebar(mod, openSidebar)); break;
        case ModMenuEntry::estimateVram: entries.append(buildMenuItemCheckVram(mod, context)); break;
        case ModMenuEntry::muteUpdates: entries.append(buildMenuItemToggleMuteUpdates(mod, context)); break;
        case ModMenuEntry::viewInViewer: entries.append(buildMenuItemViewInViewer(mod, context)); break;
        case ModMenuEntry::modSources: entries.append(buildMenuItemModSources(mod, context)); break;
        case ModMenuEntry::troubleshoot: entries.append(buildMenuItemDebugging(mod, context, running)); break;
        }
    }
    ContextMenu menu;
    menu.entries = entries;
    return menu;
}

// Follows the same pattern as the single menu, but each action carries its own copy of the list.
// Checking or unchecking rows later doesn't change what an open menu acts on.
ContextMenuEntries buildModBulkActionEntries(const QList<Mod>& mods, const ModMenuContext& context) {
    ProviderContainer& container = *context.container;
    const bool running = gameRunning(container);
    ContextMenuEntries entries;
    for (BulkMenuEntry kind : bulkMenuEntries(mods, gameVersion(container), running)) {
        switch (kind) {
        case BulkMenuEntry::header:
            entries.append(std::make_shared<MenuHeader>(appText("modMenus.modsCount"_msg).arg(mods.size()), true));
            break;
        case BulkMenuEntry::enable:
            entries.append(entry(appText("modMenus.enable"_msg), icon(context, "power"),
                                 [context, mods] { bulkChange(context, mods, true); }));
            break;
        case BulkMenuEntry::disable:
            entries.append(entry(appText("modMenus.disable"_msg), icon(context, "close"),
                                 [context, mods] { bulkChange(context, mods, false); }));
            break;
        case BulkMenuEntry::checkVram:
            entries.append(entry(appText("modMenus.checkVramOfSelected"_msg),
                                 icon(context, "assets/images/icon-vram-impact.svg"), [context, mods] {
                                     // The bulk rules aren't told whether an estimator exists, so
                                     // the callback is tested on click; without one the click does
                                     // nothing.
                                     if (context.startVramEstimate) context.startVramEstimate(displayedVariants(mods));
                                 }));
            break;
        case BulkMenuEntry::checkForUpdates:
            entries.append(entry(appText("modMenus.checkForUpdates"_msg), icon(context, "refresh"), [context, mods] {
                // Takes parameters instead of captures for the same reason as in setColors. The
                // variants are worked out on click, and errors are logged here because the task
                // isn't awaited.
                [](ProviderContainer* container, QList<ModVariant> variants) -> QCoro::Task<> {
                    try {
                        auto task = container->notifier(versionCheckResultsProvider).refresh(true, false, variants);
                        co_await task;
                    } catch (...) {
                        Fimber::e(QStringLiteral("Couldn't check the selected mods for updates"),
                                  std::current_exception());
                    }
                }(context.container, displayedVariants(mods));
            }));
            break;
        case BulkMenuEntry::copyToClipboard:
            entries.append(entry(
                appText("modMenus.copyToClipboard"_msg), icon(context, "assets/images/icon-copy.svg"),
                [context, mods] { copyModListToClipboardFromMods(*context.container, mods, context.host.data()); }));
            break;
        case BulkMenuEntry::modColor: entries.append(buildBulkColorSubmenu(mods, context)); break;
        case BulkMenuEntry::changeCategory: {
            // The category callback takes a set, so display order is lost and an id counts once.
            QSet<QString> ids;
            for (const Mod& mod : mods) ids.insert(mod.id());
            auto submenu = entry(appText("modMenus.changeCategory"_msg), icon(context, "assets/images/icon-tag.svg"));
            submenu->items =
                context.categoryBatchMenuEntries ? context.categoryBatchMenuEntries(ids) : ContextMenuEntries{};
            entries.append(submenu);
            break;
        }
        case BulkMenuEntry::deleteMods: entries.append(menuItemDeleteMultipleMods(mods, context)); break;
        case BulkMenuEntry::forceGameVersion:
            entries.append(entry(appText("modMenus.forceTo"_msg).arg(gameVersion(container).value_or(QString())),
                                 icon(context, "assets/images/icon-experimental.svg"), [context, mods] {
                                     // The task is not awaited: a QCoro task starts when it is
                                     // called and goes on running after its Task object is
                                     // dropped.
                                     auto task = showForceGameVersionWarningDialog(
                                         *context.container, context.host.data(), std::nullopt, mods);
                                 }));
            break;
        }
    }
    return entries;
}

ContextMenu buildModBulkActionContextMenu(const QList<Mod>& mods, const ModMenuContext& context) {
    ContextMenu menu;
    menu.entries = buildModBulkActionEntries(mods, context);
    return menu;
}

ContextMenu buildRowContextMenu(const Mod& row, const QList<Mod>& displayedMods, const QSet<QString>& checkedModIds,
                                const ModMenuContext& context, std::function<void(const Mod&)> openSidebar) {
    // The clicked row plays no part in this choice. With A and B checked and displayed, a right
    // click on C opens the menu for A and B; `openSidebar` is then unused.
    const QList<Mod> targets = bulkMenuTargets(displayedMods, checkedModIds);
    if (opensBulkMenu(targets)) {
        return buildModBulkActionContextMenu(targets, context);
    }
    return buildModContextMenu(row, context, std::move(openSidebar));
}
