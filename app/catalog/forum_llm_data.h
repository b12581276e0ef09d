#pragma once

// The AI-made facts of a forum thread, delivered with the forum index under "llm": the mods
// the thread offers, their roles, requirements and downloads, and extras (summaries,
// changelog, license, donation links, source code).

#include "utils/enum_table.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// A mod's place in its thread.
enum class LlmModRole { main, addon, separate, unknown };
HALYX_ENUM_TABLE(LlmModRole, unknown, false,  //
                 {LlmModRole::main, "main", "main"}, {LlmModRole::addon, "addon", "addon"},
                 {LlmModRole::separate, "separate", "separate"}, {LlmModRole::unknown, "unknown", "unknown"});

// What a download link is: an install link for Halyx, a file, a mirror.
enum class LlmDownloadKind { halyx, direct, mirror, unknown };
HALYX_ENUM_TABLE(LlmDownloadKind, unknown, false,  //
                 {LlmDownloadKind::halyx, "halyx", "halyx"}, {LlmDownloadKind::direct, "direct", "direct"},
                 {LlmDownloadKind::mirror, "mirror", "mirror"}, {LlmDownloadKind::unknown, "unknown", "unknown"});

// How sure the model is that a link downloads the mod; download choices rank in this order.
enum class LlmDownloadConfidence { high, medium, low, unknown };
HALYX_ENUM_TABLE(LlmDownloadConfidence, unknown, false,  //
                 {LlmDownloadConfidence::high, "high", "high"}, {LlmDownloadConfidence::medium, "medium", "medium"},
                 {LlmDownloadConfidence::low, "low", "low"}, {LlmDownloadConfidence::unknown, "unknown", "unknown"});

struct ForumLlmDownload {
    QString url;
    QString label;
    LlmDownloadKind kind = LlmDownloadKind::unknown;
    LlmDownloadConfidence confidence = LlmDownloadConfidence::unknown;
    // The target page needs the user before a file arrives.
    bool requiresManualStep = false;
    std::optional<QString> sourceHost;
    std::optional<QString> resolvedDirectUrl;
    std::optional<QString> fileName;

    static ForumLlmDownload fromJson(const Json& json);
    QString toString() const;
    bool operator==(const ForumLlmDownload&) const = default;
};
Json toJson(const ForumLlmDownload& value);

struct ForumLlmSummary {
    QString sentence;
    std::optional<QString> paragraph;

    static ForumLlmSummary fromJson(const Json& json);
    QString toString() const;
    bool operator==(const ForumLlmSummary&) const = default;
};
Json toJson(const ForumLlmSummary& value);

// Version headings and their changes, in the thread's order.
using ForumLlmChangelogEntries = QList<std::pair<QString, QString>>;

struct ForumLlmChangelog {
    std::optional<ForumLlmChangelogEntries> entries;
    std::optional<QString> link;

    static ForumLlmChangelog fromJson(const Json& json);
    QString toString() const;
    bool operator==(const ForumLlmChangelog&) const = default;
};
Json toJson(const ForumLlmChangelog& value);

// A donation link; `type` names the platform ("patreon", "kofi", …; "other" by default).
struct ForumLlmSupportLink {
    QString url;
    QString type = QStringLiteral("other");

    static ForumLlmSupportLink fromJson(const Json& json);
    QString toString() const;
    bool operator==(const ForumLlmSupportLink&) const = default;
};
Json toJson(const ForumLlmSupportLink& value);

struct ForumLlmExtras {
    std::optional<QString> version;
    std::optional<ForumLlmSummary> summary;
    std::optional<ForumLlmChangelog> changelog;
    std::optional<QString> license;
    std::optional<QList<ForumLlmSupportLink>> supportLinks;
    std::optional<QString> saveCompatibility;
    std::optional<QString> sourceCode;

    // `sourceCode` trimmed, when it is an http or https address.
    std::optional<QString> sourceCodeUrl() const;

    static ForumLlmExtras fromJson(const Json& json);
    QString toString() const;
    bool operator==(const ForumLlmExtras&) const = default;
};
Json toJson(const ForumLlmExtras& value);

struct ForumLlmMod {
    QString name;
    LlmModRole role = LlmModRole::unknown;
    // Names of the mods it needs; a text "A, B" is read as a list.
    std::optional<QStringList> requires_;
    QList<ForumLlmDownload> downloads;
    std::optional<ForumLlmExtras> extras;
    std::optional<QString> image;

    // `image` trimmed and without an "ext:" prefix, when it is an http or https address.
    std::optional<QString> imageUrl() const;

    static ForumLlmMod fromJson(const Json& json);
    QString toString() const;
    bool operator==(const ForumLlmMod&) const = default;
};
Json toJson(const ForumLlmMod& value);

struct ForumLlmData {
    QList<ForumLlmMod> mods;

    // The first mod of role main, else the first mod; none without mods.
    std::optional<ForumLlmMod> mainMod() const;

    static ForumLlmData fromJson(const Json& json);
    QString toString() const;
    bool operator==(const ForumLlmData&) const = default;
};
Json toJson(const ForumLlmData& value);

// The comma-separated mod lists of the forum data: a text is split at every comma, the
// pieces trimmed and the empty ones dropped; any other value passes on unchanged.
struct RequiredModsHook {
    static Json beforeDecode(const Json& value);
};

// Reads the "llm" value of a forum index entry. A block that does not decode costs only that
// thread's AI data: the entry stays, and the failure is counted for one collapsed log line.
struct ForumLlmDataHook {
    static std::optional<ForumLlmData> read(const Json& value);
    static Json write(const std::optional<ForumLlmData>& value);
    // Logs the blocks dropped since the last call in one line, and starts a new count.
    // Returns the logged text (none when nothing was dropped or the same text was logged
    // lately).
    static std::optional<QString> flushDroppedBlocks();
    // The blocks dropped since the last flush.
    static int droppedBlockCount();
};
