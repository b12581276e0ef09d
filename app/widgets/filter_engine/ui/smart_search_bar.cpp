/*
 * Shows a one-line search field in which finished field terms become removable pills while other
 * words stay editable text, with a suggestion list near it. Typing, accepting a suggestion and
 * editing or removing a pill change pills_ and the field's text, then report the joined query
 * through emitQuery. Keys arrive through an event filter on the field, which keeps the keyboard
 * focus even while a pill is selected. selectedPill_ and editingPill_ are positions in pills_, and
 * pillViews_ mirrors that list one for one after rebuildRow, so a change to pills_ has to be
 * followed by a rebuild.
 */
#include "widgets/filter_engine/ui/smart_search_bar.h"

#include "l10n/app_localizations.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/scaled_font.h"
#include "widgets/filter_engine/ui/filter_pill.h"
#include "widgets/icons/halyx_icons.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int searchBarHeight = 34;
constexpr int dropdownMinWidth = 280;
constexpr int dropdownMaxHeight = 280;
constexpr int dropdownGap = 4;
// Holds the row's index in suggestions_, or -1 for a divider. Dividers shift the rows, so a row
// number cannot stand in for this index.
constexpr int suggestionRole = Qt::UserRole + 1;
constexpr int suggestionDetailRole = Qt::UserRole + 2;
constexpr int suggestionKindRole = Qt::UserRole + 3;
constexpr int dividerHeight = 9;

// Builds the text shown on a pill, such as "-rating:>3" for a negated token with field "rating",
// operator suffix ">" and value "3". The query itself is built from toQueryString instead, so a
// change here alters the display alone.
QString pillLabel(const FieldToken& token) {
    return (token.negated ? QStringLiteral("-") : QString()) + token.field + QLatin1Char(':') +
           dslOperatorSuffix(token.op) + token.value;
}

// A query's field tokens, and its free words joined by spaces.
std::pair<QList<FieldToken>, QString> fieldTokensAndWords(const ParsedQuery& parsed) {
    QList<FieldToken> fields;
    QStringList words;
    for (const QueryToken& token : parsed.tokens) {
        if (const auto* field = std::get_if<FieldToken>(&token)) {
            fields.append(*field);
        } else {
            // Whatever is not a FieldToken is taken to be a TextToken; std::get throws for another
            // alternative, so a new token type needs its own branch here.
            words.append(std::get<TextToken>(token).text);
        }
    }
    return {fields, words.join(QLatin1Char(' '))};
}

// An odd number of quotes means the last one is still open: title:"new has one and counts as open,
// title:"new york" has two and does not.
bool isInsideOpenQuote(const QString& text) { return text.count(QLatin1Char('"')) % 2 != 0; }

QString withoutTrailingSpaces(QString text) {
    while (text.endsWith(QLatin1Char(' '))) text.chop(1);
    return text;
}

// The switch has no default, so a compiler that warns about unhandled enum values can point out a
// new kind; a value outside the enum gets an empty name.
QString iconNameFor(SuggestionKind kind) {
    switch (kind) {
    case SuggestionKind::fieldName: return QStringLiteral("tag-outline");
    case SuggestionKind::fieldValue: return QStringLiteral("check-circle-outline");
    case SuggestionKind::historyEntry: return QStringLiteral("clock");
    }
    return {};
}

// One row per suggestion: the kind's icon, the label cut with an ellipsis and, for a field
// name, its description below in a smaller font; a divider row is a thin line.
class SuggestionDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The rows made by showOrUpdateDropdown carry a height with width 0, so the height is
        // taken from the item and the width from the view. The lines below work out the same
        // heights for a row without such a hint: 9 for a divider, 44 with a detail line, 28
        // without.
        if (const QSize given = index.data(Qt::SizeHintRole).toSize(); given.height() > 0)
            return {option.rect.width(), given.height()};
        if (index.data(suggestionRole).toInt() < 0) return {option.rect.width(), dividerHeight};
        const bool twoLines = !index.data(suggestionDetailRole).toString().isEmpty();
        return {option.rect.width(), twoLines ? 44 : 28};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const HalyxColorScheme& scheme = controlThemeData(option.widget).colorScheme;
        painter->save();
        const QRect box = option.rect;
        // A divider has no label, icon or hover colour, so it is drawn and left here, with its own
        // restore to match the save above.
        if (index.data(suggestionRole).toInt() < 0) {
            painter->setPen(QPen(scheme.outlineVariant, 1));
            painter->drawLine(box.left() + 8, box.center().y(), box.right() - 8, box.center().y());
            painter->restore();
            return;
        }
        if (option.state & QStyle::State_Selected) painter->fillRect(box, colorWithOpacity(scheme.primary, 0.16));
        else if (option.state & QStyle::State_MouseOver)
            painter->fillRect(box, colorWithOpacity(scheme.onSurface, 0.06));
        const auto kind = SuggestionKind(index.data(suggestionKindRole).toInt());
        // The pixmap is made for the pixel ratio of the device being painted on, so the 16-pixel
        // icon stays sharp on a high-density screen.
        const QPixmap icon =
            halyxIconPixmap(iconNameFor(kind), scheme.onSurfaceVariant, 16, painter->device()->devicePixelRatioF());
        painter->drawPixmap(QRect(box.left() + 8, box.top() + 6, 16, 16), icon);
        // The left inset of 32 clears the icon, which covers 8 to 24. Downwards the label takes 3
        // to 23 and the detail 21 to 35, which fits the row heights of 28 and 44; change these
        // offsets and those heights together.
        const QRect textBox = box.adjusted(32, 3, -8, -3);
        const QString label = index.data(Qt::DisplayRole).toString();
        const QString detail = index.data(suggestionDetailRole).toString();
        QFont font = option.font;
        painter->setFont(font);
        painter->setPen(scheme.onSurface);
        const QFontMetrics metrics(font);
        painter->drawText(QRect(textBox.left(), textBox.top(), textBox.width(), 20),
                          Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                          metrics.elidedText(label, Qt::ElideRight, textBox.width()));
        if (!detail.isEmpty()) {
            const QFont small = scaledFont(font, 0.85);
            painter->setFont(small);
            painter->setPen(scheme.onSurfaceVariant);
            painter->drawText(QRect(textBox.left(), textBox.top() + 18, textBox.width(), 14),
                              Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                              QFontMetrics(small).elidedText(detail, Qt::ElideRight, textBox.width()));
        }
        painter->restore();
    }
};

}  // namespace

