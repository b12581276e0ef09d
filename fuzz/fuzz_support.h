#pragma once

#include "fuzz_targets.h"
#include "utils/json.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Small helpers shared by the fuzz bodies.

inline std::string_view bytesView(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

inline QByteArray bytesArray(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The bytes as text, as Halyx reads a UTF-8 file (malformed sequences become U+FFFD).
inline QString utf8Text(const std::uint8_t* data, std::size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The bytes as UTF-16 code units (pairs, little end first), so texts may hold lone
// surrogates and NUL characters that no UTF-8 decoding produces.
inline QString utf16Text(const std::uint8_t* data, std::size_t size) {
    QString text;
    text.reserve(static_cast<qsizetype>(size / 2));
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        text.append(QChar(static_cast<char16_t>(data[i] | (data[i + 1] << 8))));
    }
    return text;
}

// The text form of a JSON value for a message; never throws (malformed UTF-8 is replaced).
inline QString describe(const Json& value) {
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace)).left(300);
}

// Whether any number in the value is NaN (which equals nothing, itself included).
bool containsNaN(const Json& value);
