/*
 * Shows cards that follow the pointer over a target widget. An event filter on the target turns
 * Qt's events into enter, move, exit and press calls, which schedule or hide the card; showTooltip
 * builds it with the content factory and puts it in the window's TooltipOverlay. The one
 * TooltipScrollCoordinator keeps the hovered and the showing tooltips: it hides cards while
 * something scrolls and afterwards reschedules the innermost hovered one.
 * HideTooltipsWhileScrolling reports the scrolling and supplies the theme container. For nested
 * targets, the inner card blocks the nearest enclosing tooltip.
 */
#include "widgets/tooltip/moving_tooltip.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/app_state.h"
#include "themes/backgrounds/glitter_appearance.h"
#include "themes/theme_manager.h"
#include "themes/theme_modifiers.h"
#include "utils/state/provider_container.h"
#include "utils/files/decoded_image_cache.h"
#include "utils/safe_image_size.h"
#include "utils/string_utils.h"
#include "widgets/tooltip/glitter_background.h"
#include "widgets/tooltip/rainbow_border.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QEnterEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QGraphicsDropShadowEffect>
#include <QHoverEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr double frameRadius = 6;
constexpr double glitterSpeed = 0.25;
constexpr double rainbowOpacity = 0.4;
constexpr int imageTooltipSide = 512;
constexpr double imageCardRadius = 12;
constexpr auto scrollWatchedProperty = "halyxTooltipScrollWatched";

// Null without a container and also while the theme has no value yet, so callers need a fallback
// for both.
const ThemeState* loadedThemeState(ProviderContainer* container) {
    if (container == nullptr) return nullptr;
    return container->read(AppState::themeData).valueOrNull();
}

// Keeps the frame's background in step with the theme modifiers and the theme while it lives.
void followTooltipGlitter(ProviderContainer& container, GlitterBackground* background) {
    // Holds the container by reference, so the container has to outlive the background. Modifiers
    // and theme are both read afresh on each call, whichever of them changed.
    auto apply = [&container, background] {
        const ThemeState* state = loadedThemeState(&container);
        const HalyxColorScheme toolkitScheme = tooltipThemeData(&container).colorScheme;
        const ThemeModifiers modifiers = themeModifiersFromJson(container.read(appSettings).themeModifiers);
        background->setAppearance(glitterAppearance(modifiers, GlitterLocation::tooltip, state, toolkitScheme));
    };
    // The immediate call sets the first appearance from both sources, so the second listener only
    // has to wait for changes.
    container.listen(
        settingsSelector<&Settings::themeModifiers>(), background, [apply](const Json&) { apply(); },
        /*fireImmediately=*/true);
    container.listen(AppState::themeData, background, [apply](const AsyncValue<ThemeState>&) { apply(); });
}

// The box of the background colour that an accented frame's content sits on, inside the ring.
class FilledBox final : public QWidget {
public:
    FilledBox(QWidget* content, QColor fill) : fill_(std::move(fill)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), fill_); }

private:
    QColor fill_;
};

}  // namespace

// Returns a copy of the loaded theme, or a theme derived from the application palette, so that
// tooltips can be drawn before a theme is loaded or without any container.
HalyxThemeData tooltipThemeData(ProviderContainer* container) {
    if (const ThemeState* state = loadedThemeState(container)) return state->themeData;
    const QPalette palette = QApplication::palette();
    HalyxThemeData theme;
    // The window colour decides: #202020 has a lightness of about 0.13 and counts as dark.
    theme.brightness = palette.color(QPalette::Window).lightnessF() < 0.5 ? Brightness::dark : Brightness::light;
    theme.colorScheme = HalyxColorScheme::fromSeed(palette.color(QPalette::Highlight), theme.brightness);
    theme.textTheme = HalyxTextTheme::material();
    theme.cardColor = palette.color(QPalette::Base);
    theme.iconColor = palette.color(QPalette::ButtonText);
    return theme;
}

// ---- TooltipFrame ----------------------------------------------------------------------------

