/*
 * Reads hull mods from the CSV of the game core or of one mod, turns the records into cache bytes
 * and back, and offers the merged list to other providers. Both parse overrides of the domain
 * reach parseHullmodsCsv through one helper, which passes its errors and infos on as messages.
 * Decoded records come back without their source, so the notifier has to assign it before they are
 * complete. The lookup by id and the CSV export both work from the notifier's current list.
 */
#include "hullmod_viewer/hullmods_manager.h"

#include "mod_manager/homebrew_grid/oxle_grid_csv.h"
#include "starsector_json/game_csv.h"
#include "utils/files/file_helpers.h"
#include "utils/files/file_system_exception.h"
#include "utils/json/record_mapping.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString hullmodErrorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

// A null `variant` stands for the game core, as parseVanilla passes it.
std::optional<HullmodsCachePayload> parseHullmodSource(const QString& folder, const ModVariant* variant,
                                                       ParseRecorder& recorder, ParseMessages& messages) {
    const QString label = viewerSourceLabel(variant);
    return parseSourceOrWarn(QStringLiteral("Hullmod"), label, [&] {
        const std::optional<ModVariant> source = variant ? std::optional<ModVariant>(*variant) : std::nullopt;
        HullmodParseResult result = parseHullmodsCsv(folder, source, label, recorder);
        // Problems go to `messages` and a payload is returned all the same, so a source whose CSV
        // is missing or unreadable gives an empty list here, not nullopt.
        for (const QString& error : result.errors) messages.addError(error);
        for (const QString& info : result.infos) messages.addInfo(info);
        return HullmodsCachePayload{std::move(result.hullmods)};
    });
}

// Null becomes an empty cell, and an array of a and b becomes "[a, b]". That comma is one reason
// why cells must still be escaped before they are joined into a line.
QString hullmodCsvCell(const Json& value) {
    if (value.is_null()) return {};
    if (value.is_array()) {
        QStringList members;
        for (const Json& member : value) members.append(jsonTextForm(member));
        return QLatin1Char('[') + members.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    return jsonTextForm(value);
}

}  // namespace

HullmodParseResult parseHullmodsCsv(const QString& folder, const std::optional<ModVariant>& variant,
                                    const QString& label, ParseRecorder& recorder) {
    HullmodParseResult result;
    const QString csvFolder = QDir::cleanPath(QDir(folder).filePath(QStringLiteral("data/hullmods")));
    const QString file = csvFolder + QStringLiteral("/hull_mods.csv");
    const QString fileText = QStringLiteral("File: '%1'").arg(file);
    // Recorded before the file is looked for, so the folder is on record even for a source without
    // the CSV. A folder that does not exist is recorded with an empty listing.
    recorder.directory(csvFolder, QFileInfo(csvFolder).isDir() ? listFolderEntries(csvFolder, false) : QStringList{},
                       false);
    // A source need not have hull mods, so a missing file is an info and not an error.
    if (!QFileInfo(file).isFile()) {
        result.infos.append(QStringLiteral("[%1] Hullmods CSV file not found at %2").arg(label, fileText));
        return result;
    }
    // Recorded ahead of the read, so a file that fails to read is on record too.
    recorder.file(file);
    QString text;
    try {
        text = readAsStringUtf8OrLatin1(file);
    } catch (const FileSystemException& error) {
        // FileSystemException is itself a std::exception, as hullmodErrorText takes it, so its
        // handler must stay ahead of the general one to be reached.
        result.errors.append(
            QStringLiteral("[%1] Failed to read file at %2: %3").arg(label, fileText, hullmodErrorText(error)));
        return result;
    } catch (const std::exception& error) {
        result.errors.append(QStringLiteral("[%1] Unexpected error reading file at %2: %3")
                                 .arg(label, fileText, hullmodErrorText(error)));
        return result;
    }
    // Stripping comments shifts the rows, so the line numbers of the source text are kept for the
    // row errors below.
    const StrippedCsv stripped = CsvJsonParsingUtils::stripCsvCommentsAndTrackLines(text);
    QStringList problems;
    const QList<QStringList> rows = CsvJsonParsingUtils::tryParseCsv(stripped.text, problems, file, label);
    // One parse problem rejects the whole file: every problem is reported and no row is kept, even
    // if some were read.
    if (!problems.isEmpty()) {
        for (const QString& problem : problems) {
            result.errors.append(
                QStringLiteral("[%1] Failed to parse CSV content in file %2: %3").arg(label, fileText, problem));
        }
        return result;
    }
    if (rows.isEmpty()) {
        result.errors.append(QStringLiteral("[%1] Empty hullmods CSV file at %2").arg(label, fileText));
        return result;
    }
    QStringList headers;
    headers.reserve(rows.first().size());
    // Trimmed and lower-cased, so a header cell " ID " gives the key "id".
    for (const QString& cell : rows.first()) headers.append(cell.trimmed().toLower());
    // The first row is the header; `rows` is not empty here, so the size cannot go below 0.
    result.hullmods.reserve(rows.size() - 1);
    for (qsizetype index = 1; index < rows.size(); ++index) {
        const int line = index < stripped.lineNumbers.size() ? stripped.lineNumbers[index] : int(index + 1);
        try {
            const Json typed = CsvJsonParsingUtils::rowToTypedMap(rows[index], headers);
            // A row without an id is passed over with no message.
            if (!textIdOfTypedRow(typed)) continue;
            Hullmod hullmod = Hullmod::fromMap(typed);
            // Neither the source nor the file path is a column of the CSV, so both are added to
            // the record here.
            hullmod.setModVariant(variant);
            hullmod.csvFile = file;
            result.hullmods.append(std::move(hullmod));
        } catch (const std::exception& error) {
            // A bad row costs only itself; the loop goes on with the next one.
            result.errors.append(QStringLiteral("[%1] Row %2: %3").arg(label).arg(line).arg(hullmodErrorText(error)));
        }
    }
    return result;
}

