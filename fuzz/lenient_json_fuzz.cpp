// The lenient reader of the game's JSON files (mod_info.json, settings.json, ship data...).

#include "fuzz_support.h"
#include "starsector_json/starsector_json_reader.h"

#include <cmath>
#include <optional>

namespace {

// What one parse gave: the value, or the error's message and position.
struct Outcome {
    std::optional<Json> value;
    QString error;
};

template <typename Input>
Outcome readWith(const Input& input) {
    Outcome outcome;
    try {
        outcome.value = parseStarsectorJson(input);
    } catch (const StarsectorJsonException& error) {
        outcome.error = error.message();
        FUZZ_CHECK(!error.reason().isEmpty(), QStringLiteral("an error without a reason"));
        if (const auto& position = error.position()) {
            FUZZ_CHECK(position->index >= 0 && position->line >= 1 && position->character >= 0,
                      QStringLiteral("impossible error position: ") + error.message());
        }
    }
    return outcome;
}

bool containsNonFinite(const Json& value) {
    if (value.is_number_float()) return !std::isfinite(value.get<double>());
    if (value.is_structured()) {
        for (const Json& element : value) {
            if (containsNonFinite(element)) return true;
        }
    }
    return false;
}

}  // namespace

int fuzzLenientJson(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = bytesView(data, size);

    // Removing comments never adds text.
    FUZZ_CHECK(removeHashComments(text).size() <= text.size(), QStringLiteral("removeHashComments grew the text"));
    for (const bool hashes : {false, true}) {
        FUZZ_CHECK(stripJsonComments(text, hashes).size() <= text.size(),
                  QStringLiteral("stripJsonComments grew the text"));
    }

    const Outcome fromBytes = readWith(text);
    // The text overload reads what the byte overload reads once the bytes are decoded.
    const Outcome fromText = readWith(utf8Text(data, size));
    FUZZ_CHECK(fromBytes.error == fromText.error,
              QStringLiteral("byte and text readings disagree: '%1' against '%2'").arg(fromBytes.error, fromText.error));
    if (!fromBytes.value) return 0;
    const Json& value = *fromBytes.value;
    FUZZ_CHECK(fromText.value && *fromText.value == value, QStringLiteral("byte and text readings give other values"));
    FUZZ_CHECK(value.is_object(), QStringLiteral("the reader returned something other than an object"));

    // Every text the reader returns is UTF-8, so a store or log can write it out.
    std::string dumped;
    try {
        dumped = value.dump();
    } catch (const Json::type_error& error) {
        fuzzFail(QStringLiteral("the value cannot be written as JSON: ") + QString::fromUtf8(error.what()));
    }

    // Standard JSON is lenient JSON: the value written out reads back the same. ("#" starts a
    // comment outside a pair of double quotes even after an escaped quote, as in the game,
    // and JSON has no text for an infinite number.)
    if (dumped.find('#') == std::string::npos && !containsNonFinite(value)) {
        const Outcome again = readWith(std::string_view(dumped));
        FUZZ_CHECK(again.value.has_value(), QStringLiteral("written value does not read back: ") + again.error);
        FUZZ_CHECK(*again.value == value,
                  QStringLiteral("written value reads back differently: ") + describe(*again.value));
    }
    return 0;
}
