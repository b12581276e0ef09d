/*
 * Turns the category store into menu entries for one mod, for a batch of mods or for a single
 * category, and opens the dialogs behind some of them. The store is read once while a menu is
 * built, so the entries show that moment. Actions keep the container pointer and ids and fetch the
 * notifier only when they run, which means the container must outlive the menus. The mod menu
 * nests the entries of its primary category, and both the mod and batch menus end with the same
 * manage and tick list.
 */
#include "mod_tag_manager/ui/category_menus.h"

#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "mod_tag_manager/category_auto_color.h"
#include "mod_tag_manager/category_icon_palette.h"
#include "mod_tag_manager/category_manager.h"
#include "mod_tag_manager/ui/category_icon_picker.h"
#include "widgets/category_icon_widget.h"
#include "mod_tag_manager/ui/category_management_popup.h"
#include "mod_tag_manager/ui/create_category_dialog.h"
#include "widgets/controls/control_theme.h"
#include "widgets/icons/halyx_icons.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// Caps the icons listed directly in the submenu; the rest of the palette is reached through the
// entry that opens the picker.
constexpr int maxOfferedIcons = 10;

// Null both when the context has no container and when the provider has no value yet. The menu
// builders take either case as nothing to show.
const CategoryStore* storeOf(const CategoryMenuContext& context) {
    return context.container ? context.container->read(categoryManagerProvider).valueOrNull() : nullptr;
}

// Dereferences the container unchecked, so call it only after storeOf has returned a store.
CategoryManagerNotifier& managerOf(const CategoryMenuContext& context) {
    return context.container->notifier(categoryManagerProvider);
}

// Tinted with the theme of the context widget, so the icon colour is fixed when the menu is built.
QIcon menuIcon(const char* name, const CategoryMenuContext& context) {
    return halyxIcon(QLatin1String(name), controlThemeData(context.context).iconColor, 20);
}

// The mark before a category's name: its icon, else a dot of its colour, else nothing.
std::function<QWidget*()> categoryLeading(const Category& category) {
    // An icon wins over a colour, and the colour then only tints it. The result is a factory and
    // not a widget, so each call makes a fresh one; it captures copies because the category may be
    // gone by then.
    if (category.icon) {
        return [icon = *category.icon, color = category.color] { return categoryIconWidget(icon, color, 16); };
    }
    if (category.color) {
        return [color = *category.color] {
            auto* dot = new QWidget();
            dot->setFixedSize(16, 16);
            dot->setAttribute(Qt::WA_TranslucentBackground);
            // A paint hook that avoids a named widget subclass. It declares no signals or slots,
            // so it needs no Q_OBJECT and can live inside the lambda.
            struct Painter : QObject {
                QColor color;
                bool eventFilter(QObject* watched, QEvent* event) override {
                    if (event->type() == QEvent::Paint) {
                        QPainter painter(static_cast<QWidget*>(watched));
                        painter.setRenderHint(QPainter::Antialiasing);
                        painter.setPen(Qt::NoPen);
                        painter.setBrush(color);
                        // Radius 4 around (8, 8) gives an 8 pixel dot in the 16 pixel box, the
                        // same box size the icon gets, so names after either mark line up.
                        painter.drawEllipse(QPointF(8, 8), 4, 4);
                        // Returning true stops the event here, so the widget's own painting
                        // doesn't run afterwards.
                        return true;
                    }
                    return false;
                }
            };
            auto* painter = new Painter();
            painter->color = color;
            // The dot owns its filter, so both are destroyed together.
            painter->setParent(dot);
            dot->installEventFilter(painter);
            return dot;
        };
    }
    // An empty function, not one returning null: callers can test it before calling.
    return {};
}

// A mod without an entry in the store yields an empty set, the same as one whose list is empty.
QSet<QString> assignedIds(const CategoryStore& store, const QString& modId) {
    QSet<QString> ids;
    if (const QList<ModCategoryAssignment>* assignments = store.modAssignments.find(modId)) {
        for (const ModCategoryAssignment& assignment : *assignments) ids.insert(assignment.categoryId);
    }
    return ids;
}

// A palette colour as a swatch; the category's current colour is the wide one.
class CategoryColorMenuItem final : public ContextMenuItem {
public:
    // The action goes in through the body because onSelected belongs to the base class and can't
    // be set in the initialiser list.
    CategoryColorMenuItem(QColor color, bool isSelected, std::function<void()> action)
        : color(std::move(color)), isSelected(isSelected) {
        onSelected = std::move(action);
    }

    QColor color;
    bool isSelected;

