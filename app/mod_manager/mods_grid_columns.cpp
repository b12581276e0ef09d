/*
 * Builds the mods grid's column list, where each column carries closures that compute a mod's sort
 * value and CSV text on demand, and supplies the texts of the cells that need logic. Most values
 * come from one variant per mod, the first enabled or else the highest version, so that sorting,
 * export and cell agree on what is shown. The version texts instead walk all the variants.
 * Metadata, categories, update checks and VRAM estimates are optional, and their absence turns
 * into an empty or lowest value.
 */
#include "mod_manager/mods_grid_columns.h"

#include "l10n/app_localizations.h"
#include "mod_tag_manager/category_manager.h"
#include "utils/constants.h"

#include <QDateTime>

#include <algorithm>

namespace {

OxleGridColumnState columnDefault(qint64 position, double width, bool visible = true) {
    return OxleGridColumnState{position, width, visible, false};
}

// The single choice of which variant stands for a mod in this grid; changing it changes the
// sorting, the CSV and the cell texts together.
std::optional<ModVariant> shownVariant(const Mod& mod) { return mod.findFirstEnabledOrHighestVersion(); }

SortValue optionalText(const std::optional<QString>& text) { return text ? SortValue(*text) : SortValue(); }

// Takes a pointer to member so that one helper serves any optional text field of the mod info. No
// variant and an unset field both give none.
std::optional<QString> shownField(const Mod& mod, std::optional<QString> ModInfo::*field) {
    const std::optional<ModVariant> variant = shownVariant(mod);
    return variant ? variant->modInfo.*field : std::nullopt;
}

std::optional<ModMetadata> mergedMetadata(const Mod& mod, const ModsMetadata* metadata) {
    return metadata ? metadata->getMergedModMetadata(mod.id()) : std::nullopt;
}

// Zero and negative values stand for no time stamp and give an empty text. The limit matches the
// one in modsGridDateMillis, so the cell and the CSV are empty for the same mods.
std::optional<QString> dateCsvOrEmpty(qint64 milliseconds) {
    return milliseconds >= 1 ? modsGridCsvDate(milliseconds) : QString();
}

}  // namespace

