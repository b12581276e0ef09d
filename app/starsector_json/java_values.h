#pragma once

#include "utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The game reads its JSON on a Java runtime, so unquoted tokens become Java numbers and
// non-text keys become the text Java makes of them. These routines reproduce those rules
// so that a mod's file yields the same values and keys here as in the game.
// All texts are UTF-8.

// The value of an unquoted token: true, false, null, a 64-bit integer, a double, or the
// token itself as text.
Json stringToValue(std::string_view token);

// An optional sign and at least one decimal digit, fitting a signed 64-bit integer.
std::optional<std::int64_t> parseJavaLong(std::string_view text);

// A decimal floating-point literal (optional sign, digits with an optional point and
// exponent, or NaN or Infinity), optionally followed by one of f, F, d, D.
std::optional<double> parseJavaDouble(std::string_view text);

// An optional sign and at least one hexadecimal digit, within the 32-bit signed range.
std::optional<std::int32_t> parseJavaHexInt(std::string_view text);

// The key text Java makes of a value. Throws StarsectorJsonException for a value that is
// none of text, null, boolean, number, object or array.
std::string javaToString(const Json& value);

// The text as a quoted JSON string, escaped the way the game's encoder does.
std::string javaJsonQuote(std::string_view text);

// A number inside an encoded list or map: the double's text without needless trailing zeros.
std::string javaNumberToString(double value);

// The game's text of a double: plain from 10^-3 up to 10^7, scientific otherwise.
std::string javaDoubleToString(double value);
