/*
 * Builds the bar above a viewer page: heading, refresh button or busy ring, search field, compare
 * switch and the caller's own actions, in one row on a card. The controls report what the user
 * asks for through signals and callbacks, and the page answers with setCounts, setLoading and
 * setCompareMode. The switch therefore changes only when its value is set from outside. Colours
 * and fonts are applied by callbacks that can run again when the theme changes.
 */
#include "widgets/layout/viewer_toolbar.h"

#include "widgets/layout/halyx_card.h"
#include "l10n/app_localizations.h"
#include "l10n/viewer_heading.h"
#include "widgets/controls/checkbox_with_label.h"
#include "widgets/controls/progress_indicators.h"
#include "widgets/layout/layout_icons.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "widgets/controls/theme_applier.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// ---- HalyxToolbarItem -------------------------------------------------------------------------

HalyxToolbarItem::HalyxToolbarItem(QWidget* child, bool outlined, QWidget* parent)
    : QFrame(parent), outlined_(outlined) {
    setFixedHeight(30);
    setAttribute(Qt::WA_StyledBackground, false);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
    QFont font = HalyxTextTheme::material().style(TextStyleRole::labelLarge).toFont(QApplication::font());
    // Set on the item before a subclass constructor goes on, so the checkbox button can start from
    // this font and change only its size.
    setFont(font);
    if (child) row_->addWidget(child);
}

void HalyxToolbarItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen 1 wide is centred on its path, so the half pixel inset keeps the outline inside the
    // widget: at 100 by 30 the path runs from 0.5 to 99.5 and from 0.5 to 29.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = 12;
    if (outlined_) {
        painter.setPen(QPen(palette().color(QPalette::Mid), 1));
        painter.setBrush(Qt::NoBrush);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Button));
    }
    painter.drawRoundedRect(box, radius, radius);
}

// ---- HalyxToolbarCheckboxButton ---------------------------------------------------------------

HalyxToolbarCheckboxButton::HalyxToolbarCheckboxButton(const QString& label, bool value, QWidget* parent)
    : HalyxToolbarItem(nullptr, /*outlined=*/true, parent), value_(value) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto* text = new QLabel(label);
    text->setObjectName(QStringLiteral("label"));
    text->setTextFormat(Qt::PlainText);
    QFont font = this->font();
    font.setPixelSize(14);
    text->setFont(font);
    CheckboxWithLabel::Options options;
    options.labelWidget = text;
    options.value = value;
    options.labelPadding = QMargins(4, 0, 4, 0);
    options.expand = false;
    options.showSplash = true;
    box_ = new CheckboxWithLabel(std::move(options));
    box_->setObjectName(QStringLiteral("check"));
    // The whole slot takes the click, so the box only shows the value.
    box_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The outer widget takes the keyboard focus, so Tab stops once and the keys reach
    // keyPressEvent below.
    box_->setFocusPolicy(Qt::NoFocus);
    row()->addSpacing(4);
    row()->addWidget(box_);
}

void HalyxToolbarCheckboxButton::setValue(bool value) {
    value_ = value;
    box_->setValue(value);
}

// A release outside the button does nothing, so the user can still back out by dragging away.
void HalyxToolbarCheckboxButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // Only a request: value_ stays as it is until the owner calls setValue, so a refused
        // toggle leaves the box unchanged.
        emit toggleRequested(!value_);
        return;
    }
    HalyxToolbarItem::mouseReleaseEvent(event);
}

void HalyxToolbarCheckboxButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit toggleRequested(!value_);
        // Returning without the base class leaves the event accepted, so Enter does not travel on
        // to a parent such as a dialog.
        return;
    }
    HalyxToolbarItem::keyPressEvent(event);
}

// ---- ExpandingConstrainedAlignedWidget --------------------------------------------------------