// The list under the bar: a child of the bar's window, above its other children, that never
// takes the focus, so the field keeps it while the user clicks a row.
class SmartSearchDropdown final : public QFrame {
public:
    explicit SmartSearchDropdown(QWidget* window) : QFrame(window) {
        setObjectName(QStringLiteral("smartSearchDropdown"));
        setFocusPolicy(Qt::NoFocus);
        setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(this);
        // The one-pixel margin keeps the list from covering the border that paintEvent draws on
        // the frame's edge.
        layout->setContentsMargins(1, 1, 1, 1);
        list = new QListWidget(this);
        list->setObjectName(QStringLiteral("smartSearchSuggestions"));
        list->setFocusPolicy(Qt::NoFocus);
        list->setFrameShape(QFrame::NoFrame);
        list->setMouseTracking(true);
        // Rows come in three heights (9, 28 and 44), so the view must not measure one row and use
        // it for the rest.
        list->setUniformItemSizes(false);
        list->setItemDelegate(new SuggestionDelegate(list));
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        layout->addWidget(list);
    }

    void paintEvent(QPaintEvent*) override {
        const HalyxColorScheme& scheme = controlThemeData(this).colorScheme;
        QPainter painter(this);
        painter.fillRect(rect(), scheme.surfaceContainerHigh);
        painter.setPen(QPen(scheme.outlineVariant, 1));
        // With a one-pixel pen drawRect reaches one pixel past the rectangle's width and height,
        // so both are cut by one to keep the right and bottom lines inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

    QListWidget* list = nullptr;
};

SmartSearchBar::SmartSearchBar(Options options, ProviderContainer* container, QWidget* parent)
    : QFrame(parent), options_(std::move(options)), container_(container) {
    setObjectName(QStringLiteral("smartSearchBar"));
    setFixedHeight(searchBarHeight);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::IBeamCursor);

    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(8, 0, 4, 0);
    box->setSpacing(4);
    // Every part is made inside its parent: a widget moved into another is styled again whole.
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("searchIcon"));
    icon->setFixedSize(18, 18);
    box->addWidget(icon);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row fills the viewport while there is room and grows past it when the pills need more.
    // With both scroll bars hidden, scrollToSelectedPill brings a selected pill into view by
    // setting the bar's value.
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(false);
    // The bar paints its own box; the row lies on it.
    scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    row_ = new QWidget(scroll_->viewport());
    row_->setAutoFillBackground(false);
    rowLayout_ = new QHBoxLayout(row_);
    rowLayout_->setContentsMargins(0, 0, 0, 0);
    rowLayout_->setSpacing(4);
    field_ = new QLineEdit(row_);
    field_->setObjectName(QStringLiteral("search"));
    field_->setFrame(false);
    // The field stretches over the free space, and this minimum leaves room to type when pills
    // crowd the row.
    field_->setMinimumWidth(120);
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    field_->installEventFilter(this);
    rowLayout_->addWidget(field_, 1);
    scroll_->setWidget(row_);
    box->addWidget(scroll_, 1);

    // Makes the buttons at the right end. They refuse the focus, so a click on one does not take
    // it from the field and set off the commit in onFocusChanged.
    const auto barButton = [this, box](const QString& name, const QString& tooltip) {
        auto* button = new QToolButton(this);
        button->setObjectName(name);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(tooltip);
        box->addWidget(button);
        return button;
    };
    clear_ = barButton(QStringLiteral("clearSearch"), appText("filters.search.clear"_msg));
    info_ = barButton(QStringLiteral("searchReference"), appText("filters.search.reference"_msg));

    // Colours are baked into the icons, the field's palette and the pills, so all of them are made
    // again on a palette change. It ends in rebuildRow, which uses field_ and clear_; the first
    // call must therefore come after both exist.
    const auto applyIcons = [this, icon] {
        const HalyxColorScheme& scheme = controlThemeData(this).colorScheme;
        icon->setPixmap(halyxIconPixmap(QStringLiteral("search"), scheme.onSurfaceVariant, 18, devicePixelRatioF()));
        clear_->setIcon(halyxIcon(QStringLiteral("clear"), scheme.onSurfaceVariant, 16));
        info_->setIcon(halyxIcon(QStringLiteral("info-outline"), scheme.onSurfaceVariant, 16));
        QPalette palette = field_->palette();
        palette.setColor(QPalette::Text, scheme.onSurface);
        palette.setColor(QPalette::PlaceholderText, colorWithOpacity(scheme.onSurfaceVariant, 0.8));
        field_->setPalette(palette);
        rebuildRow();
    };
    applyIcons();
    connect(qApp, &QApplication::paletteChanged, this, applyIcons);

    connect(field_, &QLineEdit::textEdited, this, &SmartSearchBar::onTextEdited);
    connect(clear_, &QToolButton::clicked, this, &SmartSearchBar::clearAll);
    connect(info_, &QToolButton::clicked, this, &SmartSearchBar::showInfoPanel);

    // Remembering the first query lets a later setQuery with the same value pass without resetting
    // what the user has typed since. Neither this nor initFromQuery calls onChanged.
    givenQuery_ = options_.query;
    initFromQuery(options_.query);
}

