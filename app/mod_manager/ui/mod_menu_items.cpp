/*
 * Builds right-click menu entries whose label, icon and submenu are settled while the menu is
 * being built and whose action runs once the entry is chosen. Actions hold copies of the context,
 * the mod and its variants, so they act on what was known at build time, while the provider
 * container stays a raw pointer that has to outlive the menu. Version changes run through a shared
 * coroutine that reports a failure and rereads the mods. Mute changes rewrite the mod's metadata
 * record and only log a failure. Deletions are handed to a confirmation dialog, and viewer entries
 * set a filter request followed by a navigation request.
 */
#include "mod_manager/ui/mod_menu_items.h"

#include "halyx/app_state.h"
#include "halyx/downloads/download_manager.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/shell/navigation.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "mod_manager/mod_manager_notifier.h"
#include "mod_manager/mod_menu_rules.h"
#include "mod_manager/ui/debug_info_view.h"
#include "widgets/mod_controls/ui/delete_mod_folders_dialog.h"
#include "mod_manager/ui/force_game_version_warning_dialog.h"
#include "mod_manager/version_checker_notifier.h"
#include "widgets/mod_controls/ui/mod_link_menu_items.h"
#include "widgets/mod_controls/ui/mod_version_check_actions.h"
#include "utils/logging.h"
#include "utils/platform/platform.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/icons/halyx_icons.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int menuItemIconSize = 18;
// Fades only the icon. The entry itself stays active, so that choosing it can still explain what
// is missing.
constexpr double unavailableOpacity = 0.5;

// The colour is taken from the host's theme at the moment of the call, so an icon keeps its colour
// until the menu is built again.
QIcon menuIcon(const ModMenuContext& context, const char* name) {
    return halyxIcon(QString::fromLatin1(name), controlThemeData(context.host.data()).iconColor, menuItemIconSize);
}

// Takes the icon before the action, the reverse of MenuItem's own order, so that the action can be
// left out. Parents that serve only to open a submenu rely on that empty default.
std::shared_ptr<MenuItem> item(QString label, QIcon icon, std::function<void()> action = {}) {
    return std::make_shared<MenuItem>(std::move(label), std::move(action), std::move(icon));
}

// The suffix message is a template: the entry's normal label is inserted into its placeholder,
// which leaves the word order to the translation.
QString unavailable(MessageId id) { return appText("modMenus.unavailableSuffix"_msg).arg(appText(id)); }

// The host is a QPointer and turns null when the widget is destroyed. Actions can run after that,
// in which case the message is dropped.
void notice(const ModMenuContext& context, const QString& text, std::optional<SnackBarType> type = std::nullopt) {
    if (context.host) {
        showSnackBar(context.host, text, type);
    }
}

// The last argument is the message for a path that cannot be opened. Callers pass an empty path
// when the mod has no matching variant or file.
void openLocal(const ModMenuContext& context, const QString& path, MessageId missing) {
    openLocalPathOrExplain(context.host, path, missing);
}

// Runs a mutation of the mod metadata without waiting for it.
void updateMetadata(const ModMenuContext& context, QString modId, ModMetadataStore::ModMutator mutator) {
    ProviderContainer* container = context.container;
    // The lambda captures nothing and gets everything as parameters, because parameters are moved
    // into the coroutine's frame while captures would die with the temporary closure at the end of
    // this statement. The returned task is dropped: the coroutine starts at once and carries on by
    // itself after the first suspension.
    [](ProviderContainer* container, QString modId, ModMetadataStore::ModMutator mutator) -> QCoro::Task<> {
        try {
            auto task = container->notifier(ModState::modsMetadata).updateModUserMetadata(modId, mutator);
            co_await task;
        } catch (...) {
            // Nobody awaits the outer task, so an exception leaving it would go unnoticed. It has
            // to be caught and logged here.
            Fimber::e(QStringLiteral("Couldn't change the metadata of ") + modId, std::current_exception());
        }
    }(container, std::move(modId), std::move(mutator));
}

