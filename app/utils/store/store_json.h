#pragma once

#include "utils/json.h"
#include "utils/logging.h"
#include "utils/store/msgpack.h"

#include <optional>
#include <string_view>

// A store file whose contents cannot be turned into the stored value.
class StoreFormatException : public HalyxException {
public:
    using HalyxException::HalyxException;
};

// Store files nested deeper than this are refused like any other unreadable file: reading
// them would exhaust the stack. The same bound as MessagePack's and the settings file's.
inline constexpr int storeJsonMaxDepth = msgpackMaxDepth;

// The JSON value of a store file's text. Throws the parser's error for malformed JSON or UTF-8
// and StoreFormatException for containers nested deeper than storeJsonMaxDepth. Of a key that
// an object repeats, the last value is kept, at the key's first place.
Json parseStoreJson(std::string_view utf8);

// Frees a decoded store file's value (not the value itself: it is left empty) in less time
// than its destructor, which moves every nested value through a stack of its own.
void releaseStoreJson(Json& value);
