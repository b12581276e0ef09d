#pragma once

// The search field of a page that filters with the search language: the viewer pages' search
// box, with a list below it that offers the history, the fields' keys and their values as the
// user types (widgets/filter_engine/search_suggestions.h). Taking an entry replaces the text.

#include "widgets/filter_engine/search_field.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QCompleter;
class QStandardItemModel;
class ViewerSearchBox;
class ProviderContainer;

class SmartSearchBar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SmartSearchBar)

public:
    struct Options {
        // Read each time suggestions are shown, so they follow the current items.
        std::function<QList<SearchFieldMeta>()> fields;
        std::function<QStringList()> history;
        // Every change of the text, typed, cleared or taken from the list.
        std::function<void(const QString&)> onChanged;
        // Return pressed, or a history entry taken.
        std::function<void(const QString&)> onSubmitted;
        QString initialQuery;
        QString hintText;
    };

    SmartSearchBar(Options options, ProviderContainer* container, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    // The list below the field, for tests: its entries' completions in order.
    QStringList shownCompletions() const;
    QCompleter* completer() const { return completer_; }

private:
    void refreshSuggestions(const QString& text);
    void take(const QString& completion);

    Options options_;
    ViewerSearchBox* box_ = nullptr;
    QCompleter* completer_ = nullptr;
    QStandardItemModel* model_ = nullptr;
};
