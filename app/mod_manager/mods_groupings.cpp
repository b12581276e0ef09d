/*
 * Turns a mod into the group it falls into: a class here works out a group name to show and a sort
 * value to order by, and mods with equal sort values belong together. Most groupings read these
 * from the mod's displayed variant, so a mod without a variant gets the fallback name. The
 * category grouping asks the category store instead, fetching it anew on each call. It also goes
 * the other way, from a sort value back to a category, which is how icons, colours and drops find
 * their target. Names and values must therefore be made by the same rules in both directions.
 */
#include "mod_manager/mods_groupings.h"

#include "l10n/app_localizations.h"
#include "mod_tag_manager/category_manager.h"

#include <QSet>

// The one place where the base's members are compiled for Mod; the header's extern declaration
// makes other files rely on it, so without this line they would not link.
template class OxleGridGroup<Mod>;

namespace {

// None for a mod without any variant. Callers must test for that before reading a field, and then
// use their fallback group.
std::optional<ModInfo> shownModInfo(const Mod& mod) {
    const std::optional<ModVariant> variant = mod.findFirstEnabledOrHighestVersion();
    return variant ? std::optional<ModInfo>(variant->modInfo) : std::nullopt;
}

}  // namespace

UngroupedModGridGroup::UngroupedModGridGroup()
    : OxleGridGroup<Mod>(QStringLiteral("none"), QStringLiteral("None"), true) {}
QString UngroupedModGridGroup::displayName() const { return appText("modsPage.group.none"_msg); }
QString UngroupedModGridGroup::getGroupName(const Mod&, const std::optional<SortValue>&) const {
    return appText("modsPage.group.allMods"_msg);
}
// The same value for every mod, so they all land in a single group.
SortValue UngroupedModGridGroup::getGroupSortValue(const Mod&) const { return SortValue(1); }

// The key is the same text as defaultGroupByKey in mods_toolbar_rules.h, which is used when no
// grouping is stored; the two must change together.
EnabledStateModGridGroup::EnabledStateModGridGroup()
    : OxleGridGroup<Mod>(QStringLiteral("enabledState"), QStringLiteral("Enabled"), true) {}
QString EnabledStateModGridGroup::displayName() const { return appText("modsPage.group.enabledState"_msg); }
QString EnabledStateModGridGroup::getGroupName(const Mod& mod, const std::optional<SortValue>&) const {
    return mod.isEnabledOnUi() ? appText("modsPage.group.enabled"_msg) : appText("modsPage.group.disabled"_msg);
}
// Enabled mods get the lower number and so come first in ascending order. It asks the same
// isEnabledOnUi as the name does, so a group's title and its place cannot disagree.
SortValue EnabledStateModGridGroup::getGroupSortValue(const Mod& mod) const {
    return SortValue(mod.isEnabledOnUi() ? 0 : 1);
}

AuthorModGridGroup::AuthorModGridGroup()
    : OxleGridGroup<Mod>(QStringLiteral("author"), QStringLiteral("Author"), true) {}
QString AuthorModGridGroup::displayName() const { return appText("modsPage.group.author"_msg); }
QString AuthorModGridGroup::getGroupName(const Mod& mod, const std::optional<SortValue>&) const {
    const std::optional<ModInfo> info = shownModInfo(mod);
    return info && info->author ? *info->author : appText("modsPage.group.noAuthor"_msg);
}
// Lower-cased only here, while the name keeps its spelling: "Ann" and "ANN" both sort as "ann" and
// share a group, titled with one of the two spellings. A mod without an author gets an empty value
// rather than the translated fallback text.
SortValue AuthorModGridGroup::getGroupSortValue(const Mod& mod) const {
    const std::optional<ModInfo> info = shownModInfo(mod);
    return info && info->author ? SortValue(info->author->toLower()) : SortValue();
}

ModTypeModGridGroup::ModTypeModGridGroup()
    : OxleGridGroup<Mod>(QStringLiteral("modType"), QStringLiteral("Mod Type"), true) {}
QString ModTypeModGridGroup::displayName() const { return appText("modsPage.group.modType"_msg); }
// The order of the tests decides: a mod flagged both as utility and as total conversion counts as
// a utility.
QString ModTypeModGridGroup::getGroupName(const Mod& mod, const std::optional<SortValue>&) const {
    const std::optional<ModInfo> info = shownModInfo(mod);
    if (info && info->isUtility) return appText("modsPage.group.utility"_msg);
    if (info && info->isTotalConversion) return appText("modsPage.group.totalConversion"_msg);
    return appText("modsPage.group.other"_msg);
}
// Goes through getGroupName so that the precedence of the two flags is written down once. A mod
// with neither flag, or without a variant, takes the value that puts "Other" last.
SortValue ModTypeModGridGroup::getGroupSortValue(const Mod& mod) const {
    const std::optional<ModInfo> info = shownModInfo(mod);
    // The shown names themselves, so the order follows the language ("Other" aside).
    if (info && (info->isUtility || info->isTotalConversion)) return SortValue(getGroupName(mod, std::nullopt));
    return SortValue(modGroupLastSortValue);
}

