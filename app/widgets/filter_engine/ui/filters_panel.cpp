/*
 * Builds the side panel and the cards stacked in it. The panel keeps the search text and the
 * advanced flag and passes both to its cards through applyPanelOptions; a card works out from them
 * whether it is shown and, for chips, which values it offers. Changes run the other way: a card
 * writes to its group through its model's callbacks and then tells the page. The save button in a
 * card's header watches the stored settings on its own. Cards are made without a parent and join
 * the panel in setCards, so their visibility and colour are settled again at that point.
 */
#include "widgets/filter_engine/ui/filters_panel.h"
#include "widgets/controls/scaled_font.h"

#include "halyx/settings/app_settings_notifier.h"
#include "l10n/app_localizations.h"
#include "widgets/controls/checkbox_with_label.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/theme_applier.h"
#include "widgets/controls/dropdowns.h"
#include "widgets/filter_engine/filter_group_persistence.h"
#include "widgets/icons/halyx_icons.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace {

// measureChips, layOut and paintEvent all build on these sizes, so a change here moves the
// measured chips and their drawing together.
constexpr int chipHeight = 26;
constexpr int chipSpacing = 4;
constexpr int chipPadding = 10;
constexpr int chipMarkSize = 14;

QFont boldFont(QFont font) {
    font.setBold(true);
    return font;
}

QFont smallerFont(const QFont& font, double scale = 0.85) { return scaledFont(font, scale); }

QToolButton* filterIconButton(const QString& icon, const QString& tooltip) {
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(tooltip);
    button->setIcon(halyxIcon(icon, controlThemeData(button).colorScheme.onSurfaceVariant, 16));
    button->setIconSize(QSize(16, 16));
    return button;
}

QLabel* plainTextLabel(const QString& text, const QFont& font) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

void colorFilterCard(QFrame* card) {
    QPalette palette = card->palette();
    // The Window role is what the automatic background fill paints with; the other roles are kept,
    // so the text colours stay those of the palette.
    palette.setColor(QPalette::Window, controlThemeData(card).colorScheme.surfaceContainerHigh);
    card->setPalette(palette);
}

// The card around each group: a rounded surface a shade above the panel.
void styleFilterCard(QFrame* card) {
    // A general name that the three card constructors replace with their own right after this
    // call.
    card->setObjectName(QStringLiteral("filterCard"));
    card->setFrameShape(QFrame::NoFrame);
    card->setAutoFillBackground(true);
    // Its own colour, so set again when another theme is applied: the text follows the theme.
    followAppPalette(card, [card] { colorFilterCard(card); });
}

bool containsIgnoringCase(const QString& text, const QString& query) {
    return text.contains(query, Qt::CaseInsensitive);
}

}  // namespace

// A whole number is printed without decimals, anything else with one: 3.0 gives "3" and 2.5 gives
// "2.5", while 2.96 is not whole and gives "3.0". The value has to fit a qint64.
QString formatRangeNumber(double value) {
    if (value == std::round(value)) return QString::number(qint64(std::round(value)));
    return QString::number(value, 'f', 1);
}

// ---- ActiveFilterCountPill, CollapsedFilterButton --------------------------------------------

