#include "widgets/filter_engine/ui/smart_search_bar.h"

#include "widgets/filter_engine/search_suggestions.h"
#include "widgets/layout/viewer_toolbar.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStandardItemModel>

namespace {

constexpr int completionRole = Qt::UserRole + 1;

}  // namespace

SmartSearchBar::SmartSearchBar(Options options, ProviderContainer* container, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("smartSearchBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    box_ = new ViewerSearchBox(options_.hintText, container);
    row->addWidget(box_);
    QLineEdit* field = box_->field();
    field->setText(options_.initialQuery);

    model_ = new QStandardItemModel(this);
    completer_ = new QCompleter(model_, this);
    // The list is computed here; the completer only shows it.
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setCompletionRole(completionRole);
    completer_->setWidget(field);
    connect(completer_, qOverload<const QModelIndex&>(&QCompleter::activated), this,
            [this](const QModelIndex& index) { take(index.data(completionRole).toString()); });

    connect(box_, &ViewerSearchBox::edited, this, [this](const QString& text) {
        if (options_.onChanged) options_.onChanged(text);
        refreshSuggestions(text);
    });
    connect(box_, &ViewerSearchBox::cleared, this, [this] {
        if (options_.onChanged) options_.onChanged(QString());
    });
    connect(field, &QLineEdit::returnPressed, this, [this] {
        if (completer_->popup()->isVisible()) return;
        if (options_.onSubmitted) options_.onSubmitted(text());
    });
}

QString SmartSearchBar::text() const { return box_->text(); }

void SmartSearchBar::setText(const QString& text) { box_->field()->setText(text); }

QStringList SmartSearchBar::shownCompletions() const {
    QStringList completions;
    for (int row = 0; row < model_->rowCount(); ++row) completions << model_->item(row)->data(completionRole).toString();
    return completions;
}

void SmartSearchBar::refreshSuggestions(const QString& text) {
    const QList<SearchSuggestion> suggestions =
        searchSuggestions(text, options_.fields ? options_.fields() : QList<SearchFieldMeta>(),
                          options_.history ? options_.history() : QStringList());
    model_->clear();
    for (const SearchSuggestion& suggestion : suggestions) {
        auto* item = new QStandardItem(suggestion.description.isEmpty()
                                           ? suggestion.label
                                           : suggestion.label + QStringLiteral("  ") + suggestion.description);
        item->setData(suggestion.completion, completionRole);
        item->setToolTip(suggestion.description);
        model_->appendRow(item);
    }
    if (suggestions.isEmpty()) {
        completer_->popup()->hide();
    } else if (box_->field()->isVisible()) {
        completer_->complete();
    }
}

void SmartSearchBar::take(const QString& completion) {
    // After the list's own handling of the key or click has finished.
    QMetaObject::invokeMethod(
        this,
        [this, completion] {
            box_->field()->setText(completion);
            if (options_.onChanged) options_.onChanged(completion);
            const bool fromHistory = options_.history && options_.history().contains(completion);
            if (fromHistory && options_.onSubmitted) options_.onSubmitted(completion);
            refreshSuggestions(completion);
        },
        Qt::QueuedConnection);
}

#include "moc_smart_search_bar.cpp"
