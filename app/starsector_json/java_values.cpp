/*
 * Turns unquoted JSON tokens into typed values, and typed values back into text, by Java's rules.
 * Reading goes through stringToValue, which picks a kind from the token's characters and hands it
 * to a strict parser; a token the parsers refuse stays text, so no token is an error. Writing goes
 * through javaToString, which leaves a text bare at the top level but passes lists and objects to
 * encoders that call one another for each nested level. Finite non-zero doubles take their digits
 * from shortestDigits on the way out. No state is kept between calls.
 */
#include "starsector_json/java_values.h"

#include "starsector_json/starsector_json_reader.h"
#include "starsector_json/utf8_text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// `lowerWord` must already be in lower case, since just `text` is folded, and over A to Z alone.
bool equalsIgnoringCase(std::string_view text, std::string_view lowerWord) {
    if (text.size() != lowerWord.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerWord[i]) return false;
    }
    return true;
}

// Minus one marks a character that is no hexadecimal digit; parseJavaHexInt then refuses the whole
// text.
int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Where a decimal literal that from_chars reports out of range lies: true when it is too
// large (an infinity), false when too small (a zero). `mantissa` holds digits and at most
// one point; `exponent` is the written exponent.
bool overflowsRatherThanUnderflows(std::string_view mantissa, long long exponent) {
    // For "0.001" with exponent 400 there is one integer digit and three leading zeros, so the
    // first significant digit stands at 400 + 1 - 1 - 3 = 397: too large. Zeros on both sides of
    // the point count as leading until another digit is met.
    long long integerDigits = 0;
    bool seenPoint = false;
    long long leadingZeros = 0;
    bool seenNonZero = false;
    for (char c : mantissa) {
        if (c == '.') {
            seenPoint = true;
            continue;
        }
        if (!seenPoint) ++integerDigits;
        if (!seenNonZero) {
            if (c == '0') {
                ++leadingZeros;
                continue;
            }
            seenNonZero = true;
        }
    }
    // A mantissa of zeros is zero whatever its exponent.
    if (!seenNonZero) return false;
    // Decimal exponent of the first significant digit.
    const long long firstDigitExponent = exponent + integerDigits - 1 - leadingZeros;
    // Values outside a double's range lie far from 1 on either side, so the sign of this exponent
    // settles the question.
    return firstDigitExponent >= 0;
}

