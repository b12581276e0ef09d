// Every record read from a store file or a web answer: fromJson on any JSON value must either
// read the record or refuse with the record's own exception, and a record read must read back
// the same from what toJson writes (else a store would change its data on every restart).
//
// The input is a JSON text (as the JSON stores hold) or, when it is none, MessagePack (as the
// cache stores hold). Each reader is given the value itself and each of its members, so an
// input such as {"mod": {...}, "progress": {...}} reaches several records at once.

#include "fuzz_support.h"
#include "halyx/state/mod_metadata.h"
#include "halyx/shell/nav_order.h"
#include "halyx/settings/settings.h"
#include "mod_manager/audit_log.h"
#include "mod_manager/version_checker.h"
#include "mod_records/mod_record.h"
#include "models/enabled_mods.h"
#include "models/halyx_download_progress.h"
#include "models/mod.h"
#include "models/mod_info.h"
#include "models/mod_variant.h"
#include "utils/json/record_mapping.h"
#include "models/version.h"
#include "models/version_checker_info.h"
#include "themes/theme_modifiers.h"
#include "utils/store/generic_settings_manager.h"
#include "utils/store/msgpack.h"
#include "utils/net/releases.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// Reads with `read`, returning none when it refused with `Refusal`.
template <typename Refusal, typename Read>
auto readOrRefuse(Read read) -> std::optional<decltype(read())> {
    try {
        // Only Refusal and types derived from it count as a refusal; any other exception passes
        // through and ends the run as a fault.
        return read();
    } catch (const Refusal&) {
        return std::nullopt;
    }
}

// The record written and read again equals the record (by `same`).
template <typename T, typename ReadBack, typename Same>
void checkReadsBack(const char* name, const T& record, ReadBack readBack, Same same) {
    // Outside the try below: a record that was read must be writable, so an exception from toJson
    // escapes as it is.
    const Json written = toJson(record);
    std::optional<T> again;
    try {
        // Held in an optional because T need not have a default constructor. fuzzFail does not
        // return, so the value is set once the try block is passed.
        again = readBack(written);
    } catch (const std::exception& error) {
        // Any exception is a fault here, even the record's own refusal, because the reader is
        // given its own writer's output. Catching it adds the record's name and the written JSON
        // to the message.
        fuzzFail(QStringLiteral("%1 written does not read back: %2 (%3)")
                             .arg(QString::fromLatin1(name), QString::fromUtf8(error.what()), describe(written)));
    }
    FUZZ_CHECK(same(*again, record),
              QStringLiteral("%1 reads back differently from %2").arg(QString::fromLatin1(name), describe(written)));
}

// For records whose == compares their content. A type that compares by id alone needs its own
// check, or a lost field would go unnoticed.
template <typename T>
void checkRecord(const char* name, const Json& value, T (*fromJson)(const Json&)) {
    const std::optional<T> record = readOrRefuse<RecordMappingException>([&] { return fromJson(value); });
    if (!record) return;
    checkReadsBack(name, *record, fromJson, [](const T& a, const T& b) { return a == b; });
}

// A whole-number field read from a JSON integer keeps its value.
void checkIntegerKept(const Json& value, const char* key, qint64 read) {
    const auto it = value.find(key);
    // On a value that is not an object, find gives end(). A number written as 5.0 or as the text
    // "5" is no JSON integer, so how it is converted is left open.
    if (it == value.end() || !it->is_number_integer()) return;
    FUZZ_CHECK(Json(read) == *it, QStringLiteral("integer field \"%1\" read as %2 from %3")
                                     .arg(QString::fromLatin1(key))
                                     .arg(read)
                                     .arg(describe(*it)));
}

