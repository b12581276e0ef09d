/*
 * Fills and changes the mod records: what the installed variants, the catalog and the forum index
 * say is merged into the stored records, with the user's overrides carried along. The pure
 * functions take the current records and return new ones; the store's coroutines run them inside
 * updateState. After the first rows autoPopulate runs once, then again when a subscribed input
 * changes. The other coroutines change one record or join two, and let a failure reach the
 * awaiting caller. A catalog entry without an installed mod lives under a synthetic key and can
 * later be merged into a mod's record.
 */
#include "mod_records/mod_records_store.h"

#include "utils/logging.h"
#include "utils/state/first_rows_gate.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// Keys of a record's source maps. They have to equal what sourceTypeOf returns for the stored
// source, or a lookup by type would miss it.
const QString installedType = QLatin1String(InstalledSource::sourceType);
const QString versionCheckerType = QLatin1String(VersionCheckerSource::sourceType);
const QString catalogType = QLatin1String(CatalogSource::sourceType);
const QString forumDataType = QLatin1String(ForumDataSource::sourceType);

// Null both for an entry without addresses and for one without this type. The contains check keeps
// a missing type from coming back as a default-constructed text, which would count as a value.
std::optional<QString> urlOf(const ModRepoEntry& entry, ModUrlType type) {
    if (!entry.urls || !entry.urls->contains(type)) return std::nullopt;
    return entry.urls->value(type);
}

std::optional<QString> firstGroup(const std::optional<QString>& text, const QRegularExpression& pattern) {
    if (!text) return std::nullopt;
    const QRegularExpressionMatch match = pattern.match(*text);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1);
}

// The version checker's version goes before the one in the mod info; null when neither is there.
std::optional<QString> versionText(const ModVariant& variant) {
    std::optional<Version> version = variant.versionCheckerVersion();
    if (!version) version = variant.modInfo.version;
    if (!version) return std::nullopt;
    return version->toString();
}

InstalledSource installedSourceOf(const ModVariant& variant, const QDateTime& now) {
    return InstalledSource{variant.modInfo.name, variant.modInfo.author, variant.modFolder, versionText(variant), now};
}

std::optional<VersionCheckerSource> versionCheckerSourceOf(const ModVariant& variant, const QDateTime& now) {
    if (!variant.versionCheckerInfo) return std::nullopt;
    const VersionCheckerInfo& info = *variant.versionCheckerInfo;
    // A changelog address alone says nothing of where the mod lives.
    if (!info.modThreadId && !info.modNexusId && !info.directDownloadURL && !info.masterVersionFile) {
        return std::nullopt;
    }
    // Filled by position, so the order must follow the struct's declaration. The first five fields
    // share one type, and swapping two of them would still compile.
    return VersionCheckerSource{info.modThreadId,  info.modNexusId,        info.directDownloadURL,
                                info.changelogURL, info.masterVersionFile, now};
}

ForumDataSource forumSourceOf(const ForumModIndex& index, const QDateTime& now) {
    // Positional as well: views and replies have the same type, so a swap would go unnoticed by
    // the compiler.
    return ForumDataSource{index.topicId,          index.views,        index.replies,
                           index.lastPostDate,     index.lastPostBy,   index.createdDate,
                           index.isWip,            index.isArchivedModIndex, index.inModIndex,
                           index.category,         index.gameVersion,  index.thumbnailPath,
                           now};
}

// Works on its own copy and clears lastSeen in both maps, so that two records can be compared by
// content. firstSeen and lastDownloadedAt stay, hence a new download still counts as a change.
ModRecord withoutSeenTimes(ModRecord record) {
    for (ModRecordSourceMap* map : {&record.sources, &record.userOverrides}) {
        ModRecordSourceMap cleared;
        for (const QString& key : map->keys()) {
            ModRecordSource source = map->at(key);
            std::visit([](auto& s) { s.lastSeen.reset(); }, source);
            cleared.insert(key, std::move(source));
        }
        *map = std::move(cleared);
    }
    return record;
}

