/*
 * Checks images chosen by the user, copies them into the companion mod and lists the copies in its
 * faction file. importPortraits does the copying and then calls updateCompanionModFactionFile once
 * with the images that arrived. Validation is a separate step that the caller runs beforehand, as
 * the import does not look at the image size again. A failed copy is reported in that file's
 * result, whereas a failure around the folders or the faction file is thrown.
 */
#include "portraits/portrait_import.h"

#include "companion_mod/companion_mod_manager.h"
#include "l10n/app_localizations.h"
#include "starsector_json/starsector_json_reader.h"
#include "utils/files/file_helpers.h"
#include "utils/files/file_system_exception.h"
#include "utils/json.h"
#include "utils/logging.h"
#include "utils/store/atomic_write.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace PortraitImport {

namespace {

// The game writes JSON with tabs; the file stays readable beside the game's own.
std::string dumpWithTabs(const Json& json) { return json.dump(1, '\t'); }

}  // namespace

// The squareness test decides the message: 128x128 and 256x256 pass, 257x257 is out of range, and
// 100x50 is reported as not square although it is also too small.
Validation validatePortraitImage(const QString& path) {
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid()) {
        QString error = reader.errorString();
        // For a missing file the reader's own error text is replaced by one that names the path.
        if (!QFileInfo(path).isFile()) error = QStringLiteral("No such file: ") + path;
        return {false, appText("portraits.import.unreadable"_msg).arg(error)};
    }
    const int width = size.width();
    const int height = size.height();
    if (width == height && width >= 128 && width <= 256) return {true, QString()};
    if (width == height) return {false, appText("portraits.import.outOfRange"_msg).arg(width).arg(height)};
    return {false, appText("portraits.import.notSquare"_msg).arg(width).arg(height)};
}

// Only looks for a free name and reserves nothing, so the caller must create the file before
// asking for the next one. The number goes before the last extension: with a.b.png taken, the next
// candidate is a.b_1.png, and a name without an extension just gets _1.
QString uniqueDestinationFile(const QString& folder, const QString& name) {
    const QDir dir(folder);
    QString candidate = dir.filePath(name);
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString extension = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int counter = 1; QFileInfo::exists(candidate); ++counter)
        candidate = dir.filePath(base + QLatin1Char('_') + QString::number(counter) + extension);
    return candidate;
}

QList<ImportResult> importPortraits(const QString& companionFolder, const QList<PendingImport>& imports) {
    const QString destination = QDir(companionFolder).filePath(QStringLiteral("graphics/portraits/imported"));
    if (!QDir().mkpath(destination)) throw FileSystemException(QStringLiteral("Cannot create the folder"), destination);
    QList<ImportResult> results;
    QList<ImportedPortrait> imported;
    for (const PendingImport& pending : imports) {
        // Chosen inside the loop, after the previous copy has finished, so two images both called
        // x.png from different folders become x.png and x_1.png.
        const QString target = uniqueDestinationFile(destination, QFileInfo(pending.path).fileName());
        try {
            // Inside the try block, so a target that this check rejects by throwing becomes a
            // failed result for that image and the others continue.
            CompanionModManager::requireInsideCompanionMod(companionFolder, target);
            copyFileAtomically(pending.path, target);
            results.append({pending.fileName, true, target, QString()});
            QString relative = QDir(companionFolder).relativeFilePath(target);
            relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
            // The faction file needs paths relative to the mod's folder with forward slashes. An
            // import without a gender is listed as male.
            imported.append({relative, pending.gender.value_or(ImportGender::male)});
        } catch (const std::exception& error) {
            results.append({pending.fileName, false, QString(),
                            appText("portraits.import.copyFailed"_msg).arg(QString::fromUtf8(error.what()))});
        }
    }
    // With no successful copy the faction file is neither created nor rewritten.
    if (!imported.isEmpty()) updateCompanionModFactionFile(companionFolder, imported);
    return results;
}

void updateCompanionModFactionFile(const QString& companionFolder, const QList<ImportedPortrait>& portraits) {
    const QString folder = QDir(companionFolder).filePath(QStringLiteral("data/world/factions"));
    if (!QDir().mkpath(folder)) throw FileSystemException(QStringLiteral("Cannot create the folder"), folder);
    const QString file = QDir(folder).filePath(QLatin1String(factionFileName));
    // The starting content for a first import; an existing file replaces it entirely below.
    Json faction = Json{{"id", "halyx_companion_portraits"},
                        {"portraits", Json{{"standard_male", Json::array()}, {"standard_female", Json::array()}}}};
    if (QFileInfo::exists(file)) {
        // The game's own reader allows comments and trailing commas, and so does a hand edit;
        // a file that still cannot be read is the user's to mend, never replaced here.
        faction = parseStarsectorJson(QString::fromUtf8(readAllBytes(file)));
        if (!faction.is_object()) throw HalyxException(QStringLiteral("%1 is no JSON object").arg(file));
    }
    // A reference into `faction`, so the changes below end up in what is written. A missing
    // "portraits" key is created here as null and becomes an empty object on the next line.
    Json& lists = faction["portraits"];
    if (lists.is_null()) lists = Json::object();
    if (!lists.is_object()) throw HalyxException(QStringLiteral("\"portraits\" in %1 is no object").arg(file));
    // Both lists are checked before the first path is added, and writing comes last, so a list of
    // the wrong kind throws while the file on disk is still unchanged.
    for (const char* key : {"standard_male", "standard_female"}) {
        if (!lists.contains(key)) lists[key] = Json::array();
        if (!lists[key].is_array()) throw HalyxException(QStringLiteral("\"%1\" in %2 is no list").arg(key, file));
    }
    for (const ImportedPortrait& portrait : portraits) {
        Json& list = lists[portrait.gender == ImportGender::male ? "standard_male" : "standard_female"];
        const Json path = toStd(portrait.relativePath);
        // Listing the same path again for the same gender adds nothing; the comparison is on the
        // exact text of the path.
        if (std::find(list.begin(), list.end(), path) == list.end()) list.push_back(path);
    }
    CompanionModManager::requireInsideCompanionMod(companionFolder, file);
    writeFileAtomically(file, QByteArray::fromStdString(dumpWithTabs(faction)));
    Fimber::i(QStringLiteral("Updated faction file with %1 portraits").arg(portraits.size()));
}

}  // namespace PortraitImport