void checkVersion(const Json& value) {
    // Catches the wider HalyxException, where most records here are held to
    // RecordMappingException.
    const auto version = readOrRefuse<HalyxException>([&] { return Version::fromJson(value); });
    if (version) {
        // The raw text is compared as well, so a version that comes back in another spelling fails
        // even if it is symbolically equal.
        checkReadsBack("Version", *version, Version::fromJson, [](const Version& a, const Version& b) {
            return a.raw == b.raw && a.equalsSymbolic(b);
        });
    }
    // The hook never throws; what it reads, it reads back from what it writes.
    if (const std::optional<Version> hooked = VersionHook::read(value)) {
        const std::optional<Version> again = VersionHook::read(VersionHook::write(hooked));
        FUZZ_CHECK(again && *again == *hooked, QStringLiteral("VersionHook does not read back"));
    }
}

void checkMod(const Json& value) {
    const auto mod = readOrRefuse<RecordMappingException>([&] { return Mod::fromJson(value); });
    if (!mod) return;
    // Mod and ModVariant compare by their ids only: compare what they write instead.
    checkReadsBack("Mod", *mod, Mod::fromJson, [](const Mod& a, const Mod& b) { return toJson(a) == toJson(b); });
    // The results are dropped: each pick only has to cope with whatever variants the record holds,
    // enabled or not.
    mod->enabledVariants();
    mod->findFirstEnabledOrHighestVersion();
    mod->findHighestEnabledVersion();
    mod->findFirstDisabled();
    // An ordering that does not give 0 for an item against itself cannot be used for sorting; the
    // variants are held to the same rule below.
    FUZZ_CHECK(mod->compareTo(*mod) == 0, QStringLiteral("a mod differs from itself"));
    mod->toString();
    for (const ModVariant& variant : mod->modVariants()) {
        FUZZ_CHECK(variant.compareTo(variant) == 0, QStringLiteral("a variant differs from itself"));
        variant.versionCheckerVersion();
    }
    sortedByGameLoadOrder(mod->modVariants());
}

void checkModVariant(const Json& value) {
    const auto variant = readOrRefuse<RecordMappingException>([&] { return ModVariant::fromJson(value); });
    if (!variant) return;
    // Compared by what they write, as for Mod: with ==, a variant that lost other fields would
    // pass as long as its ids survived.
    checkReadsBack("ModVariant", *variant, ModVariant::fromJson,
                   [](const ModVariant& a, const ModVariant& b) { return toJson(a) == toJson(b); });
    variant->toString();
}

void checkDownloadProgress(const Json& value) {
    const auto progress =
        readOrRefuse<RecordMappingException>([&] { return HalyxDownloadProgress::fromJson(value); });
    if (!progress) return;
    checkReadsBack("HalyxDownloadProgress", *progress, HalyxDownloadProgress::fromJson,
                   [](const auto& a, const auto& b) { return a == b; });
    // Byte counts can exceed 32 bits: a count of 5000000000 must not come back narrowed.
    checkIntegerKept(value, "bytesReceived", progress->bytesReceived);
    checkIntegerKept(value, "bytesTotal", progress->bytesTotal);
    const double percent = progress->progressPercent();
    // Holds for any pair of counts the record accepts: 300 bytes received of 200 must not give
    // 1.5, and a total of 0 must not give NaN, which fails both comparisons.
    FUZZ_CHECK(percent >= 0.0 && percent <= 1.0, QStringLiteral("progress outside 0..1"));
}

void checkRelease(const Json& value) {
    // The same value is offered to both readers, and a refusal by one does not keep the other from
    // running. Nothing is written back here; the checks are on whole numbers and the release time.
    if (const auto asset = readOrRefuse<ReleaseFormatException>([&] { return Asset::fromJson(value); })) {
        checkIntegerKept(value, "id", asset->id);
        checkIntegerKept(value, "size", asset->size);
    }
    if (const auto release = readOrRefuse<ReleaseFormatException>([&] { return Release::fromJson(value); })) {
        checkIntegerKept(value, "id", release->id);
        FUZZ_CHECK(release->publishedAt.isValid(), QStringLiteral("a release without a valid time"));
    }
}

