/*
 * Turns the forum bundle's JSON into records, and records back into JSON. The same text is decoded
 * by two separate entry points: forumDataBundleFromText reads the time and the index,
 * parseForumDetails only the posts. Field tables pair JSON keys with members and codecs. A broken
 * index entry or post is left out alone, while a document that is no object throws. Post HTML is
 * held compressed and unpacked when first asked for.
 */
#include "catalog/forum_data.h"

#include "catalog/catalog_json.h"
#include "compression/squeeze.h"
#include "utils/json/record_mapping.h"
#include "utils/json/stored_time.h"

#include <QLocale>

#include <atomic>
#include <mutex>

namespace {

// "March 4, 2024, 09:05:00 PM" in English, whatever the user's language.
const QString& forumDateFormat() {
    // With AP in the format, hh runs from 01 to 12: 21:05 is written and read as 09:05:00 PM.
    static const QString format = QStringLiteral("MMMM d, yyyy, hh:mm:ss AP");
    return format;
}

// JSON passes through ForumDateHook, but the text form comes from LenientTimeCodec, so a printed
// date need not look like the stored one.
struct ForumDateCodec {
    static std::optional<QDateTime> read(const JsonRecordReader& reader, const char* key) {
        return ForumDateHook::read(reader.value(key));
    }
    static Json write(const std::optional<QDateTime>& value) { return ForumDateHook::write(value); }
    static QString text(const std::optional<QDateTime>& value) { return LenientTimeCodec::text(value); }
};

struct LlmBlockCodec {
    static std::optional<ForumLlmData> read(const JsonRecordReader& reader, const char* key) {
        return ForumLlmDataHook::read(reader.value(key));
    }
    static Json write(const std::optional<ForumLlmData>& value) { return ForumLlmDataHook::write(value); }
    static QString text(const std::optional<ForumLlmData>& value) {
        return value ? value->toString() : QStringLiteral("null");
    }
};

// Each row ties a JSON key to a member and its codec. The keys are the data's format: a member can
// be renamed freely, a key cannot. An exception from a row costs the whole entry, which
// ForumIndexCodec then leaves out.
struct ForumModIndexFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using F = ForumModIndex;
        visit("topicId", &F::topicId, Required<IntCodec>{});
        visit("title", &F::title, RequiredTextCodec{});
        visit("category", &F::category, Optional<TextCodec>{});
        visit("inModIndex", &F::inModIndex, Required<BoolCodec>{});
        visit("isArchivedModIndex", &F::isArchivedModIndex, Required<BoolCodec>{});
        visit("gameVersion", &F::gameVersion, Optional<TextCodec>{});
        visit("author", &F::author, RequiredTextCodec{});
        visit("replies", &F::replies, Required<IntCodec>{});
        visit("views", &F::views, Required<IntCodec>{});
        visit("createdDate", &F::createdDate, ForumDateCodec{});
        visit("lastPostDate", &F::lastPostDate, ForumDateCodec{});
        visit("lastPostBy", &F::lastPostBy, Optional<TextCodec>{});
        visit("topicUrl", &F::topicUrl, RequiredTextCodec{});
        visit("thumbnailPath", &F::thumbnailPath, Optional<TextCodec>{});
        visit("scrapedAt", &F::scrapedAt, LenientTimeCodec{});
        visit("isWip", &F::isWip, Required<BoolCodec>{});
        visit("sourceBoard", &F::sourceBoard, Optional<IntCodec>{});
        visit("llm", &F::llm, LlmBlockCodec{});
    }
};

struct ForumLinkFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("url", &ForumLink::url, RequiredTextCodec{});
        visit("text", &ForumLink::text, TextCodec{});
        visit("isExternal", &ForumLink::isExternal, BoolCodec{});
        visit("isDownloadable", &ForumLink::isDownloadable, BoolCodec{});
    }
};

