/*
 * Reads each source's ship system table into records, packs them for the cache and publishes them
 * as a list and an index by id. The notifier and its domain share one object: onScanStart stores
 * the icon search folders there, and parseVanilla and parseVariant copy them for each parse, so
 * the folders must be set first. Both routes end in parseShipSystemsCsv, which returns read,
 * format and row errors as text beside the records. Packed records carry no mod, so
 * rehydratePayload assigns it again after decodePayload.
 */
#include "ship_systems_manager/ship_systems_manager.h"

#include "starsector_json/game_csv.h"
#include "utils/files/file_helpers.h"
#include "utils/json/record_mapping.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString shipSystemErrorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

// A null variant means the game core. Errors in the result are passed on as messages but do not
// hold back the payload, so the rows that did convert are still returned.
std::optional<ShipSystemsCachePayload> parseShipSystemSource(const QString& folder, const ModVariant* variant,
                                                             const QStringList& searchFolders, ParseRecorder& recorder,
                                                             ParseMessages& messages) {
    const QString label = viewerSourceLabel(variant);
    return parseSourceOrWarn(QStringLiteral("Ship system"), label, [&] {
        const std::optional<ModVariant> source = variant ? std::optional<ModVariant>(*variant) : std::nullopt;
        ShipSystemParseResult result = parseShipSystemsCsv(folder, source, label, searchFolders, recorder);
        for (const QString& error : result.errors) messages.addError(error);
        return ShipSystemsCachePayload{std::move(result.systems)};
    });
}

// Both slashes are tested by hand because QDir::isAbsolutePath follows the platform's rules, and a
// leading backslash is an ordinary character on Unix. Whole segments are compared, so "a/../b.png"
// is refused while "a..b.png" passes.
bool iconPathEscapes(const QString& relative) {
    if (QDir::isAbsolutePath(relative) || relative.startsWith(QLatin1Char('/')) ||
        relative.startsWith(QLatin1Char('\\'))) {
        return true;
    }
    for (const QString& segment : relative.split(QRegularExpression(QStringLiteral("[/\\\\]")))) {
        if (segment == QLatin1String("..")) return true;
    }
    return false;
}

}  // namespace

std::optional<QString> resolveShipSystemIcon(const QString& relative, const QString& sourceFolder,
                                             const QStringList& searchFolders) {
    if (iconPathEscapes(relative)) return std::nullopt;
    const QString first = QDir::cleanPath(QDir(sourceFolder).filePath(relative));
    if (QFileInfo(first).isFile()) return first;
    for (const QString& folder : searchFolders) {
        // The source folder was tried first, before the loop, so its entry in the list would only
        // repeat that check.
        if (folder == sourceFolder) continue;
        const QString candidate = QDir::cleanPath(QFileInfo(QDir(folder).filePath(relative)).absoluteFilePath());
        if (QFileInfo(candidate).isFile()) return candidate;
    }
    // The path returned here names no existing file, so a value from this function does not prove
    // that the icon is there.
    return first;
}

ShipSystemParseResult parseShipSystemsCsv(const QString& folder, const std::optional<ModVariant>& variant,
                                          const QString& label, const QStringList& iconSearchFolders,
                                          ParseRecorder& recorder) {
    ShipSystemParseResult result;
    const QString csvFolder = QDir::cleanPath(QDir(folder).filePath(QStringLiteral("data/shipsystems")));
    const QString file = csvFolder + QStringLiteral("/ship_systems.csv");
    // The folder is reported to the recorder before the file is looked for, so a source without
    // the table, or without the folder (an empty listing), still leaves an entry.
    recorder.directory(csvFolder, QFileInfo(csvFolder).isDir() ? listFolderEntries(csvFolder, false) : QStringList{},
                       false);
    // A source need not have this table: the result is then empty and holds no error.
    if (!QFileInfo(file).isFile()) return result;
    recorder.file(file);
    QString text;
    try {
        text = readAsStringUtf8OrLatin1(file);
    } catch (const std::exception& error) {
        result.errors.append(
            QStringLiteral("[%1] Failed to read ship_systems.csv: %2").arg(label, shipSystemErrorText(error)));
        return result;
    }
    const StrippedCsv stripped = CsvJsonParsingUtils::stripCsvCommentsAndTrackLines(text);
    QStringList problems;
    const QList<QStringList> rows = CsvJsonParsingUtils::tryParseCsv(stripped.text, problems, file, label);
    // One problem rejects the whole table; rows that may have parsed beside it are not used.
    if (!problems.isEmpty()) {
        for (const QString& problem : problems) {
            result.errors.append(QStringLiteral("[%1] Failed to parse CSV: %2").arg(label, problem));
        }
        return result;
    }
    if (rows.isEmpty()) {
        result.errors.append(QStringLiteral("[%1] Empty ship_systems.csv").arg(label));
        return result;
    }
    // Kept as written: the record's keys are the file's own spelling.
    const QStringList& headers = rows.first();
    for (qsizetype index = 1; index < rows.size(); ++index) {
        // Counts parsed rows from one with the header as row 1, so the first data row, index 1, is
        // reported as row 2.
        const int rowNumber = int(index) + 1;
        Json typed = CsvJsonParsingUtils::rowToTypedMap(rows[index], headers);
        const auto id = typed.find("id");
        // A row whose id is missing, null or only spaces is skipped without an error. The trimming
        // serves this test alone; the id in the record keeps its spaces.
        if (id == typed.end() || id->is_null() || jsonTextForm(*id).trimmed().isEmpty()) continue;
        // The icon is replaced in the map before fromMap reads it, so the record holds the
        // resolved path instead of the cell's relative one. A blank cell is left as it is.
        const auto icon = typed.find("icon");
        if (icon != typed.end() && !icon->is_null()) {
            const QString relative = jsonTextForm(*icon).trimmed();
            if (!relative.isEmpty())
                *icon = optionalTextToJson(resolveShipSystemIcon(relative, folder, iconSearchFolders));
        }
        // The try block covers one row, so a field that does not convert costs only that row and
        // the loop goes on with the next.
        try {
            ShipSystem system = ShipSystem::fromMap(typed);
            system.setModVariant(variant);
            result.systems.append(std::move(system));
        } catch (const std::exception& error) {
            const QString problem = shipSystemErrorText(error);
            result.errors.append(QStringLiteral("[%1] Row %2: %3").arg(label).arg(rowNumber).arg(problem));
            // The trace has to be taken inside the handler, since std::current_exception is null
            // once the handler has ended.
            Fimber::w(QStringLiteral("[%1] Mapping error row %2: %3").arg(label).arg(rowNumber).arg(problem), error,
                      stackTraceOfException(std::current_exception()));
        }
    }
    return result;
}