// Returns a copy of the last check results, or nothing while the provider holds no value. Menus
// are therefore built from what is known now and never wait for a check.
std::optional<VersionCheckerState> versionCheckState(ProviderContainer& container) {
    const auto& value = container.read(versionCheckResultsProvider);
    if (const auto* state = value.valueOrNull()) {
        return *state;
    }
    return std::nullopt;
}

// A provider without a value gives an empty record set, so callers need no separate case for
// metadata that is not there yet.
ModsMetadata metadataNow(ProviderContainer& container) {
    const auto& value = container.read(ModState::modsMetadata);
    if (const auto* metadata = value.valueOrNull()) {
        return *metadata;
    }
    return {};
}

// The label has no parent, so whoever receives it has to take ownership.
QWidget* colourDot(const QColor& color) {
    auto* dot = new QLabel;
    QPixmap pixmap(12, 12);
    // A new pixmap starts with undefined content. Without this fill the corners around the circle
    // could show garbage.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, 12, 12));
    // Drawing has to be finished before the label takes its copy of the pixmap.
    painter.end();
    dot->setPixmap(pixmap);
    dot->setFixedSize(12, 12);
    return dot;
}

// The filter request is set before the navigation request, so the mod's name is already waiting
// when the viewer is asked to open.
void navigateTo(ProviderContainer& container, HalyxTools tool, const QString& modName) {
    container.notifier(AppState::viewerFilterRequest).set(ViewerFilterRequest{tool, modName});
    container.notifier(AppState::navigationRequest).set(NavigationRequest{tool, std::nullopt});
}

}  // namespace

void runModMenuAction(const ModMenuContext& context, QString what, std::function<QCoro::Task<>()> action) {
    // The action is moved into this coroutine's frame and must stay there until its task has
    // finished. The actions passed in are themselves coroutine lambdas with captures, and a
    // suspended one reads those captures through the stored closure.
    [](ProviderContainer* container, QPointer<QWidget> host, QString what,
       std::function<QCoro::Task<>()> action) -> QCoro::Task<> {
        try {
            auto task = action();
            co_await task;
            // Success ends here. The reload below is reached only after a failure.
            co_return;
        } catch (const std::exception& error) {
            Fimber::e(QStringLiteral("Couldn't change ") + what, std::current_exception());
            // The host may have been destroyed while the action was suspended, so it is checked
            // again at this point.
            if (host) {
                showSnackBar(host, appText("modMenus.actionFailed"_msg).arg(what, QString::fromUtf8(error.what())),
                             SnackBarType::error);
            }
        }
        // Placed after the handler because co_await is not allowed inside a catch block. A failed
        // change may have been carried out in part, so the variants are read from their source
        // again. A failure of the reload itself is only logged.
        auto reload = container->notifier(ModState::modVariants).reloadModVariants();
        try {
            co_await reload;
        } catch (...) {
            Fimber::e(QStringLiteral("Couldn't read the mods again"), std::current_exception());
        }
    }(context.container, context.host, std::move(what), std::move(action));
}