ActiveFilterCountPill::ActiveFilterCountPill(int count, QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("activeFilterCount"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setFont(boldFont(smallerFont(font(), 0.8)));
    setCount(count);
}

void ActiveFilterCountPill::setCount(int count) {
    count_ = count;
    setText(count > 0 ? QString::number(count) : QString());
    // The pill is 18 high and at least as wide, so one digit makes a circle: a text 7 wide needs
    // 17 and gets 18, one 20 wide gets 30. A count of zero or less takes no room at all.
    setFixedSize(count > 0 ? std::max(18, fontMetrics().horizontalAdvance(text()) + 10) : 0, count > 0 ? 18 : 0);
    setVisible(count > 0);
}

void ActiveFilterCountPill::paintEvent(QPaintEvent*) {
    if (count_ <= 0) return;
    const HalyxColorScheme& scheme = controlThemeData(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.fillPath(path, scheme.primary);
    painter.setPen(scheme.onPrimary);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

CollapsedFilterButton::CollapsedFilterButton(std::function<void()> onPressed, int activeCount, QWidget* parent)
    : QToolButton(parent) {
    setObjectName(QStringLiteral("collapsedFilterButton"));
    setToolTip(appText("filters.panel.show"_msg));
    // Tinted in the theme in force, and again when another theme is applied.
    const auto tint = [this] {
        setIcon(halyxIcon(QStringLiteral("filter"), controlThemeData(this).colorScheme.onSurface, 20));
    };
    followAppPalette(this, tint);
    setIconSize(QSize(20, 20));
    setFixedSize(40, 40);
    setAutoRaise(false);
    pill_ = new ActiveFilterCountPill(activeCount, this);
    connect(this, &QToolButton::clicked, this, [onPressed = std::move(onPressed)] {
        if (onPressed) onPressed();
    });
}

void CollapsedFilterButton::setActiveCount(int count) {
    pill_->setCount(count);
    pill_->move(width() - pill_->width() + 2, -2);
}

void CollapsedFilterButton::resizeEvent(QResizeEvent* event) {
    QToolButton::resizeEvent(event);
    pill_->move(width() - pill_->width(), 0);
    pill_->raise();
}

// ---- FilterGridPersistButton ---------------------------------------------------------------

FilterGridPersistButton::FilterGridPersistButton(FilterScope scope, QString groupId,
                                                 std::function<Json()> currentSelections, ProviderContainer* container,
                                                 QWidget* parent)
    : QToolButton(parent), scope_(std::move(scope)), groupId_(std::move(groupId)),
      currentSelections_(std::move(currentSelections)), container_(container) {
    setObjectName(QStringLiteral("filterPersistButton"));
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setIconSize(QSize(12, 12));
    if (container_) {
        // Worked out once and copied into the listener, which compares it with the keys of the
        // stored map.
        const std::string key = toStd(scope_.keyFor(groupId_));
        // The whole map is one field; only a change of this group's own entry redraws.
        container_->listen(
            settingsSelector<&Settings::persistedFilterGroups>(), this,
            [this, key](const Json& groups) {
                const bool saved = groups.contains(key);
                if (saved == saved_) return;
                saved_ = saved;
                showState();
            },
            /*fireImmediately=*/true);
    }
    // The listener draws only when the saved state changes, so the first icon and tooltip are set
    // here. This also covers a button without a container, which has no listener.
    showState();
    connect(this, &QToolButton::clicked, this, [this] {
        if (!container_) return;
        FilterGroupPersistence& persistence = *container_->read(filterGroupPersistenceProvider);
        // Exceptions are caught here because they must not pass through Qt's signal delivery; a
        // failed write is logged. saved_ is left alone: the listener sets it from the settings, so
        // the icon follows what is stored and not the click.
        try {
            if (saved_) {
                persistence.clear(scope_, groupId_);
            } else {
                // Without a callback an empty object is written, which still marks the group as
                // saved under its key.
                persistence.write(scope_, groupId_, currentSelections_ ? currentSelections_() : Json::object());
            }
        } catch (const std::exception&) {
            Fimber::w(QStringLiteral("Failed to persist filter group ") + groupId_, std::current_exception());
        }
    });
}

void FilterGridPersistButton::showState() {
    QColor color = controlThemeData(this).colorScheme.onSurface;
    if (!saved_) color.setAlpha(100);
    setIcon(halyxIcon(QStringLiteral("save"), color, 12));
    setToolTip(saved_ ? appText("filters.persist.on"_msg) : appText("filters.persist.off"_msg));
}

// ---- FiltersPanel ---------------------------------------------------------------------------

FiltersPanel::FiltersPanel(Options options, QWidget* parent) : QFrame(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("filtersPanel"));
    // The added 16 are the two side margins of 8, so the content gets the width asked for: 300
    // makes a panel of 316.
    setFixedWidth(options_.width + 16);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    auto* titleRow = new QHBoxLayout;
    title_ = new QWidget;
    title_->setObjectName(QStringLiteral("filtersTitle"));
    title_->setCursor(Qt::PointingHandCursor);
    title_->setToolTip(appText("filters.panel.hide"_msg));
    auto* titleLayout = new QHBoxLayout(title_);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("filtersTitleIcon"));
    titleLayout->addWidget(icon);
    titleLayout->addWidget(plainTextLabel(appText("filters.panel.title"_msg), boldFont(font())));
    count_ = new ActiveFilterCountPill(options_.activeCount);
    titleLayout->addWidget(count_);
    titleRow->addWidget(title_);
    titleRow->addStretch(1);
    clearAll_ = new QToolButton;
    clearAll_->setObjectName(QStringLiteral("filtersClearAll"));
    clearAll_->setAutoRaise(true);
    clearAll_->setFocusPolicy(Qt::NoFocus);
    clearAll_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    clearAll_->setText(appText("filters.panel.clearAll"_msg));
    clearAll_->setToolTip(appText("filters.panel.clearAllTooltip"_msg));
    clearAll_->setVisible(options_.showClearAll);
    connect(clearAll_, &QToolButton::clicked, this, [this] {
        if (options_.onClearAll) options_.onClearAll();
    });
    titleRow->addWidget(clearAll_);
    layout->addLayout(titleRow);
    // Tinted in the theme in force, and again when another theme is applied.
    const auto tint = [this, icon] {
        const HalyxColorScheme& scheme = controlThemeData(this).colorScheme;
        icon->setPixmap(halyxIconPixmap(QStringLiteral("filter"), scheme.onSurface, 18, devicePixelRatioF()));
        clearAll_->setIcon(halyxIcon(QStringLiteral("clear-all"), scheme.primary, 16));
        // The two search actions exist only in a panel built with a search field; the title icon
        // and the clear button are there in any case.
        if (searchIcon_ != nullptr)
            searchIcon_->setIcon(halyxIcon(QStringLiteral("search"), scheme.onSurfaceVariant, 16));
        if (clearSearchAction_ != nullptr) {
            clearSearchAction_->setIcon(halyxIcon(QStringLiteral("close"), scheme.onSurfaceVariant, 16));
        }
    };

    // The row is made when at least one of its two parts is wanted, so a panel with neither has no
    // empty line here.
    if (options_.showSearch || options_.onAdvancedModeChanged) {
        auto* searchRow = new QHBoxLayout;
        if (options_.showSearch) {
            search_ = new QLineEdit;
            search_->setObjectName(QStringLiteral("filtersSearch"));
            search_->setFixedHeight(32);
            search_->setPlaceholderText(appText("filters.panel.search"_msg));
            searchIcon_ = search_->addAction(QIcon(), QLineEdit::LeadingPosition);
            QAction* clear = search_->addAction(QIcon(), QLineEdit::TrailingPosition);
            clearSearchAction_ = clear;
            clear->setObjectName(QStringLiteral("clearFiltersSearch"));
            clear->setToolTip(appText("filters.search.clear"_msg));
            clear->setVisible(false);
            connect(search_, &QLineEdit::textChanged, this, [this, clear](const QString& text) {
                clear->setVisible(!text.isEmpty());
                // Starting a running timer begins its wait again, so the cards are filtered once
                // the typing pauses for searchDelayMs, not at each letter.
                searchTimer_.start();
            });
            connect(clear, &QAction::triggered, this, [this] {
                // Stops a query that is still waiting, then applies the empty one directly instead
                // of after the delay.
                searchTimer_.stop();
                search_->blockSignals(true);
                search_->clear();
                search_->blockSignals(false);
                takeSearch(QString());
            });
            searchTimer_.setSingleShot(true);
            searchTimer_.setInterval(searchDelayMs);
            connect(&searchTimer_, &QTimer::timeout, this, [this] { takeSearch(search_->text().trimmed()); });
            searchRow->addWidget(search_, 1);
        }
        if (options_.onAdvancedModeChanged) {
            advanced_ = new QCheckBox(appText("filters.panel.advanced"_msg));
            advanced_->setObjectName(QStringLiteral("filtersAdvanced"));
            advanced_->setToolTip(appText("filters.panel.advancedTooltip"_msg));
            advanced_->setChecked(options_.advancedMode);
            connect(advanced_, &QCheckBox::toggled, this, [this](bool checked) {
                // Stored before the callback runs: if the page answers with setCards, the new
                // cards already get the new mode.
                options_.advancedMode = checked;
                options_.onAdvancedModeChanged(checked);
                for (FilterCard* card : cards_) card->applyPanelOptions(searchQuery_, checked);
            });
            searchRow->addWidget(advanced_);
        }
        layout->addLayout(searchRow);
    }
    // Comes after the search row because tint reaches the search actions, which have to exist to
    // be given their icons.
    followAppPalette(this, tint);

    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("filtersScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always there keeps the width of the content steady as cards open and close;
    // otherwise its coming and going would make the chips wrap anew.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget;
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(0, 0, 4, 0);
    column_->setSpacing(6);
    // The stretch stays last in the column and pushes the cards to the top; setCards inserts in
    // front of it.
    column_->addStretch(1);
    scroll_->setWidget(content);
    layout->addWidget(scroll_, 1);

    // The title is one clickable area.
    class TitleClicks final : public QObject {
    public:
        // The title is a plain widget without a clicked signal, so a filter watches its events.
        // Its icon and text are labels, which leave mouse releases to their parent, so a click on
        // them arrives here too.
        explicit TitleClicks(std::function<void()> onClick, QObject* parent)
            : QObject(parent), onClick_(std::move(onClick)) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::MouseButtonRelease && onClick_) onClick_();
            return false;
        }

    private:
        std::function<void()> onClick_;
    };
    title_->installEventFilter(new TitleClicks(
        [this] {
            if (options_.onHide) options_.onHide();
        },
        title_));
}

