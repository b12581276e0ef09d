/*
 * Builds the menu entries behind the mods toolbar's overflow button and some group headers, plus
 * the two dialogs that enable or disable every mod. The builders read the settings once to choose
 * labels, icons and check marks, so a menu shows the state at the moment it was built. The
 * callbacks hold the container by reference and read settings or mods again when chosen, so the
 * container must outlive the menus and dialogs. Setting changes go through changeSettings, while
 * the bulk changes go from a dialog's confirm button through runModMenuAction to the mod manager.
 */
#include "mod_manager/ui/mods_toolbar_menus.h"
#include "widgets/controls/scaled_font.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "mod_manager/mod_list_export.h"
#include "mod_manager/mod_manager_notifier.h"
#include "mod_manager/mods_toolbar_rules.h"
#include "mod_manager/ui/mod_menu_items.h"
#include "utils/logging.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/context_menu/menu_icons.h"
#include "widgets/context_menu/overflow_menu.h"
#include "widgets/controls/control_theme.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/export/ui/export_or_copy_dialog.h"
#include "widgets/icons/halyx_icons.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Default for toolbarIcon. The updates entry of the group header passes 16 instead.
constexpr int toolbarMenuIconSize = 18;

// The colour is taken from the host's theme at the time of the call, so an icon already made keeps
// its colour until the menu is built again.
QIcon toolbarIcon(QWidget* host, const char* name, int size = toolbarMenuIconSize) {
    return halyxIcon(QString::fromLatin1(name), controlThemeData(host).iconColor, size);
}

// Takes a function from old to new settings rather than a finished value. Callers copy the
// settings they are handed and alter one field, which leaves the other fields as they were in that
// argument. The update is not awaited, so code after this call must not count on the new value
// being in place.
void changeSettings(ProviderContainer& container, std::function<Settings(const Settings&)> change) {
    container.notifier(appSettings).updateUnawaited(change);
}

// A checkbox entry's effect: the setting's negation, read when chosen.
void flipSetting(ProviderContainer& container, bool Settings::*field) {
    // The field pointer is captured by value because this function may have returned by the time
    // the change runs.
    changeSettings(container, [field](const Settings& settings) {
        Settings changed = settings;
        changed.*field = !(settings.*field);
        return changed;
    });
}

// Gives the text of the submenu's parent entry, which states the current choice and so differs
// from the wording of the choices inside it.
QString updatesVisibilityLabel(ModsGridUpdateVisibility visibility) {
    switch (visibility) {
    case ModsGridUpdateVisibility::showAll: return appText("modsToolbar.showingUpdatesAll"_msg);
    case ModsGridUpdateVisibility::showUnmuted: return appText("modsToolbar.showingUpdates"_msg);
    case ModsGridUpdateVisibility::hide: break;
    }
    // Both hide and a value outside the enum end here, so there is a label in every case. With no
    // default case, the compiler can still warn when a new enumerator is not handled.
    return appText("modsToolbar.notShowingUpdates"_msg);
}

// The three visibility choices, the current one marked.
ContextMenuEntries visibilityChoices(ProviderContainer& container, QWidget* host, ModsGridUpdateVisibility current) {
    // The array order is the order in the menu. A new visibility value needs a row here and a case
    // in updatesVisibilityLabel.
    const std::pair<ModsGridUpdateVisibility, MessageId> choices[] = {
        {ModsGridUpdateVisibility::showUnmuted, "modsToolbar.showUnmuted"_msg},
        {ModsGridUpdateVisibility::showAll, "modsToolbar.showAll"_msg},
        {ModsGridUpdateVisibility::hide, "modsToolbar.dontShow"_msg},
    };
    ContextMenuEntries entries;
    for (const auto& [value, label] : choices) {
        // Exactly the row equal to current gets the mark; the others get an empty icon. With
        // current set to hide, the first two rows are unmarked and the third is marked.
        const QIcon mark = value == current ? menuCheckMarkIcon(controlThemeData(host).iconColor, 16) : QIcon();
        entries.append(std::make_shared<MenuItem>(
            appText(label),
            [&container, value] {
                // The chosen value is captured by copy, since the choices array is gone once the
                // menu has been built.
                changeSettings(container, [value](const Settings& settings) {
                    Settings changed = settings;
                    changed.modsGridUpdateVisibility = value;
                    return changed;
                });
            },
            mark));
    }
    return entries;
}

