/*
 * Orders the catalog's mods by a chosen key, groups them by the game version they require, and
 * reads ids out of web addresses. Sorting builds one comparison per key and applies it to
 * pointers; the list variant wraps this and copies the records out in the new order. Mods without
 * the sorted value go last in either direction, and ties fall back to the name. Version filtering
 * and matching share one reduction of version text to its base, so that different spellings of a
 * release meet.
 */
#include "utils/search/catalog_sorting.h"

#include "models/version.h"

#include <QHash>
#include <QRegularExpression>

#include <array>
#include <vector>

namespace {

bool isAsciiDigit(char16_t c) { return c >= '0' && c <= '9'; }
bool isAsciiLetter(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiAlphanumeric(char16_t c) { return isAsciiDigit(c) || isAsciiLetter(c); }

// White space in the broad sense of the catalog's data (no-break and ideographic spaces
// included), hyphen, en dash and underscore.
int sign(int value) { return value == 0 ? 0 : (value > 0 ? 1 : -1); }

// Covers names that begin with a bracket or a non-Latin letter. An empty name does not count, so
// it sorts among the ordinary ones, at their front.
bool startsOutsideAlphanumerics(const QString& name) {
    return !name.isEmpty() && !isAsciiAlphanumeric(name.front().unicode());
}

int compareDates(const QDateTime& a, const QDateTime& b) { return a == b ? 0 : (a < b ? -1 : 1); }

template <typename T>
int compareNumbers(T a, T b) {
    return a == b ? 0 : (a < b ? -1 : 1);
}

// The order of one value that a mod may lack: mods without it last in both directions.
template <typename Value, typename ValueOf, typename Compare>
auto byOptionalValue(ValueOf valueOf, Compare compare, int direction) {
    // Captures by value, because the returned comparison outlives this call.
    return [=](const CatalogMod& a, const CatalogMod& b) {
        const std::optional<Value> x = valueOf(a);
        const std::optional<Value> y = valueOf(b);
        // The name order is not multiplied by the direction, here and for equal values, so such
        // mods read from A to Z even in a descending list.
        if (!x && !y) return nameCompare(a, b);
        // Returned without the direction, which would otherwise bring the mods without a value to
        // the front of a descending list.
        if (!x) return 1;
        if (!y) return -1;
        const int order = compare(*x, *y) * direction;
        return order != 0 ? order : nameCompare(a, b);
    };
}

// Compiled once and shared by later calls. From "/mods/123?tab=files" the group captures "123".
const QRegularExpression& nexusModIdPattern() {
    static const QRegularExpression pattern(QStringLiteral("/mods/(\\d+)"));
    return pattern;
}

const QRegularExpression& forumTopicIdPattern() {
    static const QRegularExpression pattern(QStringLiteral("topic=(\\d+)"));
    return pattern;
}

// Gives none both for a missing address and for one without a match, so callers need not tell them
// apart.
std::optional<QString> firstCapture(const QRegularExpression& pattern, const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const QRegularExpressionMatch match = pattern.match(*text);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1);
}

}  // namespace

// A missing or empty version comes before any filled one. Equal texts are settled first, which
// also covers two missing versions.
int compareVersions(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (a == b) return 0;
    if (!a || a->isEmpty()) return -1;
    if (!b || b->isEmpty()) return 1;
    // The catalog orders versions exactly as the rest of Halyx does.
    return Version::compareVersions(*a, *b);
}

// Names that begin with an ASCII letter or digit come first, the others after them. Within each
// part the order goes by character code, so "Zeta" stands before "alpha".
int nameCompare(const CatalogMod& a, const CatalogMod& b) {
    const bool aLast = startsOutsideAlphanumerics(a.name);
    const bool bLast = startsOutsideAlphanumerics(b.name);
    if (aLast != bLast) return aLast ? 1 : -1;
    return sign(QString::compare(a.name, b.name, Qt::CaseSensitive));
}

// Rearranges the pointers in place and reads the records through them, so the records must stay
// alive and unmoved during the call.
void sortCatalogModPointers(std::vector<const CatalogMod*>& sorted, CatalogSortKey key, bool sortAscending) {
    const int d = sortAscending ? 1 : -1;
    // Pointers move instead of whole records; the comparisons are the records'.
    const auto on = [](auto compare) {
        return [compare](const CatalogMod* a, const CatalogMod* b) { return compare(*a, *b); };
    };
    // The version order is not transitive on every pair of texts, so no std::sort here.
    switch (key) {
    case CatalogSortKey::name:
        // The direction turns the whole name order here, so a descending list begins with the
        // names that start outside ASCII letters and digits.
        stableSortByComparison(sorted,
                               on([d](const CatalogMod& a, const CatalogMod& b) { return nameCompare(a, b) * d; }));
        break;
    case CatalogSortKey::date:
        stableSortByComparison(
            sorted, on(byOptionalValue<QDateTime>([](const CatalogMod& m) { return m.createdAt; }, compareDates, d)));
        break;
    case CatalogSortKey::version:
        stableSortByComparison(sorted,
                               on(byOptionalValue<QString>(
                                   [](const CatalogMod& m) -> std::optional<QString> {
                                       const auto& required = m.entry.gameVersionReq;
                                       // An empty requirement is treated as missing. Otherwise
                                       // compareVersions would place it before all filled versions
                                       // in an ascending list.
                                       if (!required || required->isEmpty()) return std::nullopt;
                                       return required;
                                   },
                                   [](const QString& x, const QString& y) { return compareVersions(x, y); }, d)));
        break;
    case CatalogSortKey::mostViewed:
        stableSortByComparison(sorted, on(byOptionalValue<qint64>([](const CatalogMod& m) { return m.views; },
                                                                  compareNumbers<qint64>, d)));
        break;
    case CatalogSortKey::mostReplies:
        stableSortByComparison(sorted, on(byOptionalValue<qint64>([](const CatalogMod& m) { return m.replies; },
                                                                  compareNumbers<qint64>, d)));
        break;
    case CatalogSortKey::lastActivity:
        stableSortByComparison(sorted, on(byOptionalValue<QDateTime>([](const CatalogMod& m) { return m.lastPostDate; },
                                                                     compareDates, d)));
        break;
    }
}