// Choosing the entry itself acts as a switch: it disables the mod when a version is enabled and
// otherwise enables the highest one. With versions 1.2 and 1.1 and 1.1 enabled, the submenu lists
// the disable entry, 1.2, and 1.1 marked as enabled, and a click on the parent disables the mod.
// With neither enabled, the submenu holds just the two versions and the click picks 1.2.
std::shared_ptr<MenuItem> buildMenuItemChangeVersion(const Mod& mod, const ModMenuContext& context) {
    const auto enabled = mod.findFirstEnabled();
    const QString name = menuDisplayName(mod);
    const auto switchTo = [context, mod, name](std::optional<ModVariant> variant) {
        runModMenuAction(context, name, [container = context.container, mod, variant]() -> QCoro::Task<> {
            auto task = container->notifier(modManager)
                            .changeActiveModVariantWithForceModGameVersionDialogIfNeeded(mod, variant);
            co_await task;
        });
    };
    // Disabling means making no variant active, hence the empty optional. It uses the call without
    // the game version dialog, as there is no variant to check against the game.
    const auto disable = [context, mod, name] {
        runModMenuAction(context, name, [container = context.container, mod]() -> QCoro::Task<> {
            auto task = container->notifier(modManager).changeActiveModVariant(mod, std::nullopt);
            co_await task;
        });
    };
    ContextMenuEntries entries;
    if (enabled) {
        entries.append(item(appText("modMenus.disable"_msg), menuIcon(context, "close"), disable));
    }
    for (const ModVariant& variant : variantsHighestFirst(mod)) {
        // The optional has to be tested first, since reading through an empty one is undefined.
        // Variants are matched by zuliId, not by the displayed version text.
        const bool isEnabled = enabled && enabled->zuliId() == variant.zuliId();
        const QString text = variantVersionText(variant);
        entries.append(item(isEnabled ? appText("modMenus.enabledVersion"_msg).arg(text) : text,
                            isEnabled ? menuIcon(context, "power") : QIcon(),
                            [switchTo, variant] { switchTo(variant); }));
    }
    auto entry = item(appText("modMenus.changeTo"_msg), menuIcon(context, "assets/images/icon-swap.svg"),
                      [enabled, disable, switchTo, mod] {
                          if (enabled) {
                              disable();
                          } else {
                              switchTo(mod.findHighestVersion());
                          }
                      });
    entry->items = entries;
    return entry;
}

// A single version needs no submenu and goes to the shared builder, with its folder made absolute.
// Any other count, including none, takes the path below.
std::shared_ptr<MenuItem> buildMenuItemOpenFolder(const Mod& mod, const ModMenuContext& context) {
    const QList<ModVariant> variants = variantsHighestFirst(mod);
    if (variants.size() == 1) {
        return buildOpenSingleFolderMenuItem(QFileInfo(variants.first().modFolder).absoluteFilePath(), context.host);
    }
    ContextMenuEntries entries;
    for (const ModVariant& variant : variants) {
        entries.append(
            item(variantVersionText(variant), menuIcon(context, "assets/images/icon-folder.svg"),
                 [context, folder = variant.modFolder] { openLocal(context, folder, "modMenus.folderMissing"_msg); }));
    }
    // Choosing the parent opens the folder of the reference variant. Without such a variant the
    // path is empty and is passed on with the message for a missing folder.
    const auto reference = menuReferenceVariant(mod);
    auto entry = item(appText("modMenus.openFolderMulti"_msg), menuIcon(context, "assets/images/icon-folder.svg"),
                      [context, folder = reference ? reference->modFolder : QString()] {
                          openLocal(context, folder, "modMenus.folderMissing"_msg);
                      });
    entry->items = entries;
    return entry;
}

std::shared_ptr<MenuItem> buildMenuItemOpenModInfoFile(const Mod& mod, const ModMenuContext& context) {
    // The variant is fixed when the menu is built, but its file is resolved on choosing.
    const auto reference = menuReferenceVariant(mod);
    return item(appText("modMenus.openModInfo"_msg), menuIcon(context, "assets/images/icon-text.svg"),
                [context, reference] {
                    // Looked up when chosen: a disabled variant's file has another name.
                    const auto file = reference ? reference->modInfoFile() : std::nullopt;
                    // Having no variant and having no file both end up as an empty path, so the
                    // two cases share one message.
                    openLocal(context, file.value_or(QString()), "modMenus.modInfoMissing"_msg);
                });
}