// Replaces the cards and takes ownership of the new ones. They must be freshly made: the old cards
// are deleted even if they appear in the new list.
void FiltersPanel::setCards(const QList<FilterCard*>& cards) {
    for (FilterCard* card : cards_) {
        column_->removeWidget(card);
        // Deletion waits for the event loop, since this call can come from inside a card's own
        // change callback, and that card still has code to run when the callback returns.
        card->deleteLater();
    }
    cards_ = cards;
    for (int i = 0; i < cards_.size(); ++i) {
        column_->insertWidget(i, cards_[i]);
        // Follows the insertion on purpose: the card now has a parent, so it can be shown or
        // hidden at once. It also brings a new card up to the search and mode already in force.
        cards_[i]->applyPanelOptions(searchQuery_, options_.advancedMode);
    }
}

void FiltersPanel::setActiveCount(int count, bool showClearAll) {
    count_->setCount(count);
    clearAll_->setVisible(showClearAll);
}

void FiltersPanel::setAdvancedMode(bool advanced) {
    options_.advancedMode = advanced;
    // A change of the box emits toggled, so the handler set in the constructor runs as well, the
    // page's callback included. The loop below also reaches the cards when there is no box or it
    // already had this state.
    if (advanced_) advanced_->setChecked(advanced);
    for (FilterCard* card : cards_) card->applyPanelOptions(searchQuery_, advanced);
}

void FiltersPanel::takeSearch(const QString& query) {
    // Both the timer and the clear action end here. The query is kept as well as passed on,
    // because setCards and the mode switch need it again later.
    searchQuery_ = query;
    ++searchUpdates_;
    for (FilterCard* card : cards_) card->applyPanelOptions(searchQuery_, options_.advancedMode);
}

// ---- ChipFlowView ---------------------------------------------------------------------------

ChipFlowView::ChipFlowView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chipFlow"));
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Chips wrap, so the height depends on the width; with this flag the layout asks
    // heightForWidth instead of relying on the size hint.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The states are not stored with the chips: stateOf is kept and asked while painting. A change of
// selection therefore needs only update(), not a new call of this method.
void ChipFlowView::setChips(QList<Chip> chips, std::function<ChipState(const QString&)> stateOf) {
    chips_ = std::move(chips);
    stateOf_ = std::move(stateOf);
    measureChips();
    updateGeometry();
    update();
}

void ChipFlowView::measureChips() {
    // Once per set of chips and font: the layout passes of a resize only add the widths up.
    const QFontMetrics metrics(font());
    const QFontMetrics small(smallerFont(font()));
    widths_.clear();
    widths_.reserve(chips_.size());
    for (const Chip& chip : chips_) {
        // A label 50 wide without a count makes 20 + 14 + 6 + 50 = 90. paintEvent uses 28 before
        // the label and 10 after it, which leaves the label 51, so it fits without being
        // shortened.
        int width = chipPadding * 2 + chipMarkSize + 6 + metrics.horizontalAdvance(chip.label);
        if (chip.count) width += 4 + small.horizontalAdvance(QString::number(*chip.count));
        widths_.append(width);
    }
    // No real width equals -1, so the next layOut places the chips again even at the same width.
    laidOutWidth_ = -1;
}

// Places the chips line by line and remembers the width it did so for. Layouts may ask for the
// height at a width the widget does not have, which leaves the rectangles set for that width; code
// that reads rects_ must therefore call layOut(width()) first.
void ChipFlowView::layOut(int width) const {
    if (width == laidOutWidth_) return;
    laidOutWidth_ = width;
    rects_.clear();
    rects_.reserve(chips_.size());
    int x = 0;
    int y = 0;
    for (const int measured : widths_) {
        const int chipWidth = std::min(measured, std::max(40, width));
        // In a width of 100, chips measuring 60, 50 and 200 go on three lines: 64 + 50 is over
        // 100, so the second wraps to y = 30, and the third is cut to 100 and wraps to y = 60, for
        // a height of 86. The test for x > 0 keeps a chip that fills the width from leaving an
        // empty line above it.
        if (x > 0 && x + chipWidth > width) {
            x = 0;
            y += chipHeight + chipSpacing;
        }
        rects_.append(QRect(x, y, chipWidth, chipHeight));
        x += chipWidth + chipSpacing;
    }
    // Without chips the height is zero, not that of one empty line.
    laidOutHeight_ = chips_.isEmpty() ? 0 : y + chipHeight;
}