// Makes a checkbox entry for one boolean setting, named by its member pointer, so the mark shown
// and the field flipped cannot drift apart. The index becomes the entry's position value through
// toEntry.
std::shared_ptr<ContextMenuEntry> toggle(ProviderContainer& container, int index, MessageId title,
                                         std::optional<MessageId> tooltip, bool Settings::*field) {
    // Used for the mark alone; the tap negates the value found at that time. If the box was drawn
    // unchecked and the setting has since become true elsewhere, choosing the entry sets it to
    // false.
    const bool checked = container.read(appSettings).*field;
    OverflowMenuCheckItem item;
    item.title = appText(title);
    item.checked = checked;
    if (tooltip) item.tooltip = appText(*tooltip);
    item.onTap = [&container, field] { flipSetting(container, field); };
    return item.toEntry(index);
}

// Returns the list by value, so a caller can keep iterating over its copy while the state changes.
QList<Mod> allMods(ProviderContainer& container) { return container.read(ModState::mods); }

// Shared by the enable and disable dialogs: enable picks the manager call and the action's title,
// and the message ids supply the rest. It returns the dialog without showing it, which is left to
// the caller.
QDialog* allModsDialog(ProviderContainer& container, QWidget* host, MessageId title, MessageId question,
                       std::optional<MessageId> detail, MessageId confirm, bool enable) {
    // A snapshot for the question's text. If the dialog opens with 12 mods and a 13th arrives
    // before confirming, the question still says 12 but the action covers 13.
    const int count = allMods(container).size();
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(appText(question).arg(count)));
    if (detail) {
        layout->addSpacing(16);
        auto* label = new QLabel(appText(*detail));
        label->setWordWrap(true);
        QFont font = label->font();
        // Scales a copy of the label's own font, so the detail keeps its family and style and is a
        // tenth larger.
        font = scaledFont(font, 1.1);
        label->setFont(font);
        layout->addWidget(label);
    }
    AlertDialogOptions options;
    options.title = appText(title);
    options.widget = body;
    options.actions = QList<DialogAction>{
        {appText("modsToolbar.cancel"_msg), {}},
        {appText(confirm),
         [&container, host = QPointer<QWidget>(host), enable] {
             // The context is filled on confirming, not when the dialog is built. The host comes
             // from a QPointer, so it is null here if that widget was destroyed in the meantime.
             ModMenuContext context;
             context.container = &container;
             context.host = host;
             runModMenuAction(context,
                              appText(enable ? "modsToolbar.enableAllTitle"_msg : "modsToolbar.disableAllTitle"_msg),
                              [&container, enable]() -> QCoro::Task<> {
                                  // Read when confirmed: the list may have changed while the dialog was open.
                                  const QList<Mod> mods = allMods(container);
                                  auto& manager = container.notifier(modManager);
                                  // The list is a local of the coroutine, so it stays alive across
                                  // the co_await. Nothing captured by the lambda is read after
                                  // that suspension point.
                                  auto task = enable ? manager.enableMultiple(mods) : manager.disableMultiple(mods);
                                  co_await task;
                              });
         }},
    };
    return createAlertDialog(host, std::move(options));
}

}  // namespace