    // The row is a plain widget whose look comes entirely from the filter installed on it. The
    // filter gets copies of the colour and the flag, so it doesn't depend on this item after the
    // build.
    QWidget* build(ContextMenuState&) override {
        auto* row = new QWidget();
        row->setObjectName(QStringLiteral("categoryColorItem"));
        row->setFixedHeight(32);
        row->setMinimumWidth(48);
        row->setAttribute(Qt::WA_TranslucentBackground);
        row->installEventFilter(new SwatchPainter(row, color, isSelected));
        return row;
    }

private:
    struct SwatchPainter : QObject {
        SwatchPainter(QObject* parent, QColor color, bool wide) : QObject(parent), color(color), wide(wide) {}
        QColor color;
        bool wide;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() != QEvent::Paint) return false;
            QPainter painter(static_cast<QWidget*>(watched));
            const QSizeF swatch = wide ? QSizeF(32, 16) : QSizeF(12, 12);
            // The centre is an 8 pixel margin plus half the wide swatch: 8 + 16 = 24. A selected
            // swatch spans x 8 to 40 and a normal one 18 to 30, so they share one column.
            const QPointF centre(8 + 16, 16);
            painter.fillRect(QRectF(centre - QPointF(swatch.width() / 2, swatch.height() / 2), swatch), color);
            return true;
        }
    };
};

// An icon of the palette, drawn dimmed.
class CategoryIconMenuItem final : public ContextMenuItem {
public:
    CategoryIconMenuItem(CategoryIcon icon, std::function<void()> action) : icon(std::move(icon)) {
        onSelected = std::move(action);
    }

    CategoryIcon icon;

    QWidget* build(ContextMenuState&) override {
        auto* row = new QWidget();
        row->setObjectName(QStringLiteral("categoryIconItem"));
        row->setFixedHeight(32);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 0, 4, 0);
        // The 0.7 opacity is what dims the icon. The category's own colour isn't used here, so the
        // offered icons all look alike.
        QWidget* view =
            categoryIconWidget(icon, colorWithOpacity(controlThemeData(nullptr).colorScheme.onSurface, 0.7), 20, row);
        layout->addWidget(view, 0, Qt::AlignCenter);
        return row;
    }
};

// Handed out as a shared pointer so callers can still set items, padding or leading on the entry
// after creating it.
std::shared_ptr<MenuItem> menuItem(const QString& label, std::function<void()> action, QIcon icon = {}) {
    return std::make_shared<MenuItem>(label, std::move(action), std::move(icon));
}

// The picker starts from the icon in the given copy of the category, but the callback keeps only
// the id, so the choice is applied to the stored category and not to that copy.
void openIconPickerFor(const CategoryMenuContext& context, const Category& category, const Mod& mod) {
    ProviderContainer* container = context.container;
    const QString id = category.id;
    showCategoryIconPicker(context.context, category.icon, mod, [container, id](std::optional<CategoryIcon> icon) {
        container->notifier(categoryManagerProvider).updateCategory(id, CategoryChanges::iconOrClear(icon));
    });
}

// "Manage Categories...", then "Choose Categories": one check entry per category, ticked when
// every one of `modIds` carries it; a tick adds it to all of them, clearing it removes it.
void appendManageAndChooseEntries(ContextMenuEntries& entries, const CategoryMenuContext& context,
                                  const QList<Category>& categories, const QSet<QString>& ticked,
                                  const QStringList& modIds) {
    // The callback is copied into the entry, so the context itself needn't live as long as the
    // menu.
    entries.append(menuItem(appText("categoryViews.menu.manageCategories"_msg), context.manageCategories,
                            menuIcon("settings", context)));
    entries.append(std::make_shared<MenuDivider>());
    entries.append(std::make_shared<MenuHeader>(appText("categoryViews.menu.chooseCategories"_msg), true));
    ProviderContainer* container = context.container;
    for (const Category& category : categories) {
        const QString id = category.id;
        auto item = std::make_shared<CheckableMenuItem>(ticked.contains(id), category.name);
        // The tick has flipped when this runs: it says what the player wants now.
        CheckableMenuItem* self = item.get();
        // The lambda is stored in the item it refers to, so it holds a raw pointer. Capturing the
        // shared pointer would make the item own itself and never be freed.
        item->onSelected = [container, modIds, id, self] {
            CategoryManagerNotifier& notifier = container->notifier(categoryManagerProvider);
            for (const QString& modId : modIds) {
                // The tick is one state for the whole batch: with three mods of which one carries
                // the category, the entry starts clear, and ticking it calls the add for all
                // three.
                if (self->isChecked) {
                    notifier.addCategoryToMod(modId, id, false);
                } else {
                    notifier.removeCategoryFromMod(modId, id);
                }
            }
        };
        item->leading = categoryLeading(category);
        entries.append(item);
    }
}

}  // namespace

