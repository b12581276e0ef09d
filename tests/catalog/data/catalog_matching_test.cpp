/*
 * Checks how catalog entries are tied to installed mods and how forum threads with several mods
 * add entries to the catalog. Matching tries a persisted record, then clues such as the mod id,
 * thread, Nexus id or name, and reports the signal that made the link. The tests build installed
 * mods, records and thread indexes in memory and compare the links or the resulting names.
 * CatalogLinks then turns the list of links into lookups by name and by entry.
 */
#include "catalog/data/catalog_matching.h"

#include "catalog/data/download_candidates.h"

#include <gtest/gtest.h>

namespace {

// The version checker info exists only when a thread or Nexus id is given, so mods without one
// also pass through the matching, as they would in a real mod folder.
Mod installedCatalogMod(const QString& id, const QString& name, std::optional<QString> threadId = std::nullopt,
                        std::optional<QString> nexusId = std::nullopt) {
    ModInfo info;
    info.id = id;
    info.name = name;
    info.version = Version::parse(QStringLiteral("1.0"));
    std::optional<VersionCheckerInfo> checker;
    if (threadId || nexusId) {
        checker = VersionCheckerInfo{};
        checker->modThreadId = threadId;
        checker->modNexusId = nexusId;
    }
    return Mod(id, true, {ModVariant{info, checker, QStringLiteral("/mods/") + id, true, QStringLiteral("/core")}});
}

ModRepoEntry catalogEntryNamed(const QString& name) {
    ModRepoEntry entry;
    entry.name = name;
    return entry;
}

// Each entry is matched on its own, so a row cannot take a mod away from another row. The
// installed list is shared, which means a row must also not match any of the other mods by
// accident.
TEST(CatalogMatching, EachRuleLinksInItsTurn) {
    const QList<Mod> installed{
        installedCatalogMod(QStringLiteral("alpha"), QStringLiteral("AlphaTools")),
        installedCatalogMod(QStringLiteral("beta_id"), QStringLiteral("Beta"), QStringLiteral("4242")),
        installedCatalogMod(QStringLiteral("gamma"), QStringLiteral("Gamma"), std::nullopt, QStringLiteral("77")),
        installedCatalogMod(QStringLiteral("cn"), QStringLiteral("星海")),
        installedCatalogMod(QStringLiteral("dup1"), QStringLiteral("Twin")),
        installedCatalogMod(QStringLiteral("dup2"), QStringLiteral("Twin")),
    };
    // The name fits no installed mod, so the link can come only from the mod id.
    ModRepoEntry byId = catalogEntryNamed(QStringLiteral("Something Else"));
    byId.modId = QStringLiteral("gamma");
    // Same mod id as byId, but marked as part of a thread. The id is then not used for a link, and
    // as the name fits nothing either, the entry stays unlinked.
    ModRepoEntry split = byId;
    split.name = QStringLiteral("Split Else");
    split.partOfThreadTitle = QStringLiteral("A thread");
    // The one-letter name keeps the name rules out of play. The topic number has to be read from
    // the address without its page suffix: "topic=4242.0" must equal the thread id "4242".
    ModRepoEntry byThread = catalogEntryNamed(QStringLiteral("B"));
    byThread.urls =
        QMap<ModUrlType, QString>{{ModUrlType::Forum, QStringLiteral("https://forum/index.php?topic=4242.0")}};
    ModRepoEntry byNexus = catalogEntryNamed(QStringLiteral("G"));
    byNexus.urls =
        QMap<ModUrlType, QString>{{ModUrlType::NexusMods, QStringLiteral("https://nexus/starsector/mods/77")}};

    // Exact names ignore case and outer blanks, so "ALPHATOOLS " is exact while "Alpha Tools" is
    // only fuzzy because of the inner space. "beta-id" reaches its mod through the id "beta_id",
    // not the name "Beta". Of the two mods called Twin the first installed one wins. A blank name
    // links to nothing, and "星海 2" must not be taken for "星海".
    const struct {
        ModRepoEntry entry;
        std::optional<QString> mod;
        std::optional<CatalogLinkSignal> signal;
    } cases[] = {
        {catalogEntryNamed(QStringLiteral("Alpha Tools")), QStringLiteral("alpha"), CatalogLinkSignal::fuzzyName},
        {catalogEntryNamed(QStringLiteral("ALPHATOOLS ")), QStringLiteral("alpha"), CatalogLinkSignal::exactName},
        {catalogEntryNamed(QStringLiteral("beta-id")), QStringLiteral("beta_id"), CatalogLinkSignal::fuzzyName},
        {byId, QStringLiteral("gamma"), CatalogLinkSignal::modId},
        {split, std::nullopt, std::nullopt},
        {byThread, QStringLiteral("beta_id"), CatalogLinkSignal::threadId},
        {byNexus, QStringLiteral("gamma"), CatalogLinkSignal::nexusId},
        {catalogEntryNamed(QStringLiteral("星海")), QStringLiteral("cn"), CatalogLinkSignal::exactName},
        {catalogEntryNamed(QStringLiteral("星海 2")), std::nullopt, std::nullopt},
        {catalogEntryNamed(QStringLiteral("Twin")), QStringLiteral("dup1"), CatalogLinkSignal::exactName},
        {catalogEntryNamed(QStringLiteral("  ")), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // No records are passed, so the persisted signal cannot hide the rule that a row is about.
        const auto links = matchCatalogToInstalledWithSignals({c.entry}, installed, std::nullopt);
        // A row sets the mod and the signal together or leaves both unset, because the signal is
        // read without a check further down.
        if (!c.mod) {
            EXPECT_TRUE(links.isEmpty()) << c.entry.name.toStdString();
            continue;
        }
        ASSERT_EQ(links.size(), 1) << c.entry.name.toStdString();
        EXPECT_EQ(links[0].first.mod.id(), *c.mod) << c.entry.name.toStdString();
        EXPECT_EQ(links[0].second, *c.signal) << c.entry.name.toStdString();
    }
}

// The record of "other" claims the catalog name "Alpha ", so the entry "alpha" goes to that mod
// although a mod named Alpha is installed. The record of "gone" claims "Other", but its mod is not
// installed, so it is passed over and the exact name decides. Both entries end up at the same mod,
// which is allowed.
TEST(CatalogMatching, PersistedRecordsComeFirstWhileTheirModIsInstalled) {
    const QList<Mod> installed{installedCatalogMod(QStringLiteral("alpha"), QStringLiteral("Alpha")),
                               installedCatalogMod(QStringLiteral("other"), QStringLiteral("Other"))};
    const auto recordOf = [](const QString& modId, const QString& catalogName) {
        ModRecord record;
        record.recordKey = modId;
        record.modId = modId;
        CatalogSource source;
        source.name = catalogName;
        // A record's sources are filed by their type, so the catalog source has to sit under its
        // own type key to be found.
        record.sources.insert(QString::fromLatin1(CatalogSource::sourceType), source);
        return record;
    };
    ModRecords records;
    records.records.insert(QStringLiteral("other"), recordOf(QStringLiteral("other"), QStringLiteral("Alpha ")));
    records.records.insert(QStringLiteral("gone"), recordOf(QStringLiteral("gone"), QStringLiteral("Other")));
    const auto links = matchCatalogToInstalledWithSignals(
        {catalogEntryNamed(QStringLiteral("alpha")), catalogEntryNamed(QStringLiteral("Other"))}, installed, records);
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0].first.mod.id(), QStringLiteral("other"));
    EXPECT_EQ(links[0].second, CatalogLinkSignal::persistedRecord);
    EXPECT_EQ(links[1].first.mod.id(), QStringLiteral("other"));
    EXPECT_EQ(links[1].second, CatalogLinkSignal::exactName);
}