TooltipFrame::TooltipFrame(QWidget* content, Style style, ProviderContainer* container, QWidget* parent)
    : QWidget(parent), content_(content) {
    setObjectName(QStringLiteral("tooltipFrame"));
    // The theme is read once; the frame's colours and rainbow setting stay as they are for its
    // lifetime. Cards are built anew for each showing, which is how they pick up a changed theme.
    const HalyxThemeData theme = tooltipThemeData(container);
    const TooltipFrameColors defaults = tooltipFrameColors(theme);
    background_ = style.backgroundColor.value_or(defaults.background);
    border_ = style.borderColor.value_or(defaults.border);
    rainbow_ = theme.extension.rainbowAccent;

    // From the outside in, the nesting is: frame, glitter background, rainbow ring, filled box,
    // padding, content. The glitter needs a container and the ring a theme that asks for it;
    // without them the next layer moves outwards.
    auto* padded = new QWidget;
    padded->setObjectName(QStringLiteral("tooltipContent"));
    auto* paddedLayout = new QVBoxLayout(padded);
    paddedLayout->setContentsMargins(style.padding);
    // Makes the padded box's minimum size follow its layout, so the content is not squeezed below
    // what it needs.
    paddedLayout->setSizeConstraint(QLayout::SetMinimumSize);
    if (content_) paddedLayout->addWidget(content_);
    QWidget* inner = padded;
    if (rainbow_) inner = new RainbowBorder(new FilledBox(padded, background_), frameRadius, rainbowOpacity);

    auto* layout = new QVBoxLayout(this);
    // Inside the 1-wide border.
    layout->setContentsMargins(1, 1, 1, 1);
    if (container != nullptr) {
        glitter_ = new GlitterBackground(inner, glitterSpeed, GlitterLocation::tooltip, *container);
        followTooltipGlitter(*container, glitter_);
        // The size is not known yet, so the rounded mask is set from the Resize event in
        // eventFilter.
        glitter_->installEventFilter(this);
        layout->addWidget(glitter_);
    } else {
        layout->addWidget(inner);
    }

    auto* shadow = new QGraphicsDropShadowEffect(this);
    // An alpha of 102 out of 255 is 40 % opacity.
    shadow->setColor(QColor(0, 0, 0, 102));
    shadow->setOffset(0, 4);
    shadow->setBlurRadius(10);
    setGraphicsEffect(shadow);
}

TooltipFrame::~TooltipFrame() = default;

void TooltipFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border_, 1));
    painter.setBrush(background_);
    // Half a pixel inwards keeps the 1-wide outline whole at the widget's edges.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), frameRadius, frameRadius);
}

bool TooltipFrame::eventFilter(QObject* watched, QEvent* event) {
    // The background stays inside the rounded border, at its own size (known only once the
    // layout placed it).
    if (watched == glitter_ && event->type() == QEvent::Resize) {
        QPainterPath path;
        // The background starts 1 inside the frame, so its corner radius is 6 - 1 = 5, which keeps
        // its curve parallel to the border's.
        path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(glitter_->size())), frameRadius - 1, frameRadius - 1);
        glitter_->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
    return QWidget::eventFilter(watched, event);
}

// ---- MovingTooltip ---------------------------------------------------------------------------

namespace {

// The colour is the warning level's if it has one, else the theme's on-surface, else the
// application's text colour.
QLabel* tooltipLabel(const QString& text, const MovingTooltip::TextOptions& options, const HalyxThemeData& theme) {
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("tooltipText"));
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme.textTheme.style(TextStyleRole::bodySmall).toFont(QApplication::font()));
    const QColor color =
        tooltipWarningTextColor(options.warningLevel)
            .value_or(theme.colorScheme.onSurface.isValid() ? theme.colorScheme.onSurface
                                                            : QApplication::palette().color(QPalette::WindowText));
    label->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: transparent; }").arg(color.name(QColor::HexArgb)));
    if (options.maxWidth) {
        label->setWordWrap(true);
        // Measures the text unwrapped in a huge rectangle, with 2 to spare. With a limit of 300, a
        // text 120 wide gives a label of 122, and one 900 wide gives 300 and wraps. Without a
        // fixed width a wrapping label would choose a width of its own.
        const int natural = label->fontMetrics().boundingRect(QRect(0, 0, 100000, 100000), 0, text).width() + 2;
        label->setFixedWidth(std::min(*options.maxWidth, natural));
    }
    return label;
}