// Every field but the post's HTML, which the record keeps on its own.
struct ForumModDetailsFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using F = ForumModDetails;
        visit("topicId", &F::topicId, Required<IntCodec>{});
        visit("title", &F::title, RequiredTextCodec{});
        visit("category", &F::category, Optional<TextCodec>{});
        visit("gameVersion", &F::gameVersion, Optional<TextCodec>{});
        visit("author", &F::author, RequiredTextCodec{});
        visit("authorTitle", &F::authorTitle, Optional<TextCodec>{});
        visit("authorPostCount", &F::authorPostCount, Optional<IntCodec>{});
        visit("authorAvatarPath", &F::authorAvatarPath, Optional<TextCodec>{});
        visit("postDate", &F::postDate, ForumDateCodec{});
        visit("lastEditDate", &F::lastEditDate, ForumDateCodec{});
        visit("images", &F::images, OptionalTextListCodec{});
        visit("links", &F::links, Optional<RecordListCodec<ForumLink>>{});
        visit("scrapedAt", &F::scrapedAt, LenientTimeCodec{});
        visit("isPlaceholderDetail", &F::isPlaceholderDetail, Required<BoolCodec>{});
    }
};

// The bundle's time, required, as ISO-8601 text.
struct UpdatedAtCodec {
    static constexpr bool required = true;
    static QDateTime read(const JsonRecordReader& reader, const char* key) {
        const Json& raw = reader.value(key);
        if (const std::optional<QDateTime> time = storedTimeFromJson(raw)) return *time;
        // This leaves by exception, so no return follows. Nothing up to forumDataBundleFromText
        // catches it: a bundle without a readable time fails as a whole, unlike one with a bad
        // index entry.
        reader.fail(key, QStringLiteral("not a date-time: ") + jsonTextForm(raw));
    }
};

// Index entries; one that does not decode is dropped alone, so one new value on the server
// does not empty the catalog.
struct ForumIndexCodec {
    static constexpr bool required = true;
    static QList<ForumModIndex> read(const JsonRecordReader& reader, const char* key) {
        const Json* list = reader.optionalList(key);
        QList<ForumModIndex> entries;
        entries.reserve(static_cast<qsizetype>(list->size()));
        for (const Json& element : *list) {
            // The try stands inside the loop, so of three entries with a bad second one the first
            // and third remain, in their order.
            try {
                entries.append(ForumModIndex::fromJson(element));
            } catch (const std::exception& error) {
                CatalogDecodeScope::dropped(QStringLiteral("index entry: ") + QString::fromUtf8(error.what()));
            }
        }
        return entries;
    }
};

struct ForumDataBundleFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("updatedAt", &ForumDataBundle::updatedAt, UpdatedAtCodec{});
        visit("index", &ForumDataBundle::index, ForumIndexCodec{});
    }
};

}  // namespace

// Null gives none. A value that is not a string is tried as a stored time and reported as dropped
// if that fails. A string must fit the forum format exactly; "2024-03-04" gives none, without a
// report.
std::optional<QDateTime> ForumDateHook::read(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) {
        if (std::optional<QDateTime> time = storedTimeFromJson(value)) return time;
        CatalogDecodeScope::dropped(QStringLiteral("forum date: not a date-time: ") + jsonTextForm(value));
        return std::nullopt;
    }
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The text names no zone, so the result is in local time.
    QDateTime time = english.toDateTime(fromStd(value.get_ref<const std::string&>()), forumDateFormat());
    if (!time.isValid()) return std::nullopt;
    return time;
}

Json ForumDateHook::write(const std::optional<QDateTime>& value) {
    if (!value) return Json(nullptr);
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Converting to local time mirrors read(). At UTC+2, 19:05 UTC is written as 09:05:00 PM and
    // read back as 21:05 local, the same instant. Fractions of a second are lost.
    return toStd(english.toString(value->toLocalTime(), forumDateFormat()));
}

HALYX_CATALOG_RECORD(ForumModIndex, ForumModIndexFields)

HALYX_CATALOG_RECORD(ForumLink, ForumLinkFields)

struct ForumModDetails::PackedHtml {
    // Copies of a record share this block through html_, so one unpacking serves them all. After
    // it, the packed bytes and the text are both kept.
    QByteArray packed;
    std::once_flag unpacked;
    QString text;
};

