/*
 * Sets the game version in a mod_info.json text by splicing bytes at positions found by a small
 * scanner, which leaves the rest of the text untouched. RootScanner yields the span of each root
 * member, and the text form of withForcedGameVersion replaces or inserts there. It then parses
 * both texts and accepts the edit only when it equals the same change made on the parsed original.
 * modInfoTextWithForcedGameVersion falls back to writing the parsed file out as plain JSON, held
 * to the same read-back test.
 */
#include "mod_manager/mod_info_game_version.h"

#include "starsector_json/starsector_json_reader.h"
#include "utils/files/file_helpers.h"
#include "utils/logging.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace {

// A root member's key and the bytes of its value.
struct MemberSpan {
    std::string key;
    // All positions are byte offsets; this one includes a quoted key's opening quote.
    qsizetype keyStart = 0;
    qsizetype valueStart = 0;
    // One past the value's last byte, so the length is valueEnd - valueStart.
    qsizetype valueEnd = 0;
};

// Follows the game's lenient syntax far enough to find where each root member's value
// lies. Fails (none) on anything it is not sure of; the caller then falls back.
class RootScanner {
public:
    explicit RootScanner(const QByteArray& text) : text_(text) {}

    // Reads key, separator and value in turn until the closing brace; text after that brace is not
    // looked at. In "{a = 1; b: [2]}" the brace is at 0, the value of a spans 5 to 6 and that of b
    // spans 11 to 14.
    std::optional<std::vector<MemberSpan>> scan(qsizetype& openBrace) {
        skipBlank();
        if (at() != '{') return std::nullopt;
        openBrace = pos_++;
        std::vector<MemberSpan> members;
        while (true) {
            skipBlank();
            if (done()) return std::nullopt;
            // Also ends an object whose last member is followed by a comma, as in {"a": 1,}.
            if (at() == '}') return members;
            MemberSpan member;
            member.keyStart = pos_;
            if (!readKey(member.key)) return std::nullopt;
            skipBlank();
            if (at() == ':') {
                ++pos_;
            } else if (at() == '=') {
                ++pos_;
                if (at() == '>') ++pos_;
            } else {
                return std::nullopt;
            }
            skipBlank();
            member.valueStart = pos_;
            if (!skipValue()) return std::nullopt;
            member.valueEnd = pos_;
            members.push_back(std::move(member));
            skipBlank();
            if (at() == ',' || at() == ';') {
                ++pos_;
                continue;
            }
            if (at() == '}') return members;
            return std::nullopt;
        }
    }

private:
    bool done() const { return pos_ >= text_.size(); }
    // The zero byte at the end lets callers compare the current character without testing for the
    // end first.
    char at() const { return done() ? '\0' : text_.at(pos_); }

    // Comments run from "#" to the end of the line. The unsigned comparison keeps UTF-8 bytes
    // above 127 from passing for blanks where char is signed.
    void skipBlank() {
        while (!done()) {
            const char c = at();
            if (c == '#') {
                while (!done() && at() != '\n') ++pos_;
            } else if (static_cast<unsigned char>(c) <= ' ') {
                ++pos_;
            } else {
                return;
            }
        }
    }

    // Starts on the opening quote and stops after the closing one. An escape is copied undecoded,
    // backslash included, so an escaped quote does not end the string and a key spelled with
    // escapes does not equal its plain form. Pass null to skip a value without collecting it.
    bool readQuoted(std::string* out) {
        const char quote = at();
        ++pos_;
        while (!done()) {
            const char c = at();
            // The comment stripper honours double quotes only.
            if (quote == '\'' && c == '#') return false;
            if (c == '\n' || c == '\r') return false;
            if (c == '\\') {
                if (out) out->push_back(c);
                ++pos_;
                if (done()) return false;
                if (out) out->push_back(at());
                ++pos_;
                continue;
            }
            ++pos_;
            if (c == quote) return true;
            if (out) out->push_back(c);
        }
        return false;
    }

    // A space is not in the set, so unquoted text may contain spaces: "my key : 1" gives the key
    // "my key" once the callers trim its end.
    static bool endsUnquoted(char c) {
        return static_cast<unsigned char>(c) < ' ' || std::string_view(",:]}/\\\"[{;=#").find(c) != std::string_view::npos;
    }

    bool readKey(std::string& key) {
        if (at() == '"' || at() == '\'') return readQuoted(&key);
        const qsizetype start = pos_;
        while (!done() && !endsUnquoted(at())) ++pos_;
        qsizetype end = pos_;
        while (end > start && text_.at(end - 1) == ' ') --end;
        key = std::string(text_.constData() + start, static_cast<size_t>(end - start));
        return !key.empty();
    }

    bool skipValue() {
        const char c = at();
        if (c == '"' || c == '\'') return readQuoted(nullptr);
        if (c == '{' || c == '[') {
            // Braces and brackets share one counter, as only the end of the value is wanted: [1,
            // {a: 2}] counts 1, 2, 1, 0.
            int depth = 0;
            while (!done()) {
                const char d = at();
                if (d == '"' || d == '\'') {
                    if (!readQuoted(nullptr)) return false;
                    continue;
                }
                if (d == '#') {
                    // A brace or quote inside a comment must not be counted.
                    skipBlank();
                    continue;
                }
                ++pos_;
                if (d == '{' || d == '[') ++depth;
                if (d == '}' || d == ']') {
                    if (--depth == 0) return true;
                }
            }
            return false;
        }
        const qsizetype start = pos_;
        while (!done() && !endsUnquoted(at())) ++pos_;
        // The token's trailing blanks are not part of the value.
        while (pos_ > start && text_.at(pos_ - 1) == ' ') --pos_;
        // An absent value, as in {a:,}, fails the scan.
        return pos_ > start;
    }

