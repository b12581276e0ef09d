#pragma once

#include "utils/json.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

// Per-field adapters of the record mapping (utils/json/record_mapping.h). A hook's read step takes the
// raw JSON value (null when the key is absent) before the field's normal reading; its write
// step turns the field's value into what is written. Hooks hold no state. The version hook
// lives with Version (models/version.h).

// Flags of hand-written mod files: only a boolean true or a text that reads "true" in any
// letter case is true; 1, "yes", a list and null are false. Written as the text "true" or
// "false".
struct BoolHook {
    static bool read(const Json& value);
    static Json write(bool value);
};

// A folder field: a text is the folder's path; anything else (null too) is no folder.
// Written as the path text, no folder as null.
struct DirectoryHook {
    static std::optional<QString> read(const Json& value);
    static Json write(const std::optional<QString>& folder);
};

// A file field, with the rules of DirectoryHook.
struct FileHook {
    static std::optional<QString> read(const Json& value);
    static Json write(const std::optional<QString>& file);
};

// A colour field: an integer is a 32-bit ARGB value; a text is parsed as an integer (decimal,
// or hexadecimal with "0x", optionally signed) and throws RecordMappingException when it is
// none; anything else is no colour. Written as the ARGB value (opaque black: 4278190080).
struct ColorHook {
    static std::optional<QColor> read(const Json& value);
    static Json write(const std::optional<QColor>& color);
};

// A list of texts written by hand as "a, b ,c": a text is split at every "," and each piece
// trimmed (the empty text gives one empty piece); anything else, a JSON list too, is none.
// Written as the texts joined with ",".
struct StringArrayHook {
    static std::optional<QStringList> read(const Json& value);
    static Json write(const std::optional<QStringList>& texts);
};

// A real number that may arrive as text: a number as it is, anything else parsed from its
// text form; none when that fails.
struct SafeDoubleHook {
    static std::optional<double> read(const Json& value);
};

// A field whose stored value is kept as it is and decoded later by its owner.
struct SafeDecodeHook {
    static const Json& read(const Json& value) { return value; }
};

// A field that lives in memory only: its entry is written without a value.
struct SkipSerializationHook {
    template <typename T>
    static Json write(const T&) {
        return Json(nullptr);
    }
};