QList<CatalogMod> sortCatalogMods(const QList<CatalogMod>& mods, CatalogSortKey key, bool sortAscending) {
    std::vector<const CatalogMod*> sorted;
    sorted.reserve(size_t(mods.size()));
    // The pointers lead into `mods`, which is not changed until the copies below are made.
    for (const CatalogMod& mod : mods) sorted.push_back(&mod);
    sortCatalogModPointers(sorted, key, sortAscending);
    QList<CatalogMod> result;
    result.reserve(qsizetype(sorted.size()));
    for (const CatalogMod* mod : sorted) result.append(*mod);
    return result;
}

// Reduces a version to its dotted numbers: "0.95.1a-RC6" keeps "0.95.1-6" after the filter and
// "0.95.1" after the cut at the dash. Text without digits gives an empty result, which callers
// take as unknown.
QString normalizeBaseVersion(const std::optional<QString>& version) {
    if (!version || version->isEmpty()) return {};
    QString kept = *version;
    kept.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return !(isAsciiDigit(u) || u == '.' || u == '-');
    });
    const qsizetype dash = kept.indexOf(QLatin1Char('-'));
    if (dash >= 0) kept.truncate(dash);
    // Splitting and joining drops empty parts, so a stray dot at an end or a doubled one does not
    // make a separate version.
    const QString base = kept.split(QLatin1Char('.'), Qt::SkipEmptyParts).join(QLatin1Char('.'));
    // 0.9.5 was the game's own spelling of the release everyone calls 0.95.
    if (base == QStringLiteral("0.9.5")) return QStringLiteral("0.95");
    return base;
}

// Has three results: none means that either version is unknown, which differs from a mismatch.
// "0.95a-RC12" matches "0.95a-RC15", since both reduce to "0.95", but "0.95.1a" does not.
std::optional<bool> gameVersionMatchesInstalled(const std::optional<QString>& required,
                                                const std::optional<QString>& installed) {
    const QString requiredBase = normalizeBaseVersion(required);
    const QString installedBase = normalizeBaseVersion(installed);
    if (requiredBase.isEmpty() || installedBase.isEmpty()) return std::nullopt;
    return requiredBase == installedBase;
}

QList<VersionGroup> extractVersionGroups(const QList<CatalogMod>& mods) {
    // A group needs this many mods, so that one-off typos make no filter chip.
    constexpr int minimumMods = 3;
    std::vector<VersionGroup> groups;
    // Maps a base version to its position in `groups`. Positions stay right when the vector grows,
    // where pointers would not; modCounts runs parallel to it, so both must be extended together.
    QHash<QString, std::size_t> groupIndex;
    std::vector<int> modCounts;
    for (const CatalogMod& mod : mods) {
        const auto& required = mod.entry.gameVersionReq;
        if (!required || required->isEmpty()) continue;
        const QString base = normalizeBaseVersion(required);
        if (base.isEmpty()) continue;
        auto it = groupIndex.find(base);
        if (it == groupIndex.end()) {
            it = groupIndex.insert(base, groups.size());
            groups.push_back(VersionGroup{base, {}});
            modCounts.push_back(0);
        }
        VersionGroup& group = groups[*it];
        // Each spelling is listed once, while the count below goes up for each mod. Three mods
        // with "0.95a", "0.95a" and "0.95a-RC1" make one group with two spellings and a count of
        // 3, enough to be kept.
        if (!group.rawVersions.contains(*required)) group.rawVersions.append(*required);
        ++modCounts[*it];
    }
    std::vector<VersionGroup> kept;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // Moving empties the entry in `groups`, which is not read again afterwards.
        if (modCounts[i] >= minimumMods) kept.push_back(std::move(groups[i]));
    }
    stableSortByComparison(kept, [](const VersionGroup& a, const VersionGroup& b) {
        // The arguments are swapped to put the newest version first.
        return compareVersions(b.baseVersion, a.baseVersion);
    });
    return QList<VersionGroup>(kept.begin(), kept.end());
}

std::optional<QString> extractNexusModId(const std::optional<QString>& url) {
    return firstCapture(nexusModIdPattern(), url);
}

// Returns the digits as text, whatever their length; extractForumTopicId builds on this for the
// number.
std::optional<QString> extractForumThreadId(const std::optional<QString>& url) {
    return firstCapture(forumTopicIdPattern(), url);
}

std::optional<qint64> extractForumTopicId(const std::optional<QString>& url) {
    const std::optional<QString> digits = extractForumThreadId(url);
    if (!digits) return std::nullopt;
    bool ok = false;
    const qint64 value = digits->toLongLong(&ok);
    // Digits beyond the range of 64 bits fail the conversion and give none instead of a wrong id.
    if (!ok) return std::nullopt;
    return value;
}
