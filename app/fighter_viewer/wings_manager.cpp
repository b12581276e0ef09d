/*
 * Reads the wings of the game core or of one mod from its wing_data.csv and gives each the hull
 * its variant flies. WingsDomain sends both kinds of source through parseWingSource, which calls
 * parseWingsCsv, which in turn builds the variant-to-hull map. Payloads are encoded with the hull
 * but without the mod variant, so a decoded payload needs rehydratePayload before its wings know
 * their mod again. The recorder is told of the folders and files consulted along the way.
 */
#include "fighter_viewer/wings_manager.h"

#include "starsector_json/game_csv.h"
#include "starsector_json/starsector_json_reader.h"
#include "utils/files/file_helpers.h"
#include "utils/json/record_mapping.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

QString wingErrorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

// A null variant means the game core. Errors from single rows go to the messages while the wings
// that did parse are still returned.
std::optional<WingsCachePayload> parseWingSource(const QString& folder, const ModVariant* variant,
                                                 ParseRecorder& recorder, ParseMessages& messages) {
    const QString label = viewerSourceLabel(variant);
    return parseSourceOrWarn(QStringLiteral("Wing"), label, [&] {
        const std::optional<ModVariant> source = variant ? std::optional<ModVariant>(*variant) : std::nullopt;
        WingParseResult result = parseWingsCsv(folder, source, label, recorder);
        for (const QString& error : result.errors) messages.addError(error);
        return WingsCachePayload{std::move(result.wings)};
    });
}

// A missing key, a JSON null and any other value that is not text all give none instead of
// throwing.
std::optional<QString> wingVariantText(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return fromStd(found->get_ref<const std::string&>());
}

}  // namespace

// Maps variant ids to hull ids for this one folder. Both ids must be text for an entry to be made.
// If two files give the same variant id, the one later in the sorted listing wins, so the sort
// also makes that choice repeatable.
QHash<QString, QString> buildVariantHullIdMap(const QString& folder, ParseRecorder& recorder) {
    QHash<QString, QString> hullIds;
    const QString variants = QDir::cleanPath(QDir(folder).filePath(QStringLiteral("data/variants")));
    if (!QFileInfo(variants).isDir()) {
        // A missing folder is recorded too, with an empty listing.
        recorder.directory(variants, {}, true);
        return hullIds;
    }
    QStringList listing = listFolderEntries(variants, true);
    // Sorted by code units: the file system's own order differs between machines.
    std::sort(listing.begin(), listing.end());
    recorder.directory(variants, listing, true);
    for (const QString& path : listing) {
        if (!path.endsWith(QLatin1String(".variant")) || !QFileInfo(path).isFile()) continue;
        try {
            // Recorded before reading, so a file that then fails to parse has still been noted.
            recorder.file(path);
            const Json object = parseStarsectorJson(QString::fromUtf8(readAllBytes(path)));
            if (!object.is_object()) continue;
            const auto variantId = wingVariantText(object, "variantId");
            const auto hullId = wingVariantText(object, "hullId");
            if (variantId && hullId) hullIds.insert(*variantId, *hullId);
        } catch (const std::exception&) {
            // A broken variant only costs its wings their hull.
        }
    }
    return hullIds;
}