GameVersionModGridGroup::GameVersionModGridGroup()
    : OxleGridGroup<Mod>(QStringLiteral("gameVersion"), QStringLiteral("Game Version"), true) {}
QString GameVersionModGridGroup::displayName() const { return appText("modsPage.group.gameVersion"_msg); }
QString GameVersionModGridGroup::getGroupName(const Mod& mod, const std::optional<SortValue>&) const {
    const std::optional<ModInfo> info = shownModInfo(mod);
    return info && info->gameVersion ? *info->gameVersion : appText("modsPage.group.unknown"_msg);
}
// Built from the shown name, so a mod without a game version sorts by the translated "unknown"
// text, not by a special value. A version stays text: "0.97a-RC5" becomes "0.97a-rc5".
SortValue GameVersionModGridGroup::getGroupSortValue(const Mod& mod) const {
    return SortValue(getGroupName(mod, std::nullopt).toLower());
}

// Any of the three functions may be left empty. Without store no mod has a category, without
// showModInAllCategories a mod stands in one group, and without moveModsToCategory a drop does
// nothing.
CategoryModGridGroup::CategoryModGridGroup(ModCategoryAccess access)
    : OxleGridGroup<Mod>(QStringLiteral("category"), QStringLiteral("Category"), true), access_(std::move(access)) {}

QString CategoryModGridGroup::displayName() const { return appText("modsPage.group.category"_msg); }

SortValue CategoryModGridGroup::sortValueForName(const QString& name) const {
    // A category the player named "Uncategorized" shares the group of the mods without one.
    if (name == appText("modsPage.group.uncategorized"_msg)) return SortValue(modGroupLastSortValue);
    // categoryFromSortValue lower-cases names in the same way to find the category again, so a
    // change here must be made there too. Categories named "Ships" and "SHIPS" both give "ships"
    // and share one group.
    return SortValue(name.toLower());
}

std::optional<Category> CategoryModGridGroup::categoryFromSortValue(const SortValue& groupSortValue) const {
    const CategoryStore* categories = store();
    // The kind is tested before text() is read, because group values can also be numbers or empty.
    if (categories == nullptr || groupSortValue.kind() != SortValue::Kind::text ||
        groupSortValue.text() == modGroupLastSortValue) {
        return std::nullopt;
    }
    for (const Category& category : categories->categories) {
        if (category.name.toLower() == groupSortValue.text()) return category;
    }
    return std::nullopt;
}

// With a group value the mod itself is not looked at: a mod whose primary category is "Ships" but
// which also stands under "Weapons" must give "Weapons" for the value "weapons". Without one, the
// primary category decides.
QString CategoryModGridGroup::getGroupName(const Mod& mod, const std::optional<SortValue>& groupSortValue) const {
    if (groupSortValue) {
        const std::optional<Category> category = categoryFromSortValue(*groupSortValue);
        return category ? category->name : appText("modsPage.group.uncategorized"_msg);
    }
    const CategoryStore* categories = store();
    const std::optional<Category> primary =
        categories ? primaryCategoryOf(*categories, mod.id()) : std::optional<Category>();
    return primary ? primary->name : appText("modsPage.group.uncategorized"_msg);
}

// A mod without a category takes the same road: its name is the translated "Uncategorized", which
// sortValueForName turns into the value that sorts last.
SortValue CategoryModGridGroup::getGroupSortValue(const Mod& mod) const {
    return sortValueForName(getGroupName(mod, std::nullopt));
}

// Never returns an empty list, which categoryForGroup relies on when it takes the first value.
// With the option off, or with fewer than two categories, the list holds just the primary
// category's value.
QList<SortValue> CategoryModGridGroup::getAllGroupSortValues(const Mod& mod) const {
    const CategoryStore* categories = store();
    if (categories != nullptr && access_.showModInAllCategories && access_.showModInAllCategories()) {
        const QList<Category> all = categoriesForMod(*categories, mod.id());
        if (all.size() >= 2) {
            QList<SortValue> values;
            for (const Category& category : all) {
                const SortValue value = sortValueForName(category.name);
                // Two categories can share a value, for instance when their names differ only in
                // case; the mod must then appear once in that group, not twice.
                if (!values.contains(value)) values.append(value);
            }
            return values;
        }
    }
    return {getGroupSortValue(mod)};
}

std::optional<Category> CategoryModGridGroup::iconCategory(const Mod& mod,
                                                           const std::optional<SortValue>& groupSortValue) const {
    if (groupSortValue) return categoryFromSortValue(*groupSortValue);
    const CategoryStore* categories = store();
    if (categories == nullptr) return std::nullopt;
    const std::optional<Category> primary = primaryCategoryOf(*categories, mod.id());
    // A category carrying the "Uncategorized" name shares its group with mods that have no
    // category, so its icon and colour must not stand for the whole group.
    if (!primary || sortValueForName(primary->name) == SortValue(modGroupLastSortValue)) return std::nullopt;
    return primary;
}