    // Held by reference, so the text must outlive the scanner.
    const QByteArray& text_;
    qsizetype pos_ = 0;
};

QByteArray quoted(const QString& text) { return QByteArray::fromStdString(Json(text.toStdString()).dump()); }

QByteArray jsonValue(const std::optional<QString>& text) { return text ? quoted(*text) : QByteArrayLiteral("null"); }

// The blanks that open the line the position lies on.
QByteArray indentOfLine(const QByteArray& text, qsizetype position) {
    // On the first line lastIndexOf gives -1, so the line starts at 0. The position must be at
    // least 1, which holds for a key because the opening brace comes before it.
    qsizetype lineStart = text.lastIndexOf('\n', position - 1) + 1;
    qsizetype end = lineStart;
    while (end < position && (text.at(end) == ' ' || text.at(end) == '\t')) ++end;
    return text.mid(lineStart, end - lineStart);
}

// nlohmann::json keeps object members sorted by key, so comparing two results ignores member
// order. The text edit may put a new key first while the intended map holds it elsewhere.
nlohmann::json unordered(const Json& json) { return nlohmann::json::parse(json.dump()); }

}  // namespace

Json withForcedGameVersion(Json map, const QString& gameVersion, const std::optional<QString>& originalGameVersion) {
    map["gameVersion"] = gameVersion.toStdString();
    // A key that is present with a null value counts as existing and is kept.
    if (!map.contains("originalGameVersion")) {
        map["originalGameVersion"] = originalGameVersion ? Json(originalGameVersion->toStdString()) : Json(nullptr);
    }
    return map;
}

std::optional<QByteArray> withForcedGameVersion(const QByteArray& text, const QString& gameVersion,
                                                const std::optional<QString>& originalGameVersion) {
    qsizetype openBrace = 0;
    RootScanner scanner(text);
    const std::optional<std::vector<MemberSpan>> members = scanner.scan(openBrace);
    if (!members) return std::nullopt;
    const MemberSpan* gameVersionMember = nullptr;
    bool hasOriginal = false;
    // Of repeated gameVersion keys the last one is edited; the read-back below decides whether
    // that gives the intended result.
    for (const MemberSpan& member : *members) {
        if (member.key == "gameVersion") gameVersionMember = &member;
        if (member.key == "originalGameVersion") hasOriginal = true;
    }
    const QByteArray newline = text.contains("\r\n") ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    const QByteArray originalMember = QByteArrayLiteral("\"originalGameVersion\": ") + jsonValue(originalGameVersion);

    QByteArray edited = text;
    if (gameVersionMember) {
        QByteArray replacement = quoted(gameVersion);
        if (!hasOriginal) {
            // The author's own comma stays behind the replaced value and so ends up after the
            // added member: "gameVersion": "0.95a", becomes "gameVersion": "0.96a", then on a new
            // line "originalGameVersion": "0.95a", with that comma.
            replacement += ',' + newline + indentOfLine(text, gameVersionMember->keyStart) + originalMember;
        }
        edited.replace(gameVersionMember->valueStart, gameVersionMember->valueEnd - gameVersionMember->valueStart,
                       replacement);
    } else {
        const QByteArray indent = members->empty() ? QByteArrayLiteral("  ") : indentOfLine(text, members->front().keyStart);
        // New members go right after the opening brace, each with its own comma, so the end of the
        // author's last member need not be touched.
        QByteArray inserted = newline + indent + QByteArrayLiteral("\"gameVersion\": ") + quoted(gameVersion) + ',';
        if (!hasOriginal) inserted += newline + indent + originalMember + ',';
        edited.insert(openBrace + 1, inserted);
    }

    // The edit must read back as exactly the intended change of the original.
    try {
        const Json before = parseStarsectorJson(std::string_view(text.constData(), static_cast<size_t>(text.size())));
        const Json after =
            parseStarsectorJson(std::string_view(edited.constData(), static_cast<size_t>(edited.size())));
        if (unordered(after) != unordered(withForcedGameVersion(before, gameVersion, originalGameVersion))) {
            return std::nullopt;
        }
    } catch (const StarsectorJsonException&) {
        return std::nullopt;
    }
    return edited;
}

std::optional<QByteArray> modInfoTextWithForcedGameVersion(const QByteArray& text, const QString& gameVersion,
                                                           const std::optional<QString>& originalGameVersion) {
    if (std::optional<QByteArray> edited = withForcedGameVersion(text, gameVersion, originalGameVersion)) return edited;
    // Parsed outside the try, so an unreadable file throws to the caller, while a failed reread of
    // the new text only gives none.
    const Json intended = withForcedGameVersion(
        parseStarsectorJson(std::string_view(text.constData(), static_cast<size_t>(text.size()))), gameVersion,
        originalGameVersion);
    const QByteArray plain = jsonEncodePrettily(intended).toUtf8();
    try {
        const Json reread = parseStarsectorJson(std::string_view(plain.constData(), static_cast<size_t>(plain.size())));
        if (unordered(reread) == unordered(intended)) {
            Fimber::i(QStringLiteral("Rewriting a mod info file as plain JSON: its layout could not be kept."));
            return plain;
        }
    } catch (const StarsectorJsonException&) {
    }
    return std::nullopt;
}
