#pragma once

// Every text Halyx shows, in English and Chinese side by side, keyed by a message id.
//
// Each area keeps its texts in a table of its own (app/l10n/messages_<area>.cpp), so many
// people can add texts at once without touching one shared file. A table registers itself
// when the library loads. Placeholders are QString::arg's "%1", "%2"...; both languages of
// a message use the same ones. Message ids are written with the _msg suffix
// ("navigation.dashboard.label"_msg), which lets a test find every id the code uses and
// check that the catalogue has it.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>
#include <string_view>
#include <unordered_map>
#include <vector>

// The name of one message: dot-separated, area first ("navigation.dashboard.label").
struct MessageId {
    std::string_view value;
    constexpr explicit MessageId(std::string_view id) : value(id) {}
    bool operator==(const MessageId&) const = default;
};

constexpr MessageId operator""_msg(const char* id, std::size_t length) {
    return MessageId(std::string_view(id, length));
}

// One row of a table: the id and its two texts, written as UTF-16 literals (u"..."). Views, so
// the compiler measures each literal and the tables cost no length count while the library loads.
struct MessageEntry {
    std::string_view id;
    std::u16string_view en;
    std::u16string_view zh;
};

// A table of one area's messages; define one as a static object to register it.
class MessageTable {
public:
    MessageTable(const char* area, std::initializer_list<MessageEntry> entries);
};

// All registered messages. Filled while the library loads, read-only afterwards, so it may
// be read from any thread.
class MessageCatalogue {
public:
    struct Texts {
        QStringView en;
        QStringView zh;
        const char* area;
    };
    struct Duplicate {
        std::string_view id;
        const char* firstArea;
        const char* secondArea;
    };

    static const MessageCatalogue& instance();

    // The texts of a message, or null when no table defines it.
    const Texts* find(MessageId id) const;
    const std::unordered_map<std::string_view, Texts>& messages() const { return messages_; }
    // Ids that two rows define (the first row is kept); a correct catalogue has none.
    const std::vector<Duplicate>& duplicates() const { return duplicates_; }

private:
    friend class MessageTable;
    static MessageCatalogue& mutableInstance();
    void add(const char* area, std::initializer_list<MessageEntry> entries);

    std::unordered_map<std::string_view, Texts> messages_;
    std::vector<Duplicate> duplicates_;
};

// The distinct placeholders ("%1", "%L2"...) a text uses, sorted; for checking both languages agree.
QStringList messagePlaceholders(QStringView text);
