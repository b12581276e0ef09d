/*
 * Turns the text of a version-checker file into a VersionCheckerInfo and back, and orders the
 * version triples inside it. parseVersionCheckerJson strips the comments and parses the text, and
 * the fromJson methods map the resulting JSON onto the structs. One field list per record drives
 * reading, writing and copying, and for the outer record also hashing and printing, so a field
 * added to a struct has to be added to its list too. Addresses pass through isWebAddress when they
 * are read, not when they are written.
 */
#include "models/version_checker_info.h"

#include "utils/json/record_mapping.h"
#include "models/version.h"
#include "starsector_json/starsector_json_reader.h"
#include "starsector_json/utf8_text.h"
#include "utils/logging.h"

#include <QStringList>
#include <QUrl>

#include <functional>

namespace {

// An address field, kept only when it is a web address.
struct WebAddressCodec {
    static std::optional<QString> read(const JsonRecordReader& reader, const char* key) {
        const QString text = TextCodec::read(reader, key);
        if (isWebAddress(text)) return text;
        Fimber::w(QStringLiteral("Ignoring \"") + QString::fromLatin1(key) + QStringLiteral("\" of a version file: '") +
                  text + QStringLiteral("' is not an http or https address."));
        return std::nullopt;
    }
    static Json write(const std::optional<QString>& value) { return Optional<TextCodec>::write(value); }
    static QString text(const std::optional<QString>& value) { return Optional<TextCodec>::text(value); }
};

struct VersionObjectFields {
    // V is a parameter so that the same list can also be walked over a struct with equally named
    // members, such as VersionObjectChanges. The member names of both structs therefore have to
    // stay the same.
    template <class V = VersionObject, class Visit>
    static void forEach(Visit&& visit) {
        visit("major", &V::major, RawJsonCodec{});
        visit("minor", &V::minor, RawJsonCodec{});
        visit("patch", &V::patch, RawJsonCodec{});
    }
};

struct VersionCheckerInfoFields {
    template <class V = VersionCheckerInfo, class Visit>
    static void forEach(Visit&& visit) {
        visit("modName", &V::modName, Optional<TextCodec>{});
        visit("masterVersionFile", &V::masterVersionFile, WebAddressCodec{});
        visit("modNexusId", &V::modNexusId, Optional<TextCodec>{});
        visit("modThreadId", &V::modThreadId, Optional<TextCodec>{});
        visit("modVersion", &V::modVersion, Optional<RecordCodec<VersionObject>>{});
        visit("directDownloadURL", &V::directDownloadURL, WebAddressCodec{});
        visit("changelogURL", &V::changelogURL, WebAddressCodec{});
    }
};

}  // namespace

// ---- VersionObject ----

QString VersionObject::toString() const {
    QStringList parts;
    for (const Json* part : {&major, &minor, &patch}) {
        // Null parts leave no gap: major 1, minor null, patch 2 gives "1.2", the same text as
        // major 1, minor 2, patch null. The text alone does not tell which part was absent.
        if (!part->is_null()) parts.append(jsonTextForm(*part));
    }
    return parts.join(QLatin1Char('.'));
}

// A result of 0 does not imply operator==. Parts that differ as JSON, such as the number 1 and the
// text "1", still compare as 0 once both triples have the same text; parsing happens only when the
// texts differ.
int VersionObject::compareTo(const std::optional<VersionObject>& other) const {
    if (!other) return 0;
    if (major == other->major && minor == other->minor && patch == other->patch) return 0;
    const QString text = toString();
    const QString otherText = other->toString();
    if (text == otherText) return 0;
    return Version::parse(text).compareTo(Version::parse(otherText));
}

VersionObject VersionObject::fromJson(const Json& json) {
    VersionObject version;
    readFields<VersionObjectFields>(JsonRecordReader(json, "version object"), version);
    return version;
}

Json toJson(const VersionObject& version) { return writeFields<VersionObjectFields>(version); }

size_t qHash(const VersionObject& version, size_t seed) {
    // Through the text form, so a number hashes like the equal number of another kind.
    for (const Json* part : {&version.major, &version.minor, &version.patch}) {
        // Each part's hash seeds the next, so the order of the parts counts. Unlike in toString, a
        // null part still takes its turn, which keeps its position in the hash.
        seed = qHash(part->is_null() ? QString() : jsonTextForm(*part), seed);
    }
    return seed;
}

// ---- VersionCheckerInfo ----

bool VersionCheckerInfo::seemsLegit() const {
    // The address is tested again because copyWith or a direct assignment can set a text that
    // never went through the check made on reading.
    return masterVersionFile && isWebAddress(*masterVersionFile) && modVersion.has_value();
}

bool VersionCheckerInfo::hasDirectDownload() const { return directDownloadURL && isWebAddress(*directDownloadURL); }

QString VersionCheckerInfo::toString() const {
    return QStringLiteral("VersionCheckerInfo(") + fieldsText<VersionCheckerInfoFields>(*this) + QLatin1Char(')');
}

VersionCheckerInfo VersionCheckerInfo::fromJson(const Json& json) {
    VersionCheckerInfo info;
    readFields<VersionCheckerInfoFields>(JsonRecordReader(json, "version checker info"), info);
    return info;
}

VersionCheckerInfo VersionCheckerInfo::copyWith(const Changes& changes) const {
    return copyWithFields<VersionCheckerInfoFields>(*this, changes);
}

VersionCheckerInfo VersionCheckerInfo::copyWithModVersion(const VersionObjectChanges& changes) const {
    VersionCheckerInfo copy = *this;
    if (copy.modVersion) copy.modVersion = copyWithFields<VersionObjectFields>(*copy.modVersion, changes);
    return copy;
}

Json toJson(const VersionCheckerInfo& info) { return writeFields<VersionCheckerInfoFields>(info); }

size_t qHash(const VersionCheckerInfo& info, size_t seed) { return hashFields<VersionCheckerInfoFields>(info, seed); }

bool isWebAddress(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

Json parseVersionCheckerJson(const QString& text) {
    return parseStarsectorJson(stripJsonComments(text.toUtf8().toStdString()));
}

Json parseVersionCheckerJson(std::string_view utf8Text) {
    // Decoded first, as the game reads a file as text: removing a comment must not join stray
    // bytes on either side into one character.
    if (!isValidUtf8(utf8Text)) {
        // For example, the byte C3, a comment and the byte A9 would become "é" if the comment went
        // first. Decoding turns each stray byte into a replacement character before the other
        // overload encodes the text again.
        return parseVersionCheckerJson(QString::fromUtf8(utf8Text.data(), static_cast<qsizetype>(utf8Text.size())));
    }
    return parseStarsectorJson(stripJsonComments(utf8Text));
}