SmartSearchBar::~SmartSearchBar() {
    // The dropdown is a child of the window, not of the bar, so it would stay behind in the window
    // if the bar did not delete it here.
    if (dropdown_) delete dropdown_.data();
}

QString SmartSearchBar::text() const { return field_->text(); }

QList<FilterPill*> SmartSearchBar::pillViews() const { return pillViews_; }

// Gives null for a hidden dropdown as well as for one not yet made, which lets resizeEvent and
// moveEvent use it as a test for an open list.
QWidget* SmartSearchBar::dropdown() const { return dropdown_ && dropdown_->isVisible() ? dropdown_.data() : nullptr; }

QListWidget* SmartSearchBar::dropdownList() const { return dropdown_ ? dropdown_->list : nullptr; }

// Asks the callback on each call and keeps no copy, so suggestions and the reference panel follow
// the fields as they are at that moment. Without a callback the list is empty.
QList<SearchFieldMeta> SmartSearchBar::currentFields() const {
    return options_.fields ? options_.fields() : QList<SearchFieldMeta>();
}

// Pills come first in their order, then the trimmed text. With pills a:1 and b:2 and the text "foo
// " the result is "a:1 b:2 foo". A pill being edited is part of the text, so until it is committed
// it stands at the end of the query.
QString SmartSearchBar::fullQuery() const {
    QStringList parts;
    for (const FieldToken& pill : pills_) parts.append(pill.toQueryString());
    const QString free = field_->text().trimmed();
    if (!free.isEmpty()) parts.append(free);
    return parts.join(QLatin1Char(' '));
}

void SmartSearchBar::setQuery(const QString& query) {
    // Two cases leave the user's input alone: the owner repeats the value it gave last, or it
    // hands back what the bar now holds. If the user types "foo " the bar reports "foo"; when that
    // comes back it equals fullQuery, so the trailing space and the cursor survive.
    if (query != givenQuery_ && query != fullQuery()) initFromQuery(query);
    givenQuery_ = query;
}

// Call this once pills_ and the text agree, since it reads both. The callback runs last, so an
// owner that calls setQuery from inside it meets a finished state.
void SmartSearchBar::emitQuery() {
    reportedQuery_ = fullQuery();
    updateClearButton();
    if (options_.onChanged) options_.onChanged(reportedQuery_);
}

void SmartSearchBar::submit() {
    if (options_.onSubmitted) options_.onSubmitted();
}

void SmartSearchBar::updateClearButton() { clear_->setVisible(!pills_.isEmpty() || !field_->text().isEmpty()); }

// Replaces the whole content without telling the owner; acceptSuggestion calls emitQuery itself
// afterwards. Field terms move ahead of the words: if tag:x parses as a field, "foo tag:x bar"
// becomes one pill and the text "foo bar", and fullQuery then gives the pill first.
void SmartSearchBar::initFromQuery(const QString& query) {
    const auto [fields, words] = fieldTokensAndWords(SearchDslParser::parse(query));
    pills_ = fields;
    editingPill_.reset();
    selectedPill_ = -1;
    setTextSilently(words, false);
    rebuildRow();
}

void SmartSearchBar::setTextSilently(const QString& text, bool cursorToEnd) {
    // setText is no edit of the user's, so the text listener (textEdited) does not hear it.
    const int cursor = field_->cursorPosition();
    field_->setText(text);
    field_->setCursorPosition(cursorToEnd ? int(text.size()) : std::min(cursor, int(text.size())));
    // onTextEdited compares with this value to notice a newly typed space, so it must follow
    // changes made by code as well.
    previousText_ = text;
    updateClearButton();
}

