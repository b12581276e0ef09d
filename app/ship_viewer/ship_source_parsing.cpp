/*
 * Reads one source folder's ship files, skin files, ship CSV and variants into a cache payload.
 * parseShipsSource drives it: scanShipsFolder gathers the raw hull data, parseVariants builds the
 * variant maps, and the raw part is then encoded and squeezed. A problem within one file becomes
 * an error text and the scan goes on with the next, so a single bad file does not cost the source
 * its payload. The folders and files consulted are told to the recorder along the way.
 */
#include "ship_viewer/ship_source_parsing.h"

#include "compression/squeeze.h"
#include "starsector_json/game_csv.h"
#include "starsector_json/starsector_json_reader.h"
#include "utils/files/file_helpers.h"
#include "utils/json/record_mapping.h"
#include "utils/logging.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// Listings sorted by code units: the file system's own order differs between machines.
QStringList sortedListing(const QString& folder, bool recursive, ParseRecorder& recorder) {
    QStringList listing = listFolderEntries(folder, recursive);
    std::sort(listing.begin(), listing.end());
    recorder.directory(folder, listing, recursive);
    return listing;
}

Json readShipsJsonFile(const QString& path, ParseRecorder& recorder) {
    // Recorded before the read, so a file that then fails to load or parse is on record too.
    recorder.file(path);
    const QByteArray bytes = readAllBytes(path);
    return parseStarsectorJson(QString::fromUtf8(bytes));
}

Json withoutNulls(Json object, const QString& path) {
    // Only nulls at the top level are dropped; those inside nested values stay. The path is
    // written after the loop and replaces any "_dataFile" that the file itself held.
    for (auto it = object.begin(); it != object.end();) {
        if (it->is_null()) {
            it = object.erase(it);
        } else {
            ++it;
        }
    }
    object["_dataFile"] = toStd(path);
    return object;
}

QString shipsErrorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

void scanShipFiles(const QString& folder, const QString& label, ParseRecorder& recorder, ShipScanResult& result) {
    const QString hulls = QDir(folder).filePath(QStringLiteral("data/hulls"));
    if (!QFileInfo(hulls).isDir()) {
        // A missing folder is recorded with an empty listing, so its absence is on record as well.
        recorder.directory(hulls, {}, false);
        return;
    }
    // Not recursive, so files in subfolders such as skins are left out here. The suffix test alone
    // would also let through a folder named like a ship file, hence the isFile check.
    for (const QString& path : sortedListing(hulls, false, recorder)) {
        if (!path.endsWith(QLatin1String(".ship")) || !QFileInfo(path).isFile()) continue;
        try {
            const Json object = readShipsJsonFile(path, recorder);
            if (!object.is_object()) throw HalyxException(QStringLiteral("the file holds no JSON object"));
            const auto hullId = object.find("hullId");
            // A null id counts as missing. It is reported without an exception, and the file is
            // left out of the result.
            if (hullId == object.end() || hullId->is_null()) {
                result.errors.append(QStringLiteral("[%1] .ship file %2 missing \"hullId\"").arg(label, path));
                continue;
            }
            // The key is the bare file name, so it does not depend on where the source folder
            // lies.
            result.shipFiles[toStd(QFileInfo(path).fileName())] = withoutNulls(object, path);
        } catch (const std::exception& error) {
            result.errors.append(
                QStringLiteral("[%1] Failed to parse .ship file %2: %3").arg(label, path, shipsErrorText(error)));
        }
    }
}

void scanSkinFiles(const QString& folder, const QString& label, ParseRecorder& recorder, ShipScanResult& result) {
    const QString skins = QDir(folder).filePath(QStringLiteral("data/hulls/skins"));
    if (!QFileInfo(skins).isDir()) {
        recorder.directory(skins, {}, true);
        return;
    }
    const QDir skinsDir(skins);
    for (const QString& path : sortedListing(skins, true, recorder)) {
        if (!path.endsWith(QLatin1String(".skin")) || !QFileInfo(path).isFile()) continue;
        try {
            const Json object = readShipsJsonFile(path, recorder);
            if (!object.is_object()) throw HalyxException(QStringLiteral("the file holds no JSON object"));
            // Skins are keyed by their path below the skins folder, with forward slashes, so two
            // files of the same name in different subfolders stay apart. A file at skins/a/x.skin
            // gets the key "a/x.skin".
            QString key = skinsDir.relativeFilePath(path);
            key.replace(QLatin1Char('\\'), QLatin1Char('/'));
            result.skinFiles[toStd(key)] = withoutNulls(object, path);
        } catch (const std::exception& error) {
            result.errors.append(
                QStringLiteral("[%1] Failed to parse .skin file %2: %3").arg(label, path, shipsErrorText(error)));
        }
    }
}

void scanShipRows(const QString& folder, const QString& label, ParseRecorder& recorder, ShipScanResult& result) {
    const QString csv = QDir::cleanPath(QDir(folder).filePath(QStringLiteral("data/hulls/ship_data.csv")));
    if (!QFileInfo(csv).isFile()) {
        // A source without the CSV is reported as information, not as an error.
        result.infos.append(QStringLiteral("[%1] Ship CSV file not found at File: '%2'").arg(label, csv));
        return;
    }
    recorder.file(csv);
    // Set before the read, so the path is kept even if the file turns out unreadable or empty.
    result.csvFilePath = csv;
    QString text;
    try {
        text = readAsStringUtf8OrLatin1(csv);
    } catch (const std::exception& error) {
        // The text stays empty after a failed read, so the empty-file error below is added as
        // well.
        result.errors.append(QStringLiteral("[%1] Failed to read ship_data.csv: %2").arg(label, shipsErrorText(error)));
    }
    QList<QStringList> rows;
    if (!text.isEmpty()) {
        const StrippedCsv stripped = CsvJsonParsingUtils::stripCsvCommentsAndTrackLines(text);
        rows = CsvJsonParsingUtils::tryParseCsv(stripped.text, result.errors, csv, label);
    }
    if (rows.isEmpty()) {
        result.errors.append(QStringLiteral("[%1] Empty ship_data.csv").arg(label));
        return;
    }
    QStringList headers;
    headers.reserve(rows.first().size());
    // Column names are trimmed and lowercased, so " Fleet Pts " becomes "fleet pts"; code that
    // reads the rows has to use the lowercase form.
    for (const QString& cell : rows.first()) headers.append(cell.trimmed().toLower());
    // Row 0 holds the headers. A file with nothing else gives no rows and no error here.
    for (qsizetype index = 1; index < rows.size(); ++index) {
        result.rows.append(CsvJsonParsingUtils::rowToTypedMap(rows[index], headers));
    }
}

