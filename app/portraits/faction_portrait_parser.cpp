/*
 * Turns the faction files and the settings' characters of one source into a single map of portrait
 * records keyed by normalised path. parseModFactions reads the faction files first and the
 * settings last, and merges each partial map into its result, so the record met first takes
 * precedence on a shared path. A file that fails to parse ends as a logged warning, and the
 * reading goes on with the next one. The functions keep no results between calls.
 */
#include "portraits/faction_portrait_parser.h"

#include "starsector_json/starsector_json_reader.h"
#include "utils/files/file_helpers.h"
#include "utils/logging.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace FactionPortraitParser {

namespace {

QString jsonTextOr(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? fromStd(it->get<std::string>()) : QString();
}

// Each string of the list (anything else, or no list, is passed over).
template <class Each>
void forEachPortraitPath(const Json& portraits, const char* key, Each&& each) {
    const auto list = portraits.find(key);
    if (list == portraits.end() || !list->is_array()) return;
    for (const Json& entry : *list) {
        if (entry.is_string()) each(normalizePortraitPath(fromStd(entry.get<std::string>())));
    }
}

}  // namespace

// Without an object at the top level or a text "id" the map stays empty, because merging tells
// factions apart by their id.
PortraitMetadataMap parseFactionFile(const QString& file) {
    PortraitMetadataMap found;
    try {
        const Json faction = parseStarsectorJson(QString::fromUtf8(readAllBytes(file)));
        if (!faction.is_object()) return found;
        const auto id = faction.find("id");
        if (id == faction.end() || !id->is_string()) return found;
        FactionInfo info{fromStd(id->get<std::string>()), std::nullopt};
        const QString longName = jsonTextOr(faction, "displayNameLong");
        const QString name = jsonTextOr(faction, "displayName");
        // The long name wins over the short one, and the id stands in when both are missing, empty
        // or not text, so the display name is set in each record made here.
        info.displayName = !longName.isEmpty() ? longName : !name.isEmpty() ? name : info.id;
        const auto portraits = faction.find("portraits");
        if (portraits == faction.end() || !portraits->is_object()) return found;
        forEachPortraitPath(*portraits, "standard_male", [&](const QString& path) {
            found.insert(path, PortraitMetadata{path, PortraitGender::male, {info}, std::nullopt});
        });
        // Merged rather than inserted: a path in both lists keeps the male record from above, and
        // the faction stays listed once because mergeWith compares ids.
        forEachPortraitPath(*portraits, "standard_female", [&](const QString& path) {
            mergePortraitMetadata(found, PortraitMetadata{path, PortraitGender::female, {info}, std::nullopt});
        });
    } catch (const std::exception& error) {
        Fimber::w(QStringLiteral("Error parsing faction file %1: %2").arg(file, QString::fromUtf8(error.what())));
    }
    return found;
}

PortraitMetadataMap parseSettingsCharacters(const QString& settingsText) {
    // The settings text is searched, not parsed as JSON. The captured body ends at the first
    // closing brace, so it is taken to be a flat list of names and paths.
    static const QRegularExpression block(
        QStringLiteral(R"re("characters"\s*:\s*\{([^}]*)\})re"),
        QRegularExpression::MultilineOption | QRegularExpression::DotMatchesEverythingOption);
    // An entry "gargoyle": "graphics/a.png" gives the key gargoyle and the path graphics/a.png. A
    // value with another extension is passed over, while .PNG counts like .png.
    static const QRegularExpression entry(QStringLiteral(R"re("([^"]+)"\s*:\s*"([^"]+\.(?:png|jpg|jpeg))")re"),
                                          QRegularExpression::CaseInsensitiveOption);
    PortraitMetadataMap found;
    const QRegularExpressionMatch characters = block.match(settingsText);
    if (!characters.hasMatch()) return found;
    // The iterator works on a view of the text, so `characters` must stay alive until the loop
    // ends.
    QRegularExpressionMatchIterator entries = entry.globalMatch(characters.capturedView(1));
    while (entries.hasNext()) {
        const QRegularExpressionMatch match = entries.next();
        const QString key = match.captured(1);
        const QString path = normalizePortraitPath(match.captured(2));
        // The game's one character without a gender of its own.
        const std::optional<PortraitGender> gender =
            key == QLatin1String("gargoyle") ? std::optional(PortraitGender::any) : std::nullopt;
        found.insert(path, PortraitMetadata{path, gender, {}, key});
    }
    return found;
}

PortraitMetadataMap parseModFactions(const std::optional<ModVariant>& source, const QString& gameCoreFolder) {
    const QString folder = source ? source->modFolder : gameCoreFolder;
    PortraitMetadataMap metadata;
    const auto mergeAll = [&metadata](const PortraitMetadataMap& part) {
        for (const QString& path : part.keys()) mergePortraitMetadata(metadata, part.at(path));
    };
    const QDir factions(folder + QStringLiteral("/data/world/factions"));
    // A source without this folder is passed over with no warning; only a folder that exists but
    // cannot be read is logged.
    if (factions.exists()) {
        if (!QFileInfo(factions.path()).isReadable()) {
            Fimber::w(QStringLiteral("Error scanning factions in %1: the folder cannot be read").arg(folder));
        } else {
            // In name order, so that the first faction to list a path is the same on every machine.
            for (const QFileInfo& file : factions.entryInfoList(QDir::Files, QDir::Name)) {
                if (file.fileName().endsWith(QLatin1String(".faction"))) mergeAll(parseFactionFile(file.filePath()));
            }
        }
    }
    // Read after the factions on purpose: an image that a faction lists as male and the settings
    // name as a character keeps the male gender and gains the character's key as its id.
    const QString settings = folder + QStringLiteral("/data/config/settings.json");
    if (QFileInfo::exists(settings)) {
        try {
            mergeAll(parseSettingsCharacters(QString::fromUtf8(readAllBytes(settings))));
        } catch (const std::exception& error) {
            Fimber::w(
                QStringLiteral("Error parsing settings.json in %1: %2").arg(folder, QString::fromUtf8(error.what())));
        }
    }
    return metadata;
}

}  // namespace FactionPortraitParser