// Both entries link to the one installed mod and share a key, since names are compared without
// case or outer blanks. The later entry replaces the earlier one, which leaves a single link.
// Looking up the first entry still finds the mod, because that lookup goes by the same key.
TEST(CatalogMatching, LinksByNameKeepTheLaterEntryOfAKey) {
    ModRepoEntry first = catalogEntryNamed(QStringLiteral("Alpha"));
    first.summary = QStringLiteral("first");
    ModRepoEntry second = catalogEntryNamed(QStringLiteral("ALPHA"));
    second.summary = QStringLiteral("second");
    const QList<Mod> installed{installedCatalogMod(QStringLiteral("alpha"), QStringLiteral("Alpha"))};
    const CatalogLinks links(matchCatalogToInstalled({first, second}, installed, std::nullopt));
    EXPECT_EQ(links.size(), 1);
    EXPECT_EQ(links.linkForName(QStringLiteral(" alpha"))->entry.summary, QStringLiteral("second"));
    EXPECT_EQ(links.modForEntry(first)->id(), QStringLiteral("alpha"));
    EXPECT_FALSE(links.linkForName(QStringLiteral("beta")).has_value());
}

// Builds a thread whose extracted data lists the given mods in order. The title is made from the
// topic id, so an entry derived from it shows which thread it came from.
ForumModIndex threadWithMods(qint64 topicId, const QList<std::pair<const char*, LlmModRole>>& mods) {
    ForumModIndex thread;
    thread.topicId = topicId;
    thread.title = QStringLiteral("Thread %1").arg(topicId);
    thread.gameVersion = QStringLiteral("0.98a");
    ForumLlmData data;
    for (const auto& [name, role] : mods) {
        ForumLlmMod mod;
        mod.name = QString::fromUtf8(name);
        mod.role = role;
        data.mods.append(mod);
    }
    thread.llm = data;
    return thread;
}