// The picture of an image tooltip, at its size fitted inside the card, drawn once decoded.
class ImageTooltipPicture final : public QWidget {
public:
    ImageTooltipPicture(const QString& path, const QSize& shown) {
        setObjectName(QStringLiteral("tooltipImage"));
        // Takes its final size before the pixels arrive, so the card keeps its size and place when
        // they do.
        setFixedSize(shown);
        loadDecodedImage(path, QSize(imageTooltipSide, imageTooltipSide)).then(this, [this](const DecodedImage& image) {
            // An image that could not be decoded leaves the space blank.
            if (!image) return;
            image_ = *image;
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (image_.isNull()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Scales to the widget's size, so the decoded picture need not match it exactly.
        painter.drawImage(QRect(QPoint(0, 0), size()), image_);
    }

private:
    QImage image_;
};

// The near-black elevated card of an image tooltip.
class ImageTooltipCard final : public QWidget {
public:
    ImageTooltipCard(const QString& path, const QSize& imageSize) {
        setObjectName(QStringLiteral("imageTooltipCard"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSizeConstraint(QLayout::SetMinimumSize);
        // The size is invalid when the image header could not be read; the card then shows the
        // file name alone.
        if (imageSize.isValid() && !imageSize.isEmpty()) {
            column->addWidget(
                new ImageTooltipPicture(path, calculateSafeImageSize(imageSize, imageTooltipSide, imageTooltipSide)), 0,
                Qt::AlignLeft);
        }
        auto* name = new QLabel(QFileInfo(path).fileName());
        name->setObjectName(QStringLiteral("tooltipImageName"));
        name->setTextFormat(Qt::PlainText);
        QFont font = name->font();
        font.setPixelSize(12);
        name->setFont(font);
        // The card is near-black in every theme.
        QPalette palette = name->palette();
        palette.setColor(QPalette::WindowText, QColor(255, 255, 255, 222));
        name->setPalette(palette);
        column->addWidget(name, 0, Qt::AlignLeft);

        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(QColor(0, 0, 0, 102));
        shadow->setOffset(0, 1);
        shadow->setBlurRadius(3);
        setGraphicsEffect(shadow);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0.05F, 0.05F, 0.05F));
        painter.drawRoundedRect(QRectF(rect()), imageCardRadius, imageCardRadius);
    }
};

}  // namespace

// The target becomes the QObject parent, so the tooltip is destroyed with it and needs no other
// owner.
MovingTooltip::MovingTooltip(QWidget* target, ContentFactory content, bool builtOnShowing, Options options)
    : QObject(target), target_(target), content_(std::move(content)), builtOnShowing_(builtOnShowing),
      options_(options) {
    setObjectName(QStringLiteral("movingTooltip"));
    showTimer_.setSingleShot(true);
    // A coarse timer may fire a few milliseconds early.
    showTimer_.setTimerType(Qt::PreciseTimer);
    connect(&showTimer_, &QTimer::timeout, this, &MovingTooltip::showTimerFired);
    // Hover moves rise to every ancestor with this attribute, so the tooltip follows the
    // pointer over the target's children too.
    target->setAttribute(Qt::WA_Hover);
    target->installEventFilter(this);
}

MovingTooltip::~MovingTooltip() {
    // The coordinator keeps plain pointers, so both its lists have to forget this tooltip: this
    // line clears the hovered one, and hideTooltip clears the showing one, deletes the card and
    // unblocks the parent.
    TooltipScrollCoordinator::instance().hovered_.removeAll(this);
    hideTooltip();
}

MovingTooltip* MovingTooltip::attach(QWidget* target, ContentFactory content, bool builtOnShowing, Options options) {
    if (target == nullptr) return nullptr;
    // A target has at most one tooltip. The old one goes first; otherwise two filters would react
    // to the same events and show two cards.
    delete of(target);
    return new MovingTooltip(target, std::move(content), builtOnShowing, options);
}

// Attaches without content first, because the factory needs the finished tooltip. It reads text_
// at each showing, so setText works without a new factory. The tooltip owns the factory, so the
// pointer captured in it stays valid for as long as the factory exists.
MovingTooltip* MovingTooltip::text(QWidget* target, const QString& text, TextOptions options) {
    MovingTooltip* tooltip = attach(target, nullptr, /*builtOnShowing=*/false,
                                    Options{TooltipPosition::bottomRight, std::nullopt, options.container});
    if (tooltip == nullptr) return nullptr;
    tooltip->text_ = text;
    tooltip->content_ = [tooltip, options]() -> QWidget* {
        // Null tells showTooltip to show nothing, so a blank text switches the tooltip off.
        if (isBlank(tooltip->text_)) return nullptr;
        ProviderContainer* container = tooltip->frameContainer();
        const HalyxThemeData theme = tooltipThemeData(container);
        TooltipFrame::Style style;
        style.borderColor = tooltipWarningBorderColor(theme.colorScheme, options.warningLevel);
        return new TooltipFrame(tooltipLabel(tooltip->text_, options, theme), style, container);
    };
    return tooltip;
}

// Starts from the target's current tooltip text. The property set here is what eventFilter tests
// before it copies later changes into text_.
MovingTooltip* MovingTooltip::followToolTip(QWidget* target, TextOptions options) {
    MovingTooltip* tooltip = text(target, target ? target->toolTip() : QString(), options);
    if (tooltip == nullptr) return nullptr;
    tooltip->setProperty("followsToolTip", true);
    return tooltip;
}

MovingTooltip* MovingTooltip::followToolTip(QWidget* target, ProviderContainer* container) {
    TextOptions options;
    options.container = container;
    return followToolTip(target, options);
}

MovingTooltip* MovingTooltip::framed(QWidget* target, ContentFactory content, FramedOptions options) {
    // Returns before attach, so a tooltip the target already has is kept.
    if (!content) return nullptr;
    MovingTooltip* tooltip = attach(target, nullptr, options.builtOnShowing,
                                    Options{options.position, options.showDelay, options.container});
    if (tooltip == nullptr) return nullptr;
    tooltip->content_ = [tooltip, content = std::move(content), options]() -> QWidget* {
        QWidget* inner = content();
        if (inner == nullptr) return nullptr;
        // Container and theme are looked up at each showing, not when attaching, so a target may
        // be put under its wrapper later.
        ProviderContainer* container = tooltip->frameContainer();
        const HalyxThemeData theme = tooltipThemeData(container);
        TooltipFrame::Style style;
        style.padding = options.padding;
        style.backgroundColor = options.backgroundColor;
        style.borderColor = tooltipWarningBorderColor(theme.colorScheme, options.warningLevel);
        return new TooltipFrame(inner, style, container);
    };
    return tooltip;
}

// Shared by the starsector tooltips and by callers that build a card themselves. `content` must
// not be null, and it ends up inside the returned frame.
TooltipFrame* inGameStyleFrame(QWidget* content, ProviderContainer* container) {
    const TooltipFrameColors colors = starsectorTooltipColors(tooltipThemeData(container));
    if (colors.text) {
        // The body text of the content, recoloured for contrast with the card.
        QPalette palette = content->palette();
        palette.setColor(QPalette::WindowText, *colors.text);
        palette.setColor(QPalette::Text, *colors.text);
        // Through the palette, so parts that set their own colour (a title) keep it.
        content->setPalette(palette);
    }
    TooltipFrame::Style style;
    style.backgroundColor = colors.background;
    style.borderColor = colors.border;
    return new TooltipFrame(content, style, container);
}

MovingTooltip* MovingTooltip::starsector(QWidget* target, ContentFactory content, ProviderContainer* container) {
    if (!content) return nullptr;
    MovingTooltip* tooltip = attach(target, nullptr, /*builtOnShowing=*/true,
                                    Options{TooltipPosition::bottomRight, std::nullopt, container});
    if (tooltip == nullptr) return nullptr;
    tooltip->content_ = [tooltip, content = std::move(content)]() -> QWidget* {
        QWidget* inner = content();
        // A builder may decide at showing time that there is nothing to show.
        if (inner == nullptr) return nullptr;
        return inGameStyleFrame(inner, tooltip->frameContainer());
    };
    return tooltip;
}

MovingTooltip* MovingTooltip::image(QWidget* target, const QString& path) {
    // Without a file at the path nothing is attached, and an existing tooltip stays.
    if (target == nullptr || path.isEmpty() || !QFileInfo(path).isFile()) return nullptr;
    MovingTooltip* tooltip = attach(target, nullptr, /*builtOnShowing=*/false, Options{});
    // Only the header is read here; the pixels are decoded off this thread.
    tooltip->content_ = [path]() -> QWidget* { return new ImageTooltipCard(path, QImageReader(path).size()); };
    return tooltip;
}

MovingTooltip* MovingTooltip::of(const QWidget* target) {
    if (target == nullptr) return nullptr;
    // Looks at direct children only, so a tooltip attached to a widget inside the target is not
    // mistaken for the target's own.
    return target->findChild<MovingTooltip*>(QString(), Qt::FindDirectChildrenOnly);
}

// The container given in the options wins, then the nearest wrapper's. Null means a frame in the
// application palette's colours without glitter.
ProviderContainer* MovingTooltip::frameContainer() const {
    if (options_.container != nullptr) return options_.container;
    auto* wrapper = HideTooltipsWhileScrolling::of(target_);
    return wrapper != nullptr ? wrapper->container() : nullptr;
}

void MovingTooltip::setText(const QString& text) {
    if (text == text_) return;
    // Stored even while nothing is shown, so the next showing uses it; a card on screen is rebuilt
    // at once.
    text_ = text;
    rebuildIfShown();
}

void MovingTooltip::rebuildIfShown() {
    if (!isShown()) return;
    const bool wasBlocked = blocked_;
    // Deletes the old card and builds a new one at the last pointer position. If the new text is
    // blank, the old card simply goes.
    showTooltip();
    blocked_ = wasBlocked;
}

std::chrono::milliseconds MovingTooltip::effectiveShowDelay() const {
    return effectiveTooltipShowDelay(options_.showDelay, builtOnShowing_);
}

bool MovingTooltip::isHovered() const { return TooltipScrollCoordinator::instance().hovered_.contains(this); }

// Finds the nearest enclosing tooltip and counts the levels: a target inside two other targets
// gets depth 3. Runs on every enter, since parents and their tooltips may have changed since the
// last one. A window's own tooltip counts, but nothing beyond it.
void MovingTooltip::findParent() {
    parent_ = nullptr;
    depth_ = 1;
    if (!target_) return;
    for (QWidget* widget = target_->parentWidget(); widget != nullptr; widget = widget->parentWidget()) {
        if (MovingTooltip* enclosing = of(widget)) {
            if (!parent_) parent_ = enclosing;
            ++depth_;
        }
        if (widget->isWindow()) break;
    }
}

// Pointer positions are kept in window coordinates. The overlay covers the window exactly, so
// placeEntry can use them there unchanged.
QPoint MovingTooltip::toWindow(QPointF local) const {
    if (!target_) return local.toPoint();
    return target_->mapTo(target_->window(), local.toPoint());
}

void MovingTooltip::pointerEntered(QPoint windowPosition) {
    auto& coordinator = TooltipScrollCoordinator::instance();
    // Registered even while blocked, so that the coordinator knows every tooltip under the pointer
    // when scrolling stops.
    if (!coordinator.hovered_.contains(this)) coordinator.hovered_.append(this);
    findParent();
    pressedSinceEnter_ = false;
    if (!blocked_) scheduleShowTooltip(windowPosition);
}

void MovingTooltip::pointerMoved(QPoint windowPosition) {
    // A move without a recorded enter, for example when a drag that had left comes back, counts as
    // an enter.
    if (!isHovered()) {
        pointerEntered(windowPosition);
        return;
    }
    // A card inside this one has taken over, so this one gives way.
    if (isShown() && blocked_) {
        hideTooltip();
        return;
    }
    // A visible card follows the pointer. A blocked or pressed one only records the position.
    if (isShown() || blocked_ || pressedSinceEnter_) {
        lastPointer_ = windowPosition;
        if (isShown()) placeEntry();
        return;
    }
    // Reached when nothing is shown and nothing forbids it. This is how an enclosing tooltip comes
    // back on the next move after an inner one has closed.
    scheduleShowTooltip(windowPosition);
}

void MovingTooltip::pointerExited(EntryRemoval removal) {
    TooltipScrollCoordinator::instance().hovered_.removeAll(this);
    // Ends the effect of a press, so the next visit may show the card again.
    pressedSinceEnter_ = false;
    hideTooltip(removal);
}

void MovingTooltip::pressed() {
    // Keeps further moves over the target from bringing the card back after a click, until the
    // pointer leaves or enters again.
    pressedSinceEnter_ = true;
    hideTooltip();
}

void MovingTooltip::scheduleShowTooltip(QPoint windowPosition) {
    // Recorded before the checks, so that the coordinator has a position to show at once scrolling
    // is over.
    lastPointer_ = windowPosition;
    if (blocked_ || TooltipScrollCoordinator::instance().isScrolling()) return;
    const std::chrono::milliseconds delay = effectiveShowDelay();
    // No delay means the card is built within this call, not from the event loop.
    if (delay.count() <= 0) {
        showTooltip();
        return;
    }
    // A running timer is not restarted: with a delay of 300 ms, moves at 100 and 200 ms still show
    // the card at 300. Restarting would hold it back for as long as the pointer moves.
    if (!showTimer_.isActive()) showTimer_.start(delay);
}

void MovingTooltip::showTimerFired() {
    showTimer_.stop();
    // Scrolling or an inner tooltip may have begun while the timer ran.
    if (blocked_ || TooltipScrollCoordinator::instance().isScrolling()) return;
    showTooltip();
}

void MovingTooltip::showTooltip() {
    // Comes before the checks, so a call that shows nothing still removes the old card and stops
    // the timer.
    hideTooltip();
    if (blocked_ || TooltipScrollCoordinator::instance().isScrolling() || !target_ || !content_) return;
    QWidget* window = target_->window();
    if (window == nullptr) return;
    QWidget* entry = content_();
    // Blank text and empty builders show nothing and leave an enclosing tooltip alone.
    if (entry == nullptr) return;
    // Only now is it certain that there is a card, so an empty inner tooltip never silences the
    // outer one.
    if (parent_) parent_->setTooltipBlock(true);
    // The card may lie under the pointer. If it took mouse events, the target would get a leave,
    // hide the card, get an enter and show it again.
    entry->setAttribute(Qt::WA_TransparentForMouseEvents);
    entry->setFocusPolicy(Qt::NoFocus);
    // Inserting gives the card its parent, which placeEntry needs for the available area. Setting
    // a parent also hides a widget, so it has to be shown explicitly, and only after it has been
    // placed, or it would flash in the corner.
    TooltipOverlay::of(window)->insert(entry);
    entry_ = entry;
    placeEntry();
    entry->show();
    // From here on noteScrolled can find and hide it.
    TooltipScrollCoordinator::instance().showing_.insert(this);
}

void MovingTooltip::placeEntry() {
    if (!entry_ || !target_ || !lastPointer_) return;
    const QSize area = entry_->parentWidget()->size();
    // The card may not have been shown yet, so its layout has to be brought up to date before its
    // size hint is read.
    if (QLayout* layout = entry_->layout()) layout->activate();
    // Never larger than the window. A card that wants 900 x 40 in a window of 800 x 600 becomes
    // 800 wide, and if its height depends on its width, the next line works the height out again
    // for 800, up to 600.
    QSize size = entry_->sizeHint().expandedTo(entry_->minimumSizeHint()).boundedTo(area);
    if (entry_->hasHeightForWidth()) size.setHeight(std::min(area.height(), entry_->heightForWidth(size.width())));
    entry_->resize(size);
    const QPointF at = tooltipPlacement(QSizeF(area), QSizeF(size), QPointF(*lastPointer_), options_.position);
    if (!std::isfinite(at.x()) || !std::isfinite(at.y())) {
        entry_->hide();
        return;
    }
    entry_->move(qRound(at.x()), qRound(at.y()));
}

// Cancels a pending showing as well as a visible card. With nothing on screen it still stops the
// timer and unblocks the parent, so callers need not check first.
void MovingTooltip::hideTooltip(EntryRemoval removal) {
    showTimer_.stop();
    if (entry_) {
        if (removal == EntryRemoval::deferred) {
            entry_->hide();
            // Hidden now and deleted from the event loop, for callers that are inside a walk over
            // the window's children.
            entry_->deleteLater();
        } else {
            delete entry_.data();
        }
        entry_ = nullptr;
    }
    TooltipScrollCoordinator::instance().showing_.remove(this);
    if (parent_) parent_->setTooltipBlock(false);
}

void MovingTooltip::setTooltipBlock(bool blocked) {
    // Takes effect after the current event, so the flag does not change halfway through it.
    // Requests run in the order they were made: when a card is rebuilt, the unblock from hiding
    // comes before the block from showing, and the parent ends blocked. The context object drops
    // the request if the tooltip is destroyed first.
    QTimer::singleShot(0, this, [this, blocked] { blocked_ = blocked; });
}

// Apart from Qt's own tooltip event, nothing is consumed, so the target handles its events as
// usual.
bool MovingTooltip::eventFilter(QObject* watched, QEvent* event) {
    if (watched != target_) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter: pointerEntered(toWindow(static_cast<QEnterEvent*>(event)->position())); break;
    case QEvent::HoverMove:
    case QEvent::MouseMove: {
        // A held button keeps sending moves here (and Qt its hover moves) after the pointer has
        // left: those are no visit.
        const QPointF at = event->type() == QEvent::HoverMove ? static_cast<QHoverEvent*>(event)->position()
                                                              : static_cast<QMouseEvent*>(event)->position();
        if (!target_->rect().contains(at.toPoint())) {
            if (isHovered() || isShown()) pointerExited();
            break;
        }
        pointerMoved(toWindow(at));
        break;
    }
    case QEvent::Leave: pointerExited(); break;
    case QEvent::Hide:
        // Sent while Qt walks the window's children to hide them: the entry is one of those
        // children, so it may only go once that walk is over.
        pointerExited(EntryRemoval::deferred);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: pressed(); break;
    case QEvent::ToolTipChange:
        // Tooltips with a fixed text ignore changes to the target's tooltip property.
        if (property("followsToolTip").toBool()) setText(target_->toolTip());
        break;
    // The moving tooltip replaces Qt's own.
    case QEvent::ToolTip: return true;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

// ---- TooltipOverlay ----------------------------------------------------------------------------

TooltipOverlay::TooltipOverlay(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("tooltipOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window->rect());
    window->installEventFilter(this);
    hide();
}

TooltipOverlay* TooltipOverlay::find(const QWidget* window) {
    if (window == nullptr) return nullptr;
    return window->findChild<TooltipOverlay*>(QString(), Qt::FindDirectChildrenOnly);
}

// Makes the overlay on first use, so a window has at most one and gets none until a card is shown
// in it.
TooltipOverlay* TooltipOverlay::of(QWidget* window) {
    if (TooltipOverlay* overlay = find(window)) return overlay;
    return new TooltipOverlay(window);
}

void TooltipOverlay::insert(QWidget* entry) {
    // The overlay now owns the card, so closing the window destroys a card that is still shown.
    entry->setParent(this);
    setGeometry(parentWidget()->rect());
    show();
    // Widgets added to the window later stack above older ones.
    raise();
}

QList<QWidget*> TooltipOverlay::entries() const {
    // Relies on the overlay having no widget children but cards; a helper widget added here would
    // count as one and keep the overlay visible.
    return findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

bool TooltipOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void TooltipOverlay::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    // Out of the way of painting while it holds nothing.
    if (event->removed() && entries().isEmpty()) hide();
}

// ---- TooltipScrollCoordinator ----------------------------------------------------------------

TooltipScrollCoordinator::TooltipScrollCoordinator() {
    stopTimer_.setSingleShot(true);
    stopTimer_.setTimerType(Qt::PreciseTimer);
    connect(&stopTimer_, &QTimer::timeout, this, &TooltipScrollCoordinator::onScrollingStopped);
}

TooltipScrollCoordinator& TooltipScrollCoordinator::instance() {
    // Created on first use and never deleted, so tooltips destroyed late during shutdown can still
    // sign off from it.
    static auto* coordinator = new TooltipScrollCoordinator();
    return *coordinator;
}

void TooltipScrollCoordinator::noteScrolled() {
    // Set before the cards are hidden, so nothing can schedule a new one in the meantime.
    scrolling_ = true;
    // Each report starts the wait afresh, so scrolling counts as over only when the settle time
    // has passed without another one.
    stopTimer_.start(tooltipScrollSettleTime);
    // Hiding removes from the set.
    const QSet<MovingTooltip*> shown = showing_;
    for (MovingTooltip* tooltip : shown) tooltip->hideTooltip();
}

void TooltipScrollCoordinator::onScrollingStopped() {
    stopTimer_.stop();
    // Has to be cleared first, because scheduleShowTooltip does nothing while scrolling.
    scrolling_ = false;
    // Nested targets are all hovered at once: with depths 1, 2 and 3 under the pointer, the one at
    // 3 is chosen. On equal depth the one entered first stays.
    MovingTooltip* deepest = nullptr;
    for (MovingTooltip* tooltip : std::as_const(hovered_)) {
        if (deepest == nullptr || tooltip->depth() > deepest->depth()) deepest = tooltip;
    }
    // Uses the last recorded position and waits the tooltip's normal delay again.
    if (deepest != nullptr && deepest->lastPointerPosition())
        deepest->scheduleShowTooltip(*deepest->lastPointerPosition());
}

// ---- HideTooltipsWhileScrolling ----------------------------------------------------------------

HideTooltipsWhileScrolling::HideTooltipsWhileScrolling(QWidget* root, ProviderContainer* container)
    : QObject(root), root_(root), container_(container) {
    setObjectName(QStringLiteral("hideTooltipsWhileScrolling"));
    watchScrollBars(root);
    // Scroll bars made later (pages built on first show, dialogs) are caught when polished.
    qApp->installEventFilter(this);
}

HideTooltipsWhileScrolling::~HideTooltipsWhileScrolling() { qApp->removeEventFilter(this); }

HideTooltipsWhileScrolling* HideTooltipsWhileScrolling::wrap(QWidget* root, ProviderContainer* container) {
    if (root == nullptr) return nullptr;
    delete root->findChild<HideTooltipsWhileScrolling*>(QString(), Qt::FindDirectChildrenOnly);
    return new HideTooltipsWhileScrolling(root, container);
}

// The widget's own wrapper comes first, then those of its parents. The walk does not stop at a
// window, so a dialog whose parent lies in a wrapped tree finds that wrapper too.
HideTooltipsWhileScrolling* HideTooltipsWhileScrolling::of(const QWidget* widget) {
    for (const QWidget* at = widget; at != nullptr; at = at->parentWidget()) {
        if (auto* wrapper = at->findChild<HideTooltipsWhileScrolling*>(QString(), Qt::FindDirectChildrenOnly)) {
            return wrapper;
        }
    }
    return nullptr;
}

// Follows parents across windows as well, so the scroll bars of a dialog opened from inside the
// root are covered.
bool HideTooltipsWhileScrolling::covers(const QWidget* widget) const {
    for (const QWidget* at = widget; at != nullptr; at = at->parentWidget()) {
        if (at == root_) return true;
    }
    return false;
}

void HideTooltipsWhileScrolling::watchScrollBars(QWidget* widget) {
    QList<QScrollBar*> bars = widget->findChildren<QScrollBar*>();
    // findChildren leaves out the widget itself, and the event filter passes the bar directly.
    if (auto* bar = qobject_cast<QScrollBar*>(widget)) bars << bar;
    for (QScrollBar* bar : std::as_const(bars)) {
        // A bar found in the first sweep may be polished later and arrive here again; the mark
        // keeps it from being connected twice.
        if (bar->property(scrollWatchedProperty).toBool()) continue;
        bar->setProperty(scrollWatchedProperty, true);
        // Any change of value counts as scrolling, whether from the wheel, a drag or a value set
        // by code.
        connect(bar, &QAbstractSlider::valueChanged, this, [] { TooltipScrollCoordinator::instance().noteScrolled(); });
    }
}

bool HideTooltipsWhileScrolling::eventFilter(QObject* watched, QEvent* event) {
    // As a filter on the application this sees the events of its other objects too, so the cheap
    // type test comes first. The cast below relies on isWidgetType.
    if (event->type() == QEvent::Polish && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // Parents are walked only for scroll bars, and bars outside the root are left alone.
        if (qobject_cast<QScrollBar*>(widget) != nullptr && covers(widget)) watchScrollBars(widget);
    }
    return QObject::eventFilter(watched, event);
}

#include "moc_moving_tooltip.cpp"