// Checks the grammar by hand before converting, since from_chars accepts a valid prefix and would
// read "1.5x" as 1.5. The sign is set aside and applied at the end, which also makes "-0.0" a
// negative zero.
std::optional<double> parseDecimalLiteral(std::string_view text) {
    bool negative = false;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::string_view body = text.substr(i);
    // These two words are matched in exact case; a sign before NaN is accepted and has no effect.
    if (body == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (body == "Infinity") {
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    }
    std::size_t j = 0;
    std::size_t digits = 0;
    while (j < body.size() && isDigit(body[j])) {
        ++j;
        ++digits;
    }
    if (j < body.size() && body[j] == '.') {
        ++j;
        while (j < body.size() && isDigit(body[j])) {
            ++j;
            ++digits;
        }
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." and "e5" do not.
    if (digits == 0) return std::nullopt;
    const std::size_t mantissaEnd = j;
    long long exponent = 0;
    if (j < body.size() && (body[j] == 'e' || body[j] == 'E')) {
        ++j;
        bool negativeExponent = false;
        if (j < body.size() && (body[j] == '+' || body[j] == '-')) {
            negativeExponent = body[j] == '-';
            ++j;
        }
        std::size_t exponentDigits = 0;
        while (j < body.size() && isDigit(body[j])) {
            // Once the exponent reaches 100000000, further digits are consumed but no longer
            // added, so a very long exponent cannot overflow the integer and still counts as huge.
            if (exponent < 100000000) exponent = exponent * 10 + (body[j] - '0');
            ++j;
            ++exponentDigits;
        }
        if (exponentDigits == 0) return std::nullopt;
        if (negativeExponent) exponent = -exponent;
    }
    if (j != body.size()) return std::nullopt;

    double value = 0.0;
    // `body` carries no sign here, as from_chars refuses a leading plus.
    const auto result = std::from_chars(body.data(), body.data() + body.size(), value,
                                        std::chars_format::general);
    if (result.ptr != body.data() + body.size()) {
        // A literal such as "5." that the grammar allows but from_chars stops short of.
        std::string patched(body.substr(0, mantissaEnd));
        // "5.e3" becomes "5.0e3" and ".5" becomes "0.5". The mantissa is patched apart from the
        // exponent so that the zero lands next to the point.
        if (!patched.empty() && patched.back() == '.') patched += '0';
        if (!patched.empty() && patched.front() == '.') patched.insert(patched.begin(), '0');
        patched += body.substr(mantissaEnd);
        const auto retry = std::from_chars(patched.data(), patched.data() + patched.size(), value,
                                           std::chars_format::general);
        if (retry.ec == std::errc::result_out_of_range) {
            value = overflowsRatherThanUnderflows(body.substr(0, mantissaEnd), exponent)
                        ? std::numeric_limits<double>::infinity()
                        : 0.0;
        } else if (retry.ec != std::errc() || retry.ptr != patched.data() + patched.size()) {
            return std::nullopt;
        }
    } else if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves `value` unchanged when the result is out of range, so it is chosen
        // here: "1e400" gives infinity and "1e-400" gives zero, where Java does not fail either.
        value = overflowsRatherThanUnderflows(body.substr(0, mantissaEnd), exponent)
                    ? std::numeric_limits<double>::infinity()
                    : 0.0;
    } else if (result.ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// The shortest digits that read back as `value` (positive, finite, non-zero) and the
// exponent e such that the value is 0.d1d2... times ten to the e.
void shortestDigits(double value, std::string& digits, int& exponent) {
    // For 15.0 the buffer holds "1.5e+01": the digits become "15", the written exponent is 1 and
    // `exponent` ends as 2, since 0.15 times 10^2 is 15.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = text.find('e');
    digits.clear();
    for (char c : text.substr(0, e)) {
        if (c != '.') digits += c;
    }
    int written = 0;
    // from_chars takes a minus but no plus, so the plus of "e+01" is stepped over.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                    written);
    // d.ddd times 10^written is 0.dddd times 10^(written + 1).
    exponent = written + 1;
    // Each leading zero dropped lowers the exponent by one, which keeps the value the same; the
    // last digit stays even if it is zero.
    std::size_t leading = 0;
    while (leading + 1 < digits.size() && digits[leading] == '0') ++leading;
    exponent -= static_cast<int>(leading);
    digits.erase(0, leading);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

// Declared ahead because valueToString and the two encoders call one another.
std::string encodeList(const Json& list);
std::string encodeMap(const Json& map);

// Handles a value inside a list or object, where texts are quoted and 2.0 is written as "2".
std::string valueToString(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return value.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer:
        return std::to_string(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return std::to_string(value.get<std::uint64_t>());
    case Json::value_t::number_float:
        return javaNumberToString(value.get<double>());
    case Json::value_t::object:
        return encodeMap(value);
    case Json::value_t::array:
        return encodeList(value);
    case Json::value_t::string:
        return javaJsonQuote(value.get_ref<const std::string&>());
    default:
        throw StarsectorJsonException(QStringLiteral("Cannot use a binary value in a key"));
    }
}

std::string encodeList(const Json& list) {
    std::string out = "[";
    bool first = true;
    for (const Json& element : list) {
        if (!first) out += ',';
        first = false;
        out += valueToString(element);
    }
    out += ']';
    return out;
}

std::string encodeMap(const Json& map) {
    std::string out = "{";
    bool first = true;
    // The text follows the object's own iteration order; nothing is sorted here.
    for (const auto& [key, element] : map.items()) {
        if (!first) out += ',';
        first = false;
        out += javaJsonQuote(key);
        out += ':';
        out += valueToString(element);
    }
    out += '}';
    return out;
}

}  // namespace

// The order of the tests decides the kind. After the three words, a token that starts with no
// digit, sign or point is text, which is why a bare NaN or Infinity stays text.
Json stringToValue(std::string_view token) {
    if (token.empty()) return Json(std::string());
    if (equalsIgnoringCase(token, "true")) return Json(true);
    if (equalsIgnoringCase(token, "false")) return Json(false);
    if (equalsIgnoringCase(token, "null")) return Json(nullptr);
    const char first = token.front();
    if (!isDigit(first) && first != '+' && first != '-' && first != '.') {
        return Json(std::string(token));
    }
    // "0x1F" gives 31. A refused one such as "0xFFFFFFFF", beyond 32 signed bits, falls through,
    // fails the decimal parse too and stays text. A sign before the 0 skips this step, so "-0x1F"
    // is text.
    if (token.size() >= 3 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
        if (const auto hex = parseJavaHexInt(token.substr(2))) return Json(std::int64_t{*hex});
    }
    // A point or an e makes the token a double or text, never an integer: "1e3" is 1000.0. A
    // suffix alone does not lead here, so "2f" stays text while "2.5f" is 2.5.
    if (token.find_first_of(".eE") != std::string_view::npos) {
        if (const auto number = parseJavaDouble(token)) return Json(*number);
        return Json(std::string(token));
    }
    // "012" is the decimal 12; an integer too big for 64 bits keeps its digits as text.
    if (const auto number = parseJavaLong(token)) return Json(*number);
    return Json(std::string(token));
}

std::optional<std::int64_t> parseJavaLong(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) return std::nullopt;
    // Accumulate negatively so that the smallest long fits.
    std::int64_t value = 0;
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i])) return std::nullopt;
        const int digit = text[i] - '0';
        // Keeps the next step from passing the lowest long. Division rounds toward zero, so with
        // `value` at -922337203685477580 a digit 8 passes and a 9 is refused.
        if (value < (lowest + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // 9223372036854775808 fits just with a minus; negating `lowest` would overflow.
        if (value == lowest) return std::nullopt;
        value = -value;
    }
    return value;
}