void SmartSearchBar::onTextEdited(const QString& text) {
    // A term is finished by the first space after it. Going from "tag:x" to "tag:x " tries a
    // commit, while a second space does not, as the earlier text already ended in one. Within an
    // open quote, as in title:"new followed by a space, the space belongs to the value.
    if (text.endsWith(QLatin1Char(' ')) && !previousText_.endsWith(QLatin1Char(' ')) &&
        !isInsideOpenQuote(withoutTrailingSpaces(text))) {
        tryCommitLastToken();
    }
    // Read from the field, not from the argument, because the commit above may have taken the term
    // out of the text.
    previousText_ = field_->text();
    updateSuggestions();
    emitQuery();
}

// Turns the last piece of the text into a pill if it parses to exactly one field token. With "foo
// tag:x " the pieces are "foo" and "tag:x"; the text becomes "foo " and tag:x a pill. Plain words,
// or a piece giving several tokens, leave the field as it was.
void SmartSearchBar::tryCommitLastToken() {
    const QString text = withoutTrailingSpaces(field_->text());
    if (text.isEmpty()) return;
    QStringList parts = SearchDslParser::splitRespectingQuotes(text);
    if (parts.isEmpty()) return;
    const ParsedQuery last = SearchDslParser::parse(parts.last());
    if (last.tokens.size() != 1 || !std::holds_alternative<FieldToken>(last.tokens.first())) return;
    parts.removeLast();
    // The closing space lets the user go on with a new word instead of lengthening the one before.
    // The text is shortened before insertPills, which reports the query; the other way round the
    // term would be counted both as pill and as text.
    setTextSilently(parts.isEmpty() ? QString() : parts.join(QLatin1Char(' ')) + QLatin1Char(' '));
    insertPills({std::get<FieldToken>(last.tokens.first())});
}

// Puts the tokens where the edited pill stood, or at the end when none is being edited, in their
// given order. Callers must already have removed the tokens from the text. Inserting ends the
// edit, so the field returns to the end of the row.
void SmartSearchBar::insertPills(const QList<FieldToken>& tokens) {
    // The list can have become shorter since the edit began, so the remembered place is held
    // within 0 and the current size.
    qsizetype at = editingPill_ ? std::clamp<qsizetype>(*editingPill_, 0, pills_.size()) : pills_.size();
    for (const FieldToken& token : tokens) pills_.insert(at++, token);
    editingPill_.reset();
    rebuildRow();
    emitQuery();
}

// Commits field terms anywhere in the text, not just the last one, when the field loses the focus.
// Without such a term it returns early and leaves the text, its spaces and editingPill_ as they
// are.
void SmartSearchBar::commitAllFieldTokens() {
    const auto [fields, words] = fieldTokensAndWords(SearchDslParser::parse(field_->text().trimmed()));
    if (fields.isEmpty()) return;
    setTextSilently(words);
    insertPills(fields);
}

void SmartSearchBar::updateSuggestions() {
    const QList<SearchSuggestion> next = searchSuggestions(field_->text(), focused_, currentFields(),
                                                           options_.history ? options_.history() : QStringList());
    // The detail text is not compared, so a suggestion that differs in nothing else keeps its old
    // entry.
    const bool same = next.size() == suggestions_.size() &&
                      std::equal(next.cbegin(), next.cend(), suggestions_.cbegin(), [](const auto& a, const auto& b) {
                          return a.kind == b.kind && a.label == b.label && a.insertText == b.insertText;
                      });
    if (!same) suggestions_ = next;
    // The highlight is a position, not tied to an entry. With three entries and the third
    // highlighted (2), a new list of two drops it to -1, so Enter submits rather than accepting an
    // entry that is gone.
    if (highlighted_ >= suggestions_.size()) highlighted_ = -1;
    if (!suggestions_.isEmpty() && focused_ && selectedPill_ < 0) {
        showOrUpdateDropdown();
    } else {
        hideDropdown();
    }
}

void SmartSearchBar::clearSuggestions() {
    suggestions_.clear();
    highlighted_ = -1;
}

