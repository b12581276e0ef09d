/*
 * Reads single catalog values leniently and gathers what had to be skipped. The scopes of a thread
 * form a chain through their outer pointers, and a codec that cannot use a value reports to the
 * innermost one without needing a reference to it. When a scope ends, its messages move outward,
 * and the outermost scope writes them to the log. Scopes must therefore end in the reverse order
 * of their creation, on the thread that made them.
 */
#include "catalog/catalog_json.h"

#include "starsector_json/log_collapser.h"
#include "utils/json/stored_time.h"
#include "utils/logging.h"

namespace {

thread_local CatalogDecodeScope* innermostCatalogDecodeScope = nullptr;

}  // namespace

struct CatalogDecodeScope::Messages {
    LogCollapser collapser;
};

// The previous innermost scope is saved in the initialiser list, before the body puts this one in
// its place.
CatalogDecodeScope::CatalogDecodeScope(QString label)
    : label_(std::move(label)), outer_(innermostCatalogDecodeScope), messages_(new Messages) {
    innermostCatalogDecodeScope = this;
}

CatalogDecodeScope::~CatalogDecodeScope() {
    // The outer scope has to be innermost again before the replay below; otherwise dropped() would
    // add to the very collapser being walked.
    innermostCatalogDecodeScope = outer_;
    if (outer_ != nullptr) {
        for (const auto& [message, count] : messages_->collapser.counts()) {
            // Replays each message as often as it occurred, so the outer scope's count and
            // collapser include the repeats.
            for (int i = 0; i < count; ++i) dropped(message);
        }
    } else {
        LogCollapserFlushOptions options;
        options.noun = QStringLiteral("skipped value");
        messages_->collapser.flush(label_, options);
    }
    delete messages_;
}

void CatalogDecodeScope::dropped(const QString& message) {
    CatalogDecodeScope* scope = innermostCatalogDecodeScope;
    if (scope == nullptr) {
        Fimber::w(message);
        return;
    }
    ++scope->count_;
    scope->messages_->collapser.add(message);
}

std::optional<QDateTime> LenientTimeCodec::read(const JsonRecordReader& reader, const char* key) {
    const Json& raw = reader.value(key);
    if (std::optional<QDateTime> time = storedTimeFromJson(raw)) return time;
    CatalogDecodeScope::dropped(QString::fromLatin1(key) + QStringLiteral(": not a date-time: ") + jsonTextForm(raw));
    return std::nullopt;
}

Json LenientTimeCodec::write(const std::optional<QDateTime>& value) {
    return value ? StoredTimeCodec::write(*value) : Json(nullptr);
}

QString LenientTimeCodec::text(const std::optional<QDateTime>& value) {
    return value ? StoredTimeCodec::text(*value) : QStringLiteral("null");
}

std::optional<QStringList> OptionalTextListCodec::read(const JsonRecordReader& reader, const char* key) {
    return QStringList(reader.list<QString>(key, [](const Json& element) { return jsonTextForm(element); }));
}

Json OptionalTextListCodec::write(const std::optional<QStringList>& value) {
    return value ? TextListCodec::write(*value) : Json(nullptr);
}

QString OptionalTextListCodec::text(const std::optional<QStringList>& value) {
    return value ? TextListCodec::text(*value) : QStringLiteral("null");
}

Json parseCatalogJson(const QString& text) {
    // The parser reads through pointers into this array, so it needs a name that lives until
    // parsing ends.
    const QByteArray bytes = text.toUtf8();
    try {
        return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const Json::exception& error) {
        throw RecordMappingException(QStringLiteral("Not JSON: ") + QString::fromUtf8(error.what()));
    }
}