// Whether a gathered source of `after` was seen a day or more after `before` last saw it.
bool seenADayLater(const ModRecord& before, const ModRecord& after) {
    // In seconds, 86400. A source last seen at 09:00 and again at 08:59 the next day is 86340
    // seconds apart and does not count; at 09:00 it does.
    constexpr qint64 day = 24 * 60 * 60;
    for (const QString& key : after.sources.keys()) {
        const std::optional<QDateTime> seen = lastSeenOf(after.sources.at(key));
        if (!seen) continue;
        const ModRecordSource* old = before.sources.find(key);
        const std::optional<QDateTime> seenBefore = old ? lastSeenOf(*old) : std::nullopt;
        // A source that is new, or stored without a time, counts as a day later, so its record is
        // not put back to the stored state.
        if (!seenBefore || seenBefore->secsTo(*seen) >= day) return true;
    }
    return false;
}

QString normalizedName(const QString& name) { return name.trimmed().toLower(); }

}  // namespace

// ---- Pure steps -----------------------------------------------------------------------------

CatalogSource ModRecordsStore::catalogSourceFrom(const ModRepoEntry& entry, const QDateTime& now) {
    static const QRegularExpression topicPattern(QStringLiteral("topic=(\\d+)"));
    static const QRegularExpression nexusPattern(QStringLiteral("/mods/(\\d+)"));
    CatalogSource source;
    source.name = entry.name;
    // An empty author list is stored as null, the same as a missing one.
    if (entry.authorsList && !entry.authorsList->isEmpty()) source.authors = *entry.authorsList;
    source.forumUrl = urlOf(entry, ModUrlType::Forum);
    source.nexusUrl = urlOf(entry, ModUrlType::NexusMods);
    source.discordUrl = urlOf(entry, ModUrlType::Discord);
    source.directDownloadUrl = urlOf(entry, ModUrlType::DirectDownload);
    source.downloadPageUrl = urlOf(entry, ModUrlType::DownloadPage);
    // Takes the digits alone: "topic=12345.0" gives "12345". Without a forum address or a match
    // the id stays null.
    source.forumThreadId = firstGroup(source.forumUrl, topicPattern);
    source.nexusModsId = firstGroup(source.nexusUrl, nexusPattern);
    // Missing categories become an empty list, not null. The two compare as different, so changing
    // this would make stored records look changed.
    source.categories = entry.categories ? *entry.categories : QStringList();
    source.lastSeen = now;
    return source;
}