void SmartSearchBar::showOrUpdateDropdown() {
    QWidget* host = window();
    // A bar that is itself the window has nothing around it to hold the list, so no dropdown is
    // made.
    if (!host || host == this) return;
    if (!dropdown_) dropdown_ = new SmartSearchDropdown(host);
    QListWidget* list = dropdown_->list;
    // The list is emptied and filled anew on each update; its signals are held back so that this
    // does not look like user action.
    list->blockSignals(true);
    list->clear();
    bool afterHistory = false;
    for (int i = 0; i < suggestions_.size(); ++i) {
        const SearchSuggestion& suggestion = suggestions_[i];
        // One divider goes between the history entries and the first entry of another kind that
        // follows. Two history entries and two field names give five rows, where suggestion 2 sits
        // in row 3.
        if (afterHistory && suggestion.kind != SuggestionKind::historyEntry) {
            auto* divider = new QListWidgetItem(list);
            // Without flags the divider can be neither selected nor clicked.
            divider->setFlags(Qt::NoItemFlags);
            divider->setData(suggestionRole, -1);
            divider->setSizeHint(QSize(0, dividerHeight));
            afterHistory = false;
        }
        if (suggestion.kind == SuggestionKind::historyEntry) afterHistory = true;
        auto* item = new QListWidgetItem(suggestion.label, list);
        item->setData(suggestionRole, i);
        item->setData(suggestionDetailRole, suggestion.detail);
        item->setData(suggestionKindRole, int(suggestion.kind));
        item->setSizeHint(QSize(0, suggestion.detail.isEmpty() ? 28 : 44));
        if (i == highlighted_) item->setSelected(true);
    }
    list->blockSignals(false);
    list->doItemsLayout();
    // The list widget outlives many refills, so this mark keeps the handlers from being connected
    // again each time, which would accept one click several times.
    if (!list->property("halyxConnected").toBool()) {
        list->setProperty("halyxConnected", true);
        // Pressing a row is no focus change: the field keeps the focus throughout.
        connect(list, &QListWidget::itemPressed, this, [this] { suggestionTapInProgress_ = true; });
        connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            // Read before accepting: acceptSuggestion can refill the list, which deletes this
            // item.
            const int index = item->data(suggestionRole).toInt();
            // Cleared before accepting, because the field-name path sets it again and clears it
            // later on its own timer.
            suggestionTapInProgress_ = false;
            if (index >= 0) acceptSuggestion(index);
        });
    }
    if (highlighted_ >= 0) {
        for (int row = 0; row < list->count(); ++row) {
            if (list->item(row)->data(suggestionRole).toInt() == highlighted_) list->scrollToItem(list->item(row));
        }
    }

    // Two one-line rows, a divider and a two-line row need 28 + 28 + 9 + 44 = 109, plus 10 here as
    // the list has no frame, so 119. Above 280 the height is capped and the list scrolls.
    int contentHeight = 2 + 2 * list->frameWidth() + 8;
    for (int row = 0; row < list->count(); ++row) contentHeight += list->item(row)->sizeHint().height();
    const int width = std::max(this->width(), dropdownMinWidth);
    const int height = std::min(contentHeight, dropdownMaxHeight);
    // The dropdown lies in the window, so the bar's corner is first turned into window
    // coordinates.
    const QPoint topLeft = mapTo(host, QPoint(0, 0));
    const int below = topLeft.y() + this->height() + dropdownGap;
    // The test uses the full 280 plus 8, not the present height, so the list does not jump from
    // one side to the other as its rows change. A bar at y 10 ends at 44 and needs a window at
    // least 332 high to open below, at 48.
    const bool roomBelow = host->height() - (topLeft.y() + this->height()) >= dropdownMaxHeight + 8;
    const int top = roomBelow ? below : std::max(0, topLeft.y() - dropdownMaxHeight - dropdownGap);
    // The inner max keeps the upper limit from going below 0 in a window narrower than the list;
    // std::clamp requires limits in order.
    dropdown_->setGeometry(std::clamp(topLeft.x(), 0, std::max(0, host->width() - width)), top, width, height);
    dropdown_->raise();
    dropdown_->show();
}

void SmartSearchBar::hideDropdown() {
    if (dropdown_) dropdown_->hide();
}

void SmartSearchBar::acceptSuggestion(int index) {
    if (index < 0 || index >= suggestions_.size()) return;
    // A copy, because the paths below clear or replace suggestions_ while the entry is still
    // needed.
    const SearchSuggestion suggestion = suggestions_[index];
    // A history entry is a whole query: it replaces pills and text, and is reported before it is
    // submitted, so the owner has the new query when onSubmitted runs.
    if (suggestion.kind == SuggestionKind::historyEntry) {
        initFromQuery(suggestion.insertText);
        emitQuery();
        submit();
        hideDropdown();
        clearSuggestions();
    } else if (const ParsedQuery parsed = SearchDslParser::parse(suggestion.insertText);
               suggestion.kind == SuggestionKind::fieldValue && parsed.tokens.size() == 1 &&
               std::holds_alternative<FieldToken>(parsed.tokens.first())) {
        const QString text = field_->text();
        // The unfinished piece after the last space gives way to the pill: "foo ta" becomes "foo
        // ". Without a space lastIndexOf gives -1, so left(0) empties the text.
        setTextSilently(text.left(text.lastIndexOf(QLatin1Char(' ')) + 1));
        clearSuggestions();
        hideDropdown();
        insertPills({std::get<FieldToken>(parsed.tokens.first())});
    } else {
        // What is left, such as a field name, goes into the text to be completed, and the
        // suggestions are worked out again for it. The flag keeps a pending focus-out handler from
        // committing the half-written term; it is cleared one pass of the event loop later.
        suggestionTapInProgress_ = true;
        const QString text = field_->text();
        setTextSilently(text.left(text.lastIndexOf(QLatin1Char(' ')) + 1) + suggestion.insertText);
        focused_ = true;
        updateSuggestions();
        emitQuery();
        QTimer::singleShot(0, this, [this] {
            field_->setCursorPosition(int(field_->text().size()));
            suggestionTapInProgress_ = false;
        });
    }
    field_->setFocus();
}