CategoryMenuContext categoryMenuContext(QWidget* context, ProviderContainer& container) {
    CategoryMenuContext menuContext;
    menuContext.context = context;
    menuContext.container = &container;
    // Scans the current mod list on each call and returns a copy, so a result doesn't follow later
    // changes to the list. The container is captured by reference.
    menuContext.findMod = [&container](const QString& modId) -> std::optional<Mod> {
        for (const Mod& mod : container.read(ModState::mods)) {
            if (mod.id() == modId) return mod;
        }
        return std::nullopt;
    };
    QPointer<QWidget> guard(context);
    // The widget can be destroyed while the menu entry still exists. The guard turns null then,
    // and picking the entry does nothing.
    menuContext.manageCategories = [guard, &container] {
        if (guard) showCategoryManagementPopup(guard, container);
    };
    return menuContext;
}

// A null list means no categories are known, and the full palette is returned. The category's own
// icon stays on offer: if A uses a star and B a heart, the list for A lacks the heart but keeps
// the star.
QList<CategoryIcon> unusedCategoryIcons(const QList<Category>* categories, const Category& category) {
    QList<CategoryIcon> icons = allCategoryIcons();
    if (!categories) return icons;
    QList<CategoryIcon> used;
    for (const Category& other : *categories) {
        if (other.id != category.id && other.icon) used.append(*other.icon);
    }
    icons.removeIf([&](const CategoryIcon& icon) { return used.contains(icon); });
    return icons;
}

// Builds the colour and icon submenus first, then returns them after the rename entry. It works
// without a store, in which case no icon counts as taken.
ContextMenuEntries buildCategoryContextMenuEntries(const CategoryMenuContext& context, const Category& category,
                                                   const Mod& mod) {
    ProviderContainer* container = context.container;
    QWidget* where = context.context;
    const QString id = category.id;
    // Shared by the entries below. Each passes a change set naming just the field it touches, and
    // the category is found by id when the entry is picked.
    const auto update = [container, id](CategoryChanges changes) {
        container->notifier(categoryManagerProvider).updateCategory(id, std::move(changes));
    };

    ContextMenuEntries colors;
    {
        // Clearing needs its own flag, since an unset colour in the change set can't be told apart
        // from a colour left alone. The label is empty, so the entry is recognised by its icon.
        auto clear = menuItem(
            QString(), [update] { update(CategoryChanges{.clearColor = true}); }, menuIcon("clear", context));
        clear->padding = QMargins(4, 0, 0, 0);
        colors.append(clear);
    }
    for (QRgb rgb : categoryAutoColorPalette()) {
        // fromRgba takes the alpha from the value, so a palette entry must carry its alpha byte or
        // its swatch would be invisible.
        const QColor color = QColor::fromRgba(rgb);
        // The category's colour goes through storedCategoryColor before the comparison, while the
        // palette colour is taken as it is. The first test guards the dereference and leaves a
        // colourless category with no swatch selected.
        const bool selected = category.color && storedCategoryColor(*category.color) == color;
        colors.append(std::make_shared<CategoryColorMenuItem>(
            color, selected, [update, color] { update(CategoryChanges{.color = color}); }));
    }
    auto colorMenu = menuItem(appText("categoryViews.menu.categoryColor"_msg), {}, menuIcon("palette", context));
    colorMenu->items = colors;

    ContextMenuEntries icons;
    icons.append(menuItem(
        appText("categoryViews.none"_msg), [update] { update(CategoryChanges{.clearIcon = true}); },
        menuIcon("clear", context)));
    const CategoryStore* store = storeOf(context);
    const QList<CategoryIcon> unused = unusedCategoryIcons(store ? &store->categories : nullptr, category);
    // Offers the first icons in palette order: with 25 unused icons ten are listed, with four just
    // those four.
    for (qsizetype i = 0; i < std::min<qsizetype>(maxOfferedIcons, unused.size()); ++i) {
        const CategoryIcon icon = unused[i];
        icons.append(
            std::make_shared<CategoryIconMenuItem>(icon, [update, icon] { update(CategoryChanges{.icon = icon}); }));
    }
    // Used twice: by the last entry of the submenu and by the submenu's parent entry, so the
    // parent has an action of its own. The colour parent is given an empty one.
    const auto openPicker = [context, category, mod] { openIconPickerFor(context, category, mod); };
    icons.append(menuItem(appText("categoryViews.menu.allIcons"_msg), openPicker, menuIcon("apps", context)));
    auto iconMenu =
        menuItem(appText("categoryViews.menu.categoryIcon"_msg), openPicker, menuIcon("emoji-symbols", context));
    iconMenu->items = icons;

    auto rename = menuItem(
        appText("categoryViews.rename"_msg),
        [where, container, category] { showRenameCategoryDialog(where, *container, category); },
        menuIcon("edit", context));
    return {rename, colorMenu, iconMenu};
}

