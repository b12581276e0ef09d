// The store reader gives what nlohmann's own parser, bounded by a callback, gives: the same
// values (keys in file order, integers typed as nlohmann types them, a repeated key's last value
// at its first place) and, for every text it refuses, the same error.

#include "utils/store/store_json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Equal values of equal types all the way down: Json's own == takes 1 and 1u for equal.
bool sameTree(const Json& a, const Json& b) {
    // Comparing types first is what separates 1 from 1u, and 1 from 1.0, before any values are
    // compared.
    if (a.type() != b.type()) return false;
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        // Both objects are walked in step, so the same members in another order count as
        // different. The size check above keeps `right` from running past its end.
        for (auto left = a.begin(), right = b.begin(); left != a.end(); ++left, ++right) {
            if (left.key() != right.key() || !sameTree(left.value(), right.value())) return false;
        }
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!sameTree(a[i], b[i])) return false;
        }
        return true;
    }
    return a == b;
}

// What parsing a text came to: its value, or the type and message of its error.
struct Outcome {
    // Empty exactly when parsing threw, in which case the two strings below describe the error.
    std::optional<Json> value;
    std::string errorType;
    std::string errorMessage;
};

// Runs `parse` on `text` and turns an exception into data, so that two parsers can be compared
// even when both refuse. A StoreFormatException is described by its message(), other standard
// exceptions by what().
template <class Parse>
Outcome outcomeOf(Parse parse, const std::string& text) {
    Outcome outcome;
    try {
        outcome.value = parse(text);
    } catch (const StoreFormatException& error) {
        outcome.errorType = typeid(error).name();
        outcome.errorMessage = error.message().toStdString();
    } catch (const std::exception& error) {
        // typeid on the reference names the thrown class rather than std::exception, so errors of
        // different classes differ even when their messages match.
        outcome.errorType = typeid(error).name();
        outcome.errorMessage = error.what();
    }
    return outcome;
}

// nlohmann's parser with its own handler, bounded by a callback that refuses containers nested
// past the bound: slow for a store with a thousand mods, and what the reader must agree with.
Json parsedThoroughly(const std::string& text) {
    bool tooDeep = false;
    const Json::parser_callback_t bound = [&tooDeep](int depth, Json::parse_event_t event, Json&) {
        const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        // The outermost container is reported at depth 0, so storeJsonMaxDepth levels have depths
        // up to storeJsonMaxDepth - 1 and pass. The next one is refused.
        if (!opens || depth < storeJsonMaxDepth) return true;
        tooDeep = true;
        // Returning false drops the container but parsing goes on, so a syntax error further along
        // still throws from Json::parse.
        return false;
    };
    Json parsed = Json::parse(text.begin(), text.end(), bound);
    // Reached only when the whole text was well-formed, so a syntax error wins over the depth
    // error. The reader has to keep that precedence.
    if (tooDeep) throw StoreFormatException(QStringLiteral("Nested deeper than %1 levels").arg(storeJsonMaxDepth));
    return parsed;
}

// parseStoreJson agrees with the thorough parser on `text`.
void expectSameOutcome(const std::string& text) {
    const Outcome read = outcomeOf([](const std::string& t) { return parseStoreJson(t); }, text);
    const Outcome thorough = outcomeOf([](const std::string& t) { return parsedThoroughly(t); }, text);
    // An assertion rather than an expectation, because the lines below dereference both values. It
    // returns from this helper alone, so callers that loop check HasFailure() themselves.
    ASSERT_EQ(read.value.has_value(), thorough.value.has_value()) << text;
    if (read.value) {
        EXPECT_TRUE(sameTree(*read.value, *thorough.value))
            << text << "\nread:     " << read.value->dump() << "\nthorough: " << thorough.value->dump();
    } else {
        EXPECT_EQ(read.errorType, thorough.errorType) << text;
        EXPECT_EQ(read.errorMessage, thorough.errorMessage) << text;
    }
}

// Wraps `inside` in `depth` arrays: nested(2) gives "[[]]", two levels, and nested(2, "1") gives
// "[[1]]".
std::string nested(int depth, const std::string& inside = "") {
    return std::string(static_cast<std::size_t>(depth), '[') + inside +
           std::string(static_cast<std::size_t>(depth), ']');
}

// A text to parse, with `what` naming the case in a failure's trace.
struct Document {
    const char* what;
    std::string text;
};