// Moves a pill back into the text for editing. With pills a, b, c and the text "x y", editing
// index 1 leaves the pills a and c, sets editingPill_ to 1 and the text to b's query form followed
// by "x y".
void SmartSearchBar::editPill(int index) {
    if (index < 0 || index >= pills_.size()) return;
    const auto [typedFields, words] = fieldTokensAndWords(SearchDslParser::parse(field_->text()));
    // Field terms still in the text become pills first, so they are not lost in the swap.
    // Appending them at the end leaves the given index pointing at the same pill.
    pills_.append(typedFields);
    const FieldToken pill = pills_.takeAt(index);
    selectedPill_ = -1;
    editingPill_ = index;
    const QString pillText = pill.toQueryString();
    setTextSilently(words.isEmpty() ? pillText : pillText + QLatin1Char(' ') + words);
    rebuildRow();
    field_->setFocus();
    focused_ = field_->hasFocus() || focused_;
    updateSuggestions();
    emitQuery();
    // Waits until the current click or key is done, then puts the cursor right after the pill's
    // text, before any words that follow it.
    QTimer::singleShot(0, this, [this, length = int(pillText.size())] { field_->setCursorPosition(length); });
}

void SmartSearchBar::removePill(int index) {
    if (index < 0 || index >= pills_.size()) return;
    pills_.removeAt(index);
    if (selectedPill_ >= 0) {
        if (selectedPill_ >= pills_.size()) selectedPill_ = int(pills_.size()) - 1;
        if (index < selectedPill_) --selectedPill_;
    }
    // Taking out a pill before the edited place moves that place one to the left: with the edit at
    // 1, removing pill 0 makes it 0. Removing one at or after it changes nothing.
    if (editingPill_ && index < *editingPill_) editingPill_ = *editingPill_ - 1;
    rebuildRow();
    emitQuery();
}

void SmartSearchBar::clearAll() {
    pills_.clear();
    clearSuggestions();
    selectedPill_ = -1;
    editingPill_.reset();
    setTextSilently(QString());
    hideDropdown();
    rebuildRow();
    emitQuery();
}

// Marks the pill on the existing views without a rebuild, as pills_ does not change. The
// suggestions go away too, so arrow keys and Enter act on the pills.
void SmartSearchBar::selectPill(int index) {
    selectedPill_ = index;
    for (int i = 0; i < pillViews_.size(); ++i) pillViews_[i]->setSelected(i == selectedPill_);
    hideDropdown();
    clearSuggestions();
    scrollToSelectedPill();
}

// Returns to typing: the cursor goes to the end of the text, or to its start.
void SmartSearchBar::leavePills(bool cursorAtEnd) {
    selectedPill_ = -1;
    for (FilterPill* view : pillViews_) view->setSelected(false);
    field_->setCursorPosition(cursorAtEnd ? int(field_->text().size()) : 0);
}

void SmartSearchBar::scrollToSelectedPill() {
    // Deferred because after rebuildRow the new pills have no final position until the layout has
    // run. The index is checked again inside, since the selection or the views may have changed by
    // then.
    QTimer::singleShot(0, this, [this] {
        if (selectedPill_ < 0 || selectedPill_ >= pillViews_.size()) return;
        scroll_->horizontalScrollBar()->setValue(pillViews_[selectedPill_]->x());
    });
}