ExpandingConstrainedAlignedWidget::ExpandingConstrainedAlignedWidget(int minWidth, int maxWidth, QWidget* child,
                                                                     QWidget* parent)
    : QWidget(parent), minWidth_(minWidth), maxWidth_(std::max(minWidth, maxWidth)), child_(child) {
    // The child must not be null. It is placed by resizeEvent and not by a layout, so a change in
    // its size hint takes effect at the next resize.
    child_->setParent(this);
    // setGeometry respects a widget's own limits, so the child's are lifted to let this class
    // alone decide the width.
    child_->setMinimumWidth(0);
    child_->setMaximumWidth(QWIDGETSIZE_MAX);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QSize ExpandingConstrainedAlignedWidget::sizeHint() const { return {maxWidth_, child_->sizeHint().height()}; }

QSize ExpandingConstrainedAlignedWidget::minimumSizeHint() const {
    return {minWidth_, child_->minimumSizeHint().height()};
}

void ExpandingConstrainedAlignedWidget::resizeEvent(QResizeEvent*) {
    // The constructor raises maxWidth_ to at least minWidth_, because std::clamp needs ordered
    // bounds.
    const int width = std::clamp(this->width(), minWidth_, maxWidth_);
    const int height = std::min(child_->sizeHint().height(), this->height());
    // Right-aligned and centred vertically: 600 wide with a maximum of 400 gives x = 200, and a
    // child 30 high in a height of 50 gives y = 10. When narrower than the minimum, x turns
    // negative and the child is cut on the left.
    child_->setGeometry(this->width() - width, (this->height() - height) / 2, width, height);
}

// ---- ViewerSearchBox --------------------------------------------------------------------------

ViewerSearchBox::ViewerSearchBox(const QString& hintText, ProviderContainer* container, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("viewerSearchBox"));
    resize(300, 30);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    field_ = new QLineEdit;
    field_->setObjectName(QStringLiteral("search"));
    field_->setPlaceholderText(hintText);
    field_->setFixedHeight(30);
    showLayoutIcon(field_->addAction(QIcon(), QLineEdit::LeadingPosition), LayoutIcon::search);
    clear_ = field_->addAction(QIcon(), QLineEdit::TrailingPosition);
    showLayoutIcon(clear_, LayoutIcon::clear);
    clear_->setObjectName(QStringLiteral("clear"));
    clear_->setVisible(false);
    row->addWidget(field_);
    // textChanged also covers text set by code, so the clear icon always matches the content.
    connect(field_, &QLineEdit::textChanged, this,
            [this](const QString& text) { clear_->setVisible(!text.isEmpty()); });
    // textEdited comes only from the user's editing, so clearing through the icon does not emit
    // `edited`; `cleared` reports that.
    connect(field_, &QLineEdit::textEdited, this, &ViewerSearchBox::edited);
    connect(clear_, &QAction::triggered, this, [this] {
        // Emptied before the signal, so that a listener reading text() gets the empty string.
        field_->clear();
        emit cleared();
    });
    auto applyBackground = [this, container] {
        // Starts from the field's present palette and replaces only the background, leaving the
        // other colours alone.
        QPalette palette = field_->palette();
        palette.setColor(QPalette::Base, tooltipThemeData(container).colorScheme.surfaceContainer);
        field_->setPalette(palette);
    };
    if (container) followThemeColors(*container, this, applyBackground);
    // Also once the application has its new palette and style sheet: restyling every widget for
    // the new sheet gives the field back the palette it had when first styled.
    followAppPalette(this, applyBackground);
}

QString ViewerSearchBox::text() const { return field_->text(); }

// ---- ViewerToolbar ----------------------------------------------------------------------------

