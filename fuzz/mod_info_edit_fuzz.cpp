// Forcing a variant's game version in its mod_info.json, which rewrites a file a mod author
// wrote. The input is the new game version (first line), the declared one (second line, empty
// for none) and the file's text (the rest). The text edit either gives a file that reads as
// exactly the intended change or declines; the fallback (parse, change, write as plain JSON)
// is written only when it reads back as the change.

#include "fuzz_support.h"
#include "mod_manager/mod_info_game_version.h"
#include "starsector_json/starsector_json_reader.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace {

// The next line of the input (without its end), moving `offset` past it.
QByteArray takeLine(const QByteArray& input, qsizetype& offset) {
    const qsizetype end = input.indexOf('\n', offset);
    const qsizetype stop = end < 0 ? input.size() : end;
    const QByteArray line = input.mid(offset, stop - offset);
    offset = end < 0 ? input.size() : end + 1;
    return line;
}

// Key order aside: the text edit keeps the author's order, plain JSON the reader's.
nlohmann::json unordered(const Json& value) {
    return nlohmann::json::parse(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<Json> readLeniently(const QByteArray& text) {
    try {
        return parseStarsectorJson(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    } catch (const StarsectorJsonException&) {
        return std::nullopt;
    }
}

}  // namespace

int fuzzModInfoEdit(const std::uint8_t* data, std::size_t size) {
    const QByteArray input = bytesArray(data, size);
    qsizetype offset = 0;
    const QString gameVersion = QString::fromUtf8(takeLine(input, offset));
    const QByteArray declaredLine = takeLine(input, offset);
    const std::optional<QString> declared =
        declaredLine.isEmpty() ? std::nullopt : std::optional<QString>(QString::fromUtf8(declaredLine));
    const QByteArray text = input.mid(offset);

    const std::optional<Json> before = readLeniently(text);
    const std::optional<QByteArray> edited = withForcedGameVersion(text, gameVersion, declared);
    if (edited) {
        FUZZ_CHECK(before.has_value(), QStringLiteral("a file that does not read was edited"));
        const std::optional<Json> after = readLeniently(*edited);
        FUZZ_CHECK(after.has_value(), QStringLiteral("the edited file does not read"));
        const Json intended = withForcedGameVersion(*before, gameVersion, declared);
        const auto version = after->find("gameVersion");
        const auto intendedVersion = intended.find("gameVersion");
        FUZZ_CHECK(version != after->end() && intendedVersion != intended.end() && *version == *intendedVersion,
                   QStringLiteral("the edited file has another game version: %1").arg(describe(*after)));
    }
    if (!before || containsNaN(*before)) return 0;

    // What the mods page writes: the text edit, else plain JSON, and only what reads back.
    const Json intended = withForcedGameVersion(*before, gameVersion, declared);
    const std::optional<QByteArray> written = modInfoTextWithForcedGameVersion(text, gameVersion, declared);
    if (!written) return 0;
    const std::optional<Json> reread = readLeniently(*written);
    FUZZ_CHECK(reread.has_value(), QStringLiteral("the rewritten file does not read: %1").arg(describe(intended)));
    FUZZ_CHECK(unordered(*reread) == unordered(intended),
               QStringLiteral("the rewritten file reads as %1, not %2").arg(describe(*reread), describe(intended)));
    return 0;
}