// Returning true keeps the key from the line edit; false lets the line edit handle it. The first
// half serves typing, the second a selected pill.
bool SmartSearchBar::handleKey(QKeyEvent* event) {
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (selectedPill_ < 0) {
        // With text selected, Backspace and Left keep their usual meaning even when the cursor is
        // at 0.
        const bool atStart = field_->cursorPosition() == 0 && !field_->hasSelectedText();
        if (!pills_.isEmpty() && atStart && (key == Qt::Key_Backspace || key == Qt::Key_Left)) {
            // The first Backspace at the start just selects the last pill; a second one removes
            // it, so holding the cursor there does not delete a pill by one stray press.
            selectPill(int(pills_.size()) - 1);
            return true;
        }
        if (!pills_.isEmpty() && key == Qt::Key_Home) {
            selectPill(0);
            return true;
        }
        if (!suggestions_.isEmpty()) {
            if (key == Qt::Key_Down || key == Qt::Key_Up) {
                const int last = int(suggestions_.size()) - 1;
                // From no highlight both arrows go to the first entry; after that they move by one
                // and stop at the ends without wrapping round.
                highlighted_ =
                    highlighted_ < 0 ? 0 : std::clamp(highlighted_ + (key == Qt::Key_Down ? 1 : -1), 0, last);
                showOrUpdateDropdown();
                return true;
            }
            // Enter accepts an entry after the user has highlighted one; otherwise it falls
            // through to submit, even with the list open.
            if ((enter || key == Qt::Key_Tab) && highlighted_ >= 0) {
                acceptSuggestion(highlighted_);
                return true;
            }
        }
        if (enter) {
            // Once: the field's own return action is not connected.
            submit();
            return true;
        }
        if (key == Qt::Key_Escape) {
            hideDropdown();
            clearSuggestions();
            return true;
        }
        return false;
    }

    switch (key) {
    case Qt::Key_Left: selectPill(std::max(0, selectedPill_ - 1)); return true;
    case Qt::Key_Right:
        if (selectedPill_ + 1 < pills_.size()) {
            selectPill(selectedPill_ + 1);
        } else {
            leavePills(false);
        }
        return true;
    case Qt::Key_Home: selectPill(0); return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete: {
        const int removed = selectedPill_;
        pills_.removeAt(removed);
        // Backspace goes on to the pill before, Delete to the one that moves into the gap. With a,
        // b, c and b selected, Backspace leaves a selected and Delete leaves c. Delete on the last
        // pill returns to the text.
        if (pills_.isEmpty()) {
            selectedPill_ = -1;
        } else if (key == Qt::Key_Backspace) {
            selectedPill_ = std::max(0, removed - 1);
        } else if (removed < pills_.size()) {
            selectedPill_ = removed;
        } else {
            selectedPill_ = -1;
            field_->setCursorPosition(0);
        }
        rebuildRow();
        scrollToSelectedPill();
        emitQuery();
        return true;
    }
    case Qt::Key_Escape: leavePills(false); return true;
    case Qt::Key_End: leavePills(true); return true;
    default: break;
    }
    if (enter) {
        editPill(selectedPill_);
        return true;
    }
    const QString typed = event->text();
    // A printable character leaves the pills and still reaches the line edit, which inserts it at
    // the start of the text. Codes up to 31 are control characters, such as the 9 that Tab
    // carries, and keep the selection.
    if (!typed.isEmpty() && typed.at(0).unicode() > 31) leavePills(false);
    return false;
}

