#pragma once

// What the search bar offers below its field while the user types: the search history while
// the field is empty, the fields' keys while a word is begun, a field's values once its key and
// ":" are typed. Accepting a suggestion replaces the field's whole text by `completion`.

#include "widgets/filter_engine/search_field.h"

#include <QList>
#include <QString>
#include <QStringList>

struct SearchSuggestion {
    // What the list shows: a history entry, "key:", or a value.
    QString label;
    // The field's help text beside a key; empty otherwise.
    QString description;
    // The search text once the suggestion is taken.
    QString completion;

    bool operator==(const SearchSuggestion&) const = default;
};

// Suggestions for `text` (the cursor at its end), in the order shown: history entries first
// (all of them for a blank text, else those that begin with the text and differ from it), then
// the keys that begin with the last word (without its "-"), or the values of the last word's
// field that begin with what follows its ":" (quoted when they hold a blank).
QList<SearchSuggestion> searchSuggestions(const QString& text, const QList<SearchFieldMeta>& fields,
                                          const QStringList& history);