int ChipFlowView::heightForWidth(int width) const {
    layOut(width);
    return laidOutHeight_;
}

QSize ChipFlowView::sizeHint() const {
    const int width = this->width() > 0 ? this->width() : 280;
    return {width, heightForWidth(width)};
}

void ChipFlowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut(width());
}

QRect ChipFlowView::chipRect(const QString& value) const {
    layOut(width());
    for (int i = 0; i < chips_.size(); ++i) {
        if (chips_[i].value == value) return rects_[i];
    }
    // A value that is not among the chips, for instance one the search has filtered out, gives an
    // empty rectangle.
    return {};
}

int ChipFlowView::chipAt(const QPoint& point) const {
    layOut(width());
    // The rectangles run top to bottom: a bisection finds the first line at the point.
    const auto first = std::lower_bound(rects_.cbegin(), rects_.cend(), point.y(),
                                        [](const QRect& rect, int y) { return rect.bottom() < y; });
    // From the first line that reaches the point, only chips starting at or above it are tried. A
    // point in the gap between chips lies in none of them and gives -1.
    for (auto it = first; it != rects_.cend() && it->top() <= point.y(); ++it) {
        if (it->contains(point)) return int(it - rects_.cbegin());
    }
    return -1;
}

void ChipFlowView::paintEvent(QPaintEvent* event) {
    layOut(width());
    const HalyxColorScheme& scheme = controlThemeData(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect exposed = event->rect();
    const QFont labelFont = font();
    const QFont countFont = smallerFont(font());
    // The same bisection as in chipAt: drawing starts at the first line that touches the exposed
    // area and stops below it, so a long list costs only what is in view.
    const auto first = std::lower_bound(rects_.cbegin(), rects_.cend(), exposed.top(),
                                        [](const QRect& rect, int y) { return rect.bottom() < y; });
    lastPainted_ = 0;
    for (auto it = first; it != rects_.cend() && it->top() <= exposed.bottom(); ++it) {
        if (!it->intersects(exposed)) continue;
        ++lastPainted_;
        const Chip& chip = chips_[int(it - rects_.cbegin())];
        // Asked anew for each chip drawn, so the picture matches the selections at the time of
        // painting.
        const ChipState state = stateOf_ ? stateOf_(chip.value) : ChipState();
        const QRectF box = QRectF(*it).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, 8, 8);
        QColor border = colorWithOpacity(scheme.onSurface, 0.18);
        // The state has three values: an unset one equals neither true nor false, so such a chip
        // keeps the faint border and gets no fill or mark.
        if (state == true) {
            painter.fillPath(path, colorWithOpacity(scheme.primary, 0.16));
            border = scheme.primary;
        } else if (state == false) {
            painter.fillPath(path, colorWithOpacity(scheme.secondary, 0.16));
            border = scheme.secondary;
        }
        painter.strokePath(path, QPen(border, 1));
        int x = it->left() + chipPadding;
        if (state.has_value()) {
            const QPixmap mark = halyxIconPixmap(*state ? QStringLiteral("check") : QStringLiteral("minus"), border,
                                                 chipMarkSize, devicePixelRatioF());
            painter.drawPixmap(QRect(x, it->center().y() - chipMarkSize / 2, chipMarkSize, chipMarkSize), mark);
        }
        // The room for the mark is left even when none is drawn, so a label does not jump sideways
        // as its chip changes state.
        x += chipMarkSize + 4;
        painter.setFont(labelFont);
        painter.setPen(scheme.onSurface);
        const int countWidth =
            chip.count ? QFontMetrics(countFont).horizontalAdvance(QString::number(*chip.count)) + 4 : 0;
        // Ends before the count, so a chip cut down to the width of the view shortens its label
        // and keeps the number readable.
        const QRect labelBox(x, it->top(), it->right() - chipPadding - countWidth - x, it->height());
        painter.drawText(labelBox, Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetrics(labelFont).elidedText(chip.label, Qt::ElideRight, labelBox.width()));
        if (chip.count) {
            painter.setFont(countFont);
            painter.setPen(colorWithOpacity(scheme.onSurface, 0.5));
            painter.drawText(QRect(labelBox.right() + 4, it->top(), countWidth, it->height()), Qt::AlignVCenter,
                             QString::number(*chip.count));
        }
    }
}

void ChipFlowView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int index = chipAt(event->position().toPoint());
    // A click in a gap has index -1 and does nothing. Shift is passed on and not acted upon here;
    // its meaning belongs to the card.
    if (index >= 0 && onClick_) onClick_(chips_[index].value, event->modifiers().testFlag(Qt::ShiftModifier));
}

bool ChipFlowView::event(QEvent* event) {
    // The style sets the font after the chips were first laid out.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::Polish) measureChips();
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = chipAt(help->pos());
        const ChipState state = index >= 0 && stateOf_ ? stateOf_(chips_[index].value) : ChipState();
        // Only included and excluded chips have something to tell; over an unset chip or a gap the
        // last tooltip is taken away. Giving showText the chip's rectangle lets the tip vanish
        // when the cursor leaves that chip.
        if (state.has_value()) {
            QToolTip::showText(help->globalPos(),
                               *state ? appText("filters.chips.included"_msg) : appText("filters.chips.excluded"_msg),
                               this, rects_.value(index));
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}

// ---- GridFilterWidget -----------------------------------------------------------------------

void FilterCard::setCardVisible(bool visible) {
    // Showing a widget without a parent would open it as a window of its own. Until the card is
    // placed, the wish is only noted, and event() carries it out; hiding is harmless and done
    // right away.
    if (parentWidget()) {
        visibleOnceParented_.reset();
        setVisible(visible);
        return;
    }
    visibleOnceParented_ = visible;
    if (!visible) hide();
}

bool FilterCard::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange && parentWidget() && visibleOnceParented_) {
        // The note is emptied before setVisible runs, so a later move to another parent does not
        // apply an old wish over a newer one.
        setVisible(*std::exchange(visibleOnceParented_, std::nullopt));
    }
    // A card made before it joined the window read the theme from the palette alone: in the
    // window it finds the theme in force (a page built again for a new language is one).
    if (event->type() == QEvent::Show) colorFilterCard(this);
    return QFrame::event(event);
}