bool SmartSearchBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_) {
        switch (event->type()) {
        case QEvent::KeyPress: return handleKey(static_cast<QKeyEvent*>(event));
        // Focus events are noted and passed on, since the line edit needs them itself to show its
        // cursor.
        case QEvent::FocusIn: onFocusChanged(true); break;
        case QEvent::FocusOut: onFocusChanged(false); break;
        default: break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void SmartSearchBar::onFocusChanged(bool focused) {
    if (focused_ == focused) return;
    focused_ = focused;
    if (focused) {
        updateSuggestions();
        return;
    }
    // Losing the focus is acted on one event-loop pass later, so a brief loss that ends with the
    // focus back in the field, or a press on a suggestion, commits nothing.
    QTimer::singleShot(0, this, [this] {
        if (field_->hasFocus() || suggestionTapInProgress_) return;
        focused_ = false;
        // Must run before editingPill_ is reset below, or an edited pill would return to the end
        // of the row instead of its old place. The reset then covers an edit whose text holds no
        // field term.
        commitAllFieldTokens();
        hideDropdown();
        clearSuggestions();
        selectedPill_ = -1;
        editingPill_.reset();
        rebuildRow();
    });
}

void SmartSearchBar::mousePressEvent(QMouseEvent* event) {
    QFrame::mousePressEvent(event);
    field_->setFocus(Qt::MouseFocusReason);
    // Clicking the bar beside the field, on the search icon for instance, also starts typing; the
    // cursor goes to the end once the press has been handled.
    QTimer::singleShot(0, this, [this] { field_->setCursorPosition(int(field_->text().size())); });
}

void SmartSearchBar::paintEvent(QPaintEvent*) {
    const HalyxColorScheme& scheme = controlThemeData(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset puts the one-pixel outline on pixel centres, so it is drawn crisp and
    // not cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    path.addRoundedRect(box, 8, 8);
    painter.fillPath(path, scheme.surfaceContainer);
    painter.strokePath(path, QPen(focused_ ? scheme.primary : scheme.outlineVariant, 1));
}

void SmartSearchBar::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // The dropdown does not follow the bar by itself, as it belongs to the window; an open one is
    // placed again after a resize or a move.
    if (dropdown()) showOrUpdateDropdown();
}

void SmartSearchBar::moveEvent(QMoveEvent* event) {
    QFrame::moveEvent(event);
    if (dropdown()) showOrUpdateDropdown();
}

// Throws away the pill views and makes new ones from pills_, then lines them up with the field.
// The field itself is kept and merely moved in the layout, so its text and focus stay.
void SmartSearchBar::rebuildRow() {
    for (FilterPill* view : pillViews_) {
        rowLayout_->removeWidget(view);
        // This can run from a pill's own clicked signal by way of editPill, so the pill must live
        // until that signal has returned. Hiding it keeps it from being seen until then.
        view->deleteLater();
        view->hide();
    }
    pillViews_.clear();
    rowLayout_->removeWidget(field_);
    const HalyxColorScheme& scheme = controlThemeData(this).colorScheme;
    for (int i = 0; i < pills_.size(); ++i) {
        const FieldToken& token = pills_[i];
        const QString label = pillLabel(token);
        auto* pill = new FilterPill(
            label, appText("filters.search.remove"_msg) + QStringLiteral(" \"") + label + QLatin1Char('"'));
        if (token.negated) {
            pill->setColors(scheme.errorContainer, scheme.onErrorContainer);
        } else {
            pill->setColors(scheme.surfaceContainerHighest, scheme.onSurface);
        }
        pill->setSelected(i == selectedPill_);
        // The position is looked up at the time of the click. A view already replaced gives -1,
        // which editPill and removePill turn away.
        connect(pill, &FilterPill::clicked, this, [this, pill] { editPill(int(pillViews_.indexOf(pill))); });
        connect(pill, &FilterPill::removeRequested, this, [this, pill] {
            const int index = int(pillViews_.indexOf(pill));
            // After the click has finished: the pill's own button goes with it.
            QTimer::singleShot(0, this, [this, index] { removePill(index); });
        });
        pillViews_.append(pill);
    }
    const qsizetype fieldAt = editingPill_ ? std::clamp<qsizetype>(*editingPill_, 0, pills_.size()) : pills_.size();
    // While a pill is edited the field stands at its place in the row.
    for (qsizetype i = 0; i <= pills_.size(); ++i) {
        if (i == fieldAt) rowLayout_->addWidget(field_, 1);
        if (i < pills_.size()) rowLayout_->addWidget(pillViews_[i]);
    }
    // The hint shows just for a row without pills and without an edit, as it would otherwise read
    // like a term beside the others. setHintText follows the same rule.
    field_->setPlaceholderText(
        pills_.isEmpty() && !editingPill_
            ? (options_.hintText.isEmpty() ? appText("filters.search.hint"_msg) : options_.hintText)
            : QString());
    updateClearButton();
}

void SmartSearchBar::setHintText(const QString& hint) {
    if (options_.hintText == hint) return;
    options_.hintText = hint;
    if (pills_.isEmpty() && !editingPill_)
        field_->setPlaceholderText(hint.isEmpty() ? appText("filters.search.hint"_msg) : hint);
}

void SmartSearchBar::showInfoPanel() {
    // open() returns at once while the dialog stays up, so it lives on the heap and deletes itself
    // on closing.
    auto* dialogPointer = new QDialog(window());
    QDialog& dialog = *dialogPointer;
    dialog.setAttribute(Qt::WA_DeleteOnClose);
    dialog.setWindowTitle(appText("filters.search.referenceTitle"_msg));
    dialog.setFixedWidth(460);
    auto* layout = new QVBoxLayout(dialogPointer);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QString field = appText("filters.search.field"_msg);
    const QString value = appText("filters.search.value"_msg);
    const QString gap = QStringLiteral("   ");
    auto* syntax =
        new QLabel(appText("filters.search.syntax"_msg) + QLatin1Char(' ') + field + QLatin1Char(':') + value + gap +
                   field + QStringLiteral(":>") + value + gap + QLatin1Char('-') + field + QLatin1Char(':') + value +
                   gap + field + QStringLiteral(":\"") + appText("filters.search.multiWord"_msg) + QLatin1Char('"'));
    // Plain text is set on these labels because QLabel otherwise guesses the format and could read
    // markup into a key or description.
    syntax->setTextFormat(Qt::PlainText);
    syntax->setFont(mono);
    syntax->setWordWrap(true);
    syntax->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rows->addWidget(syntax);
    // The fields are read once as the panel opens; it does not follow later changes.
    for (const SearchFieldMeta& meta : currentFields()) {
        auto* line = new QHBoxLayout;
        auto* key = new QLabel(meta.key);
        key->setTextFormat(Qt::PlainText);
        QFont bold = mono;
        bold.setBold(true);
        key->setFont(bold);
        auto* description = new QLabel(meta.description);
        description->setTextFormat(Qt::PlainText);
        description->setWordWrap(true);
        line->addWidget(key);
        line->addWidget(description, 1);
        rows->addLayout(line);
        // The usage line is built from the translated words for field and value, not from the key.
        // A numeric field adds the :> and :< forms, and the last part shows how a leading minus
        // excludes.
        QString usage = field + QLatin1Char(':') + value;
        if (meta.isNumeric)
            usage += gap + field + QStringLiteral(":>") + value + QStringLiteral("  ") + field + QStringLiteral(":<") +
                     value;
        usage += gap + QLatin1Char('-') + field + QLatin1Char(':') + value + QLatin1Char(' ') +
                 appText("filters.search.exclude"_msg);
        auto* usageLine = new QLabel(usage);
        usageLine->setTextFormat(Qt::PlainText);
        usageLine->setFont(mono);
        usageLine->setEnabled(false);
        rows->addWidget(usageLine);
    }
    rows->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(appText("filters.search.close"_msg), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, dialogPointer, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.resize(460, 420);
    dialog.open();
}

#include "moc_smart_search_bar.cpp"