QString modsGridCsvDate(qint64 millisecondsSinceEpoch) {
    return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

std::optional<qint64> modsGridDateMillis(const Mod& mod, const QString& columnKey, const ModsMetadata* metadata) {
    // Resolved before the metadata check below, so missing metadata does not by itself make this
    // column empty.
    if (columnKey == QStringLiteral("lastUpdated")) {
        const qint64 updated = getSortValueForLastUpdated(mod, metadata);
        return updated >= 1 ? std::optional<qint64>(updated) : std::nullopt;
    }
    const std::optional<ModMetadata> merged = mergedMetadata(mod, metadata);
    if (!merged) return std::nullopt;
    if (columnKey == QStringLiteral("firstSeen")) return merged->firstSeen;
    if (columnKey == QStringLiteral("lastEnabled")) return merged->lastEnabled;
    // A key that is not one of the three date columns gives none rather than an error.
    return std::nullopt;
}

QString modsGridDateCellText(const std::optional<qint64>& millisecondsSinceEpoch) {
    if (!millisecondsSinceEpoch) return {};
    return Constants::dateTimeFormat().format(QDateTime::fromMSecsSinceEpoch(*millisecondsSinceEpoch));
}

// A variant without a version still takes its place, so versions 1.0, none and 2.0 give
// "1.0,,2.0".
QString modVersionsCsv(const Mod& mod) {
    QStringList versions;
    for (const ModVariant& variant : mod.modVariants()) {
        versions.append(variant.modInfo.version ? variant.modInfo.version->toString() : QString());
    }
    return versions.join(QLatin1Char(','));
}

qint64 modVramSortValue(const Mod& mod, const VramBytesLookup& vramBytes) {
    // Calling an empty std::function throws, so a missing lookup is caught here. A variant without
    // an estimate also sorts as 0, level with one whose estimate really is 0.
    if (!vramBytes) return 0;
    const std::optional<ModVariant> variant = shownVariant(mod);
    return variant ? vramBytes(variant->zuliId()).value_or(0) : 0;
}

// A primary category "Utility" gives "0utility" and a mod without one gives "1"; the first
// character decides between the groups before any name is compared.
SortValue modCategorySortValue(const Mod& mod, const CategoryStore* categories) {
    const std::optional<Category> primary =
        categories ? primaryCategoryOf(*categories, mod.id()) : std::optional<Category>();
    // A leading digit rather than a sentinel word: a sentinel sorts before names in other
    // scripts, and uncategorised mods must come last whatever the language.
    return primary ? SortValue(QStringLiteral("0") + primary->name.toLower()) : SortValue(QStringLiteral("1"));
}

QList<OxleGridColumn<Mod>> modsGridColumns(const ModsGridColumnInputs& inputs, const ModsGridCellBuilders& builders) {
    // The closures below outlive this call. The load order and the VRAM lookup are captured by
    // value, but metadata, categories and version checks are captured as bare pointers, so what
    // they point to must live as long as the columns do, and new data at another address needs a
    // new column list.
    const ModsMetadata* metadata = inputs.metadata;
    const CategoryStore* categories = inputs.categories;
    const QHash<QString, int> loadOrder = inputs.loadOrder;
    const VersionCheckerState* checks = inputs.versionChecks;
    const VramBytesLookup vram = inputs.vramBytes;

    QList<OxleGridColumn<Mod>> columns;
    // Registers one column; the order of the calls is the order of the returned list. The key also
    // selects the cell, painter and header builders, so it must match the keys used by the page.
    const auto add = [&](const char* key, const QString& name, bool sortable, std::function<SortValue(const Mod&)> sort,
                         std::function<std::optional<QString>(const Mod&)> csv, OxleGridColumnState state) {
        const QString columnKey = QString::fromLatin1(key);
        OxleGridColumn<Mod> column;
        column.key = columnKey;
        column.name = name;
        column.isSortable = sortable;
        // A column that is not sortable gets an empty function, even if a sort function was
        // passed.
        column.getSortValue = sortable ? std::move(sort) : std::function<SortValue(const Mod&)>();
        column.csvValue = std::move(csv);
        column.defaultState = state;
        // QMap::value returns an empty function for an unknown key, and that is how a column
        // without a builder is told apart.
        column.itemCellBuilder = builders.cells.value(columnKey);
        column.itemCellPainter = builders.painters.value(columnKey);
        column.headerCellBuilder = builders.headers.value(columnKey);
        columns.append(std::move(column));
    };

    add("favorites", appText("modsPage.column.favorites"_msg), false, {},
        [metadata](const Mod& mod) -> std::optional<QString> {
            return isModFavorited(mod, metadata) ? QStringLiteral("true") : QStringLiteral("false");
        },
        columnDefault(0, 50));
    add("changeVariantButton", appText("modsPage.column.versionSelect"_msg), false, {},
        [](const Mod& mod) -> std::optional<QString> { return modVersionsCsv(mod); }, columnDefault(1, 130));
    add("icons", appText("modsPage.column.modIcon"_msg), true,
        [](const Mod& mod) { return optionalText(getSortValueForModIcon(mod)); },
        [](const Mod& mod) { return getSortValueForModIcon(mod); }, columnDefault(2, 32));
    add("modIcon", appText("modsPage.column.modTypeIcon"_msg), true,
        [](const Mod& mod) { return SortValue(getSortValueForType(mod)); },
        [](const Mod& mod) -> std::optional<QString> {
            const std::optional<ModVariant> variant = shownVariant(mod);
            QStringList types;
            if (variant) {
                for (const ModType type : variant->modInfo.modTypes()) {
                    // Anything other than utility is written as "totalConversion", so a further
                    // mod type would need its own case here.
                    types.append(type == ModType::utility ? QStringLiteral("utility")
                                                          : QStringLiteral("totalConversion"));
                }
            }
            return types.join(QStringLiteral(", "));
        },
        columnDefault(3, 32));
    // Sorting uses the mod's own load-order text, while the CSV writes the computed number, or a
    // dash for a mod absent from the map. The column starts hidden.
    add("loadOrder", appText("modsPage.column.loadOrder"_msg), true,
        [](const Mod& mod) { return optionalText(getSortValueForLoadOrder(mod)); },
        [loadOrder](const Mod& mod) -> std::optional<QString> { return loadOrderText(loadOrder, mod.id()); },
        columnDefault(4, 70, false));
    add("name", appText("modsPage.column.name"_msg), true,
        [](const Mod& mod) { return optionalText(getSortValueForName(mod)); },
        [](const Mod& mod) -> std::optional<QString> {
            const std::optional<ModVariant> variant = shownVariant(mod);
            // The id stands in for a missing name, so the exported name is not lost when no
            // variant or no name is present.
            return variant && variant->modInfo.name ? *variant->modInfo.name : mod.id();
        },
        columnDefault(4, 200));
    add("author", appText("modsPage.column.author"_msg), true,
        [](const Mod& mod) { return SortValue(getSortValueForAuthor(mod)); },
        [](const Mod& mod) { return shownField(mod, &ModInfo::author); },
        columnDefault(5, 200));
    // The empty braces leave this column without a CSV function.
    add("updateStatus", appText("modsPage.column.update"_msg), true,
        [checks, metadata](const Mod& mod) { return SortValue(getSortValueForUpdateStatus(mod, checks, metadata)); },
        {}, columnDefault(6, 65));
    add("version", appText("modsPage.column.version"_msg), true,
        [](const Mod& mod) { return optionalText(getSortValueForVersion(mod)); },
        [](const Mod& mod) { return getSortValueForVersion(mod); }, columnDefault(7, 75));
    add("vramImpact", appText("modsPage.column.vram"_msg), true,
        [vram](const Mod& mod) { return SortValue(modVramSortValue(mod, vram)); },
        [vram](const Mod& mod) -> std::optional<QString> {
            const std::optional<ModVariant> variant = shownVariant(mod);
            // Unlike the sort value, the CSV keeps "no estimate" apart from 0: it returns none
            // here and a plain byte count, without unit or rounding, otherwise.
            if (!variant || !vram) return std::nullopt;
            const std::optional<qint64> bytes = vram(variant->zuliId());
            return bytes ? std::optional<QString>(QString::number(*bytes)) : std::nullopt;
        },
        columnDefault(8, 128));
    // Sorting looks at the primary category only, whereas the CSV lists the names of all the mod's
    // categories.
    add("categories", appText("modsPage.column.category"_msg), true,
        [categories](const Mod& mod) { return modCategorySortValue(mod, categories); },
        [categories](const Mod& mod) -> std::optional<QString> {
            QStringList names;
            if (categories) {
                for (const Category& category : categoriesForMod(*categories, mod.id())) names.append(category.name);
            }
            return names.join(QStringLiteral(", "));
        },
        columnDefault(9, 150));
    add("gameVersion", appText("modsPage.column.gameVersion"_msg), true,
        [](const Mod& mod) { return SortValue(getSortValueForGameVersion(mod)); },
        [](const Mod& mod) { return shownField(mod, &ModInfo::gameVersion); },
        columnDefault(10, 100));
    add("firstSeen", appText("modsPage.column.firstSeen"_msg), true,
        [metadata](const Mod& mod) { return SortValue(getSortValueForFirstSeen(mod, metadata)); },
        [metadata](const Mod& mod) -> std::optional<QString> {
            const std::optional<ModMetadata> merged = mergedMetadata(mod, metadata);
            return merged ? modsGridCsvDate(merged->firstSeen) : QString();
        },
        columnDefault(11, 150));
    add("lastEnabled", appText("modsPage.column.lastEnabled"_msg), true,
        [metadata](const Mod& mod) { return SortValue(getSortValueForLastEnabled(mod, metadata)); },
        [metadata](const Mod& mod) -> std::optional<QString> {
            const std::optional<ModMetadata> merged = mergedMetadata(mod, metadata);
            // Two things can be missing, the metadata and the moment itself; a mod that was never
            // enabled has metadata but no moment. Both give an empty text.
            return merged && merged->lastEnabled ? modsGridCsvDate(*merged->lastEnabled) : QString();
        },
        columnDefault(12, 150));
    add("lastUpdated", appText("modsPage.column.lastUpdated"_msg), true,
        [metadata](const Mod& mod) { return SortValue(getSortValueForLastUpdated(mod, metadata)); },
        [metadata](const Mod& mod) { return dateCsvOrEmpty(getSortValueForLastUpdated(mod, metadata)); },
        columnDefault(13, 150, false));
    return columns;
}

QString modAuthorCellText(const Mod& mod) {
    const std::optional<ModVariant> variant = shownVariant(mod);
    // Only an absent author gets the placeholder; an author set to an empty text is shown as
    // empty.
    if (!variant || !variant->modInfo.author) return appText("modsPage.cell.noAuthor"_msg);
    QString author = *variant->modInfo.author;
    // The pair has to go first: "A\r\nB" then gets three spaces, while replacing the single
    // characters first would give six.
    author.replace(QStringLiteral("\r\n"), QStringLiteral("   "));
    author.replace(QLatin1Char('\n'), QStringLiteral("   "));
    author.replace(QLatin1Char('\r'), QStringLiteral("   "));
    return author;
}

ModGameVersionCell modGameVersionCell(const Mod& mod, const std::optional<QString>& gameVersion) {
    ModGameVersionCell cell;
    const std::optional<ModVariant> variant = shownVariant(mod);
    const std::optional<QString> modGameVersion = variant ? variant->modInfo.gameVersion : std::nullopt;
    const std::optional<QString> original = variant ? variant->modInfo.originalGameVersion : std::nullopt;
    cell.text = modGameVersion ? *modGameVersion : appText("modsPage.cell.noGameVersion"_msg);
    // The asterisks and the tooltip go together: a version 1.2 replacing an original 1.1 shows
    // "1.2**" and names 1.1 in the tooltip.
    if (original) {
        cell.text += QStringLiteral("**");
        cell.tooltip = appText("modsPage.cell.originalGameVersion"_msg).arg(*original);
    }
    // A warning counts as a mismatch just like an incompatible version; only a perfect match
    // clears the flag.
    cell.isMismatch = compareGameVersions(modGameVersion, gameVersion) != GameCompatibility::perfectMatch;
    return cell;
}

// Splits the variants by whether the descriptor is in place, then sorts each group on its own,
// lowest first. With 2.0 in place and 1.0 and 3.0 not, the parts are 2.0, 1.0, 3.0, so the whole
// list need not be ascending.
QList<ModVersionCellPart> modVersionCellParts(const Mod& mod) {
    QList<ModVariant> inPlace;
    QList<ModVariant> others;
    for (const ModVariant& variant : mod.modVariants()) (variant.hasNonBrickedModInfo ? inPlace : others).append(variant);
    const auto byVariantOrder = [](const ModVariant& a, const ModVariant& b) { return a.compareTo(b) < 0; };
    std::stable_sort(inPlace.begin(), inPlace.end(), byVariantOrder);
    std::stable_sort(others.begin(), others.end(), byVariantOrder);
    const std::optional<ModVariant> enabled = mod.findFirstEnabled();
    QList<ModVersionCellPart> parts;
    // Iterates over pointers because an initializer list of the QLists themselves would hold
    // copies.
    for (const QList<ModVariant>* list : {&inPlace, &others}) {
        for (const ModVariant& variant : *list) {
            // The folder is compared along with the id, so a second folder holding the same id is
            // not marked as enabled too.
            parts.append({variant.modInfo.version ? variant.modInfo.version->toString() : QString(),
                          enabled && enabled->zuliId() == variant.zuliId() && enabled->modFolder == variant.modFolder});
        }
    }
    return parts;
}

// Runs highest first, the reverse of the order within the cell's groups, and ignores whether a
// descriptor is in place. The version shown is the same one that is sorted by, so the lines read
// in order even where the version file and the mod info disagree.
QList<ModVersionCellPart> modVersionTooltipLines(const Mod& mod) {
    const auto versionOf = [](const ModVariant& variant) {
        if (std::optional<Version> checker = variant.versionCheckerVersion()) return *checker;
        // A variant without any version sorts as 0 and is also shown that way, where the cell
        // shows an empty text.
        return variant.modInfo.version.value_or(Version::parse(QStringLiteral("0")));
    };
    QList<ModVariant> variants = mod.modVariants();
    std::stable_sort(variants.begin(), variants.end(),
                     [&](const ModVariant& a, const ModVariant& b) { return versionOf(a) > versionOf(b); });
    const std::optional<ModVariant> enabled = mod.findFirstEnabled();
    QList<ModVersionCellPart> lines;
    for (const ModVariant& variant : variants) {
        lines.append({versionOf(variant).toString(),
                      enabled && enabled->zuliId() == variant.zuliId() && enabled->modFolder == variant.modFolder});
    }
    return lines;
}