void checkThemeModifiers(const Json& value) {
    // Never refuses: every member falls back on its own.
    const ThemeModifiers modifiers = themeModifiersFromJson(value);
    checkReadsBack("ThemeModifiers", modifiers, themeModifiersFromJson,
                   [](const ThemeModifiers& a, const ThemeModifiers& b) { return a == b; });
    toString(modifiers);
}

void checkSettings(const Json& value) {
    // Refuses only a value that is not an object: any field that cannot be read keeps its
    // default.
    const auto settings = readOrRefuse<RecordMappingException>([&] { return Settings::fromJson(value); });
    // Checks both directions: an object must be read whatever its fields hold, and anything else
    // must be refused.
    FUZZ_CHECK(settings.has_value() == value.is_object(), QStringLiteral("Settings refused an object"));
    if (!settings) return;
    checkReadsBack("Settings", *settings, Settings::fromJson, [](const Settings& a, const Settings& b) { return a == b; });
    // Hashes a copy, so the hash may depend only on content that == compares and not on the
    // object's address.
    FUZZ_CHECK(qHash(*settings) == qHash(Settings(*settings)), QStringLiteral("equal settings hash differently"));
    settings->toString();
    // The page order in force is always a whole one, whatever the file held.
    std::optional<QList<NavOrderEntry>> stored;
    if (settings->navIconOrder) {
        // An order that is refused leaves `stored` empty, the same as settings that hold none, and
        // the reconciling below must then supply every page by itself.
        stored = readOrRefuse<RecordMappingException>([&] { return navOrderFromJson(*settings->navIconOrder); });
    }
    const QList<NavOrderEntry> order = reconcileNavOrder(stored);
    for (const HalyxTools tool : reorderableNavTools) {
        // A count of 0 is a missing page and 2 a repeated one. Only the pages in
        // reorderableNavTools are counted; other kinds of entries are not judged.
        FUZZ_CHECK(std::count(order.cbegin(), order.cend(), NavOrderEntry(NavToolEntry{tool})) == 1,
                   QStringLiteral("a page is missing from or repeated in the reconciled order"));
    }
}

void checkNavOrderEntry(const Json& value) {
    const auto entry = readOrRefuse<RecordMappingException>([&] { return navOrderEntryFromJson(value); });
    if (!entry) return;
    // The entry has its own writer, navOrderEntryToJson, so checkReadsBack with its toJson is not
    // used. A refusal of the written entry escapes and counts as a fault.
    const NavOrderEntry again = navOrderEntryFromJson(navOrderEntryToJson(*entry));
    FUZZ_CHECK(again == *entry, QStringLiteral("a page order entry does not read back"));
}

// Readers of the mods metadata store, at each of its levels.
void checkModsMetadata(const Json& value) {
    const auto metadata = readOrRefuse<RecordMappingException>([&] { return modsMetadataFromJson(value); });
    if (metadata) {
        checkReadsBack("ModsMetadata", *metadata, modsMetadataFromJson,
                       [](const ModsMetadata& a, const ModsMetadata& b) { return a == b; });
        // Both maps are walked because an id may stand in only one of them; the merge has to work
        // with either side missing.
        for (const QString& id : metadata->baseMetadata.keys()) metadata->getMergedModMetadata(id);
        for (const QString& id : metadata->userMetadata.keys()) metadata->getMergedModMetadata(id);
    }
    // The lambda takes just the JSON, so the same reader serves for the first read and for the
    // read back.
    const auto readMod = [](const Json& json) { return modMetadataFromJson(json); };
    if (const auto mod = readOrRefuse<RecordMappingException>([&] { return readMod(value); })) {
        checkReadsBack("ModMetadata", *mod, readMod, [](const ModMetadata& a, const ModMetadata& b) { return a == b; });
        mod->toString();
        // Only the variants' keys are compared: filling gaps from the same record must neither add
        // nor drop a variant.
        FUZZ_CHECK(mod->backfillWith(*mod).variantsMetadata.keys() == mod->variantsMetadata.keys(),
                   QStringLiteral("merging a mod's metadata with itself changed its variants"));
    }
    const auto readVariant = [](const Json& json) { return modVariantMetadataFromJson(json); };
    if (const auto variant = readOrRefuse<RecordMappingException>([&] { return readVariant(value); })) {
        checkReadsBack("ModVariantMetadata", *variant, readVariant,
                       [](const ModVariantMetadata& a, const ModVariantMetadata& b) { return a == b; });
    }
}

