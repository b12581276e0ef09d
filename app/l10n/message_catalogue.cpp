/*
 * Collects the rows of the message tables into one map keyed by id, and looks them up there. Each
 * MessageTable constructor passes its rows to add() on the single catalogue; find() then serves
 * the lookups.
 */
#include "l10n/message_catalogue.h"

#include <QRegularExpression>
#include <QStringList>

MessageTable::MessageTable(const char* area, std::initializer_list<MessageEntry> entries) {
    MessageCatalogue::mutableInstance().add(area, entries);
}

const MessageCatalogue& MessageCatalogue::instance() { return mutableInstance(); }

MessageCatalogue& MessageCatalogue::mutableInstance() {
    // A function-local object: tables in other files register during static initialisation,
    // in no guaranteed order.
    static MessageCatalogue catalogue;
    return catalogue;
}

// Stores views, not copies, so the ids and texts must outlive the catalogue, as string literals
// do.
void MessageCatalogue::add(const char* area, std::initializer_list<MessageEntry> entries) {
    for (const MessageEntry& entry : entries) {
        const auto [it, inserted] =
            messages_.try_emplace(entry.id, Texts{QStringView(entry.en.data(), qsizetype(entry.en.size())),
                                                  QStringView(entry.zh.data(), qsizetype(entry.zh.size())), area});
        // On a repeated id try_emplace leaves the first row in place, so `it` names the earlier
        // area. Between tables of different files, which row comes first depends on initialisation
        // order.
        if (!inserted) duplicates_.push_back(Duplicate{entry.id, it->second.area, area});
    }
}

// The pointer stays valid as the map grows, because rehashing does not move the elements and no
// row is removed.
const MessageCatalogue::Texts* MessageCatalogue::find(MessageId id) const {
    const auto it = messages_.find(id.value);
    return it == messages_.end() ? nullptr : &it->second;
}

// "%2 of %1, %2" gives "%1", "%2". The sort is by text, so "%10" comes before "%2"; "%1" and "%L1"
// count as different.
QStringList messagePlaceholders(QStringView text) {
    static const QRegularExpression placeholder(QStringLiteral("%L?\\d+"));
    QStringList found;
    auto matches = placeholder.globalMatch(text);
    while (matches.hasNext()) found.append(matches.next().captured());
    found.removeDuplicates();
    found.sort();
    return found;
}