// Returns null when nothing worth storing changed. The order of the passes matters: the catalog
// pass needs the real records the installed pass leaves, and the forum pass needs the thread ids
// both bring in. Records of mods no longer installed are kept; the sole removal is of a synthetic
// record whose entry a real record already holds.
std::optional<ModRecords> ModRecordsStore::autoPopulated(const ModRecords& current, const PopulationInputs& inputs) {
    const QDateTime& now = inputs.now;
    InsertionOrderedMap<ModRecord> working = current.records;

    // Links of catalog entries to installed mods: the first link of a mod wins.
    const QList<CatalogLink> links = inputs.matchCatalogToInstalled
                                         ? inputs.matchCatalogToInstalled(inputs.catalogEntries, inputs.mods, current)
                                         : QList<CatalogLink>();
    QHash<QString, ModRepoEntry> entryByModId;
    QSet<QString> linkedNames;
    for (const CatalogLink& link : links) {
        if (!entryByModId.contains(link.mod.id())) entryByModId.insert(link.mod.id(), link.entry);
        // Each linked name goes in, also when its mod already took another entry. With links A to
        // m1 and B to m1, m1 gets A's data and B gets no record of its own.
        linkedNames.insert(link.entry.name);
    }

    // Installed pass: the variant that comes last in the list has the last word.
    for (const ModVariant& variant : inputs.modVariants) {
        const QString key = variant.modInfo.id;
        const ModRecord* existing = working.find(key);
        ModRecordSourceMap gathered;
        gathered.insert(installedType, installedSourceOf(variant, now));
        if (auto checker = versionCheckerSourceOf(variant, now)) gathered.insert(versionCheckerType, *checker);
        if (const auto linked = entryByModId.constFind(key); linked != entryByModId.cend()) {
            gathered.insert(catalogType, catalogSourceFrom(*linked, now));
        }
        // The first sighting is carried over from the stored record, and `now` serves for a new
        // one. The overrides are left empty because merge brings in those of the existing record.
        ModRecord candidate{key, key, existing && existing->firstSeen ? existing->firstSeen : now, gathered, {}};
        // Two variants of one mod carry the same `now`, and on equal times merge takes the
        // argument's source; that is how the later variant prevails.
        ModRecord result = existing ? existing->merge(candidate) : candidate;
        if (!existing || !(result == *existing)) working.insert(key, std::move(result));
    }

    QSet<QString> realCatalogNames;
    for (const QString& key : working.keys()) {
        const ModRecord& record = working.at(key);
        // Synthetic records must not count here. Otherwise an entry's own record from an earlier
        // run would put its name in the set, and the catalog pass below would remove it.
        if (!record.modId) continue;
        if (const auto catalog = record.catalog(); catalog && catalog->name) realCatalogNames.insert(*catalog->name);
    }

    // Catalog pass: entries no installed mod is linked to get a record of their own.
    for (const ModRepoEntry& entry : inputs.catalogEntries) {
        if (linkedNames.contains(entry.name)) continue;
        // "Ship Pack (v2)" becomes "catalog:ship-pack-v2", so the entry finds its record again on
        // the next run.
        const QString key = ModRecord::syntheticKey(entry.name);
        const ModRecord* existing = working.find(key);
        if (!realCatalogNames.contains(entry.name)) {
            ModRecordSourceMap gathered;
            gathered.insert(catalogType, catalogSourceFrom(entry, now));
            ModRecord candidate{key, std::nullopt, existing && existing->firstSeen ? existing->firstSeen : now,
                                gathered, {}};
            ModRecord result = existing ? existing->merge(candidate) : candidate;
            if (!existing || !(result == *existing)) working.insert(key, std::move(result));
        } else if (existing) {
            // A mod's record already holds this entry, for example through linkCatalogEntryToMod,
            // so the separate one would be a duplicate.
            working.remove(key);
        }
    }

    // Forum pass: refreshed only when the thread's counts moved.
    if (!inputs.forumIndex.isEmpty()) {
        for (const QString& key : working.keys()) {
            const ModRecord& record = working.at(key);
            const std::optional<QString> threadId = record.forumThreadId();
            if (!threadId) continue;
            bool isNumber = false;
            // Thread ids are kept as text while the index is keyed by number; an id that is empty
            // or not numeric is passed over.
            const qint64 topicId = threadId->toLongLong(&isNumber);
            if (!isNumber) continue;
            const auto index = inputs.forumIndex.constFind(topicId);
            if (index == inputs.forumIndex.cend()) continue;
            const ForumDataSource fresh = forumSourceOf(*index, now);
            if (const ModRecordSource* stored = record.sources.find(forumDataType);
                stored && std::holds_alternative<ForumDataSource>(*stored)) {
                const auto& old = std::get<ForumDataSource>(*stored);
                // Going from 40 to 41 replies refreshes the whole source, including category and
                // dates. With equal counts the stored source stays, and so does its lastSeen.
                if (old.topicId == fresh.topicId && old.views == fresh.views && old.replies == fresh.replies) continue;
            }
            // `record` refers to the entry about to be replaced, so the change is made on a copy.
            // The source is set directly, without merge, and the overrides are not touched.
            ModRecord updated = record;
            updated.sources.insert(forumDataType, fresh);
            working.insert(key, std::move(updated));
        }
    }

    // A record whose data is the same apart from the times it was seen stays as stored, so an
    // unchanged mods folder or catalog does not rewrite the file at every run; once one of those
    // times moved by a day it is written, so that "last seen" stays true to within a day.
    for (const QString& key : working.keys()) {
        const ModRecord* before = current.records.find(key);
        const ModRecord& after = working.at(key);
        if (before && !(*before == after) && withoutSeenTimes(*before) == withoutSeenTimes(after) &&
            !seenADayLater(*before, after)) {
            // The passes stamp `now` on what they gather, so a record can differ from the stored
            // one by that alone. Putting the stored one back lets the comparison below come out
            // equal.
            working.insert(key, *before);
        }
    }
    if (working == current.records) return std::nullopt;
    Fimber::i(QStringLiteral("ModRecords auto-populated: ") + QString::number(working.size()) +
              QStringLiteral(" records (") + QString::number(inputs.modVariants.size()) +
              QStringLiteral(" installed, ") + QString::number(inputs.catalogEntries.size()) +
              QStringLiteral(" catalog)."));
    return ModRecords{std::move(working)};
}