// Readers of the mod records store ("halyx_mod_records-v1.json"), at each of its levels.
void checkModRecords(const Json& value) {
    if (const auto records = readOrRefuse<RecordMappingException>([&] { return modRecordsFromJson(value); })) {
        checkReadsBack("ModRecords", *records, modRecordsFromJson,
                       [](const ModRecords& a, const ModRecords& b) { return a == b; });
        // The text form the store's tools use reads back too.
        FUZZ_CHECK(modRecordsFromJsonText(toJsonText(*records)) == *records,
                   QStringLiteral("ModRecords do not read back from their text"));
    }
    // A refusal at one level says nothing about the next, so the value is tried as the whole
    // store, as one record and as one source in turn.
    if (const auto record = readOrRefuse<RecordMappingException>([&] { return modRecordFromJson(value); })) {
        checkReadsBack("ModRecord", *record, modRecordFromJson,
                       [](const ModRecord& a, const ModRecord& b) { return a == b; });
        // What the pages show of a record.
        record->toString();
        record->allNames();
        record->allAuthors();
        record->downloadedFrom();
        // Merging must be idempotent for the sources: the same source on both sides stays one
        // entry with its content unchanged.
        FUZZ_CHECK(record->merge(*record).sources == record->sources,
                   QStringLiteral("merging a record with itself changed its sources"));
    }
    if (const auto source = readOrRefuse<RecordMappingException>([&] { return modRecordSourceFromJson(value); })) {
        checkReadsBack("ModRecordSource", *source, modRecordSourceFromJson,
                       [](const ModRecordSource& a, const ModRecordSource& b) { return a == b; });
        toString(*source);
    }
}

// Readers of the audit log ("mod_audit_log.json"): the store and one entry.
void checkAuditLog(const Json& value) {
    const AuditLogPersistenceManager store;
    // Reading and writing the log are methods of the store object, so the lambda borrows `store`,
    // which lives until the function ends.
    const auto readStore = [&store](const Json& json) { return store.fromMap(json); };
    // Only an object is given to fromMap; any other value goes just to the entry reader below.
    if (value.is_object()) {
        if (const auto entries = readOrRefuse<StoreFormatException>([&] { return readStore(value); })) {
            // The list is written by toMap and not by a toJson, so the steps of checkReadsBack are
            // repeated here by hand.
            const Json written = store.toMap(*entries);
            std::optional<QList<AuditEntry>> again;
            try {
                again = readStore(written);
            } catch (const std::exception& error) {
                fuzzFail(QStringLiteral("the audit log written does not read back: %1 (%2)")
                             .arg(QString::fromUtf8(error.what()), describe(written)));
            }
            FUZZ_CHECK(*again == *entries,
                       QStringLiteral("the audit log reads back differently from %1").arg(describe(written)));
        }
    }
    const auto readEntry = [](const Json& json) { return AuditEntry::fromJson(json); };
    // The audit log refuses with StoreFormatException. With the RecordMappingException of the
    // other stores named here, an ordinary refusal would escape and count as a fault.
    if (const auto entry = readOrRefuse<StoreFormatException>([&] { return readEntry(value); })) {
        checkReadsBack("AuditEntry", *entry, readEntry, [](const AuditEntry& a, const AuditEntry& b) { return a == b; });
    }
}