namespace {
// Counts unpackings in the whole process and never goes down when posts are freed. It is atomic
// because different posts may be unpacked on different threads.
std::atomic<int> unpackedForumPosts{0};
}  // namespace

const QString& ForumModDetails::contentHtml() const {
    static const QString none;
    if (!html_) return none;
    PackedHtml& html = *html_;
    // Threads asking for the same post at once wait here for a single unpacking. If it throws, the
    // flag stays unset and the next call tries again. The returned reference lives only as long as
    // some record holds this block.
    std::call_once(html.unpacked, [&html] {
        html.text = QString::fromUtf8(unsqueeze(html.packed));
        ++unpackedForumPosts;
    });
    return html.text;
}

void ForumModDetails::setContentHtml(const QString& html) {
    // A new block rather than a change to the old one: other copies keep their text, and a used
    // once_flag cannot be reset.
    html_ = std::make_shared<PackedHtml>();
    html_->packed = squeeze(html.toUtf8());
}

int ForumModDetails::unpackedHtmlCount() { return unpackedForumPosts.load(); }

// Comparing goes through JSON, so it unpacks the HTML of both sides, and the post and edit dates
// count only to the second: 10:00:00.200 equals 10:00:00.700.
bool ForumModDetails::operator==(const ForumModDetails& other) const { return toJson(*this) == toJson(other); }

ForumModDetails ForumModDetails::fromJson(const Json& json) {
    ForumModDetails details;
    const JsonRecordReader reader(json, "ForumModDetails");
    readFields<ForumModDetailsFields>(reader, details);
    // Read apart from the field table because the HTML has no plain member to point to. It is
    // compressed at once, so a freshly parsed post has no unpacked copy.
    details.setContentHtml(reader.requiredText("contentHtml"));
    return details;
}
QString ForumModDetails::toString() const {
    // Printing unpacks the post, as toJson does, and the text then stays in memory with the
    // record.
    return QStringLiteral("ForumModDetails(") + fieldsText<ForumModDetailsFields>(*this) +
           QStringLiteral(", contentHtml: ") + contentHtml() + QLatin1Char(')');
}
Json toJson(const ForumModDetails& details) {
    Json object = writeFields<ForumModDetailsFields>(details);
    object["contentHtml"] = toStd(details.contentHtml());
    return object;
}

ForumDataBundle ForumDataBundle::fromJson(const Json& json) {
    // Must be declared before readFields, so that the scope is open while the index and date
    // codecs call dropped().
    CatalogDecodeScope scope(QStringLiteral("Forum data bundle"));
    ForumDataBundle bundle;
    readFields<ForumDataBundleFields>(JsonRecordReader(json, "ForumDataBundle"), bundle);
    return bundle;
}

ForumDataBundle forumDataBundleFromText(const QString& text) {
    const Json document = parseCatalogJson(text);
    if (!document.is_object()) throw RecordMappingException(QStringLiteral("The forum data bundle is not an object."));
    return ForumDataBundle::fromJson(document);
}

ForumDetailsByTopicId parseForumDetails(const QString& text) {
    const Json document = parseCatalogJson(text);
    if (!document.is_object()) throw RecordMappingException(QStringLiteral("The forum data bundle is not an object."));
    ForumDetailsByTopicId details;
    const auto found = document.find("details");
    // A bundle without a details object is no error; it gives an empty map.
    if (found == document.end() || !found->is_object()) return details;
    for (const auto& [key, value] : found->items()) {
        if (!value.is_object()) continue;
        bool isNumber = false;
        // The map is keyed by the JSON key, not by the topicId inside the post: "177" becomes 177,
        // while "abc" is skipped.
        const qint64 topicId = fromStd(key).toLongLong(&isNumber);
        if (!isNumber) continue;
        try {
            // The post is decoded before insert runs, so a failure leaves no half-filled entry
            // behind.
            details.insert(topicId, ForumModDetails::fromJson(value));
        } catch (const std::exception&) {
            // A broken post costs only itself.
        }
    }
    return details;
}
