#include "utils/store/store_json.h"

#include <QString>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// An object's members while it is read. Not straight in the object: its members' keys are
// const, so each time the vector grows it copies every value read so far, nested ones included;
// and ordered_map's own insert searches every key before it, which a store with a thousand
// mods paid for on each of them.
using Member = std::pair<std::string, Json>;

// An open object or array; for an object, its members so far, and for a large one an index of
// their keys. Kept for the next container at the same depth, with its buffers.
class OpenContainer {
public:
    void open(Json* container) {
        container_ = container;
        members_.clear();
        index_.clear();
    }

    Json& container() const { return *container_; }

    // The place of `key`'s value: the existing member's (a repeated key keeps its first place,
    // its value is replaced) or a new member's.
    Json& memberValue(std::string&& key) {
        if (const std::size_t at = find(key); at != notFound) return members_[at].second;
        members_.emplace_back(std::move(key), nullptr);
        indexLast();
        return members_.back().second;
    }

    // Moves the members read into the object, which is complete.
    void close() {
        if (!container_->is_object()) return;
        auto& members = *container_->get_ptr<Json::object_t*>();
        members.reserve(members_.size());
        for (Member& member : members_) members.emplace_back(std::move(member.first), std::move(member.second));
        members_.clear();
    }

private:
    static constexpr std::size_t notFound = static_cast<std::size_t>(-1);
    // Below this many members a plain search is quicker than an index.
    static constexpr std::size_t indexFrom = 16;

