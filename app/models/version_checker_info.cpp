#include "models/version_checker_info.h"

#include "models/record_mapping.h"
#include "models/version.h"
#include "starsector_json/starsector_json_reader.h"
#include "starsector_json/utf8_text.h"
#include "utils/logging.h"

#include <QStringList>
#include <QUrl>

#include <functional>

namespace {

QString optionalText(const std::optional<QString>& text) { return text.value_or(QStringLiteral("null")); }

template <typename T>
size_t hashOptional(const std::optional<T>& value, size_t seed) {
    return value ? qHash(*value, seed) : qHash(0, seed);
}

// An address field, kept only when it is a web address.
std::optional<QString> webAddress(const JsonRecordReader& reader, const char* key) {
    std::optional<QString> text = reader.optionalText(key);
    if (!text || isWebAddress(*text)) return text;
    Fimber::w(QStringLiteral("Ignoring \"") + QString::fromLatin1(key) + QStringLiteral("\" of a version file: '") +
              *text + QStringLiteral("' is not an http or https address."));
    return std::nullopt;
}

}  // namespace

// ---- VersionObject ----

QString VersionObject::toString() const {
    QStringList parts;
    for (const Json* part : {&major, &minor, &patch}) {
        if (!part->is_null()) parts.append(jsonTextForm(*part));
    }
    return parts.join(QLatin1Char('.'));
}

int VersionObject::compareTo(const std::optional<VersionObject>& other) const {
    if (!other) return 0;
    if (major == other->major && minor == other->minor && patch == other->patch) return 0;
    const QString text = toString();
    const QString otherText = other->toString();
    if (text == otherText) return 0;
    return Version::parse(text).compareTo(Version::parse(otherText));
}

VersionObject VersionObject::fromJson(const Json& json) {
    const JsonRecordReader reader(json, "version object");
    return VersionObject{reader.value("major"), reader.value("minor"), reader.value("patch")};
}

Json toJson(const VersionObject& version) {
    return Json{{"major", version.major}, {"minor", version.minor}, {"patch", version.patch}};
}

size_t qHash(const VersionObject& version, size_t seed) {
    // Through the text form, so a number hashes like the equal number of another kind.
    for (const Json* part : {&version.major, &version.minor, &version.patch}) {
        seed = qHash(part->is_null() ? QString() : jsonTextForm(*part), seed);
    }
    return seed;
}

// ---- VersionCheckerInfo ----

bool VersionCheckerInfo::seemsLegit() const {
    return masterVersionFile && isWebAddress(*masterVersionFile) && modVersion.has_value();
}

bool VersionCheckerInfo::hasDirectDownload() const { return directDownloadURL && isWebAddress(*directDownloadURL); }

QString VersionCheckerInfo::toString() const {
    return QStringLiteral("VersionCheckerInfo(modName: ") + optionalText(modName) +
           QStringLiteral(", masterVersionFile: ") + optionalText(masterVersionFile) + QStringLiteral(", modNexusId: ") +
           optionalText(modNexusId) + QStringLiteral(", modThreadId: ") + optionalText(modThreadId) +
           QStringLiteral(", modVersion: ") + (modVersion ? modVersion->toString() : QStringLiteral("null")) +
           QStringLiteral(", directDownloadURL: ") + optionalText(directDownloadURL) +
           QStringLiteral(", changelogURL: ") + optionalText(changelogURL) + QLatin1Char(')');
}

VersionCheckerInfo VersionCheckerInfo::fromJson(const Json& json) {
    const JsonRecordReader reader(json, "version checker info");
    VersionCheckerInfo info;
    info.modName = reader.optionalText("modName");
    info.masterVersionFile = webAddress(reader, "masterVersionFile");
    info.modNexusId = reader.optionalText("modNexusId");
    info.modThreadId = reader.optionalText("modThreadId");
    if (const Json* version = reader.optionalObject("modVersion")) info.modVersion = VersionObject::fromJson(*version);
    info.directDownloadURL = webAddress(reader, "directDownloadURL");
    info.changelogURL = webAddress(reader, "changelogURL");
    return info;
}

VersionCheckerInfo VersionCheckerInfo::copyWith(const Changes& changes) const {
    VersionCheckerInfo copy = *this;
    if (changes.modName) copy.modName = *changes.modName;
    if (changes.masterVersionFile) copy.masterVersionFile = *changes.masterVersionFile;
    if (changes.modNexusId) copy.modNexusId = *changes.modNexusId;
    if (changes.modThreadId) copy.modThreadId = *changes.modThreadId;
    if (changes.modVersion) copy.modVersion = *changes.modVersion;
    if (changes.directDownloadURL) copy.directDownloadURL = *changes.directDownloadURL;
    if (changes.changelogURL) copy.changelogURL = *changes.changelogURL;
    return copy;
}

VersionCheckerInfo VersionCheckerInfo::copyWithModVersion(const VersionObjectChanges& changes) const {
    VersionCheckerInfo copy = *this;
    if (!copy.modVersion) return copy;
    if (changes.major) copy.modVersion->major = *changes.major;
    if (changes.minor) copy.modVersion->minor = *changes.minor;
    if (changes.patch) copy.modVersion->patch = *changes.patch;
    return copy;
}

Json toJson(const VersionCheckerInfo& info) {
    return Json{{"modName", optionalTextToJson(info.modName)},
                {"masterVersionFile", optionalTextToJson(info.masterVersionFile)},
                {"modNexusId", optionalTextToJson(info.modNexusId)},
                {"modThreadId", optionalTextToJson(info.modThreadId)},
                {"modVersion", info.modVersion ? toJson(*info.modVersion) : Json(nullptr)},
                {"directDownloadURL", optionalTextToJson(info.directDownloadURL)},
                {"changelogURL", optionalTextToJson(info.changelogURL)}};
}

size_t qHash(const VersionCheckerInfo& info, size_t seed) {
    seed = hashOptional(info.modName, seed);
    seed = hashOptional(info.masterVersionFile, seed);
    seed = hashOptional(info.modNexusId, seed);
    seed = hashOptional(info.modThreadId, seed);
    seed = hashOptional(info.modVersion, seed);
    seed = hashOptional(info.directDownloadURL, seed);
    return hashOptional(info.changelogURL, seed);
}

bool isWebAddress(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

Json parseVersionCheckerJson(const QString& text) { return parseStarsectorJson(stripJsonComments(text.toUtf8().toStdString())); }

Json parseVersionCheckerJson(std::string_view utf8Text) {
    // Decoded first, as the game reads a file as text: removing a comment must not join stray
    // bytes on either side into one character.
    if (!isValidUtf8(utf8Text)) {
        return parseVersionCheckerJson(QString::fromUtf8(utf8Text.data(), static_cast<qsizetype>(utf8Text.size())));
    }
    return parseStarsectorJson(stripJsonComments(utf8Text));
}
