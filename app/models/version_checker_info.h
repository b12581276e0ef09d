#pragma once

#include "utils/json.h"

#include <QString>

#include <optional>

// The version triple of a version-checker file ("modVersion"). Each part keeps the JSON value
// as it was read (a number or a text), null when the key is absent; nothing is converted.
struct VersionObject {
    Json major;
    Json minor;
    Json patch;

    // The text forms of the parts that are not null, joined with ".".
    QString toString() const;
    // 0 when the other is missing, when the parts are pairwise equal (a number equals a number
    // of the same value, a text only the same text) or when both texts are identical; else the
    // order of the versions parsed (sanitized) from the two texts.
    int compareTo(const std::optional<VersionObject>& other) const;

    // Keys "major", "minor", "patch". Throws RecordMappingException when not an object.
    static VersionObject fromJson(const Json& json);

    bool operator==(const VersionObject&) const = default;
};

Json toJson(const VersionObject& version);
size_t qHash(const VersionObject& version, size_t seed = 0);

// The content of a mod's version-checker file: where its newest version is published.
// JSON keys are the field names; every field may be absent.
struct VersionCheckerInfo {
    std::optional<QString> modName;
    // Address of the remote version file holding the newest version.
    std::optional<QString> masterVersionFile;
    std::optional<QString> modNexusId;
    // The forum thread id.
    std::optional<QString> modThreadId;
    std::optional<VersionObject> modVersion;
    std::optional<QString> directDownloadURL;
    std::optional<QString> changelogURL;

    // Worth an update check: a web address for the remote version file and a version.
    bool seemsLegit() const;
    // The newest version can be downloaded directly from a web address.
    bool hasDirectDownload() const;
    QString toString() const;

    // Texts take the text form of any value; "modVersion" must be an object when present
    // (RecordMappingException otherwise). The three addresses are taken only when they are
    // absolute http or https addresses: anything else (a local file, a script) is dropped
    // with a warning, so nothing later fetches or opens it.
    static VersionCheckerInfo fromJson(const Json& json);

    // A copy with the given fields replaced; a nullable field is cleared by giving an empty
    // inner value. modVersionChanges changes the parts of the present modVersion.
    struct Changes {
        std::optional<std::optional<QString>> modName = {};
        std::optional<std::optional<QString>> masterVersionFile = {};
        std::optional<std::optional<QString>> modNexusId = {};
        std::optional<std::optional<QString>> modThreadId = {};
        std::optional<std::optional<VersionObject>> modVersion = {};
        std::optional<std::optional<QString>> directDownloadURL = {};
        std::optional<std::optional<QString>> changelogURL = {};
    };
    struct VersionObjectChanges {
        std::optional<Json> major = {};
        std::optional<Json> minor = {};
        std::optional<Json> patch = {};
    };
    VersionCheckerInfo copyWith(const Changes& changes) const;
    // Changes the parts of modVersion; without a modVersion nothing changes.
    VersionCheckerInfo copyWithModVersion(const VersionObjectChanges& changes) const;

    bool operator==(const VersionCheckerInfo&) const = default;
};

Json toJson(const VersionCheckerInfo& info);
size_t qHash(const VersionCheckerInfo& info, size_t seed = 0);

// Whether the text is an absolute http or https address with a host.
bool isWebAddress(const QString& text);

// The text of a version-checker file as a JSON object: "//" and "/* */" comments removed,
// then read with the game's lenient reader. Throws StarsectorJsonException.
Json parseVersionCheckerJson(const QString& text);
Json parseVersionCheckerJson(std::string_view utf8Text);