GridFilterWidget::GridFilterWidget(ChipCardModel model, FilterScope scope, ProviderContainer* container,
                                   QWidget* parent)
    : FilterCard(parent), model_(std::move(model)), scope_(std::move(scope)), container_(container) {
    styleFilterCard(this);
    setObjectName(QStringLiteral("chipFilterCard"));
    expanded_ = !model_.collapsedByDefault;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->setSpacing(6);

    header_ = new QWidget;
    header_->setObjectName(QStringLiteral("chipCardHeader"));
    header_->setCursor(Qt::PointingHandCursor);
    header_->installEventFilter(this);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    title_ = plainTextLabel(model_.name, boldFont(font()));
    title_->setMinimumWidth(20);
    // The title gives way first: its own width is ignored and it shrinks to as little as 20 while
    // the buttons keep theirs. The tooltip shows the name in full.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title_->setToolTip(model_.name);
    row->addWidget(title_, 1);
    logic_ = new QToolButton;
    logic_->setObjectName(QStringLiteral("chipLogic"));
    logic_->setAutoRaise(true);
    logic_->setFocusPolicy(Qt::NoFocus);
    connect(logic_, &QToolButton::clicked, this, [this] {
        model_.setLogicMode(model_.logicMode() == ChipLogicMode::all ? ChipLogicMode::any : ChipLogicMode::all);
        // The selections are the same as before, but sending them through emitSelections tells the
        // page about the new mode, redraws the button and updates a saved group.
        emitSelections(model_.selections());
    });
    row->addWidget(logic_);
    includeAll_ = filterIconButton(QStringLiteral("checkbox-checked"), appText("filters.chips.includeAll"_msg));
    includeAll_->setObjectName(QStringLiteral("chipIncludeAll"));
    excludeAll_ = filterIconButton(QStringLiteral("checkbox-dash"), appText("filters.chips.excludeAll"_msg));
    excludeAll_->setObjectName(QStringLiteral("chipExcludeAll"));
    clear_ = filterIconButton(QStringLiteral("checkbox-blank"), appText("filters.chips.clearAll"_msg));
    clear_->setObjectName(QStringLiteral("chipClearAll"));
    connect(includeAll_, &QToolButton::clicked, this, [this] { setAll(true); });
    connect(excludeAll_, &QToolButton::clicked, this, [this] { setAll(false); });
    connect(clear_, &QToolButton::clicked, this, [this] { setAll(std::nullopt); });
    row->addWidget(includeAll_);
    row->addWidget(excludeAll_);
    row->addWidget(clear_);
    summary_ = plainTextLabel(QString(), smallerFont(font()));
    summary_->setObjectName(QStringLiteral("chipSummary"));
    row->addWidget(summary_);
    row->addWidget(new FilterGridPersistButton(scope_, model_.groupId, model_.serialize, container_));
    layout->addWidget(header_);

    chips_ = new ChipFlowView;
    chips_->setOnClick([this](const QString& value, bool shift) { clickChip(value, shift); });
    layout->addWidget(chips_);
    // Has to come last, since it fills the chips and sets the visibility of the buttons created
    // above. It shows the values with no search and the simple mode until the panel passes its
    // own.
    applyPanelOptions(QString(), false);
}

bool GridFilterWidget::eventFilter(QObject* watched, QEvent* event) {
    // Labels leave their mouse events to the header, so a click on the title or summary folds the
    // card, while the buttons keep their clicks to themselves.
    if (watched == header_ && event->type() == QEvent::MouseButtonRelease) {
        setExpanded(!expanded_);
        return true;
    }
    return FilterCard::eventFilter(watched, event);
}

void GridFilterWidget::setExpanded(bool expanded) {
    expanded_ = expanded;
    refresh();
}

void GridFilterWidget::applyPanelOptions(const QString& searchQuery, bool advancedMode) {
    query_ = searchQuery;
    advanced_ = advancedMode;
    // A query found in the group's name keeps the whole group on offer; otherwise a value stays if
    // its raw text or its display name contains the query. The raw text counts even where another
    // name is shown.
    if (query_.isEmpty() || containsIgnoringCase(model_.name, query_)) {
        visible_ = model_.values;
    } else {
        visible_.clear();
        for (const QString& value : model_.values) {
            if (containsIgnoringCase(value, query_) ||
                (model_.displayName && containsIgnoringCase(model_.displayName(value), query_))) {
                visible_.append(value);
            }
        }
    }
    // During a search the three buttons act on the found values unless Shift is held, so their
    // tooltips get an extra line about it.
    const QString searchOnly =
        query_.isEmpty() ? QString() : QStringLiteral("\n") + appText("filters.chips.searchOnly"_msg);
    includeAll_->setToolTip(appText("filters.chips.includeAll"_msg) + searchOnly);
    excludeAll_->setToolTip(appText("filters.chips.excludeAll"_msg) + searchOnly);
    clear_->setToolTip(appText("filters.chips.clearAll"_msg) + searchOnly);
    // The card goes only when a search finds nothing in it. With an empty query it stays, even if
    // the group has no values.
    setCardVisible(query_.isEmpty() || !visible_.isEmpty());
    QList<ChipFlowView::Chip> chips;
    chips.reserve(visible_.size());
    for (const QString& value : visible_) {
        // A value that is missing from the counts shows 0; without counts the chip gets no number
        // at all.
        chips.append({value, model_.displayName ? model_.displayName(value) : value,
                      model_.showCounts ? std::optional<int>(model_.counts.value(value)) : std::nullopt});
    }
    // Captures the callback and not the selections, so a repaint after a click sees the new state.
    // A value without an entry counts as unset.
    chips_->setChips(std::move(chips), [selections = model_.selections](const QString& value) -> ChipState {
        const ChipSelections current = selections();
        const ChipState* state = current.find(value);
        return state ? *state : ChipState();
    });
    refresh();
}