std::optional<CategoryIcon> CategoryModGridGroup::getGroupIcon(const Mod& mod,
                                                               const std::optional<SortValue>& groupSortValue) const {
    const std::optional<Category> category = iconCategory(mod, groupSortValue);
    return category ? category->icon : std::nullopt;
}

std::optional<QColor> CategoryModGridGroup::getGroupColor(const Mod& mod,
                                                          const std::optional<SortValue>& groupSortValue) const {
    const std::optional<Category> category = iconCategory(mod, groupSortValue);
    return category ? category->color : std::nullopt;
}

std::optional<Category> CategoryModGridGroup::categoryForGroup(const QList<Mod>& groupItems) const {
    if (groupItems.isEmpty() || store() == nullptr) return std::nullopt;
    // The values every mod of the group has; in the first mod's order, so with the option off
    // (one value per mod) this is the first mod's primary category.
    QList<SortValue> shared = getAllGroupSortValues(groupItems.front());
    // Narrows the list mod by mod and stops once one value is left. With a first mod in "ships"
    // and "weapons" and a second in "weapons" and "hulls", only "weapons" remains.
    for (qsizetype i = 1; i < groupItems.size() && shared.size() > 1; ++i) {
        const QList<SortValue> values = getAllGroupSortValues(groupItems[i]);
        QList<SortValue> kept;
        for (const SortValue& value : shared) {
            if (values.contains(value)) kept.append(value);
        }
        // A mod that shares none of the values is passed over instead of emptying the list, so
        // front() below has something to return.
        if (!kept.isEmpty()) shared = kept;
    }
    return categoryFromSortValue(shared.front());
}

// The category is handed on by its id alone. No category becomes no id, which moveModsToCategory
// takes as clearing.
void CategoryModGridGroup::dropOnCategory(const QStringList& modIds, const std::optional<Category>& category) const {
    if (store() == nullptr || !access_.moveModsToCategory || modIds.isEmpty()) return;
    access_.moveModsToCategory(modIds, category ? std::optional<QString>(category->id) : std::nullopt);
}

void CategoryModGridGroup::onItemsDropped(const QStringList& itemKeys, const QList<Mod>& targetGroupItems,
                                          ProviderContainer*) {
    // An empty target has to stop here: categoryForGroup would answer none for it, and
    // dropOnCategory would read that as a wish to clear the mods' categories.
    if (store() == nullptr || targetGroupItems.isEmpty()) return;
    dropOnCategory(itemKeys, categoryForGroup(targetGroupItems));
}

void CategoryModGridGroup::onItemsDroppedOnGroup(const QStringList& itemKeys, const QList<Mod>& targetGroupItems,
                                                 const std::optional<SortValue>& groupSortValue,
                                                 ProviderContainer* state) {
    // Without a group value the target must be worked out from the mods in it. With one, the mods
    // are not needed, so a group can be named even when its list is empty.
    if (!groupSortValue) {
        onItemsDropped(itemKeys, targetGroupItems, state);
        return;
    }
    if (store() == nullptr) return;
    dropOnCategory(itemKeys, categoryFromSortValue(*groupSortValue));
}

// Returns no label when the drop target is the group the first dragged mod already belongs to by
// its primary category. Only the first key is compared, even when several mods are dragged.
std::optional<QString> CategoryModGridGroup::dragHoverLabel(const QString& groupName,
                                                            const QStringList& itemKeys) const {
    const CategoryStore* categories = store();
    if (categories != nullptr && !itemKeys.isEmpty()) {
        const std::optional<Category> current = primaryCategoryOf(*categories, itemKeys.front());
        const QString currentName = current ? current->name : appText("modsPage.group.uncategorized"_msg);
        if (currentName == groupName) return std::nullopt;
    }
    if (itemKeys.size() < 2) return appText("modsPage.drag.moveOneTo"_msg).arg(groupName);
    // Each arg() fills the lowest-numbered marker left, so the count comes before the name. The
    // name goes in last, so a "%1" inside a category's name is not replaced.
    return appText("modsPage.drag.moveManyTo"_msg).arg(itemKeys.size()).arg(groupName);
}

QString CategoryModGridGroup::dragFeedbackLabel(const QStringList& itemKeys, const QList<Mod>&) const {
    if (itemKeys.size() < 2) return appText("modsPage.drag.moveOne"_msg);
    return appText("modsPage.drag.moveMany"_msg).arg(itemKeys.size());
}

// The order matters beyond the menu: currentGroupingIndex falls back to index 1 for an unknown
// key, which is the enabled state only while that grouping stands second.
QList<std::shared_ptr<OxleGridGroup<Mod>>> modsGridGroupings(ModCategoryAccess categories) {
    return {
        std::make_shared<UngroupedModGridGroup>(),
        std::make_shared<EnabledStateModGridGroup>(),
        std::make_shared<AuthorModGridGroup>(),
        std::make_shared<CategoryModGridGroup>(std::move(categories)),
        std::make_shared<ModTypeModGridGroup>(),
        std::make_shared<GameVersionModGridGroup>(),
    };
}
