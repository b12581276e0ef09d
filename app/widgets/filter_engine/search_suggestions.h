#pragma once

// What the search bar offers below its field while the user types: the history and every field
// while the field is empty, the fields whose keys are like the word being typed, and a field's
// values once its key and ":" are typed, ranked by how close they are to what follows.

#include "widgets/filter_engine/search_field.h"

#include <QList>
#include <QString>
#include <QStringList>

enum class SuggestionKind { fieldName, fieldValue, historyEntry };

struct SearchSuggestion {
    SuggestionKind kind = SuggestionKind::fieldName;
    QString label;
    // What replaces the word being typed (a history entry: the whole query).
    QString insertText;
    // A field's description; empty for the other kinds.
    QString detail;

    bool operator==(const SearchSuggestion&) const = default;
};

// Suggestions for the bar's `text` (the cursor at its end); history and fields for an empty
// text only while the bar has focus.
QList<SearchSuggestion> searchSuggestions(const QString& text, bool focused, const QList<SearchFieldMeta>& fields,
                                          const QStringList& history);

// How far `term` is from the typed `fragment`, lower is closer; 0 for the same text.
double fuzzySearchScore(const QString& term, const QString& fragment);
// The candidates scoring under 1.5 against `fragment`, closest first (ties keep their order).
QStringList fuzzyRanked(const QStringList& candidates, const QString& fragment);