// Turns the kinds listed by overflowEntries into menu entries, in the order given. The running
// index numbers entries but not dividers: a toggle, a divider and another toggle get 0, none and
// 1.
ContextMenuEntries buildModsOverflowEntries(ProviderContainer& container, QWidget* host, ModsOverflowHooks hooks) {
    const Settings& settings = container.read(appSettings);
    ContextMenuEntries entries;
    int index = 0;
    // Captures by reference, which holds because it is called only while this function runs. The
    // onTap it receives outlives the call, so that closure must not refer to locals here.
    const auto action = [&](MessageId title, const char* icon, std::function<void()> onTap) {
        OverflowMenuItem item{appText(title), toolbarIcon(host, icon), std::move(onTap)};
        entries.append(item.toEntry(index++));
    };
    // Which entries appear, and in what order, is decided from the grid state by overflowEntries.
    // The switch only says how to build each kind.
    for (OverflowEntry kind : overflowEntries(settings.modsGridState)) {
        switch (kind) {
        case OverflowEntry::pinFavorites:
            entries.append(
                toggle(container, index++, "modsToolbar.pinFavorites"_msg, std::nullopt, &Settings::pinFavorites));
            break;
        case OverflowEntry::colorful:
            entries.append(toggle(container, index++, "modsToolbar.colorful"_msg, "modsToolbar.colorfulTip"_msg,
                                  &Settings::modsGridColorful));
            break;
        case OverflowEntry::highContrast:
            entries.append(toggle(container, index++, "modsToolbar.highContrast"_msg, "modsToolbar.highContrastTip"_msg,
                                  &Settings::modsGridHighContrastEnableButton));
            break;
        case OverflowEntry::showDataWarnings:
            entries.append(toggle(container, index++, "modsToolbar.dataWarnings"_msg, "modsToolbar.dataWarningsTip"_msg,
                                  &Settings::modsGridShowDataWarnings));
            break;
        case OverflowEntry::repeatModsInEachCategory:
            entries.append(toggle(container, index++, "modsToolbar.repeatMods"_msg, "modsToolbar.repeatModsTip"_msg,
                                  &Settings::modsGridShowModInAllCategories));
            break;
        // The three divider kinds look the same and leave the index untouched.
        case OverflowEntry::divider1:
        case OverflowEntry::divider2:
        case OverflowEntry::divider3: entries.append(std::make_shared<MenuDivider>()); break;
        case OverflowEntry::updatesVisibility: {
            // The parent entry has an empty handler; its effect lies in the child items. Its label
            // tells the current visibility without opening the submenu.
            auto submenu = std::make_shared<MenuItem>(updatesVisibilityLabel(settings.modsGridUpdateVisibility),
                                                      std::function<void()>{},
                                                      toolbarIcon(host, "assets/images/icon-update-badge.svg"));
            submenu->items = visibilityChoices(container, host, settings.modsGridUpdateVisibility);
            // Set by hand because this entry is made directly as a MenuItem, while the others
            // receive their index through toEntry.
            submenu->value = index++;
            entries.append(submenu);
            break;
        }
        case OverflowEntry::enableAll:
            // The host is held in a QPointer and checked when chosen, since the widget may be
            // destroyed after the menu was built. In that case no dialog is made.
            action("modsToolbar.enableAll"_msg, "power", [&container, host = QPointer<QWidget>(host)] {
                if (host) showDialog(createEnableAllModsDialog(container, host));
            });
            break;
        case OverflowEntry::disableAll:
            action("modsToolbar.disableAll"_msg, "close", [&container, host = QPointer<QWidget>(host)] {
                if (host) showDialog(createDisableAllModsDialog(container, host));
            });
            break;
        case OverflowEntry::copyEnabled:
            action("modsToolbar.copyEnabled"_msg, "assets/images/icon-copy.svg",
                   [&container, host = QPointer<QWidget>(host)] {
                       QList<Mod> enabled;
                       // Filters when the entry is chosen, so mods enabled since the menu was
                       // built are included.
                       for (const Mod& mod : allMods(container)) {
                           if (mod.isEnabledOnUi()) enabled.append(mod);
                       }
                       copyModListToClipboardFromMods(container, enabled, host.data());
                   });
            break;
        case OverflowEntry::copyAll:
            action("modsToolbar.copyAll"_msg, "assets/images/icon-clone.svg",
                   [&container, host = QPointer<QWidget>(host)] {
                       copyModListToClipboardFromMods(container, allMods(container), host.data());
                   });
            break;
        case OverflowEntry::exportCsv:
            action("modsToolbar.exportCsv"_msg, "assets/images/icon-export-horiz.svg",
                   [&container, host = QPointer<QWidget>(host), gridCsv = hooks.gridCsv] {
                       // An unset hook and a hook that returns nothing are treated alike: no
                       // dialog opens. The grid's CSV is taken before the dialog is shown, so that
                       // choice exports the grid as it was at the click, while the all-mods text
                       // is produced when the dialog asks for it.
                       const std::optional<QString> grid = gridCsv ? gridCsv() : std::nullopt;
                       if (!host || !grid) return;
                       auto task = showExportOrCopyDialog(
                           host, QStringLiteral("mod"), [grid] { return *grid; },
                           [&container] { return container.notifier(modManager).allModsAsCsv(); });
                   });
            break;
        case OverflowEntry::manageCategories:
            // Copies the hook out of hooks, a parameter that is gone when the entry is chosen. An
            // empty hook leaves the entry visible but without effect.
            action("modsToolbar.manageCategories"_msg, "settings", [manage = hooks.manageCategories] {
                if (manage) manage();
            });
            break;
        }
    }
    return entries;
}