void GridFilterWidget::refresh() {
    const ChipSelections selections = model_.selections();
    const bool all = model_.logicMode() == ChipLogicMode::all;
    // The button belongs to the advanced mode, but while the logic is "all" it stays in the simple
    // mode too, so the user can see why fewer items match and switch it back.
    logic_->setVisible(advanced_ || all);
    logic_->setText(all ? QStringLiteral("all") : QStringLiteral("any"));
    logic_->setFont(all ? boldFont(font()) : font());
    logic_->setToolTip(all ? appText("filters.chips.logicAll"_msg) : appText("filters.chips.logicAny"_msg));
    QPalette palette = logic_->palette();
    palette.setColor(QPalette::ButtonText,
                     all ? controlThemeData(this).colorScheme.primary : controlThemeData(this).colorScheme.onSurface);
    logic_->setPalette(palette);
    includeAll_->setVisible(expanded_);
    excludeAll_->setVisible(expanded_);
    clear_->setVisible(expanded_);
    chips_->setVisible(expanded_);
    chips_->update();

    const auto names = [&](bool state) {
        QStringList names;
        for (const QString& value : selections.valuesIn(state))
            names.append(model_.displayName ? model_.displayName(value) : value);
        return names;
    };
    // The names serve twice: their number goes into the short summary and their text into its
    // tooltip. Two included values and one excluded give "2 ✓  1 −".
    const QStringList included = names(true);
    const QStringList excluded = names(false);
    QStringList parts;
    if (!included.isEmpty()) parts << QString::number(included.size()) + QStringLiteral(" ✓");
    if (!excluded.isEmpty()) parts << QString::number(excluded.size()) + QStringLiteral(" −");
    summary_->setText(parts.join(QStringLiteral("  ")));
    QStringList tips;
    if (!included.isEmpty())
        tips << appText("filters.chips.includedList"_msg) + QLatin1Char('\n') + included.join(QLatin1Char('\n'));
    if (!excluded.isEmpty())
        tips << appText("filters.chips.excludedList"_msg) + QLatin1Char('\n') + excluded.join(QLatin1Char('\n'));
    summary_->setToolTip(tips.join(QStringLiteral("\n\n")));
    // Stands in for the chips while the card is folded; with the chips in view or nothing selected
    // it would add nothing.
    summary_->setVisible(!expanded_ && !selections.isEmpty());
}

void GridFilterWidget::clickChip(const QString& value, bool shift) {
    if (shift) {
        // Shift makes this value the sole selection: it is included and the others, excluded ones
        // too, are dropped.
        emitSelections(ChipSelections{{value, true}});
        return;
    }
    ChipSelections next = model_.selections();
    const ChipState* state = next.find(value);
    // Plain clicks go round in a circle: unset, included, excluded, unset. An entry without a
    // value is treated like no entry, and the last step removes the entry instead of storing an
    // empty one.
    if (!state || !state->has_value()) {
        next.set(value, true);
    } else if (**state) {
        next.set(value, false);
    } else {
        next.remove(value);
    }
    emitSelections(next);
}

void GridFilterWidget::setAll(std::optional<bool> state) {
    // With a search on, the buttons act on the found values and leave the rest as they are; Shift
    // widens them to the whole group. If the search leaves 2 of 5 values, "exclude all" marks
    // those 2, and with Shift all 5.
    const bool wholeGroup = query_.isEmpty() || QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
    const QStringList& acted = wholeGroup ? model_.values : visible_;
    ChipSelections next = model_.selections();
    if (!state) {
        if (wholeGroup) {
            // Clearing also drops selections of values that are no longer on offer, which removing
            // the listed values one by one would leave behind.
            next.clear();
        } else {
            for (const QString& value : acted) next.remove(value);
        }
    } else {
        for (const QString& value : acted) next.set(value, *state);
    }
    emitSelections(next);
}

void GridFilterWidget::emitSelections(const ChipSelections& next) {
    // The order matters: the group has to take the selections first, because refresh and serialize
    // below read them back from it and not from `next`.
    if (model_.onSelectionsChanged) model_.onSelectionsChanged(next);
    refresh();
    if (!container_) return;
    // Saved at once while saving is on for the group; an equal saved state is left alone.
    FilterGroupPersistence& persistence = *container_->read(filterGroupPersistenceProvider);
    try {
        // A stored entry is the sign that saving is on; without one nothing is written. A failure
        // is logged and the new selections stay in force.
        if (persistence.read(scope_, model_.groupId)) persistence.write(scope_, model_.groupId, model_.serialize());
    } catch (const std::exception&) {
        Fimber::w(QStringLiteral("Failed to persist filter group ") + model_.groupId, std::current_exception());
    }
}

// ---- RangeFilterWidget ----------------------------------------------------------------------

RangeSlider::RangeSlider(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("rangeSlider"));
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(22);
}

// Sets the handles without calling onDragged or onReleased, so a refresh of the card cannot come
// back to it as a change by the user.
void RangeSlider::setPositions(int count, int low, int high) {
    count_ = count;
    low_ = low;
    high_ = high;
    update();
}

double RangeSlider::xOf(int position) const {
    const double margin = 8;
    // The margin of 8 leaves room for a handle of radius 7 at either end. At a width of 116 the
    // track is 100 long, so position 2 of 5 lies at 8 + 100 * 2 / 4 = 58. With one position or
    // none there is no step to divide by.
    if (count_ <= 1) return margin;
    return margin + (width() - 2 * margin) * position / double(count_ - 1);
}