// Failures have three sizes: a missing file gives an empty result without an error, an unreadable
// or malformed file gives errors and no wings, and a bad row gives one error while the other rows
// go on.
WingParseResult parseWingsCsv(const QString& folder, const std::optional<ModVariant>& variant, const QString& label,
                              ParseRecorder& recorder) {
    WingParseResult result;
    const QString csvFolder = QDir::cleanPath(QDir(folder).filePath(QStringLiteral("data/hulls")));
    const QString file = csvFolder + QStringLiteral("/wing_data.csv");
    // Recorded before the check for the file, so the folder's listing is noted even when there is
    // no wing_data.csv in it.
    recorder.directory(csvFolder, QFileInfo(csvFolder).isDir() ? listFolderEntries(csvFolder, false) : QStringList{},
                       false);
    if (!QFileInfo(file).isFile()) return result;
    recorder.file(file);
    // Built only once the csv is known to exist, which spares a source without wings from reading
    // all its variant files.
    const QHash<QString, QString> hullIds = buildVariantHullIdMap(folder, recorder);
    QString text;
    try {
        text = readAsStringUtf8OrLatin1(file);
    } catch (const std::exception& error) {
        result.errors.append(QStringLiteral("[%1] Failed to read wing_data.csv: %2").arg(label, wingErrorText(error)));
        return result;
    }
    const StrippedCsv stripped = CsvStringUtils::stripCsvCommentsAndTrackLines(text);
    QStringList problems;
    const QList<QStringList> rows = CsvJsonParsingUtils::tryParseCsv(stripped.text, problems, file, label);
    if (!problems.isEmpty()) {
        for (const QString& problem : problems) {
            result.errors.append(QStringLiteral("[%1] Failed to parse wing_data.csv: %2").arg(label, problem));
        }
        return result;
    }
    if (rows.isEmpty()) return result;
    const QStringList& headers = rows.first();
    for (qsizetype index = 1; index < rows.size(); ++index) {
        // Counts parsed rows from 1 with the header as the first, so index 1, the first data row,
        // is reported as row 2.
        const int rowNumber = int(index) + 1;
        try {
            const Json typed = CsvJsonParsingUtils::rowToTypedMap(rows[index], headers);
            // An id that is no text fails this row only: one bad row never stops the source.
            if (!textIdOfTypedRow(typed)) continue;
            Wing wing = Wing::fromMap(typed);
            wing.modVariant = variant;
            if (wing.variant) {
                const auto hull = hullIds.constFind(*wing.variant);
                // The map covers this source alone: a wing whose variant is defined elsewhere
                // keeps no hull.
                if (hull != hullIds.constEnd()) wing.hullId = *hull;
            }
            result.wings.append(std::move(wing));
        } catch (const std::exception& error) {
            result.errors.append(QStringLiteral("[%1] Row %2: %3").arg(label).arg(rowNumber).arg(wingErrorText(error)));
        }
    }
    return result;
}

std::optional<WingsCachePayload> WingsDomain::parseVanilla(const QString& gameCoreFolder, ParseRecorder& recorder,
                                                           ParseMessages& messages) const {
    return parseWingSource(gameCoreFolder, nullptr, recorder, messages);
}

std::optional<WingsCachePayload> WingsDomain::parseVariant(const ModVariant& variant, ParseRecorder& recorder,
                                                           ParseMessages& messages) const {
    return parseWingSource(variant.modFolder, &variant, recorder, messages);
}

QByteArray WingsDomain::encodePayload(const WingsCachePayload& payload) const {
    Json list = Json::array();
    for (const Wing& wing : payload.wings) {
        Json map = wing.toMap();
        // toMap leaves the hull out, so it is added here; decodePayload reads it back under the
        // same key. Without it a decoded wing would lose its hull, as the variant files are not
        // read again there.
        map["hullId"] = optionalTextToJson(wing.hullId);
        list.push_back(std::move(map));
    }
    return encodePayloadList("wings", std::move(list));
}

WingsCachePayload WingsDomain::decodePayload(const QByteArray& bytes) const {
    const Json list = decodePayloadList(bytes, "wings");
    WingsCachePayload payload;
    payload.wings.reserve(qsizetype(list.size()));
    for (const Json& element : list) {
        // A record that does not convert throws out of this function, so the payload is decoded
        // whole or not at all.
        Wing wing = Wing::fromMap(element);
        wing.hullId = wingVariantText(element, "hullId");
        payload.wings.append(std::move(wing));
    }
    return payload;
}

WingListNotifier::WingListNotifier(ViewerInputsWatcher inputs)
    : CachedStreamListNotifier(std::make_shared<const WingsDomain>(), std::move(inputs)) {}

// Restores what encodePayload left out. All wings of a payload come from one source, so they get
// the same variant, or none for the game core.
void WingListNotifier::rehydratePayload(WingsCachePayload& payload, const ModVariant* variant,
                                        const QString& /*gameCoreFolder*/) {
    for (Wing& wing : payload.wings) wing.modVariant = variant ? std::optional<ModVariant>(*variant) : std::nullopt;
}

const WingListProvider wingListNotifierProvider(QStringLiteral("wingListNotifierProvider"));