// Moves a catalog-only record into the mod's record. Without a record under the synthetic key the
// records come back unchanged, so a repeated call does no harm.
ModRecords ModRecordsStore::mergedSyntheticIntoReal(const ModRecords& current, const QString& syntheticKey,
                                                    const QString& realKey) {
    const ModRecord* synthetic = current.records.find(syntheticKey);
    if (!synthetic) return current;
    const ModRecord removed = *synthetic;
    ModRecords next = current;
    next.records.remove(syntheticKey);
    if (const ModRecord* real = next.records.find(realKey)) {
        // Called on the real record, so its overrides go before those of the synthetic one; the
        // earlier firstSeen is kept.
        next.records.insert(realKey, real->merge(removed));
    } else {
        // Without a real record the synthetic one is carried on under the mod's key. modId is a
        // nested optional: the outer level says that the field changes, the inner one is the new
        // value, which could also be null.
        next.records.insert(realKey, removed.copyWith({.recordKey = realKey, .modId = std::optional<QString>(realKey)}));
    }
    return next;
}

// ---- The store ------------------------------------------------------------------------------

void ModRecordsStore::afterFirstBuild() {
    const LifetimeToken alive = lifetimeToken();
    // Matching the installed mods to the catalogue shows in no row: it waits for the first
    // rows. It reads the inputs as they are then, so a change meanwhile is not missed.
    container().read(firstRowsGateProvider)->afterFirstRows([this, alive] {
        // The gate may call back after the store is gone, so the token is checked before any use
        // of `this`.
        if (alive.expired()) return;
        auto rerun = [this, alive] {
            // A change that arrives while the store holds no value is ignored.
            if (!alive.expired() && state().hasValue()) autoPopulate();
        };
        // Subscribed before the first run, so that a change after that run has read its inputs
        // starts another. `mods` is not subscribed to; it is read anew at each run.
        subscriptions_.push_back(inputs_.modVariants.listen(container(), rerun));
        if (inputs_.catalogEntries) subscriptions_.push_back(inputs_.catalogEntries->listen(container(), rerun));
        if (inputs_.forumIndex) subscriptions_.push_back(inputs_.forumIndex->listen(container(), rerun));
        autoPopulate();
    });
}

// Empty both without a catalog input and while it has no value. The catalog pass then has nothing
// to go through and neither adds nor removes records.
QList<ModRepoEntry> ModRecordsStore::currentCatalog() {
    if (!inputs_.catalogEntries) return {};
    return inputs_.catalogEntries->read(container()).value_or(QList<ModRepoEntry>());
}