// Builds the menu of a single mod. The sections for the primary category appear only when the mod
// has assignments; adding, managing and ticking categories are offered regardless. Without a store
// the result is empty.
ContextMenuEntries buildCategoryMenuItems(const CategoryMenuContext& context, const QString& modId) {
    const CategoryStore* store = storeOf(context);
    if (!store) return {};
    CategoryManagerNotifier& manager = managerOf(context);
    const QList<Category> categories = manager.getAllCategories();
    const QList<ModCategoryAssignment> assignments = manager.getAssignmentsForMod(modId);
    QSet<QString> assigned;
    QString primaryId;
    for (const ModCategoryAssignment& assignment : assignments) {
        assigned.insert(assignment.categoryId);
        // If several assignments are flagged as primary, the first one in the list counts.
        if (assignment.isPrimary && primaryId.isEmpty()) primaryId = assignment.categoryId;
    }
    // Stays empty when no assignment is primary or when the primary id matches no known category;
    // the section title below depends on this.
    std::optional<Category> primary;
    for (const Category& category : categories) {
        if (category.id == primaryId) {
            primary = category;
            break;
        }
    }
    const std::optional<Mod> found = context.findMod ? context.findMod(modId) : std::nullopt;
    const Mod mod = found.value_or(Mod(modId, false, {}));
    // The header falls back step by step: the variant's name, then the variant's id, then the id
    // passed in when there is no variant.
    QString header = modId;
    if (const std::optional<ModVariant> variant = mod.findFirstEnabledOrHighestVersion()) {
        header = variant->modInfo.name.value_or(variant->modInfo.id);
    }

    ProviderContainer* container = context.container;
    ContextMenuEntries entries;
    entries.append(std::make_shared<MenuHeader>(header));
    entries.append(std::make_shared<MenuDivider>());
    if (!assigned.isEmpty()) {
        entries.append(std::make_shared<MenuHeader>(appText("categoryViews.menu.setPrimary"_msg), true));
        for (const Category& category : categories) {
            // Walking the categories and skipping the unassigned ones keeps the store's category
            // order, not the order in which the mod received them.
            if (!assigned.contains(category.id)) continue;
            const QString id = category.id;
            entries.append(menuItem(
                category.name,
                [container, modId, id] { container->notifier(categoryManagerProvider).setPrimaryCategory(modId, id); },
                category.id == primaryId ? menuIcon("check", context) : QIcon()));
        }
        entries.append(std::make_shared<MenuDivider>());
        entries.append(std::make_shared<MenuHeader>(primary
                                                        ? appText("categoryViews.menu.manage"_msg).arg(primary->name)
                                                        : appText("categoryViews.menu.selectPrimary"_msg),
                                                    true));
        // Appended flat into this menu, not as a submenu, beneath the header that names the
        // primary category.
        if (primary) entries.append(buildCategoryContextMenuEntries(context, *primary, mod));
        entries.append(std::make_shared<MenuDivider>());
    }
    QWidget* where = context.context;
    entries.append(menuItem(
        appText("categoryViews.menu.addCategory"_msg),
        [where, container, mod, modId] {
            // The category exists only once the dialog reports it, so assigning it to the mod has
            // to happen in this callback.
            showCreateCategoryDialog(
                where, mod,
                [container, modId](const Category& created) {
                    container->notifier(categoryManagerProvider).addCategoryToMod(modId, created.id, true);
                },
                *container);
        },
        menuIcon("add", context)));
    appendManageAndChooseEntries(entries, context, categories, assigned, {modId});
    return entries;
}