std::shared_ptr<MenuItem> buildMenuItemViewChangelog(const Mod& mod, const ModMenuContext& context) {
    const auto comparison = updateCheck(mod, versionCheckState(*context.container));
    const auto address = changelogAddress(comparison);
    // Having an address is not enough: it must also be a web address, or the entry is listed as
    // unavailable.
    const bool available = address.has_value() && isWebAddress(*address);
    auto entry = item(available ? appText("modMenus.viewChangelog"_msg) : unavailable("modMenus.viewChangelog"_msg),
                      menuIcon(context, "assets/images/icon-file-history.svg"), [context, mod, available] {
                          // The factory is read when the entry is chosen, so one registered after
                          // the menu was built is still found.
                          const ModChangelogViewFactory factory = context.container->read(modChangelogView);
                          QWidget* view = available && factory ? factory(*context.container, mod, true) : nullptr;
                          // An unavailable changelog, an unregistered factory and a factory that
                          // returns no view all lead to the same warning.
                          if (!view) {
                              notice(context, appText("modMenus.noChangelog"_msg), SnackBarType::warn);
                              return;
                          }
                          // The dialog is shown without blocking, so it has to live on the heap
                          // and delete itself on closing. The layout makes the view a child of the
                          // dialog, which means the view is deleted along with it. If the host is
                          // gone, the dialog opens without a parent.
                          auto* dialog = new QDialog(context.host ? context.host->window() : nullptr);
                          dialog->setAttribute(Qt::WA_DeleteOnClose);
                          dialog->setWindowTitle(menuDisplayName(mod));
                          auto* layout = new QVBoxLayout(dialog);
                          layout->addWidget(view);
                          dialog->resize(700, 600);
                          dialog->show();
                      });
    entry->iconOpacity = available ? 1.0 : unavailableOpacity;
    return entry;
}

std::shared_ptr<MenuItem> buildMenuItemCopyInstallLink(const ModVariant& variant, const ModMenuContext& context) {
    // An empty target is the sign that the variant has no install link. Both target and mod id are
    // captured now, while the link itself is put together on choosing.
    const QString target = installLinkTarget(variant);
    const bool available = !target.isEmpty();
    auto entry = item(available ? appText("modMenus.copyInstallLink"_msg) : unavailable("modMenus.copyInstallLink"_msg),
                      menuIcon(context, "link"), [context, target, available, id = variant.modInfo.id] {
                          if (!available) {
                              notice(context, appText("modMenus.noInstallLink"_msg), SnackBarType::warn);
                              return;
                          }
                          QApplication::clipboard()->setText(buildInstallLink(target, id));
                          notice(context, appText("modMenus.installLinkCopied"_msg), SnackBarType::info);
                      });
    entry->iconOpacity = available ? 1.0 : unavailableOpacity;
    return entry;
}

std::shared_ptr<MenuItem> buildMenuItemForceChangeModGameVersion(const QString& gameVersion, const ModVariant& variant,
                                                                 const ModMenuContext& context) {
    return item(appText("modMenus.forceTo"_msg).arg(gameVersion),
                menuIcon(context, "assets/images/icon-experimental.svg"), [context, variant] {
                    // The handler returns without waiting for the dialog's answer, and the task
                    // handle is dropped at the end of this block. Nothing that depends on the
                    // answer can be added after this call.
                    auto task = showForceGameVersionWarningDialog(*context.container, context.host.data(), variant,
                                                                  std::nullopt);
                });
}

namespace {

// Delete entries remove nothing themselves: they all pass their list of variants to this
// confirmation. As with other handlers here, the result is not awaited.
void confirmDelete(const ModMenuContext& context, QList<ModVariant> variants) {
    auto task = showDeleteModFoldersConfirmationDialog(std::move(variants), context.host.data(), *context.container);
}

}  // namespace

