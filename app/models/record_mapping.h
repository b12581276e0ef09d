#pragma once

#include "utils/json.h"
#include "utils/logging.h"

#include <QList>
#include <QString>

#include <optional>

// The rules every record shares when it is read from or written to a JSON object whose keys
// are its field names. Mod files are written by hand, so reading is loose: a text field takes
// the text form of any value, a number field a numeric text, an absent optional field its
// default. Only a missing required field, or a value that cannot be converted at all, fails
// the record.

// Reading a record failed; the message names the field's key.
class RecordMappingException : public HalyxException {
public:
    using HalyxException::HalyxException;
};

// A required field was absent or null: "Parameter <name> is missing.".
class MissingParameterException : public RecordMappingException {
public:
    explicit MissingParameterException(const QString& name)
        : RecordMappingException(QStringLiteral("Parameter ") + name + QStringLiteral(" is missing.")) {}
};

// A real number as records read it into a text field: the shortest digits that read back as
// the same number, plainly with at least one digit after the point from 1e-6 up to 1e21
// (1.0, 1.1, 2500000.0), else with a signed exponent (1e+21, 1.5e-7); "NaN", "Infinity",
// "-Infinity". So a version written as the number 1.10 reads as the text 1.1.
QString doubleTextForm(double value);

// The text form of any JSON value: texts unchanged, "true"/"false", integers in decimal,
// reals as doubleTextForm, null as "null", lists and objects as compact JSON.
QString jsonTextForm(const Json& value);

// A nullable text as a JSON value.
inline Json optionalTextToJson(const std::optional<QString>& text) {
    return text ? Json(toStd(*text)) : Json(nullptr);
}

// Reads the fields of one JSON object by the shared rules. Every getter takes the field's
// key (which is also its name in messages).
class JsonRecordReader {
public:
    // Throws RecordMappingException when the value is not an object.
    JsonRecordReader(const Json& object, const char* recordName);

    // The value under the key; null when absent.
    const Json& value(const char* key) const;

    // Text form of any value; absent or null fails with MissingParameterException.
    QString requiredText(const char* key) const;
    // Text form of any value; absent or null gives none.
    std::optional<QString> optionalText(const char* key) const;
    // A boolean stays; a non-zero number and the exact text "true" are true; everything else
    // is false; absent or null gives the fallback.
    bool boolean(const char* key, bool fallback = false) const;
    // A number to the nearest integer, or a numeric text; absent or null fails.
    qint64 requiredInteger(const char* key) const;
    // A list, or none when absent or null; any other value fails.
    const Json* optionalList(const char* key) const;
    // An object, or none when absent or null; any other value fails.
    const Json* optionalObject(const char* key) const;

    // Each element of a list field read by `readElement`; absent or null gives an empty list.
    // A failing element fails the record, naming the field.
    template <typename T, typename ReadElement>
    QList<T> list(const char* key, ReadElement readElement) const {
        QList<T> items;
        const Json* elements = optionalList(key);
        if (elements == nullptr) return items;
        items.reserve(static_cast<qsizetype>(elements->size()));
        try {
            for (const Json& element : *elements) items.append(readElement(element));
        } catch (const MissingParameterException&) {
            throw;
        } catch (const std::exception& error) {
            fail(key, QString::fromUtf8(error.what()));
        }
        return items;
    }

    // Throws RecordMappingException naming the record and the field.
    [[noreturn]] void fail(const char* key, const QString& problem) const;

private:
    const Json& object_;
    const char* recordName_;
};