// Offers the same visibility choices as the overflow menu, plus the enabled-only switch. The
// closing divider sets them off from whatever entries are placed after them.
ContextMenuEntries buildUpdatesGroupHeaderEntries(ProviderContainer& container, QWidget* host) {
    const Settings& settings = container.read(appSettings);
    auto visibility = std::make_shared<MenuItem>(appText("modsToolbar.updatesVisibility"_msg), std::function<void()>{},
                                                 toolbarIcon(host, "assets/images/icon-update-badge.svg", 16));
    visibility->items = visibilityChoices(container, host, settings.modsGridUpdateVisibility);
    // The label is the opposite of the setting, which says whether disabled mods are shown. With
    // the setting false the entry carries the check; choosing it makes the setting true, and the
    // next menu shows no check.
    auto onlyEnabled = std::make_shared<MenuItem>(
        appText("modsToolbar.onlyEnabled"_msg),
        [&container] { flipSetting(container, &Settings::modsGridUpdatesShowDisabledMods); },
        settings.modsGridUpdatesShowDisabledMods ? QIcon() : toolbarIcon(host, "check"));
    return {visibility, onlyEnabled, std::make_shared<MenuDivider>()};
}

// The function may be empty: the entry is still returned, and choosing it then does nothing.
std::shared_ptr<MenuItem> buildManageCategoriesHeaderEntry(QWidget* host, std::function<void()> manageCategories) {
    return std::make_shared<MenuItem>(
        appText("modsToolbar.manageCategories"_msg),
        [manageCategories] {
            if (manageCategories) manageCategories();
        },
        toolbarIcon(host, "settings"));
}

// Flips the same setting as the overflow menu's repeat toggle, so a change made in either shows in
// the other when it is next built. Here the state is shown by the icon of a plain MenuItem, not by
// a checkbox entry.
std::shared_ptr<MenuItem> buildRepeatModsInEachCategoryEntry(ProviderContainer& container, QWidget* host) {
    const bool on = container.read(appSettings).modsGridShowModInAllCategories;
    return std::make_shared<MenuItem>(
        appText("modsToolbar.repeatMods"_msg),
        [&container] { flipSetting(container, &Settings::modsGridShowModInAllCategories); },
        on ? menuCheckMarkIcon(controlThemeData(host).iconColor, 16) : QIcon());
}

// Passes a detail text, so this dialog has a second, wrapped paragraph under the question. The
// caller must show the returned dialog.
QDialog* createEnableAllModsDialog(ProviderContainer& container, QWidget* host) {
    return allModsDialog(container, host, "modsToolbar.enableAllTitle"_msg, "modsToolbar.enableAllQuestion"_msg,
                         "modsToolbar.enableAllDetail"_msg, "modsToolbar.enableAllConfirm"_msg, true);
}

// Passes no detail, so the body holds just the question with its mod count.
QDialog* createDisableAllModsDialog(ProviderContainer& container, QWidget* host) {
    return allModsDialog(container, host, "modsToolbar.disableAllTitle"_msg, "modsToolbar.disableAllQuestion"_msg,
                         std::nullopt, "modsToolbar.disableAllConfirm"_msg, false);
}