// With one version the entry asks for confirmation directly. Otherwise the parent has no action,
// so a click on it can't start a deletion and the user has to pick which versions are meant.
std::shared_ptr<MenuItem> menuItemDeleteFolder(const Mod& mod, const ModMenuContext& context) {
    const QIcon icon = menuIcon(context, "assets/images/icon-trash.svg");
    if (mod.modVariants().size() == 1) {
        return item(appText("modMenus.deleteMod"_msg), icon,
                    [context, variant = mod.modVariants().first()] { confirmDelete(context, {variant}); });
    }
    ContextMenuEntries entries;
    for (const DeleteChoice& choice : deleteChoicesForMod(mod)) {
        // With a version text of 1.2, the label is plain "1.2" for a single variant and the "all
        // but" message with 1.2 inserted for the second kind. Whatever kind remains is labelled as
        // all versions, so a new kind needs its own branch here.
        const QString label = choice.kind == DeleteChoice::Kind::oneVariant ? choice.versionText
                              : choice.kind == DeleteChoice::Kind::allButHighest
                                  ? appText("modMenus.allBut"_msg).arg(choice.versionText)
                                  : appText("modMenus.allVersions"_msg);
        entries.append(
            item(label, QIcon(), [context, variants = choice.variants] { confirmDelete(context, variants); }));
    }
    auto entry = item(appText("modMenus.deleteMod"_msg), icon);
    entry->items = entries;
    return entry;
}

std::shared_ptr<MenuItem> menuItemDeleteMultipleMods(const QList<Mod>& mods, const ModMenuContext& context) {
    if (mods.size() == 1) {
        return menuItemDeleteFolder(mods.first(), context);
    }
    auto entry = item(appText("modMenus.deleteMods"_msg), menuIcon(context, "assets/images/icon-trash.svg"));
    // Both lists are worked out while the menu is built. A selection that changes afterwards does
    // not alter what the confirmation is asked about.
    entry->items = ContextMenuEntries{
        item(appText("modMenus.allButEnabledOrHighest"_msg), QIcon(),
             [context, variants = allButReferenceVariants(mods)] { confirmDelete(context, variants); }),
        item(appText("modMenus.allSelectedMods"_msg), QIcon(),
             [context, variants = allVariantsOf(mods)] { confirmDelete(context, variants); }),
    };
    return entry;
}

std::shared_ptr<MenuItem> buildMenuItemOpenInSidebar(const Mod& mod, std::function<void(const Mod&)> openSidebar) {
    // The callback may be empty, and choosing the entry then does nothing.
    auto entry = std::make_shared<MenuItem>(appText("modMenus.openInSidePanel"_msg), [mod, openSidebar] {
        if (openSidebar) openSidebar(mod);
    });
    return entry;
}

std::shared_ptr<MenuItem> buildMenuItemCheckVram(const Mod& mod, const ModMenuContext& context) {
    return item(appText("modMenus.estimateVram"_msg), menuIcon(context, "assets/images/icon-vram-impact.svg"),
                [context, reference = menuReferenceVariant(mod)] {
                    // Needs both the hook and a reference variant, and does nothing if either is
                    // absent. The braces wrap the variant in a list of one, so other versions of
                    // the mod are left out of the estimate.
                    if (context.startVramEstimate && reference) context.startVramEstimate({*reference});
                });
}