// "modules" as one map of slot id to variant id: an object as it is, a list by the entries of
// its objects; anything else is empty.
Json flatModules(const Json& modules) {
    Json flat = Json::object();
    const auto addEntries = [&](const Json& object) {
        // When several objects of a list name the same slot, the last one wins: [{"A": "x"}, {"A":
        // "y", "B": "z"}] gives A as y and B as z.
        for (const auto& [slot, variant] : object.items()) flat[slot] = toStd(jsonTextForm(variant));
    };
    if (modules.is_object()) {
        addEntries(modules);
    } else if (modules.is_array()) {
        for (const Json& element : modules) {
            if (element.is_object()) addEntries(element);
        }
    }
    return flat;
}

// The two outcomes differ for parseVariants: no value makes it skip the file silently, while a
// value that is no text throws and is reported as an error.
std::optional<QString> variantIdText(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) {
        throw HalyxException(QStringLiteral("\"%1\" is no text").arg(QString::fromLatin1(key)));
    }
    return fromStd(found->get_ref<const std::string&>());
}

}  // namespace

ShipScanResult scanShipsFolder(const QString& folder, const QString& label, ParseRecorder& recorder) {
    ShipScanResult result;
    scanShipFiles(folder, label, recorder, result);
    scanSkinFiles(folder, label, recorder, result);
    scanShipRows(folder, label, recorder, result);
    return result;
}

VariantParseResult parseVariants(const QString& folder, const QString& label, ParseRecorder& recorder) {
    VariantParseResult result;
    const QString variants = QDir(folder).filePath(QStringLiteral("data/variants"));
    if (!QFileInfo(variants).isDir()) {
        recorder.directory(variants, {}, true);
        return result;
    }
    for (const QString& path : sortedListing(variants, true, recorder)) {
        if (!path.endsWith(QLatin1String(".variant")) || !QFileInfo(path).isFile()) continue;
        try {
            Json object = readShipsJsonFile(path, recorder);
            if (!object.is_object()) throw HalyxException(QStringLiteral("the file holds no JSON object"));
            const auto variantId = variantIdText(object, "variantId");
            const auto hullId = variantIdText(object, "hullId");
            if (!variantId || !hullId) continue;
            // Stored for variants without modules too, because a module is found by looking up its
            // own variant id here. It also comes before the module parsing, so a failure there
            // still leaves the hull id known.
            result.hullIdMap.insert(*variantId, *hullId);
            const auto modules = object.find("modules");
            const Json flat = modules == object.end() ? Json::object() : flatModules(*modules);
            if (flat.empty()) continue;
            // The flattened map replaces the original value, so ShipVariant::fromJson meets one
            // shape whether the file used an object or a list.
            object["modules"] = flat;
            result.moduleVariants.insert(*variantId, ShipVariant::fromJson(object));
        } catch (const std::exception& error) {
            result.errors.append(
                QStringLiteral("[%1] Failed to parse .variant file %2: %3").arg(label, path, shipsErrorText(error)));
        }
    }
    return result;
}

std::optional<ShipsCachePayload> parseShipsSource(const QString& folder, const QString& sourceKey, const QString& label,
                                                  ParseRecorder& recorder, ParseMessages& messages,
                                                  QStringList& variantErrors) {
    try {
        ShipScanResult scan = scanShipsFolder(folder, label, recorder);
        for (const QString& error : scan.errors) messages.addError(error);
        for (const QString& info : scan.infos) messages.addInfo(info);
        VariantParseResult variants = parseVariants(folder, label, recorder);
        // Variant problems go to the caller's separate list rather than into the messages.
        variantErrors.append(variants.errors);
        // The test has to precede the moves below, which empty these containers. The CSV path does
        // not count, so a source whose only find is a CSV without rows yields no payload, though
        // its messages have already been passed on.
        if (scan.rows.isEmpty() && scan.shipFiles.empty() && scan.skinFiles.empty() &&
            variants.moduleVariants.isEmpty() && variants.hullIdMap.isEmpty()) {
            return std::nullopt;
        }
        ShipsRawData raw;
        raw.rows = std::move(scan.rows);
        raw.shipFiles = std::move(scan.shipFiles);
        raw.skinFiles = std::move(scan.skinFiles);
        // Rows, ship files and skin files are packed into one squeezed block, while both variant
        // maps stay plain members that can be read without unpacking it.
        return ShipsCachePayload{sourceKey, scan.csvFilePath, std::move(variants.moduleVariants),
                                 std::move(variants.hullIdMap), squeeze(encodeShipsRawData(raw))};
    } catch (const std::exception& error) {
        Fimber::w(QStringLiteral("Ship parse failed for %1: %2").arg(label, shipsErrorText(error)), error);
        // The caller gets the same empty result as for a source without ship data; only the log
        // tells the two apart.
        return std::nullopt;
    }
}