int RangeSlider::positionAt(double x) const {
    const double margin = 8;
    if (count_ <= 1) return 0;
    // The reverse of xOf, rounded to the nearest position: at a width of 116 with 5 positions, x =
    // 60 gives 0.52 * 4 = 2.08 and so 2. Points beyond the track count as its ends, which keeps
    // the result valid during a drag outside the widget.
    const double fraction = std::clamp((x - margin) / (width() - 2 * margin), 0.0, 1.0);
    return int(std::lround(fraction * (count_ - 1)));
}

void RangeSlider::paintEvent(QPaintEvent*) {
    const HalyxColorScheme& scheme = controlThemeData(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double y = height() / 2.0;
    painter.setPen(QPen(colorWithOpacity(scheme.onSurface, 0.2), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(xOf(0), y), QPointF(xOf(std::max(0, count_ - 1)), y));
    painter.setPen(QPen(scheme.primary, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(xOf(low_), y), QPointF(xOf(high_), y));
    painter.setPen(Qt::NoPen);
    painter.setBrush(scheme.primary);
    painter.drawEllipse(QPointF(xOf(low_), y), 7, 7);
    painter.drawEllipse(QPointF(xOf(high_), y), 7, 7);
}

void RangeSlider::mousePressEvent(QMouseEvent* event) {
    const double x = event->position().x();
    dragging_ = std::abs(x - xOf(low_)) <= std::abs(x - xOf(high_)) ? 0 : 1;
    // When the handles lie on each other, the side of the press decides. The distances are equal
    // then, and taking the low handle regardless would leave the pair stuck, as it cannot pass the
    // high one.
    if (low_ == high_) dragging_ = x < xOf(low_) ? 0 : 1;
    // Handled as a move at once, so a plain click on the track already brings the nearer handle
    // there.
    mouseMoveEvent(event);
}

void RangeSlider::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ < 0) return;
    const int position = positionAt(event->position().x());
    if (dragging_ == 0) {
        // A handle stops at the other one, so low_ stays at or below high_ and the two never swap
        // roles during a drag.
        low_ = std::min(position, high_);
    } else {
        high_ = std::max(position, low_);
    }
    update();
    if (onDragged) onDragged(low_, high_);
}

void RangeSlider::mouseReleaseEvent(QMouseEvent*) {
    if (dragging_ < 0) return;
    // Ends the drag before the callback, which sets the handles again from the group's own range.
    dragging_ = -1;
    if (onReleased) onReleased(low_, high_);
}

RangeFilterWidget::RangeFilterWidget(RangeCardModel model, FilterScope scope, ProviderContainer* container,
                                     QWidget* parent)
    : FilterCard(parent), model_(std::move(model)) {
    styleFilterCard(this);
    setObjectName(QStringLiteral("rangeFilterCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);
    auto* row = new QHBoxLayout;
    auto* title = plainTextLabel(model_.name, boldFont(font()));
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(title, 1);
    rangeLabel_ = plainTextLabel(QString(), font());
    rangeLabel_->setObjectName(QStringLiteral("rangeText"));
    row->addWidget(rangeLabel_);
    reset_ = filterIconButton(QStringLiteral("close"), appText("filters.range.reset"_msg));
    reset_->setObjectName(QStringLiteral("rangeReset"));
    connect(reset_, &QToolButton::clicked, this, [this] {
        // The group is cleared first and the drag forgotten, so that refresh takes the handles and
        // the text from the cleared range; the page hears of it last.
        model_.clear();
        dragValues_.reset();
        refresh();
        if (model_.onChanged) model_.onChanged();
    });
    row->addWidget(reset_);
    row->addWidget(new FilterGridPersistButton(std::move(scope), model_.groupId, model_.serialize, container));
    layout->addLayout(row);
    slider_ = new RangeSlider;
    // While dragging, only the text follows the handles. The group changes on release, so the page
    // filters once per drag and not at each step.
    slider_->onDragged = [this](int low, int high) {
        dragValues_ = {low, high};
        rangeLabel_->setText(rangeText());
    };
    slider_->onReleased = [this](int low, int high) {
        const std::vector<double> stops = model_.stops();
        // Turns a handle's position into the value of its stop. The index is held within the
        // stops, which are read afresh and may have become fewer since the drag began; with none
        // left the value is 0.
        const auto valueAt = [&](int index) {
            return stops.empty() ? 0.0 : stops[size_t(std::clamp(index, 0, int(stops.size()) - 1))];
        };
        model_.setRange(valueAt(low), valueAt(high));
        // Until this is reset, refresh leaves the handles alone and rangeText shows the dragged
        // stops instead of the group's range.
        dragValues_.reset();
        refresh();
        if (model_.onChanged) model_.onChanged();
    };
    layout->addWidget(slider_);
    refresh();
}

void RangeFilterWidget::applyPanelOptions(const QString& searchQuery, bool) {
    query_ = searchQuery;
    refresh();
}

QString RangeFilterWidget::rangeText() const {
    const std::vector<double> stops = model_.stops();
    // A drag comes before the group's own range, which does not know of it yet. With the stops 0,
    // 10 and 20 and the handles at 1 and 2, the text is "10–20".
    if (dragValues_ && !stops.empty()) {
        const auto at = [&](int index) { return stops[size_t(std::clamp(index, 0, int(stops.size()) - 1))]; };
        return formatRangeNumber(at(dragValues_->first)) + QStringLiteral("–") +
               formatRangeNumber(at(dragValues_->second));
    }
    if (!model_.isActive()) return appText("filters.range.any"_msg);
    // At the top of the data there is no upper limit to show: a minimum of 10 with the maximum at
    // the data's end reads "10+".
    if (model_.currentMax() >= model_.dataMax()) return formatRangeNumber(model_.currentMin()) + QLatin1Char('+');
    return formatRangeNumber(model_.currentMin()) + QStringLiteral("–") + formatRangeNumber(model_.currentMax());
}

void RangeFilterWidget::refresh() {
    const std::vector<double> stops = model_.stops();
    const bool matchesSearch = query_.isEmpty() || containsIgnoringCase(model_.name, query_);
    // A slider needs two different ends, so the card is hidden with fewer than two stops or no
    // data, whatever the search says. For a range, the search looks at the group's name alone.
    setCardVisible(model_.hasData() && stops.size() >= 2 && matchesSearch);
    // Nothing below would be seen on a hidden card, and the stops give the slider no positions to
    // set.
    if (stops.size() < 2) return;
    // A refresh in the middle of a drag, such as one from a new search, must not pull the handle
    // from under the cursor.
    if (!dragValues_) {
        slider_->setPositions(int(stops.size()), model_.stopIndexFor(model_.currentMin()),
                              model_.stopIndexFor(model_.currentMax()));
    }
    const bool active = model_.isActive();
    rangeLabel_->setText(rangeText());
    rangeLabel_->setFont(active ? boldFont(font()) : font());
    QPalette palette = rangeLabel_->palette();
    const HalyxColorScheme& scheme = controlThemeData(this).colorScheme;
    palette.setColor(QPalette::WindowText, active ? scheme.primary : colorWithOpacity(scheme.onSurface, 0.6));
    rangeLabel_->setPalette(palette);
    // The reset button and the accented text go together: both appear only while the range filters
    // something.
    reset_->setVisible(active);
}

// ---- CompositeFilterCard --------------------------------------------------------------------

CompositeFilterCard::CompositeFilterCard(QString groupId, QString name, QStringList fieldLabels,
                                         QList<CompositeRowModel> rows, std::function<Json()> serialize,
                                         std::function<void()> onChanged, FilterScope scope,
                                         ProviderContainer* container, QWidget* parent)
    : FilterCard(parent), name_(std::move(name)), fieldLabels_(std::move(fieldLabels)) {
    styleFilterCard(this);
    setObjectName(QStringLiteral("compositeFilterCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);
    auto* header = new QHBoxLayout;
    auto* title = plainTextLabel(name_, boldFont(font()));
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(title, 1);
    header->addWidget(new FilterGridPersistButton(std::move(scope), groupId, std::move(serialize), container));
    layout->addLayout(header);
    const HalyxColorScheme& scheme = controlThemeData(this).colorScheme;
    for (const CompositeRowModel& model : rows) {
        if (model.kind == CompositeRowModel::Kind::check) {
            auto* line = new QHBoxLayout;
            line->setSpacing(6);
            auto* box = new CheckboxWithLabel(CheckboxWithLabel::Options{
                .labelText = model.label,
                .value = model.value(),
                .onChanged =
                    [setValue = model.setValue, onChanged](std::optional<bool> checked) {
                        // The box reports no state only when tristate: off.
                        setValue(checked.value_or(false));
                        if (onChanged) onChanged();
                    },
                .expand = false,
            });
            box->setObjectName(QStringLiteral("compositeCheck"));
            if (model.tooltip) box->setToolTip(*model.tooltip);
            line->addWidget(box);
            if (model.badgeCount) {
                // The count is taken while the card is built, and a count below 1 adds no badge to
                // the line.
                if (const int count = model.badgeCount(); count >= 1) {
                    auto* badge = new ActiveFilterCountPill(count);
                    badge->setObjectName(QStringLiteral("compositeBadge"));
                    line->addWidget(badge);
                }
            }
            if (model.labelSuffix) {
                // The callback gets this card as its argument; a result that is null or not a
                // widget is passed over.
                if (auto* suffix = qobject_cast<QWidget*>(model.labelSuffix(this))) line->addWidget(suffix);
            }
            line->addStretch(1);
            layout->addLayout(line);
        } else {
            auto* label = plainTextLabel(model.label, smallerFont(font()));
            layout->addWidget(label);
            QList<DropdownEntry<int>> entries;
            for (int i = 0; i < model.entries.size(); ++i) {
                const QVariant icon = model.entryIcons.value(i);
                // The entry's value is its index, the number currentEntry and chooseEntry work
                // with. An icon is used only if the variant holds one, and value(i) gives an empty
                // variant when the icon list is shorter, as for a text choice, which fills none.
                entries.append({model.entries[i], i, icon.canConvert<QIcon>() ? icon.value<QIcon>() : QIcon()});
            }
            auto* choice = new HalyxDropdownMenu<int>(entries, model.currentEntry(), {});
            choice->setObjectName(QStringLiteral("compositeChoice"));
            choice->setFocusPolicy(Qt::NoFocus);
            for (int i = 0; i < model.entries.size(); ++i) {
                // Text choices bring no tooltips, so the lookup beyond the list's end gives an
                // empty optional and the entry stays without one.
                if (const std::optional<QString> tip = model.entryTooltips.value(i)) {
                    choice->setItemData(i, *tip, Qt::ToolTipRole);
                }
            }
            // Marks a choice that filters with a coloured border and takes it off otherwise. The
            // scheme is copied into the lambda, which outlives the reference in this constructor.
            const auto accent = [choice, accented = model.accented, scheme] {
                choice->setBorderColor(accented() ? std::optional<QColor>(scheme.primary) : std::nullopt);
            };
            accent();
            // activated comes from the user's picks and not from changes made in code. The field
            // is set first, since the border is worked out from the field, and the page is told
            // last.
            connect(choice, qOverload<int>(&QComboBox::activated), this,
                    [choose = model.chooseEntry, onChanged, accent](int index) {
                        choose(index);
                        accent();
                        if (onChanged) onChanged();
                    });
            layout->addWidget(choice);
        }
    }
}

void CompositeFilterCard::applyPanelOptions(const QString& searchQuery, bool) {
    bool shown = searchQuery.isEmpty() || containsIgnoringCase(name_, searchQuery);
    // One match is enough: a query found in any field's label shows the card with its full set of
    // rows, not just the matching one. With an empty query it is shown from the start.
    for (const QString& label : fieldLabels_) shown = shown || containsIgnoringCase(label, searchQuery);
    setCardVisible(shown);
}