// Muting has two levels in the metadata: a flag for all updates and the version of one muted
// update. The rules pick one of four kinds from the merged metadata and the last version check,
// and that decides whether this is a plain entry or one with a submenu.
std::shared_ptr<MenuItem> buildMenuItemToggleMuteUpdates(const Mod& mod, const ModMenuContext& context) {
    ProviderContainer& container = *context.container;
    const ModsMetadata metadata = metadataNow(container);
    const auto comparison = updateCheck(mod, versionCheckState(container));
    const MuteUpdatesChoice choice = muteUpdatesChoice(metadata.getMergedModMetadata(mod.id()), comparison);
    const QString modId = mod.id();
    const auto muteAll = [context, modId] {
        // The mutator receives the current record and returns a changed copy, so the other fields,
        // including a muted single version, are kept.
        updateMetadata(context, modId, [](const ModMetadata& entry) {
            ModMetadata changed = entry;
            changed.areUpdatesMuted = true;
            return changed;
        });
    };
    switch (choice.kind) {
    case MuteUpdatesChoice::Kind::unmuteAll:
        return item(
            appText("modMenus.unmuteUpdates"_msg), menuIcon(context, "upcoming"),
            [context, modId, reference = menuReferenceVariant(mod)] {
                ProviderContainer* container = context.container;
                // Captures nothing for the same reason as in updateMetadata: the values must live
                // in the coroutine's frame across both awaits.
                [](ProviderContainer* container, QString modId, std::optional<ModVariant> reference) -> QCoro::Task<> {
                    try {
                        auto update = container->notifier(ModState::modsMetadata)
                                          .updateModUserMetadata(modId, [](const ModMetadata& entry) {
                                              ModMetadata changed = entry;
                                              changed.areUpdatesMuted = false;
                                              return changed;
                                          });
                        co_await update;
                        // The check starts only after the unmuting has been awaited, and is
                        // skipped if that threw. It covers just the reference variant, not the
                        // whole mod list.
                        if (reference) {
                            auto check = container->notifier(versionCheckResultsProvider)
                                             .refresh(true, true, QList<ModVariant>{*reference});
                            co_await check;
                        }
                    } catch (...) {
                        Fimber::e(QStringLiteral("Couldn't unmute the updates of ") + modId, std::current_exception());
                    }
                }(container, modId, reference);
            });
    case MuteUpdatesChoice::Kind::muteAll:
        return item(appText("modMenus.muteUpdates"_msg), menuIcon(context, "bell-off"), muteAll);
    // Both kinds that concern one update continue below the switch, where they share an entry with
    // a submenu.
    case MuteUpdatesChoice::Kind::muteThisUpdate:
    case MuteUpdatesChoice::Kind::unmuteThisUpdate: break;
    }
    const bool thisMuted = choice.kind == MuteUpdatesChoice::Kind::unmuteThisUpdate;
    // With a remote version of 1.3 that is not muted, thisMuted is false and choosing the entry
    // stores "1.3". If it is already muted, thisMuted is true and the stored version is cleared.
    // The flag for all updates is not touched either way.
    const auto toggleThis = [context, modId, thisMuted, remote = choice.remoteVersion] {
        updateMetadata(context, modId, [thisMuted, remote](const ModMetadata& entry) {
            ModMetadata changed = entry;
            changed.mutedUpdateVersion = thisMuted ? std::nullopt : std::optional<QString>(remote);
            return changed;
        });
    };
    const QString label = thisMuted ? appText("modMenus.unmuteThisUpdate"_msg).arg(choice.remoteVersion)
                                    : appText("modMenus.muteThisUpdate"_msg).arg(choice.remoteVersion);
    const char* icon = thisMuted ? "upcoming" : "bell-paused";
    auto entry = item(label, menuIcon(context, icon), toggleThis);
    // The first submenu item repeats the parent's label and action, so the submenu offers both
    // levels of muting side by side.
    entry->items =
        ContextMenuEntries{item(label, menuIcon(context, icon), toggleThis),
                           item(appText("modMenus.muteAllUpdates"_msg), menuIcon(context, "bell-off"), muteAll)};
    return entry;
}