const std::vector<Document>& documents() {
    // Built once, on the first call. An object around nested(storeJsonMaxDepth) is itself a level,
    // which puts that case one past the bound. The text with a NUL gives its length, 7, since the
    // literal alone would end at "[1,".
    static const std::vector<Document> all = {
        {"keys in file order", R"({"z": 1, "a": 2, "m": {"y": [], "b": {}}})"},
        {"a repeated key keeps its first place and its last value",
         R"({"a": 1, "b": 2, "a": {"x": [1, 2]}, "c": 3, "a": "last"})"},
        {"a repeated key in a large object",
         [] {
             // After k0 to k99, three of the keys come again and one new key follows. The result
             // has 101 members: k0 stays first with null, k99 keeps its place with [true], and
             // "new" comes last.
             std::string text = "{";
             for (int i = 0; i < 100; ++i) text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
             return text + R"("k7": "again", "k99": [true], "k0": null, "new": 1})";
         }()},
        {"a repeated key in a nested object", R"([{"a": 1, "a": 2}, {"a": {"a": 1, "a": [3]}}])"},
        {"integers: unsigned, signed, minus zero, the limits",
         R"([0, 7, -0, -7, 9223372036854775807, 9223372036854775808, 18446744073709551615, -9223372036854775808])"},
        {"integers beyond 64 bits become doubles", R"([18446744073709551616, -9223372036854775809, 1e2, -1E-2])"},
        {"doubles", R"([0.0, -0.0, 1.5, 2.5e10, 1e-7, 0.1, 3.141592653589793238462643383279, 1.7976931348623157e308])"},
        {"a double below the smallest", "[1e-400]"},
        {"a double beyond the largest", "[1e400]"},
        {"escapes", R"(["\" \\ \/ \b \f \n \r \t", "\u0041\u00e9\u4e2d\uD83D\uDE00", "\u0000x"])"},
        {"UTF-8 of every length", "[\"a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\x7F\"]"},
        {"whitespace everywhere", " \t\r\n{ \"a\" \n: \t[ 1 , 2 ] , \"b\":{ } }\r\n "},
        {"scalars at the top", "\"text\""},
        {"an empty object", "{}"},
        {"nested to the bound", nested(storeJsonMaxDepth)},
        {"nested one past the bound", nested(storeJsonMaxDepth + 1)},
        {"too deep and malformed further on", nested(storeJsonMaxDepth + 1) + ","},
        {"too deep inside an object", "{\"a\": " + nested(storeJsonMaxDepth) + "}"},
        {"a byte-order mark", "\xEF\xBB\xBF{\"a\": 1}"},
        {"half a byte-order mark", "\xEF\xBB{}"},
        {"empty", ""},
        {"only whitespace", "  \n"},
        {"a trailing comma", R"({"a": 1,})"},
        {"a missing colon", R"({"a" 1})"},
        {"text after the value", R"({"a": 1} x)"},
        {"two values", "{} {}"},
        {"an unclosed object", R"({"a": [1, 2])"},
        {"a leading zero", "[01]"},
        {"a bare minus", "[-]"},
        {"a dot without digits", "[1.]"},
        {"an exponent without digits", "[1e+]"},
        {"a plus sign", "[+1]"},
        {"a misspelt literal", "[tru]"},
        {"a single quote", "['a']"},
        {"a comment", "{} // note"},
        {"an unknown escape", R"(["\x41"])"},
        {"a short \\u escape", R"(["\u12"])"},
        {"a lone high surrogate", R"(["\uD800"])"},
        {"a high surrogate before a letter", R"(["\uD800\u0041"])"},
        {"a lone low surrogate", R"(["\uDC00"])"},
        {"a control character in a string", "[\"a\tb\"]"},
        {"a NUL outside a string", std::string("[1,\0 2]", 7)},
        {"an unclosed string", "[\"abc"},
        {"a stray continuation byte", "[\"\x80\"]"},
        {"an overlong form", "[\"\xC0\xAF\"]"},
        {"an encoded surrogate", "[\"\xED\xA0\x80\"]"},
        {"beyond U+10FFFF", "[\"\xF4\x90\x80\x80\"]"},
        {"a cut sequence", "[\"\xE4\xB8\"]"},
        {"invalid UTF-8 outside a string", "[\xC3\xA9]"},
    };
    return all;
}