    static std::size_t hashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }

    std::size_t find(std::string_view key) const {
        if (index_.empty()) {
            for (std::size_t i = 0; i < members_.size(); ++i) {
                if (members_[i].first == key) return i;
            }
            return notFound;
        }
        const std::size_t mask = index_.size() - 1;
        for (std::size_t slot = hashOf(key) & mask;; slot = (slot + 1) & mask) {
            const std::uint32_t entry = index_[slot];
            if (entry == 0) return notFound;
            if (members_[entry - 1].first == key) return entry - 1;
        }
    }

    void insert(std::size_t position) {
        const std::size_t mask = index_.size() - 1;
        std::size_t slot = hashOf(members_[position].first) & mask;
        while (index_[slot] != 0) slot = (slot + 1) & mask;
        index_[slot] = static_cast<std::uint32_t>(position + 1);
    }

    void indexLast() {
        const std::size_t count = members_.size();
        if (count < indexFrom) return;
        if (count * 2 > index_.size()) {
            // At most half full, so a probe ends soon.
            index_.assign(index_.empty() ? indexFrom * 4 : index_.size() * 2, 0);
            for (std::size_t i = 0; i < count; ++i) insert(i);
        } else {
            insert(count - 1);
        }
    }

    Json* container_ = nullptr;
    std::vector<Member> members_;
    // Member positions plus one (0 is a free slot), open addressing, a power of two in size.
    std::vector<std::uint32_t> index_;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void appendUtf8(std::string& out, std::uint32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// Strict JSON as nlohmann reads it (RFC 8259, UTF-8 checked inside strings), built straight
// into Json. Gives up on the first thing it does not accept; it never explains why.
class QuickReader {
public:
    explicit QuickReader(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

    std::optional<Json> read() {
        Json root;
        skipSpace();
        // A byte-order mark, which nlohmann skips, is left to it.
        if (at_ == end_ || static_cast<unsigned char>(*at_) == 0xEF) return std::nullopt;
        Json* target = &root;
        for (;;) {
            // A value goes into `target`.
            skipSpace();
            if (at_ == end_) return std::nullopt;
            const char first = *at_;
            if (first == '{' || first == '[') {
                if (depth_ >= static_cast<std::size_t>(storeJsonMaxDepth)) return std::nullopt;
                ++at_;
                const bool isObject = first == '{';
                *target = Json(isObject ? Json::value_t::object : Json::value_t::array);
                if (depth_ == open_.size()) open_.emplace_back();
                open_[depth_++].open(target);
                skipSpace();
                if (at_ != end_ && *at_ == (isObject ? '}' : ']')) {
                    ++at_;
                    --depth_;
                } else {
                    target = isObject ? member() : item();
                    if (!target) return std::nullopt;
                    continue;
                }
            } else if (!scalar(*target)) {
                return std::nullopt;
            }
            // After a value: the next one of an open container, or its end.
            target = nullptr;
            while (!target) {
                skipSpace();
                if (depth_ == 0) {
                    if (at_ != end_) return std::nullopt;
                    return std::optional<Json>(std::move(root));
                }
                if (at_ == end_) return std::nullopt;
                OpenContainer& innermost = open_[depth_ - 1];
                const bool isObject = innermost.container().is_object();
                if (*at_ == ',') {
                    ++at_;
                    skipSpace();
                    target = isObject ? member() : item();
                    if (!target) return std::nullopt;
                } else if (*at_ == (isObject ? '}' : ']')) {
                    ++at_;
                    innermost.close();
                    --depth_;
                } else {
                    return std::nullopt;
                }
            }
        }
    }

private:
    void skipSpace() {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
    }

    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word) {
            return false;
        }
        at_ += word.size();
        return true;
    }

    // A member's key and colon; the place of its value.
    Json* member() {
        if (at_ == end_ || *at_ != '"') return nullptr;
        ++at_;
        std::string key;
        if (!string(key)) return nullptr;
        skipSpace();
        if (at_ == end_ || *at_ != ':') return nullptr;
        ++at_;
        return &open_[depth_ - 1].memberValue(std::move(key));
    }

    Json* item() {
        auto& items = *open_[depth_ - 1].container().get_ptr<Json::array_t*>();
        items.emplace_back();
        return &items.back();
    }

    bool scalar(Json& target) {
        switch (*at_) {
        case '"': {
            ++at_;
            std::string text;
            if (!string(text)) return false;
            target = std::move(text);
            return true;
        }
        case 't':
            if (!literal("true")) return false;
            target = true;
            return true;
        case 'f':
            if (!literal("false")) return false;
            target = false;
            return true;
        case 'n':
            if (!literal("null")) return false;
            target = nullptr;
            return true;
        default: return number(target);
        }
    }

    // As nlohmann types them: an integer that fits is signed when it has a minus, unsigned
    // otherwise; every other number is a double. Out-of-range doubles are left to nlohmann.
    bool number(Json& target) {
        const char* start = at_;
        const bool negative = *at_ == '-';
        if (negative) ++at_;
        if (at_ == end_) return false;
        if (*at_ == '0') {
            ++at_;
        } else if (*at_ >= '1' && *at_ <= '9') {
            while (at_ != end_ && isDigit(*at_)) ++at_;
        } else {
            return false;
        }
        bool integral = true;
        if (at_ != end_ && *at_ == '.') {
            integral = false;
            ++at_;
            if (at_ == end_ || !isDigit(*at_)) return false;
            while (at_ != end_ && isDigit(*at_)) ++at_;
        }
        if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
            integral = false;
            ++at_;
            if (at_ != end_ && (*at_ == '+' || *at_ == '-')) ++at_;
            if (at_ == end_ || !isDigit(*at_)) return false;
            while (at_ != end_ && isDigit(*at_)) ++at_;
        }
        if (integral) {
            if (negative) {
                std::int64_t value = 0;
                const auto [end, error] = std::from_chars(start, at_, value);
                if (error == std::errc() && end == at_) {
                    target = value;
                    return true;
                }
            } else {
                std::uint64_t value = 0;
                const auto [end, error] = std::from_chars(start, at_, value);
                if (error == std::errc() && end == at_) {
                    target = value;
                    return true;
                }
            }
        }
        double value = 0;
        const auto [end, error] = std::from_chars(start, at_, value);
        if (error != std::errc() || end != at_ || !std::isfinite(value)) return false;
        target = value;
        return true;
    }

    bool hex4(std::uint32_t& value) {
        if (end_ - at_ < 4) return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexValue(at_[i]);
            if (digit < 0) return false;
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        at_ += 4;
        return true;
    }

    bool escape(std::string& out) {
        if (at_ == end_) return false;
        const char kind = *at_++;
        switch (kind) {
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': break;
        default: return false;
        }
        std::uint32_t unit = 0;
        if (!hex4(unit)) return false;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            std::uint32_t low = 0;
            if (end_ - at_ < 2 || at_[0] != '\\' || at_[1] != 'u') return false;
            at_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(out, unit);
        return true;
    }

    // The bytes of one well-formed UTF-8 sequence that starts with `lead` (0x80 or above),
    // appended; false for any other sequence (overlong forms, surrogates, beyond U+10FFFF).
    bool multiByte(std::string& out) {
        const auto lead = static_cast<unsigned char>(*at_);
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        int continuations = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuations = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuations = 2;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuations = 3;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (end_ - at_ <= continuations) return false;
        for (int i = 1; i <= continuations; ++i) {
            const auto next = static_cast<unsigned char>(at_[i]);
            if (next < low || next > high) return false;
            low = 0x80;
            high = 0xBF;
        }
        out.append(at_, static_cast<std::size_t>(continuations + 1));
        at_ += continuations + 1;
        return true;
    }

    // The rest of a string after its opening quote.
    bool string(std::string& out) {
        for (;;) {
            const char* run = at_;
            while (at_ != end_) {
                const auto byte = static_cast<unsigned char>(*at_);
                if (byte < 0x20 || byte >= 0x80 || byte == '"' || byte == '\\') break;
                ++at_;
            }
            out.append(run, static_cast<std::size_t>(at_ - run));
            if (at_ == end_) return false;
            const auto byte = static_cast<unsigned char>(*at_);
            if (byte == '"') {
                ++at_;
                return true;
            }
            if (byte == '\\') {
                ++at_;
                if (!escape(out)) return false;
            } else if (byte < 0x20 || !multiByte(out)) {
                return false;
            }
        }
    }

    const char* at_;
    const char* end_;
    // The open containers are the first depth_; those after them wait to be used again.
    std::vector<OpenContainer> open_;
    std::size_t depth_ = 0;
};

}  // namespace

