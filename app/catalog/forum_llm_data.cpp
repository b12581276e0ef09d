/*
 * Maps the AI-made "llm" block of a forum thread between JSON and the ForumLlm records. Each
 * record has a field table that ties a JSON key to a member and a codec, and the tables nest from
 * ForumLlmData down to single downloads and links. ForumLlmDataHook is the entry point for a
 * block: a failure anywhere below it ends there as an empty value. The failures are gathered in
 * one collector that the whole process shares behind a mutex, until flushDroppedBlocks logs them
 * and starts afresh.
 */
#include "catalog/forum_llm_data.h"

#include "catalog/catalog_json.h"
#include "starsector_json/log_collapser.h"
#include "utils/json/record_mapping.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

// An enumeration by its exact member name; every other value, of any type, is the fallback.
template <class E>
struct LlmEnumCodec {
    static E read(const JsonRecordReader& reader, const char* key) { return decodeEnum<E>(reader.value(key)); }
    static Json write(E value) { return encodeEnum(value); }
    static QString text(E value) { return enumText(value); }
};

// Reads the names of required mods from a JSON list or from one comma-separated text. The hook
// runs first, so by the time of the type check a text is already an array: "A, B" arrives as two
// names, and an empty text as an empty list, not as a failure.
struct RequiresCodec {
    static QStringList read(const JsonRecordReader& reader, const char* key) {
        const Json value = RequiredModsHook::beforeDecode(reader.value(key));
        if (!value.is_array()) reader.fail(key, QStringLiteral("expected a list or a text"));
        QStringList names;
        // An element that is no text is taken in its text form, so it does not fail the list.
        for (const Json& name : value) names.append(jsonTextForm(name));
        return names;
    }
    static Json write(const QStringList& value) { return TextListCodec::write(value); }
    static QString text(const QStringList& value) { return TextListCodec::text(value); }
};

// Holds the changelog object as a list of heading and changes pairs, since a list keeps an order
// of its own and compares by it.
struct ChangelogEntriesCodec {
    static ForumLlmChangelogEntries read(const JsonRecordReader& reader, const char* key) {
        const Json* object = reader.optionalObject(key);
        ForumLlmChangelogEntries entries;
        for (const auto& [heading, changes] : object->items())
            entries.append({fromStd(heading), jsonTextForm(changes)});
        return entries;
    }
    static Json write(const ForumLlmChangelogEntries& entries) {
        Json object = Json::object();
        // Entries are written by key, so of two entries with the same heading only the later one's
        // changes remain in the object.
        for (const auto& [heading, changes] : entries) object[toStd(heading)] = toStd(changes);
        return object;
    }
    static QString text(const ForumLlmChangelogEntries& entries) {
        QStringList texts;
        // Two entries read as "{1.1: Fixes, 1.0: First release}"; an empty list reads as "{}".
        for (const auto& [heading, changes] : entries) texts << heading + QStringLiteral(": ") + changes;
        return QLatin1Char('{') + texts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
};

// One entry per JSON key. A new member of the struct needs a line here too, or it is left out of
// whatever walks the table.
struct ForumLlmDownloadFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using F = ForumLlmDownload;
        visit("url", &F::url, RequiredTextCodec{});
        visit("label", &F::label, TextCodec{});
        // An unfamiliar kind or confidence turns into unknown, so a new word from the model does
        // not cost the download.
        visit("kind", &F::kind, LlmEnumCodec<LlmDownloadKind>{});
        visit("confidence", &F::confidence, LlmEnumCodec<LlmDownloadConfidence>{});
        visit("requiresManualStep", &F::requiresManualStep, BoolCodec{});
        visit("sourceHost", &F::sourceHost, Optional<TextCodec>{});
        visit("resolvedDirectUrl", &F::resolvedDirectUrl, Optional<TextCodec>{});
        visit("fileName", &F::fileName, Optional<TextCodec>{});
    }
};

struct ForumLlmSummaryFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("sentence", &ForumLlmSummary::sentence, RequiredTextCodec{});
        visit("paragraph", &ForumLlmSummary::paragraph, Optional<TextCodec>{});
    }
};

struct ForumLlmChangelogFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("entries", &ForumLlmChangelog::entries, Optional<ChangelogEntriesCodec>{});
        visit("link", &ForumLlmChangelog::link, Optional<TextCodec>{});
    }
};

struct ForumLlmSupportLinkFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("url", &ForumLlmSupportLink::url, RequiredTextCodec{});
        visit("type", &ForumLlmSupportLink::type, TextCodec{});
    }
};

struct ForumLlmExtrasFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using F = ForumLlmExtras;
        visit("version", &F::version, Optional<TextCodec>{});
        visit("summary", &F::summary, Optional<RecordCodec<ForumLlmSummary>>{});
        visit("changelog", &F::changelog, Optional<RecordCodec<ForumLlmChangelog>>{});
        visit("license", &F::license, Optional<TextCodec>{});
        visit("supportLinks", &F::supportLinks, Optional<RecordListCodec<ForumLlmSupportLink>>{});
        visit("saveCompatibility", &F::saveCompatibility, Optional<TextCodec>{});
        visit("sourceCode", &F::sourceCode, Optional<TextCodec>{});
    }
};

