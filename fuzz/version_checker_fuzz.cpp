// A mod's version-checker file (".version"): comments removed, the lenient reader, then the
// mapping to VersionCheckerInfo.

#include "fuzz_support.h"
#include "utils/json/record_mapping.h"
#include "models/version_checker_info.h"
#include "starsector_json/starsector_json_reader.h"

#include <optional>

namespace {

// Instantiated for both the byte view and the decoded text, so one input goes through both parser
// overloads. Only StarsectorJsonException counts as a refusal; any other exception leaves the fuzz
// target. On success the error string is left untouched.
template <typename Input>
std::optional<Json> readChecked(const Input& input, QString& error) {
    try {
        return parseVersionCheckerJson(input);
    } catch (const StarsectorJsonException& exception) {
        error = exception.message();
        return std::nullopt;
    }
}

}  // namespace

int fuzzVersionChecker(const std::uint8_t* data, std::size_t size) {
    QString bytesError;
    QString textError;
    const std::optional<Json> fromBytes = readChecked(bytesView(data, size), bytesError);
    const std::optional<Json> fromText = readChecked(utf8Text(data, size), textError);
    // Both messages stay empty when both readings succeed, so this also catches one side refusing
    // with a message while the other reads.
    FUZZ_CHECK(bytesError == textError,
              QStringLiteral("byte and text readings disagree: '%1' against '%2'").arg(bytesError, textError));
    if (!fromBytes) return 0;
    FUZZ_CHECK(fromText && *fromText == *fromBytes, QStringLiteral("byte and text readings give other values"));

    VersionCheckerInfo info;
    // JSON that parses may still not fit the record, which is an accepted refusal. The second
    // fromJson below stands outside this try: a record that was read once must map again.
    try {
        info = VersionCheckerInfo::fromJson(*fromBytes);
    } catch (const RecordMappingException&) {
        return 0;
    }
    // Only web addresses are kept, so nothing later fetches or opens anything else.
    for (const auto* address : {&info.masterVersionFile, &info.directDownloadURL, &info.changelogURL}) {
        // Each pointer leads to an optional, hence the double dereference; an absent address
        // passes.
        if (*address) FUZZ_CHECK(isWebAddress(**address), QStringLiteral("kept a non-web address: ") + **address);
    }
    FUZZ_CHECK(!info.seemsLegit() || (info.masterVersionFile && info.modVersion),
              QStringLiteral("seemsLegit without address or version"));

    const Json written = toJson(info);
    FUZZ_CHECK(VersionCheckerInfo::fromJson(written) == info,
              QStringLiteral("VersionCheckerInfo does not read back: ") + describe(written));
    FUZZ_CHECK(qHash(info) == qHash(VersionCheckerInfo(info)), QStringLiteral("equal records hash differently"));
    // The results are dropped; the calls only have to return without throwing or crashing.
    info.toString();
    info.hasDirectDownload();
    if (info.modVersion) {
        FUZZ_CHECK(info.modVersion->compareTo(*info.modVersion) == 0, QStringLiteral("a version object differs from itself"));
        info.modVersion->toString();
    }
    return 0;
}