void releaseStoreJson(Json& value) {
    // Innermost first, so that each container is empty when it is destroyed. Store values are
    // nested no deeper than storeJsonMaxDepth, which bounds the recursion.
    if (auto* members = value.get_ptr<Json::object_t*>()) {
        for (auto& member : *members) {
            if (member.second.is_structured()) releaseStoreJson(member.second);
        }
        members->clear();
    } else if (auto* items = value.get_ptr<Json::array_t*>()) {
        for (Json& item : *items) {
            if (item.is_structured()) releaseStoreJson(item);
        }
        items->clear();
    }
}

std::optional<Json> readStoreJsonQuickly(std::string_view utf8) { return QuickReader(utf8).read(); }

Json parseStoreJsonThoroughly(std::string_view utf8) {
    // The parser keeps its nesting on the heap; what reads the value (copies, text forms)
    // recurses, so the bound holds before anything else sees it.
    bool tooDeep = false;
    const Json::parser_callback_t bound = [&tooDeep](int depth, Json::parse_event_t event, Json&) {
        const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (!opens || depth < storeJsonMaxDepth) return true;
        tooDeep = true;
        return false;
    };
    Json parsed = Json::parse(utf8.begin(), utf8.end(), bound);
    if (tooDeep) {
        throw StoreFormatException(QStringLiteral("Nested deeper than %1 levels").arg(storeJsonMaxDepth));
    }
    return parsed;
}

Json parseStoreJson(std::string_view utf8) {
    if (std::optional<Json> quick = readStoreJsonQuickly(utf8)) return std::move(*quick);
    return parseStoreJsonThoroughly(utf8);
}