// The callers above do not await the task, so a failure is caught and logged here instead of being
// lost with it.
QCoro::Task<> ModRecordsStore::autoPopulate() {
    std::exception_ptr failure;
    try {
        auto updating = updateState([this](const ModRecords& current) {
            // Inputs are read when the update runs, not when it is requested, so they are as
            // recent as the records they are merged into.
            PopulationInputs inputs;
            inputs.modVariants = inputs_.modVariants.read(container()).value_or(QList<ModVariant>());
            inputs.mods = inputs_.mods ? inputs_.mods(container()) : QList<Mod>();
            inputs.catalogEntries = currentCatalog();
            if (inputs_.forumIndex) {
                inputs.forumIndex = inputs_.forumIndex->read(container()).value_or(ForumIndexByTopicId());
            }
            inputs.matchCatalogToInstalled = inputs_.matchCatalogToInstalled;
            inputs.now = QDateTime::currentDateTimeUtc();
            std::optional<ModRecords> next = autoPopulated(current, inputs);
            return next ? *next : current;
        });
        co_await updating;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) Fimber::w(QStringLiteral("Could not fill in the mod records."), failure);
}

// `update` gets null when there is no such record. Its result is stored under recordKey whatever
// key it carries itself, so it has to return a record with the same key.
QCoro::Task<ModRecords> ModRecordsStore::updateRecord(QString recordKey, RecordUpdate update) {
    auto updating = updateState([recordKey, update](const ModRecords& current) {
        const ModRecord* stored = current.records.find(recordKey);
        ModRecords next = current;
        next.records.insert(recordKey, update(stored ? std::optional<ModRecord>(*stored) : std::nullopt));
        return next;
    });
    ModRecords records = co_await updating;
    co_return records;
}

QCoro::Task<ModRecords> ModRecordsStore::mergeSyntheticIntoReal(QString syntheticKey, QString realKey) {
    // The synthetic record is looked up when the update runs; if it has gone by then, nothing
    // changes.
    auto updating = updateState([syntheticKey, realKey](const ModRecords& current) {
        return mergedSyntheticIntoReal(current, syntheticKey, realKey);
    });
    ModRecords records = co_await updating;
    co_return records;
}

// Ties a downloaded mod to its catalog entry in two updates. The merge comes first, so that the
// catalog source and overrides of a synthetic record are in the mod's record before the second
// update looks for a catalog source.
QCoro::Task<ModRecords> ModRecordsStore::linkCatalogEntryToMod(QString modId, DownloadSourceHint hint) {
    const QString syntheticKey = ModRecord::syntheticKey(hint.modName);
    const ModRecords* held = state().valueOrNull();
    if (held && held->records.contains(syntheticKey)) {
        auto merging = mergeSyntheticIntoReal(syntheticKey, modId);
        co_await merging;
    }
    auto updating = updateRecord(modId, [this, modId, hint](const std::optional<ModRecord>& current) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        ModRecord record = current ? *current : ModRecord{modId, modId, now, {}, {}};
        // A catalog source already there, perhaps just merged in, is kept; the hint serves to fill
        // a gap.
        if (!record.sources.contains(catalogType)) {
            // Compared without regard to case or outer blanks: " Ship Pack" matches "ship pack".
            // The first matching entry is taken.
            const QString wanted = normalizedName(hint.modName);
            std::optional<CatalogSource> source;
            for (const ModRepoEntry& entry : currentCatalog()) {
                if (normalizedName(entry.name) == wanted) {
                    source = catalogSourceFrom(entry, now);
                    break;
                }
            }
            if (!source) {
                // The catalog may not be loaded or may lack the entry, so the hint's name and ids
                // stand in, without addresses.
                source = CatalogSource{};
                source->name = hint.modName;
                source->forumThreadId = hint.forumThreadId;
                source->nexusModsId = hint.nexusModId;
                source->lastSeen = now;
            }
            record.sources.insert(catalogType, *source);
        }
        // Also set on a record that was already there: autoPopulated counts a catalog name as
        // taken when its record has a mod id, and so makes no synthetic record for it.
        record.modId = modId;
        return record;
    });
    ModRecords records = co_await updating;
    co_return records;
}