std::shared_ptr<MenuItem> buildMenuItemViewInViewer(const Mod& mod, const ModMenuContext& context) {
    const QString name = menuDisplayName(mod);
    // Without the hook the list is empty, which leads to the plain factions entry further down.
    QList<ModMenuFaction> factions = context.factionsOfMod ? context.factionsOfMod(name) : QList<ModMenuFaction>{};
    // QString's less-than compares character codes and ignores the locale, so "Zeta" comes before
    // "alpha". The stable sort keeps factions with equal names in the order the hook gave them.
    std::stable_sort(factions.begin(), factions.end(),
                     [](const ModMenuFaction& a, const ModMenuFaction& b) { return a.displayName < b.displayName; });
    ProviderContainer* container = context.container;
    // Makes one action per viewer. The inner closure copies the container pointer and the name
    // because it runs long after this function has returned.
    const auto go = [container, name](HalyxTools tool) {
        return [container, name, tool] { navigateTo(*container, tool, name); };
    };
    ContextMenuEntries entries{
        item(appText("modMenus.ships"_msg), menuIcon(context, "assets/images/icon-onslaught.svg"),
             go(HalyxTools::ships)),
        item(appText("modMenus.weapons"_msg), menuIcon(context, "assets/images/icon-target.svg"),
             go(HalyxTools::weapons)),
        item(appText("modMenus.hullmods"_msg), menuIcon(context, "assets/images/icon-hullmod.svg"),
             go(HalyxTools::hullmods)),
    };
    if (factions.isEmpty()) {
        entries.append(item(appText("modMenus.factions"_msg), menuIcon(context, "flag"), go(HalyxTools::factions)));
    } else {
        ContextMenuEntries factionEntries{item(appText("modMenus.viewAllInFactionViewer"_msg),
                                               menuIcon(context, "open-in-new"), go(HalyxTools::factions)),
                                          std::make_shared<MenuDivider>()};
        for (const ModMenuFaction& faction : factions) {
            auto factionEntry = item(faction.displayName, QIcon(), go(HalyxTools::factions));
            // A function is stored instead of a finished widget, so each call makes a new dot. A
            // single widget could sit under only one parent.
            factionEntry->leading = [color = faction.color] { return colourDot(color); };
            factionEntries.append(factionEntry);
        }
        // The label carries the number of factions, such as 3 for a list of three. The "view all"
        // entry and the divider in the submenu are not counted.
        auto factionsEntry = item(appText("modMenus.factionsCount"_msg).arg(factions.size()), menuIcon(context, "flag"),
                                  go(HalyxTools::factions));
        factionsEntry->items = factionEntries;
        entries.append(factionsEntry);
    }
    entries.append(item(appText("modMenus.portraits"_msg),
                        menuIcon(context, "assets/images/icon-account-box-outline.svg"), go(HalyxTools::portraits)));
    auto entry = item(appText("modMenus.view"_msg), menuIcon(context, "search"));
    entry->items = entries;
    return entry;
}

std::shared_ptr<MenuItem> buildMenuItemModSources(const Mod& mod, const ModMenuContext& context) {
    return item(appText("modMenus.modSources"_msg), menuIcon(context, "assets/images/icon-info.svg"),
                [context, id = mod.id(), title = menuDisplayName(mod)] {
                    // Both the host and the hook are checked when the entry is chosen. If either
                    // is missing, nothing happens.
                    if (context.host && context.showRecordSources) context.showRecordSources(context.host, id, title);
                });
}

std::shared_ptr<MenuItem> buildMenuItemDebugging(const Mod& mod, const ModMenuContext& context, bool hideRedownload) {
    // Shared by the submenu's first item and by the parent, so a click on either opens the raw
    // data as long as the host still exists.
    const auto showRaw = [context, mod] {
        if (context.host) showDebugViewDialog(*context.container, context.host, mod);
    };
    ContextMenuEntries entries{
        item(appText("modMenus.showRawInfo"_msg), menuIcon(context, "assets/images/icon-info.svg"), showRaw)};
    // When hidden, the download entry is left out entirely and the metadata is not read. Otherwise
    // exactly one of the two variants below is added.
    if (!hideRedownload) {
        const auto source = redownloadAddress(mod, metadataNow(*context.container));
        if (source) {
            entries.append(item(appText("modMenus.redownload"_msg), menuIcon(context, "download"), [context, source] {
                const ModInfo& info = source->variant.modInfo;
                // The name is optional and can also be empty. In both cases the id stands in, so a
                // mod with id "my_mod" and an empty name is downloaded under "my_mod".
                const QString name = info.name && !info.name->isEmpty() ? *info.name : info.id;
                context.container->notifier(downloadManager)
                    .downloadAndInstallMod(name, source->address, std::nullopt, info);
            }));
        } else {
            entries.append(item(appText("modMenus.redownloadUnavailable"_msg), QIcon(),
                                [context] { notice(context, appText("modMenus.noDirectDownload"_msg)); }));
        }
    }
    auto entry = item(appText("modMenus.troubleshoot"_msg), menuIcon(context, "bug"), showRaw);
    entry->items = entries;
    return entry;
}
