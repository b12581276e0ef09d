// A mod's mod_info.json: the lenient reader, then the mapping to ModInfoJson and ModInfo.

#include "fuzz_support.h"
#include "models/mod_info.h"
#include "models/mod_variant.h"
#include "utils/json/record_mapping.h"
#include "starsector_json/starsector_json_reader.h"

namespace {

bool isWellFormed(const QString& text) { return text.isValidUtf16(); }

// The folder name Halyx would install this mod under stays one plain name.
void checkFolderName(const ModInfo& info) {
    // The name is built from the mod's own id, name and version, which can hold any text the file
    // did.
    const QString folder = ModVariant::generateUniqueVariantFolderName(info);
    // The length is counted in UTF-16 units, not in bytes of the encoded name.
    FUZZ_CHECK(!folder.isEmpty() && folder.size() <= 255, QStringLiteral("folder name empty or too long: ") + folder);
    // Both separators are refused on every platform. The dots matter only as the whole name:
    // "a..b" passes.
    FUZZ_CHECK(!folder.contains(QLatin1Char('/')) && !folder.contains(QLatin1Char('\\')) &&
                  folder != QLatin1String(".") && folder != QLatin1String(".."),
              QStringLiteral("folder name reaches outside its folder: ") + folder);
    for (const QChar c : folder) FUZZ_CHECK(c.unicode() >= 0x20, QStringLiteral("control character in folder name"));
    const QString name = info.name.value_or(info.id);
    const QString version = info.version ? info.version->toString() : QString();
    // The folder name is judged only when its parts are well formed, since a lone surrogate in one
    // of them may carry over. With whole parts, a half pair can only come from building the name,
    // such as by cutting it to length between two units.
    if (isWellFormed(name) && isWellFormed(info.id) && isWellFormed(version)) {
        FUZZ_CHECK(isWellFormed(folder), QStringLiteral("folder name holds half a surrogate pair: ") + folder);
    }
}

}  // namespace

int fuzzModInfo(const std::uint8_t* data, std::size_t size) {
    Json descriptor;
    try {
        descriptor = parseStarsectorJson(bytesView(data, size));
    } catch (const StarsectorJsonException&) {
        return 0;
    }
    ModInfoJson model;
    try {
        model = ModInfoJson::fromJson(descriptor);
    } catch (const RecordMappingException&) {
        return 0;
    }
    // Runs outside any try: once the model is read, ModInfo has no way left to refuse it, and an
    // exception from here on is a fault.
    const ModInfo info = ModInfo::fromJsonModel(model);
    // The one-step function must give what the two steps above give.
    FUZZ_CHECK(modInfoFromDescriptor(descriptor) == info, QStringLiteral("modInfoFromDescriptor differs"));

    // Both records read back from what they write (the mod list cache keeps ModInfo).
    const Json modelJson = toJson(model);
    FUZZ_CHECK(ModInfoJson::fromJson(modelJson) == model,
              QStringLiteral("ModInfoJson does not read back: ") + describe(modelJson));
    const Json infoJson = toJson(info);
    FUZZ_CHECK(ModInfo::fromJson(infoJson) == info, QStringLiteral("ModInfo does not read back: ") + describe(infoJson));
    infoJson.dump(-1, ' ', false, Json::error_handler_t::strict);

    // Equal keys with different hashes would be lost or doubled in a QHash or QSet.
    FUZZ_CHECK(qHash(info) == qHash(ModInfo(info)), QStringLiteral("equal records hash differently"));
    // The texts are not compared; building them must not throw for any record that was read.
    info.toString();
    info.formattedNameVersion();
    info.loadOrderKey();
    // Only a mod with an empty id may have an empty variant id.
    FUZZ_CHECK(!info.zuliId().isEmpty() || info.id.isEmpty(), QStringLiteral("empty variant id"));
    for (const Dependency& dependency : info.dependencies) {
        dependency.formattedNameVersionId();
        dependency.toString();
    }
    checkFolderName(info);
    return 0;
}
