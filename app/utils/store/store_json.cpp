#include "utils/store/store_json.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// nlohmann's own reader, which checks the text and gives the errors, hands each value to this
// handler. Its own handler builds ordered_json the slow way for a store with a thousand mods: each
// key is searched among the ones before it, and each time an object's members grow every value
// read so far is copied (their keys are const, so the pairs cannot move).
class StoreJsonBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() { return put(Json(nullptr)); }
    bool boolean(bool value) { return put(Json(value)); }
    bool number_integer(number_integer_t value) { return put(Json(value)); }
    bool number_unsigned(number_unsigned_t value) { return put(Json(value)); }
    bool number_float(number_float_t value, const string_t&) { return put(Json(value)); }
    bool string(string_t& value) { return put(Json(std::move(value))); }
    bool binary(binary_t& value) { return put(Json(std::move(value))); }
    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(string_t& key) {
        if (skipped_ == 0) open_[depth_ - 1].setKey(std::move(key));
        return true;
    }
    // The error nlohmann's reader would throw, as it would throw it.
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error) {
        throw error;
    }

    bool tooDeep() const { return tooDeep_; }
    Json take() { return std::move(root_); }

private:
    // An open object or array. Kept for the next container at the same depth, with its buffers.
    class OpenContainer {
    public:
        void open(bool isObject) {
            isObject_ = isObject;
            members_.clear();
            items_.clear();
            index_.clear();
            current_ = 0;
        }

        // A repeated key keeps its first place and takes its last value, as with nlohmann's own
        // handler.
        void setKey(std::string&& key) {
            current_ = find(key);
            if (current_ != notFound) return;
            members_.emplace_back(std::move(key), nullptr);
            current_ = members_.size() - 1;
            indexLast();
        }

        void put(Json&& value) {
            if (isObject_) {
                members_[current_].second = std::move(value);
            } else {
                items_.push_back(std::move(value));
            }
        }

        Json close() {
            if (!isObject_) {
                Json array(Json::value_t::array);
                *array.get_ptr<Json::array_t*>() = std::move(items_);
                items_ = {};
                return array;
            }
            Json object(Json::value_t::object);
            // The map's own vector: its insert would search every key again.
            auto& members =
                static_cast<std::vector<std::pair<const std::string, Json>>&>(*object.get_ptr<Json::object_t*>());
            members.reserve(members_.size());
            for (auto& member : members_) members.emplace_back(std::move(member.first), std::move(member.second));
            members_.clear();
            return object;
        }

    private:
        static constexpr std::size_t notFound = static_cast<std::size_t>(-1);
        // Below this many members a plain search is quicker than an index.
        static constexpr std::size_t indexFrom = 16;

        static std::size_t hashOf(const std::string& key) { return std::hash<std::string>{}(key); }

        std::size_t find(const std::string& key) const {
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

        bool isObject_ = false;
        std::vector<std::pair<std::string, Json>> members_;
        std::vector<Json> items_;
        // Member positions plus one (0 is a free slot), open addressing, a power of two in size.
        std::vector<std::uint32_t> index_;
        std::size_t current_ = 0;
    };

    bool put(Json&& value) {
        if (skipped_ != 0) return true;
        if (depth_ == 0) {
            root_ = std::move(value);
        } else {
            open_[depth_ - 1].put(std::move(value));
        }
        return true;
    }

    // A container past the bound is read on without being kept, as the callback that bounded
    // nlohmann's own handler did: a text that is also malformed further on still gives the
    // reader's error.
    bool open(bool isObject) {
        if (skipped_ != 0 || depth_ >= static_cast<std::size_t>(storeJsonMaxDepth)) {
            tooDeep_ = true;
            ++skipped_;
            return true;
        }
        if (depth_ == open_.size()) open_.emplace_back();
        open_[depth_++].open(isObject);
        return true;
    }

    bool close() {
        if (skipped_ != 0) {
            --skipped_;
            return true;
        }
        return put(open_[--depth_].close());
    }

    Json root_;
    // The open containers are the first depth_; those after them wait to be used again.
    std::vector<OpenContainer> open_;
    std::size_t depth_ = 0;
    std::size_t skipped_ = 0;
    bool tooDeep_ = false;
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

Json parseStoreJson(std::string_view utf8) {
    StoreJsonBuilder builder;
    Json::sax_parse(utf8.begin(), utf8.end(), &builder);
    if (builder.tooDeep()) {
        throw StoreFormatException(QStringLiteral("Nested deeper than %1 levels").arg(storeJsonMaxDepth));
    }
    return builder.take();
}