TEST(StoreJson, EveryDocumentGivesTheThoroughParsersOutcome) {
    for (const Document& document : documents()) {
        SCOPED_TRACE(document.what);
        expectSameOutcome(document.text);
    }
}

TEST(StoreJson, TooDeepIsAStoreFormatError) {
    // Comparing outcomes shows only that the two parsers agree, so the error's type and the exact
    // bound are pinned down here directly.
    EXPECT_THROW(parseStoreJson(nested(storeJsonMaxDepth + 1)), StoreFormatException);
    EXPECT_NO_THROW(parseStoreJson(nested(storeJsonMaxDepth)));
}

// Every byte of a small store file replaced by bytes that matter to a JSON reader: each text,
// broken or not, comes out as it does from the thorough parser.
TEST(StoreJson, EveryOneByteChangeGivesTheThoroughParsersOutcome) {
    const std::string base = R"({"id": "mod_1", "n": [-12, 3.5e2, 0], "t": "\u00e9\n)"
                             "\xC3\xA9\xF0\x9F\x98\x80\", \"ok\": true, \"x\": null, \"id\": {}}";
    // The length is passed because the first byte is NUL, at which a string made from the literal
    // alone would end.
    const std::string replacements("\x00\t \"\\/,:[]{}-+.0159eEtfnu\x7F\x80\xBF\xC2\xDF\xE0\xED\xF0\xF4\xFF", 36);
    for (std::size_t at = 0; at < base.size(); ++at) {
        for (const char replacement : replacements) {
            std::string text = base;
            text[at] = replacement;
            expectSameOutcome(text);
            // Stops at the first differing text, as one fault would otherwise be reported for a
            // great many of them.
            if (HasFailure()) return;
        }
    }
}

// Made-up documents of every kind of value, repeated keys included.
TEST(StoreJson, GeneratedDocumentsGiveTheThoroughParsersValue) {
    // The fixed seed makes a build produce the same documents on each run, so a failure can be
    // repeated.
    std::mt19937 random(20261221);
    // These are pieces of JSON source, with escapes still written out. The surrogate pair is a
    // single piece, so a lone half never arises and the texts stay valid.
    const std::vector<std::string> pieces = {"a",    "mod_", "\\u00e9",       "\\n", "\xE4\xB8\xAD",
                                             "\\\"", " ",    "\\uD83D\\uDE00"};
    const auto text = [&] {
        std::string out;
        // Counting down to 0 inclusive joins one to four pieces.
        for (int n = static_cast<int>(random() % 4); n >= 0; --n) out += pieces[random() % pieces.size()];
        return out;
    };
    const std::function<std::string(int)> value = [&](int depth) -> std::string {
        // Beyond depth 3 just the five scalar cases remain, which ends the recursion and limits
        // nesting to four containers.
        switch (depth > 3 ? random() % 5 : random() % 7) {
        case 0: return "null";
        case 1: return random() % 2 ? "true" : "false";
        // The generator yields 32 bits, so subtracting 2 to the 31st gives both signs, from
        // -2147483648 to 2147483647.
        case 2: return std::to_string(static_cast<std::int64_t>(random()) - (1LL << 31));
        case 3:
            // At most ten digits with an exponent up to 39 stays far inside a double's range, so
            // these numbers are never refused as too large.
            return std::to_string(random()) + "." + std::to_string(random() % 1000) + "e" +
                   std::to_string(random() % 40);
        case 4: return "\"" + text() + "\"";
        case 5: {
            std::string out = "[";
            // Zero to four elements, with a comma after each but the last, where n is 1.
            for (int n = static_cast<int>(random() % 5); n > 0; --n) out += value(depth + 1) + (n > 1 ? ", " : "");
            return out + "]";
        }
        default: {
            std::string out = "{";
            // Few distinct keys in large objects, so that keys repeat past the index's start.
            const int members = static_cast<int>(random() % 40);
            for (int n = members; n > 0; --n) {
                out += "\"k" + std::to_string(random() % 30) + "\": " + value(depth + 1) + (n > 1 ? ", " : "");
            }
            return out + "}";
        }
        }
    };
    for (int i = 0; i < 300; ++i) {
        const std::string document = value(0);
        expectSameOutcome(document);
        // Two parsers refusing a document would also count as agreement, so this makes sure that
        // the generated text was accepted.
        ASSERT_NO_THROW(parseStoreJson(document)) << document;
        if (HasFailure()) return;
    }
}

}  // namespace
