#pragma once

// What the catalog's and the forum data's records share when they are read: a value the
// server adds that this version does not know (a new kind of address, a new source, a date in
// another form) costs only that value, so one change on the server never empties every
// user's catalog. The values dropped while one document is read are logged as one line.

#include "utils/json.h"
#include "utils/json/record_mapping.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Collects the values dropped while one document is read, on this thread, and logs them
// once when it ends ("<label>: <n> skipped value(s)"). Scopes nest: an inner one reports into
// the outer.
class CatalogDecodeScope {
public:
    explicit CatalogDecodeScope(QString label);
    ~CatalogDecodeScope();
    CatalogDecodeScope(const CatalogDecodeScope&) = delete;
    CatalogDecodeScope& operator=(const CatalogDecodeScope&) = delete;

    // Counts a dropped value in the innermost scope of this thread (logged at once without one).
    static void dropped(const QString& message);
    // The values dropped so far in this scope.
    int droppedCount() const { return count_; }

private:
    QString label_;
    CatalogDecodeScope* outer_;
    int count_ = 0;
    struct Messages;
    Messages* messages_;
};

// A date-time from ISO-8601 text or milliseconds since the epoch, written as UTC ISO-8601
// text; a value of another form is dropped (CatalogDecodeScope), leaving the field empty.
struct LenientTimeCodec {
    static std::optional<QDateTime> read(const JsonRecordReader& reader, const char* key);
    static Json write(const std::optional<QDateTime>& value);
    static QString text(const std::optional<QDateTime>& value);
};

// A list of texts, each element by its text form; absent or null is none.
struct OptionalTextListCodec {
    static std::optional<QStringList> read(const JsonRecordReader& reader, const char* key);
    static Json write(const std::optional<QStringList>& value);
    static QString text(const std::optional<QStringList>& value);
};

// The JSON text of a document, parsed; throws RecordMappingException for text that is not
// JSON.
Json parseCatalogJson(const QString& text);

// The reading, text form and writing of a record through its field table `Fields`: the
// record's `fromJson(const Json&)` and `toString()`, and a free `toJson`.
#define HALYX_CATALOG_RECORD(Type, Fields)                                               \
    Type Type::fromJson(const Json& json) {                                              \
        Type value;                                                                      \
        readFields<Fields>(JsonRecordReader(json, #Type), value);                        \
        return value;                                                                    \
    }                                                                                    \
    QString Type::toString() const {                                                     \
        return QStringLiteral(#Type "(") + fieldsText<Fields>(*this) + QLatin1Char(')'); \
    }                                                                                    \
    Json toJson(const Type& value) { return writeFields<Fields>(value); }