// The entry has a forum link and a direct file. The file belongs to the entry's own mod, which
// lets the test show that entries derived from the thread do not inherit it.
ModRepoEntry threadEntry(const QString& name, qint64 topicId) {
    ModRepoEntry entry = catalogEntryNamed(name);
    entry.authorsList = QStringList{QStringLiteral("Fooer")};
    entry.urls = QMap<ModUrlType, QString>{
        {ModUrlType::Forum, QStringLiteral("https://forum/index.php?topic=%1.0").arg(topicId)},
        {ModUrlType::DirectDownload, QStringLiteral("https://file")}};
    return entry;
}

QStringList namesOf(const QList<ModRepoEntry>& entries) {
    QStringList names;
    for (const ModRepoEntry& entry : entries) names << entry.name;
    return names;
}

// An entry stands for one mod of its thread, and the other mods become new entries after the
// existing ones. "Bar 1.2" is recognized as Bar in spite of the version, so only Baz is added from
// the second thread, main role or not. Foo Ships occurs in both threads and is added once, from
// the first.
TEST(CatalogMatching, ThreadsOfSeveralModsAddEntries) {
    ForumIndexByTopicId index;
    index.insert(
        1, threadWithMods(
               1, {{"Foo", LlmModRole::main}, {"Foo Ships", LlmModRole::addon}, {"Foo Music", LlmModRole::addon}}));
    index.insert(
        2, threadWithMods(2, {{"Bar", LlmModRole::main}, {"Baz", LlmModRole::main}, {"Foo Ships", LlmModRole::addon}}));
    const QList<ModRepoEntry> entries{threadEntry(QStringLiteral("Foo"), 1), threadEntry(QStringLiteral("Bar 1.2"), 2)};
    const QList<ModRepoEntry> widened = withSynthesizedAddonEntries(entries, index);
    EXPECT_EQ(namesOf(widened),
              (QStringList{QStringLiteral("Foo"), QStringLiteral("Bar 1.2"), QStringLiteral("Foo Ships"),
                           QStringLiteral("Foo Music"), QStringLiteral("Baz")}));
    // The new entry takes its thread title and game version from the index, and its author and
    // forum link from the catalog entry that led to the thread.
    const ModRepoEntry& ships = widened[2];
    EXPECT_EQ(ships.partOfThreadTitle, QStringLiteral("Thread 1"));
    EXPECT_EQ(ships.gameVersionReq, QStringLiteral("0.98a"));
    EXPECT_EQ(ships.authorsList, QStringList{QStringLiteral("Fooer")});
    EXPECT_EQ(ships.getUrls(),
              (QMap<ModUrlType, QString>{{ModUrlType::Forum, QStringLiteral("https://forum/index.php?topic=1.0")}}));

    // A catalog that already lists Foo Music gets only Foo Ships.
    const QList<ModRepoEntry> withMusic{threadEntry(QStringLiteral("Foo"), 1),
                                        catalogEntryNamed(QStringLiteral("foo music"))};
    // The index still holds the second thread, but no entry here links to it, so Baz is not added.
    // An existing name counts whatever its case.
    EXPECT_EQ(namesOf(withSynthesizedAddonEntries(withMusic, index)),
              (QStringList{QStringLiteral("Foo"), QStringLiteral("foo music"), QStringLiteral("Foo Ships")}));
    // Without thread data the list comes back unchanged.
    EXPECT_EQ(withSynthesizedAddonEntries(entries, {}), entries);
}

}  // namespace