struct ForumLlmModFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using F = ForumLlmMod;
        visit("name", &F::name, RequiredTextCodec{});
        visit("role", &F::role, LlmEnumCodec<LlmModRole>{});
        // The member carries an underscore because "requires" is a keyword since C++20; the JSON
        // key has none.
        visit("requires", &F::requires_, Optional<RequiresCodec>{});
        visit("downloads", &F::downloads, RecordListCodec<ForumLlmDownload>{});
        visit("extras", &F::extras, Optional<RecordCodec<ForumLlmExtras>>{});
        visit("image", &F::image, Optional<TextCodec>{});
    }
};

struct ForumLlmDataFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("mods", &ForumLlmData::mods, RecordListCodec<ForumLlmMod>{});
    }
};

std::optional<QString> webAddressOrNone(const QString& text) {
    if (text.startsWith(QStringLiteral("http://")) || text.startsWith(QStringLiteral("https://"))) return text;
    return std::nullopt;
}

// The blocks dropped since the last flush; the index may be decoded off the UI thread.
QMutex droppedLlmBlocksMutex;
// Built on the first call. Take droppedLlmBlocksMutex before calling this and hold it for as long
// as the reference is used.
LogCollapser& droppedLlmBlocks() {
    static LogCollapser collapser;
    return collapser;
}

}  // namespace

HALYX_CATALOG_RECORD(ForumLlmDownload, ForumLlmDownloadFields)
HALYX_CATALOG_RECORD(ForumLlmSummary, ForumLlmSummaryFields)
HALYX_CATALOG_RECORD(ForumLlmChangelog, ForumLlmChangelogFields)
HALYX_CATALOG_RECORD(ForumLlmSupportLink, ForumLlmSupportLinkFields)
HALYX_CATALOG_RECORD(ForumLlmExtras, ForumLlmExtrasFields)
HALYX_CATALOG_RECORD(ForumLlmMod, ForumLlmModFields)
HALYX_CATALOG_RECORD(ForumLlmData, ForumLlmDataFields)

std::optional<QString> ForumLlmExtras::sourceCodeUrl() const {
    if (!sourceCode) return std::nullopt;
    return webAddressOrNone(sourceCode->trimmed());
}

std::optional<QString> ForumLlmMod::imageUrl() const {
    if (!image) return std::nullopt;
    QString text = image->trimmed();
    if (text.startsWith(QStringLiteral("ext:"))) text = text.mid(4);
    return webAddressOrNone(text);
}

std::optional<ForumLlmMod> ForumLlmData::mainMod() const {
    for (const ForumLlmMod& mod : mods) {
        if (mod.role == LlmModRole::main) return mod;
    }
    // first() must not be called on an empty list, so this test has to come before it.
    if (mods.isEmpty()) return std::nullopt;
    return mods.first();
}

Json RequiredModsHook::beforeDecode(const Json& value) {
    if (!value.is_string()) return value;
    Json names = Json::array();
    // "A, ,B," splits into "A", " ", "B" and an empty piece, and comes out as the array of "A" and
    // "B".
    for (const QString& piece : fromStd(value.get_ref<const std::string&>()).split(QLatin1Char(','))) {
        const QString name = piece.trimmed();
        if (!name.isEmpty()) names.push_back(toStd(name));
    }
    return names;
}

std::optional<ForumLlmData> ForumLlmDataHook::read(const Json& value) {
    // A null block means the thread has no AI data; it is not counted as dropped.
    if (value.is_null()) return std::nullopt;
    try {
        // Thrown only to reach the handler below, so a block of the wrong type is counted like one
        // whose fields fail.
        if (!value.is_object()) throw RecordMappingException(QStringLiteral("llm block is not an object"));
        return ForumLlmData::fromJson(value);
    } catch (const std::exception& error) {
        // The lock covers just the bookkeeping; blocks can be decoded on several threads without
        // waiting for each other.
        const QMutexLocker lock(&droppedLlmBlocksMutex);
        droppedLlmBlocks().add(QString::fromUtf8(error.what()));
        return std::nullopt;
    }
}

Json ForumLlmDataHook::write(const std::optional<ForumLlmData>& value) {
    return value ? toJson(*value) : Json(nullptr);
}

std::optional<QString> ForumLlmDataHook::flushDroppedBlocks() {
    const QMutexLocker lock(&droppedLlmBlocksMutex);
    LogCollapserFlushOptions options;
    options.asInfo = true;
    options.noun = QStringLiteral("dropped block");
    std::optional<QString> logged = droppedLlmBlocks().flush(QStringLiteral("Forum bundle llm blocks"), options);
    // The reset happens under the same lock as the flush, so a block dropped meanwhile belongs to
    // the next count. It also happens when nothing was logged.
    droppedLlmBlocks() = LogCollapser();
    return logged;
}

int ForumLlmDataHook::droppedBlockCount() {
    const QMutexLocker lock(&droppedLlmBlocksMutex);
    int count = 0;
    // The collector keeps a tally per message: three blocks with one message and one with another
    // make four.
    for (const auto& [message, times] : droppedLlmBlocks().counts()) count += times;
    return count;
}