void ShipSystemsDomain::setIconSearchFolders(QStringList folders) {
    const std::lock_guard guard(lock_);
    iconSearchFolders_ = std::move(folders);
}

// Returns a copy made under the lock, so a parse can use its list without holding the lock while a
// later setIconSearchFolders replaces the stored one.
QStringList ShipSystemsDomain::iconSearchFolders() const {
    const std::lock_guard guard(lock_);
    return iconSearchFolders_;
}

std::optional<ShipSystemsCachePayload> ShipSystemsDomain::parseVanilla(const QString& gameCoreFolder,
                                                                       ParseRecorder& recorder,
                                                                       ParseMessages& messages) const {
    return parseShipSystemSource(gameCoreFolder, nullptr, iconSearchFolders(), recorder, messages);
}

std::optional<ShipSystemsCachePayload> ShipSystemsDomain::parseVariant(const ModVariant& variant,
                                                                       ParseRecorder& recorder,
                                                                       ParseMessages& messages) const {
    return parseShipSystemSource(variant.modFolder, &variant, iconSearchFolders(), recorder, messages);
}

QByteArray ShipSystemsDomain::encodePayload(const ShipSystemsCachePayload& payload) const {
    Json list = Json::array();
    for (const ShipSystem& system : payload.systems) list.push_back(system.toMap());
    return encodePayloadList("systems", std::move(list));
}

// The records come back with no mod assigned, and reading it throws until rehydratePayload has
// run. Until then they also compare unequal to the parsed records, because an unassigned mod
// differs from one assigned as none.
ShipSystemsCachePayload ShipSystemsDomain::decodePayload(const QByteArray& bytes) const {
    const Json list = decodePayloadList(bytes, "systems");
    ShipSystemsCachePayload payload;
    payload.systems.reserve(qsizetype(list.size()));
    for (const Json& element : list) payload.systems.append(ShipSystem::fromMap(element));
    return payload;
}

ShipSystemListNotifier::ShipSystemListNotifier(ViewerInputsWatcher inputs)
    : ShipSystemListNotifier(std::make_shared<ShipSystemsDomain>(), std::move(inputs)) {}

// The base is initialised before the member, so it receives its copy of the pointer before the
// move empties the parameter. Both then point to the same domain, which is how folders set in
// onScanStart reach the parse methods.
ShipSystemListNotifier::ShipSystemListNotifier(std::shared_ptr<ShipSystemsDomain> domain, ViewerInputsWatcher inputs)
    : CachedStreamListNotifier(domain, std::move(inputs)), systemsDomain_(std::move(domain)) {}

void ShipSystemListNotifier::rehydratePayload(ShipSystemsCachePayload& payload, const ModVariant* variant,
                                              const QString& /*gameCoreFolder*/) {
    // The game core's records are assigned an explicit none, as skipping them would leave
    // modVariant() throwing.
    for (ShipSystem& system : payload.systems) {
        system.setModVariant(variant ? std::optional<ModVariant>(*variant) : std::nullopt);
    }
}

// The order matters: resolveShipSystemIcon takes the first folder that has the icon, so after the
// source's own folder the game core comes before the variants, and these follow in the order
// given.
void ShipSystemListNotifier::onScanStart(const QString& gameCoreFolder, const QList<ModVariant>& variants) {
    QStringList folders{gameCoreFolder};
    for (const ModVariant& variant : variants) folders.append(variant.modFolder);
    systemsDomain_->setIconSearchFolders(std::move(folders));
}

const ShipSystemListProvider shipSystemListNotifierProvider(QStringLiteral("shipSystemListNotifierProvider"));

const Provider<ShipSystemsById> shipSystemsByIdProvider(QStringLiteral("shipSystemsByIdProvider"), [](Ref& ref) {
    ShipSystemsById byId;
    if (const QList<ShipSystem>* list = ref.watch(shipSystemListNotifierProvider).valueOrNull()) {
        byId.reserve(list->size());
        // An insert replaces an earlier entry with the same id, so this relies on the list being
        // already merged to one record per id.
        for (const ShipSystem& system : *list) byId.insert(system.id, system);
    }
    return byId;
});