ViewerToolbar::ViewerToolbar(Options options, QWidget* parent) : QWidget(parent), title_(std::move(options.title)) {
    setObjectName(QStringLiteral("viewerToolbar"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    auto* card = new HalyxCard;
    card->setObjectName(QStringLiteral("viewerToolbarCard"));
    card->setFixedHeight(50);
    outer->addWidget(card);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(0);

    row->addSpacing(4);
    heading_ = new QLabel;
    heading_->setObjectName(QStringLiteral("heading"));
    heading_->setTextFormat(Qt::PlainText);
    row->addWidget(heading_);
    row->addSpacing(4);
    // Captures the container by value, since the callback can run long after `options` is gone.
    auto applyFont = [this, container = options.container] {
        QFont font =
            tooltipThemeData(container).textTheme.style(TextStyleRole::headlineSmall).toFont(QApplication::font());
        font.setPixelSize(20);
        heading_->setFont(font);
    };
    if (options.container) {
        followThemeColors(*options.container, this, applyFont);
    } else {
        // With no container there is no theme to follow, so the font is set just once.
        applyFont();
    }

    refresh_ = new QToolButton;
    refresh_->setObjectName(QStringLiteral("refresh"));
    refresh_->setAutoRaise(true);
    showLayoutIcon(refresh_, LayoutIcon::refresh);
    refresh_->setToolTip(appText("layout.viewer.refresh"_msg));
    MovingTooltip::followToolTip(refresh_, options.container);
    if (options.onRefresh) connect(refresh_, &QToolButton::clicked, this, options.onRefresh);
    row->addWidget(refresh_);
    // The busy ring stands in for the refresh button while the page loads.
    spinner_ = new ThemedCircularProgressIndicator(std::nullopt, 2, std::nullopt, Qt::RoundCap);
    spinner_->setObjectName(QStringLiteral("loading"));
    spinner_->setFixedSize(24, 24);
    spinner_->hide();
    // Has no width until setLoading opens it. The layout owns it once added; the pointer is kept
    // only to resize it.
    spinnerGap_ = new QSpacerItem(0, 0);
    row->addSpacerItem(spinnerGap_);
    row->addWidget(spinner_);

    for (QWidget* action : options.leadingActions) row->addWidget(action);

    row->addSpacing(8);
    // The slot needs a child, so an empty widget fills in when the page has no search; the stretch
    // still pushes what follows to the right.
    QWidget* searchBox = options.searchBox ? options.searchBox : new QWidget;
    searchSlot_ = new ExpandingConstrainedAlignedWidget(0, 400, searchBox);
    searchSlot_->setObjectName(QStringLiteral("searchSlot"));
    // The only stretching entry in the row: with a minimum of 0 and a preferred width of 400, it
    // absorbs spare width and can shrink to nothing.
    row->addWidget(searchSlot_, 1);
    row->addSpacing(8);

    if (options.onToggleCompareMode) {
        compareToggle_ = new HalyxToolbarCheckboxButton(appText("layout.viewer.compareMode"_msg), options.compareMode);
        compareToggle_->setObjectName(QStringLiteral("compareMode"));
        compareToggle_->setToolTip(appText("layout.viewer.compareModeTooltip"_msg));
        MovingTooltip::followToolTip(compareToggle_, options.container);
        connect(compareToggle_, &HalyxToolbarCheckboxButton::toggleRequested, this,
                [toggle = options.onToggleCompareMode](bool) { toggle(); });
        row->addWidget(compareToggle_);
    }

    for (QWidget* action : options.trailingActions) row->addWidget(action);
    updateHeading();
}

void ViewerToolbar::setCounts(int totalCount, int shownCount) {
    totalCount_ = totalCount;
    shownCount_ = shownCount;
    updateHeading();
}

void ViewerToolbar::setLoading(bool loading) {
    loading_ = loading;
    refresh_->setVisible(!loading);
    // Disabled as well as hidden, so that a click() from code starts no second refresh during
    // loading.
    refresh_->setEnabled(!loading);
    spinner_->setVisible(loading);
    // The spinner sits 8 from the heading.
    spinnerGap_->changeSize(loading ? 8 : 0, 0);
    // A layout does not notice changeSize by itself; without this the old gap would stay until
    // something else caused a new layout.
    spinner_->parentWidget()->layout()->invalidate();
}

void ViewerToolbar::setCompareMode(bool compareMode) {
    // The switch exists only when a toggle callback was given, so this does nothing on pages
    // without a compare mode.
    if (compareToggle_) compareToggle_->setValue(compareMode);
}

QString ViewerToolbar::headingText() const { return heading_->text(); }

// Takes the localizations anew on each call, so the heading uses the language in force at that
// moment.
void ViewerToolbar::updateHeading() {
    heading_->setText(viewerHeadingText(AppLocalizationsSync::instance(), title_, totalCount_, shownCount_));
}

#include "moc_viewer_toolbar.cpp"