// Builds the menu for a selection of mods. A category is ticked only if the whole selection has
// it: mods with {A, B} and {B, C} give {B}. An empty selection ticks nothing.
ContextMenuEntries buildCategoryBatchMenuEntries(const CategoryMenuContext& context, const QSet<QString>& modIds,
                                                 bool includeHeader) {
    const CategoryStore* store = storeOf(context);
    if (!store) return {};
    const QList<Category> categories = managerOf(context).getAllCategories();
    QSet<QString> onAll;
    bool first = true;
    for (const QString& modId : modIds) {
        const QSet<QString> ids = assignedIds(*store, modId);
        // The first mod's set has to be taken over as it is. Intersecting with the initially empty
        // set would leave it empty for good.
        if (first) {
            onAll = ids;
            first = false;
        } else {
            onAll.intersect(ids);
        }
    }
    QStringList ids(modIds.begin(), modIds.end());
    // A QSet has no defined order, so sorting makes the order in which mods are changed
    // repeatable.
    ids.sort();

    ProviderContainer* container = context.container;
    ContextMenuEntries entries;
    if (includeHeader) {
        entries.append(
            std::make_shared<MenuHeader>(appText("categoryViews.menu.modsSelected"_msg).arg(modIds.size()), true));
        entries.append(std::make_shared<MenuDivider>());
    }
    entries.append(std::make_shared<MenuHeader>(appText("categoryViews.menu.setPrimary"_msg), true));
    for (const Category& category : categories) {
        const QString id = category.id;
        // Hands over the whole list in one call, unlike the tick entries, which go mod by mod.
        auto item = menuItem(category.name, [container, ids, id] {
            container->notifier(categoryManagerProvider).moveModsToCategory(ids, id);
        });
        item->leading = categoryLeading(category);
        entries.append(item);
    }
    entries.append(std::make_shared<MenuDivider>());
    appendManageAndChooseEntries(entries, context, categories, onAll, ids);
    return entries;
}

// Without a store the menu has no entries and just a small padding. Otherwise its height is
// limited to 80 percent of the window, for example 800 pixels in a window 1000 high.
ContextMenu buildCategoryCellContextMenu(const CategoryMenuContext& context, const QString& modId) {
    ContextMenu menu;
    if (!storeOf(context)) {
        menu.padding = QMarginsF(4, 4, 4, 4);
        return menu;
    }
    menu.entries = buildCategoryMenuItems(context, modId);
    if (context.context) menu.maxHeight = context.context->window()->height() * 0.8;
    return menu;
}

ContextMenu buildCategoryBatchContextMenu(const CategoryMenuContext& context, const QSet<QString>& modIds) {
    ContextMenu menu;
    // The header is included by default. Without a store the entries come back empty, but the
    // height limit is still set.
    menu.entries = buildCategoryBatchMenuEntries(context, modIds);
    if (context.context) menu.maxHeight = context.context->window()->height() * 0.8;
    return menu;
}

QWidget* showRenameCategoryDialog(QWidget* context, ProviderContainer& container, const Category& category) {
    // Parented to the window and not the context widget, so the dialog survives if that widget is
    // rebuilt while it is open.
    auto* dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("renameCategoryDialog"));
    // The dialog deletes itself once closed, so a caller must not use the returned pointer after
    // that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(appText("categoryViews.renameTitle"_msg).arg(category.name));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(dialog->windowTitle(), dialog));
    auto* field = new QLineEdit(category.name, dialog);
    field->setPlaceholderText(appText("categoryViews.categoryName"_msg));
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(appText("dialogs.cancel"_msg), QDialogButtonBox::RejectRole);
    // The action role makes the button box emit no accepted signal for this button, which leaves
    // submit as the one way to save.
    QPushButton* rename = buttons->addButton(appText("categoryViews.rename"_msg), QDialogButtonBox::ActionRole);
    // Enter submits through the field; a default button would submit a second time.
    for (QAbstractButton* button : buttons->buttons()) static_cast<QPushButton*>(button)->setAutoDefault(false);
    layout->addWidget(buttons);
    const QString id = category.id;
    // A name of spaces trims to nothing and closes the dialog without an update; "  Maps " is
    // saved as "Maps". The container is held by reference and must outlive the dialog.
    const auto submit = [dialog, field, &container, id] {
        const QString name = field->text().trimmed();
        if (!name.isEmpty())
            container.notifier(categoryManagerProvider).updateCategory(id, CategoryChanges{.name = name});
        dialog->accept();
    };
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Naming the dialog as the context object ends these connections with it, so submit can't run
    // on a destroyed dialog or field.
    QObject::connect(rename, &QPushButton::clicked, dialog, submit);
    QObject::connect(field, &QLineEdit::returnPressed, dialog, submit);
    // Shows the dialog window-modal and returns without waiting, so the result arrives only
    // through submit.
    dialog->open();
    field->setFocus();
    return dialog;
}