// One suffix letter is cut before parsing and does not change the precision. A second letter, or a
// space before the suffix, is left in and makes the parse fail.
std::optional<double> parseJavaDouble(std::string_view text) {
    std::string_view rest = trimWhiteSpace(text);
    if (!rest.empty()) {
        const char last = rest.back();
        if (last == 'f' || last == 'F' || last == 'd' || last == 'D') rest.remove_suffix(1);
    }
    if (rest.empty()) return std::nullopt;
    return parseDecimalLiteral(rest);
}

std::optional<std::int32_t> parseJavaHexInt(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = hexDigitValue(text[i]);
        if (digit < 0) return std::nullopt;
        value = value * 16 + digit;
        // 2147483648 itself passes, because with a minus it is the lowest 32-bit integer; the
        // range test below refuses it without one. Stopping here also keeps `value` from
        // overflowing on a long run of digits.
        if (value > 0x80000000LL) return std::nullopt;  // out of range whatever follows
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

// A text is returned bare here but quoted once it sits in a list or object. Likewise 2.0 gives
// "2.0", while a list holding it gives "[2]".
std::string javaToString(const Json& value) {
    switch (value.type()) {
    case Json::value_t::string:
        return value.get_ref<const std::string&>();
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return value.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer:
        return std::to_string(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return std::to_string(value.get<std::uint64_t>());
    case Json::value_t::number_float:
        return javaDoubleToString(value.get<double>());
    case Json::value_t::object:
        return encodeMap(value);
    case Json::value_t::array:
        return encodeList(value);
    default:
        throw StarsectorJsonException(QStringLiteral("Cannot use ") +
                                      QString::fromUtf8(value.type_name()) +
                                      QStringLiteral(" as a key"));
    }
}

std::string javaJsonQuote(std::string_view text) {
    if (text.empty()) return "\"\"";
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    // Four digits are enough, as the highest code point sent here is 0x20FF.
    auto appendUnicodeEscape = [&](char32_t cp) {
        out += "\\u";
        out += hex[(cp >> 12) & 0xF];
        out += hex[(cp >> 8) & 0xF];
        out += hex[(cp >> 4) & 0xF];
        out += hex[cp & 0xF];
    };
    char32_t previous = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        const char32_t cp = utf8DecodeAt(text, i, length);
        switch (cp) {
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/':
            // "</a>" becomes "<\/a>"; a slash after anything else stays plain.
            if (previous == '<') out += '\\';
            out += '/';
            break;
        default:
            if (cp < 0x20 || (cp >= 0x80 && cp <= 0x9F) || (cp >= 0x2000 && cp <= 0x20FF)) {
                appendUnicodeEscape(cp);
            } else {
                // Text that needs no escape is copied as its original UTF-8 bytes.
                out.append(text.substr(i, length));
            }
        }
        previous = cp;
        i += length;
    }
    out += '"';
    return out;
}

std::string javaNumberToString(double value) {
    std::string text = javaDoubleToString(value);
    // "2.0" becomes "2". Texts with an exponent are left alone, since cutting zeros from "1.0E10"
    // would change the value.
    if (text.find('.', 1) != std::string::npos && text.find_first_of("eE") == std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return text;
}

std::string javaDoubleToString(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Comes before the test for zero, so negative zero gives "-0.0", and leaves shortestDigits a
    // positive value.
    if (std::signbit(value)) return "-" + javaDoubleToString(-value);
    if (value == 0.0) return "0.0";
    std::string digits;
    int e = 0;
    shortestDigits(value, digits, e);
    const int count = static_cast<int>(digits.size());
    std::string out;
    // The scientific exponent is e - 1: 10000000 has e = 8 and gives "1.0E7", 0.0001 has e = -3
    // and gives "1.0E-4".
    if (e < -2 || e > 7) {
        out += digits[0];
        out += '.';
        out += count > 1 ? digits.substr(1) : std::string("0");
        out += 'E';
        out += std::to_string(e - 1);
    } else if (e < 1) {
        // 0.001 has the digit "1" and e = -2, so two zeros go in between.
        out = "0.";
        out.append(static_cast<std::size_t>(-e), '0');
        out += digits;
    } else if (e >= count) {
        // 1200 has the digits "12" and e = 4, so two zeros are put back before ".0".
        out = digits;
        out.append(static_cast<std::size_t>(e - count), '0');
        out += ".0";
    } else {
        // 123.45 has the digits "12345" and e = 3, so the point follows the third digit.
        out = digits.substr(0, static_cast<std::size_t>(e));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(e));
    }
    return out;
}
