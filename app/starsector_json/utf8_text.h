#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <cstdint>
#include <cstring>
#include <string_view>

// Small UTF-8 helpers shared by the game JSON reader and the Java value conversions.

// Decodes the character starting at `at`; `length` receives its byte count (1 for a
// malformed byte, which decodes as U+FFFD).
inline char32_t utf8DecodeAt(std::string_view text, std::size_t at, std::size_t& length) {
    const auto byte = static_cast<unsigned char>(text[at]);
    auto continuation = [&](std::size_t i) -> int {
        if (at + i >= text.size()) return -1;
        const auto c = static_cast<unsigned char>(text[at + i]);
        return (c & 0xC0) == 0x80 ? (c & 0x3F) : -1;
    };
    if (byte < 0x80) {
        length = 1;
        return byte;
    }
    if (byte >= 0xC2 && byte < 0xE0) {
        const int c1 = continuation(1);
        if (c1 >= 0) {
            length = 2;
            return (char32_t(byte & 0x1F) << 6) | char32_t(c1);
        }
    } else if (byte >= 0xE0 && byte < 0xF0) {
        const int c1 = continuation(1);
        const int c2 = continuation(2);
        if (c1 >= 0 && c2 >= 0) {
            length = 3;
            return (char32_t(byte & 0x0F) << 12) | (char32_t(c1) << 6) | char32_t(c2);
        }
    } else if (byte >= 0xF0 && byte < 0xF5) {
        const int c1 = continuation(1);
        const int c2 = continuation(2);
        const int c3 = continuation(3);
        if (c1 >= 0 && c2 >= 0 && c3 >= 0) {
            length = 4;
            return (char32_t(byte & 0x07) << 18) | (char32_t(c1) << 12) | (char32_t(c2) << 6) |
                   char32_t(c3);
        }
    }
    length = 1;
    return 0xFFFD;
}

inline void utf8Append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// White space as a trim of the game's tooling sees it: Unicode white space and U+FEFF.
inline bool isTrimmedSpace(char32_t cp) {
    if (cp <= 0x20) return cp == 0x20 || (cp >= 0x09 && cp <= 0x0D);
    switch (cp) {
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F:
    case 0x3000: case 0xFEFF:
        return true;
    default:
        return cp >= 0x2000 && cp <= 0x200A;
    }
}

// Removes trimmed white space at both ends.
inline std::string_view trimWhiteSpace(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t length = 1;
        if (!isTrimmedSpace(utf8DecodeAt(text, start, length))) break;
        start += length;
    }
    std::size_t end = text.size();
    while (end > start) {
        std::size_t first = end - 1;
        while (first > start && end - first < 4 &&
               (static_cast<unsigned char>(text[first]) & 0xC0) == 0x80) {
            --first;
        }
        std::size_t length = 1;
        const char32_t cp = utf8DecodeAt(text, first, length);
        if (first + length != end || !isTrimmedSpace(cp)) break;
        end = first;
    }
    return text.substr(start, end - start);
}

// Well-formed UTF-8: no stray or truncated sequences, overlong forms, surrogates or values
// past U+10FFFF.
inline bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    const std::size_t size = text.size();
    while (i < size) {
        // Most game files are ASCII: skip eight plain bytes at a time.
        while (i + 8 <= size) {
            std::uint64_t chunk;
            std::memcpy(&chunk, text.data() + i, 8);
            if (chunk & 0x8080808080808080ULL) break;
            i += 8;
        }
        if (i >= size) break;
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 1;
        const char32_t cp = utf8DecodeAt(text, i, length);
        if (length == 1) return false;
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8 either.
        if ((length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
            return false;
        }
        i += length;
    }
    return true;
}