// Readers of the version checker's cache ("halyx_version_checker_cache.json"): the state and
// one result.
void checkVersionCheckerCache(const Json& value) {
    const auto state = readOrRefuse<RecordMappingException>([&] { return VersionCheckerState::fromMap(value); });
    if (state) {
        // The state writes itself through its own toMap, so it too is read back by hand, with any
        // exception turned into a failure that shows the written JSON.
        const Json written = state->toMap();
        std::optional<VersionCheckerState> again;
        try {
            again = VersionCheckerState::fromMap(written);
        } catch (const std::exception& error) {
            fuzzFail(QStringLiteral("the version checker cache written does not read back: %1 (%2)")
                         .arg(QString::fromUtf8(error.what()), describe(written)));
        }
        FUZZ_CHECK(*again == *state,
                   QStringLiteral("the version checker cache reads back differently from %1").arg(describe(written)));
    }
    const auto readResult = [](const Json& json) { return remoteVersionCheckResultFromJson(json); };
    if (const auto result = readOrRefuse<RecordMappingException>([&] { return readResult(value); })) {
        checkReadsBack("RemoteVersionCheckResult", *result, readResult,
                       [](const RemoteVersionCheckResult& a, const RemoteVersionCheckResult& b) { return a == b; });
        result->toString();
        // Must hold whatever members the JSON had, so reading a cache file never yields a result
        // that counts as failed.
        FUZZ_CHECK(!result->errorText(), QStringLiteral("a result read from the cache carries an error"));
    }
}

// Every record reader.
const std::vector<std::function<void(const Json&)>>& readers() {
    // Built on the first call and kept for all later inputs. A new record is only exercised once
    // its check is listed here; checks that need a name and a reader besides the value are wrapped
    // in a lambda.
    static const std::vector<std::function<void(const Json&)>> all = {
        checkVersion,
        [](const Json& value) { checkRecord<Dependency>("Dependency", value, Dependency::fromJson); },
        [](const Json& value) { checkRecord<ModInfoJson>("ModInfoJson", value, ModInfoJson::fromJson); },
        [](const Json& value) { checkRecord<ModInfo>("ModInfo", value, ModInfo::fromJson); },
        [](const Json& value) { checkRecord<VersionObject>("VersionObject", value, VersionObject::fromJson); },
        [](const Json& value) {
            checkRecord<VersionCheckerInfo>("VersionCheckerInfo", value, VersionCheckerInfo::fromJson);
        },
        checkModVariant,
        checkMod,
        [](const Json& value) { checkRecord<EnabledMods>("EnabledMods", value, EnabledMods::fromJson); },
        checkDownloadProgress,
        checkRelease,
        checkThemeModifiers,
        checkSettings,
        checkNavOrderEntry,
        checkModsMetadata,
        checkModRecords,
        checkAuditLog,
        checkVersionCheckerCache,
    };
    return all;
}

}  // namespace

int fuzzRecords(const std::uint8_t* data, std::size_t size) {
    // Without exceptions, a text that is no JSON gives a discarded value instead of throwing,
    // which selects the second format.
    Json value = Json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
    // JSON wins where the bytes are valid in both formats: the single byte 0x31 is the JSON number
    // 1 and never tried as the MessagePack number 49.
    if (value.is_discarded()) {
        try {
            value = decodeMsgpack(bytesArray(data, size));
        } catch (const MsgpackException&) {
            return 0;
        }
    }
    // NaN equals nothing, so no record holding one reads back equal.
    if (containsNaN(value)) return 0;
    // The pointers refer into `value`, so it must not be changed or moved until the loops below
    // are done.
    std::vector<const Json*> values = {&value};
    if (value.is_structured()) {
        // Goes one level down: for {"mod": {"id": "x"}} the readers get the whole object and the
        // one under "mod", but not the text "x". Elements of an array are added the same way.
        for (const Json& member : value) values.push_back(&member);
    }
    for (const Json* each : values) {
        // Each value goes to every reader, whichever of them accept it, so an object with two
        // members means three values for each check. The first fault ends the run for this input.
        for (const auto& reader : readers()) reader(*each);
    }
    return 0;
}
