#pragma once

#include "catalog/catalog_mod.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Sorting, grouping and link reading for the online mod catalog.

// The ordering of two free-form version texts as the catalog's data carries them
// (0.97a-RC11, 1.0, Starsector 0.98a): the same rules that order Version values, applied to
// the raw texts without caches or logging. An absent or empty text sorts first. Digit runs
// compare by value at any length. Negative, 0 or positive.
int compareVersions(const std::optional<QString>& a, const std::optional<QString>& b);

// Display names by character codes, except that a name starting with something other than an
// ASCII letter or digit ("[WIP] ...", "(Beta) ...") sorts after those that do.
int nameCompare(const CatalogMod& a, const CatalogMod& b);

// A sorted copy. For every key but name, mods without the value (no forum record, no date,
// no game version) come last in either direction; ties fall back to the name order.
QList<CatalogMod> sortCatalogMods(const QList<CatalogMod>& mods, CatalogSortKey key, bool sortAscending);
// The same order on pointers into a list, for a caller that copies only what it keeps.
void sortCatalogModPointers(std::vector<const CatalogMod*>& mods, CatalogSortKey key, bool sortAscending);

// The game version a requirement is meant for, as dotted numbers: "0.97a-RC11" gives "0.97",
// "Starsector 0.98a-RC8" gives "0.98", and "0.9.5a" is read as "0.95". Empty when no digits
// are left.
QString normalizeBaseVersion(const std::optional<QString>& version);

// Whether a required game version is meant for the installed one; no answer when either has
// no base version.
std::optional<bool> gameVersionMatchesInstalled(const std::optional<QString>& required,
                                                const std::optional<QString>& installed);

// One entry of the catalog's game-version filter: a base version and the raw requirement
// texts that share it, in first-seen order.
struct VersionGroup {
    QString baseVersion;
    QStringList rawVersions;

    bool operator==(const VersionGroup&) const = default;
};

// The base versions required by at least three mods, newest first.
QList<VersionGroup> extractVersionGroups(const QList<CatalogMod>& mods);

// The digits after "/mods/" in a Nexus Mods link.
std::optional<QString> extractNexusModId(const std::optional<QString>& url);
// The digits after "topic=" in a forum link.
std::optional<QString> extractForumThreadId(const std::optional<QString>& url);
// The same digits as a number; none when they do not fit a 64-bit integer.
std::optional<qint64> extractForumTopicId(const std::optional<QString>& url);
