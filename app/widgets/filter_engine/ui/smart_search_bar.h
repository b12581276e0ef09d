#pragma once

// The one-line search box of the list pages. Every complete field token of the query becomes a
// removable pill, the free text stays in the text field after the pills, and a list under the
// box offers field names, field values and recent queries as the user types. The list never
// takes the focus from the field: keys, clicks and the focus all stay with the field.
// The bar owns no query: the page gives it one and is told of every change.

#include "widgets/filter_engine/parsed_query.h"
#include "widgets/filter_engine/search_field.h"
#include "widgets/filter_engine/search_suggestions.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class FilterPill;
class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QScrollArea;
class QToolButton;
class ProviderContainer;
class SmartSearchDropdown;

class SmartSearchBar final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SmartSearchBar)

public:
    struct Options {
        // Read each time suggestions are made, so they follow the page's current items.
        std::function<QList<SearchFieldMeta>()> fields;
        // The page's submitted queries, most recent first.
        std::function<QStringList()> history;
        // The full query after every change.
        std::function<void(const QString&)> onChanged;
        // Enter, or a history entry chosen: the page records its query in its history.
        std::function<void()> onSubmitted;
        QString query;
        QString hintText;
    };

    SmartSearchBar(Options options, ProviderContainer* container, QWidget* parent = nullptr);
    ~SmartSearchBar() override;

    // The page's query changed: loaded unless it is what the bar itself reported last.
    void setQuery(const QString& query);
    // The pills' texts and then the free text, joined by spaces.
    QString fullQuery() const;
    // The text the empty field shows (a page whose search changes meaning with its view).
    void setHintText(const QString& hint);

    // What tests and the gallery look at.
    QLineEdit* field() const { return field_; }
    QString text() const;
    const QList<FieldToken>& pills() const { return pills_; }
    QList<FilterPill*> pillViews() const;
    int selectedPill() const { return selectedPill_; }
    const QList<SearchSuggestion>& suggestions() const { return suggestions_; }
    int highlightedSuggestion() const { return highlighted_; }
    // The list under the box while it is shown, else null.
    QWidget* dropdown() const;
    QListWidget* dropdownList() const;
    QToolButton* clearButton() const { return clear_; }
    QToolButton* infoButton() const { return info_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void initFromQuery(const QString& query);
    void setTextSilently(const QString& text, bool cursorToEnd = true);
    void onTextEdited(const QString& text);
    void tryCommitLastToken();
    void insertPills(const QList<FieldToken>& tokens);
    void commitAllFieldTokens();
    void updateSuggestions();
    void showOrUpdateDropdown();
    void hideDropdown();
    void clearSuggestions();
    void acceptSuggestion(int index);
    void editPill(int index);
    void removePill(int index);
    void clearAll();
    bool handleKey(QKeyEvent* event);
    void selectPill(int index);
    void leavePills(bool cursorAtEnd);
    void scrollToSelectedPill();
    void onFocusChanged(bool focused);
    void showInfoPanel();
    void rebuildRow();
    void emitQuery();
    void submit();
    void updateClearButton();
    QList<SearchFieldMeta> currentFields() const;

    Options options_;
    ProviderContainer* container_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* row_ = nullptr;
    QHBoxLayout* rowLayout_ = nullptr;
    QLineEdit* field_ = nullptr;
    QToolButton* clear_ = nullptr;
    QToolButton* info_ = nullptr;
    QList<FilterPill*> pillViews_;
    QPointer<SmartSearchDropdown> dropdown_;

    QList<FieldToken> pills_;
    int selectedPill_ = -1;
    std::optional<int> editingPill_;
    QList<SearchSuggestion> suggestions_;
    int highlighted_ = -1;
    QString previousText_;
    bool focused_ = false;
    bool suggestionTapInProgress_ = false;
    // The page's query as last given, and what the bar reported last.
    QString givenQuery_;
    QString reportedQuery_;
};