std::optional<HullmodsCachePayload> HullmodsDomain::parseVanilla(const QString& gameCoreFolder, ParseRecorder& recorder,
                                                                 ParseMessages& messages) const {
    return parseHullmodSource(gameCoreFolder, nullptr, recorder, messages);
}

std::optional<HullmodsCachePayload> HullmodsDomain::parseVariant(const ModVariant& variant, ParseRecorder& recorder,
                                                                 ParseMessages& messages) const {
    return parseHullmodSource(variant.modFolder, &variant, recorder, messages);
}

QByteArray HullmodsDomain::encodePayload(const HullmodsCachePayload& payload) const {
    Json list = Json::array();
    for (const Hullmod& hullmod : payload.hullmods) list.push_back(hullmod.toMapWithTagSets());
    // decodePayload looks the list up under this same key, so the two must change together.
    return encodePayloadList("hullmods", std::move(list));
}

HullmodsCachePayload HullmodsDomain::decodePayload(const QByteArray& bytes) const {
    const Json list = decodePayloadList(bytes, "hullmods");
    HullmodsCachePayload payload;
    payload.hullmods.reserve(qsizetype(list.size()));
    for (const Json& element : list) {
        Hullmod hullmod = Hullmod::fromMap(element);
        const auto csv = element.find("csvfile");
        // The path is taken from the map here. A missing or non-text entry leaves the field as
        // fromMap made it, and the type test must come before get_ref, which demands a string.
        if (csv != element.end() && csv->is_string()) hullmod.csvFile = fromStd(csv->get_ref<const std::string&>());
        payload.hullmods.append(std::move(hullmod));
    }
    return payload;
}

HullmodListNotifier::HullmodListNotifier(ViewerInputsWatcher inputs)
    : CachedStreamListNotifier(std::make_shared<const HullmodsDomain>(), std::move(inputs)) {}

// Gives each record the source that decodePayload leaves out; a null `variant` means the game core
// and clears the field.
void HullmodListNotifier::rehydratePayload(HullmodsCachePayload& payload, const ModVariant* variant,
                                           const QString& /*gameCoreFolder*/) {
    for (Hullmod& hullmod : payload.hullmods) {
        hullmod.setModVariant(variant ? std::optional<ModVariant>(*variant) : std::nullopt);
    }
}

void HullmodListNotifier::onBuildStart() {
    // Called inside the list's computation, which must not change another provider.
    QMetaObject::invokeMethod(
        &container(),
        [this, token = lifetimeToken()] {
            // The notifier may be gone by the time the event loop runs this, so the token is
            // tested before `this` is used.
            if (!token.expired()) container().notifier(isLoadingHullmodsList).set(true);
        },
        Qt::QueuedConnection);
}

// The loading flag drops whatever `complete` says, so an incomplete build does not leave the page
// loading.
void HullmodListNotifier::onBuildComplete(bool complete) {
    container().notifier(isLoadingHullmodsList).set(false);
    CachedStreamListNotifier::onBuildComplete(complete);
}

QString HullmodListNotifier::allHullmodsAsCsv() const {
    const QList<Hullmod>* list = state().valueOrNull();
    return list ? hullmodsAsCsv(*list) : QString();
}

QString hullmodsAsCsv(const QList<Hullmod>& hullmods) {
    if (hullmods.isEmpty()) return {};
    QStringList lines;
    lines.reserve(hullmods.size() + 1);
    const auto line = [](const QStringList& cells) {
        QStringList escaped;
        escaped.reserve(cells.size());
        // Escaping comes last, so that it covers the text as neutralizing left it.
        for (const QString& cell : cells) escaped.append(escapeCsvValue(neutralizeCsvFormula(cell)));
        return escaped.join(QLatin1Char(','));
    };
    QStringList header;
    // The first record's keys make the header. Held in a variable because items() only refers to
    // the object it walks, which must outlive the loop.
    const Json first = hullmods.first().toMapWithTagSets();
    for (const auto& [key, value] : first.items()) header.append(fromStd(key));
    lines.append(line(header));
    for (const Hullmod& hullmod : hullmods) {
        QStringList cells;
        cells.reserve(header.size());
        const Json map = hullmod.toMapWithTagSets();
        // Cells follow the record's own key order and are not looked up by header, so columns line
        // up only while toMapWithTagSets gives all records the same keys.
        for (const auto& [key, value] : map.items()) cells.append(hullmodCsvCell(value));
        lines.append(line(cells));
    }
    // Line ends stand between lines only: one hull mod gives two lines and a single "\r\n", with
    // none at the end.
    return lines.join(QStringLiteral("\r\n"));
}

const HullmodListProvider hullmodListNotifierProvider(QStringLiteral("hullmodListNotifierProvider"));

const StateProvider<bool> isLoadingHullmodsList(QStringLiteral("isLoadingHullmodsList"), false);

// Watches the list, so the map is made anew when the list changes. Should an id occur twice, the
// later record replaces the earlier.
const Provider<HullmodsById> hullmodsByIdProvider(QStringLiteral("hullmodsByIdProvider"), [](Ref& ref) {
    HullmodsById byId;
    if (const QList<Hullmod>* list = ref.watch(hullmodListNotifierProvider).valueOrNull()) {
        byId.reserve(list->size());
        for (const Hullmod& hullmod : *list) byId.insert(hullmod.id, hullmod);
    }
    return byId;
});
