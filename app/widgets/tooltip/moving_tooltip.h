#pragma once

// Hover hints that follow the pointer. Any widget gets one with one call:
//
//     MovingTooltip::text(button, appText("toolbar.settings"_msg));
//     MovingTooltip::framed(row, [mod] { return buildModSummary(mod); });  // built on showing
//     MovingTooltip::followToolTip(button);  // shows the widget's own toolTip() text
//
// The tooltip is drawn in the target window's tooltip overlay, next to the pointer, ignoring
// pointer input (the control under it keeps the hover), kept inside the window. It
// hides when the pointer leaves, on a press, and while any list of the window scrolls.
// Tooltips nest: only the innermost one under the pointer shows.

#include "themes/tooltip_colors.h"
#include "utils/tooltip_placement.h"

#include <QList>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class GlitterBackground;
class ProviderContainer;

// The theme a tooltip of `context` draws with: the container's active theme when it has
// loaded, else one made from the application palette.
HalyxThemeData tooltipThemeData(ProviderContainer* container);

// The card every tooltip is drawn in: background and a 1-wide border with corners of radius 6,
// a soft shadow, and the padded content over the animated background of the tooltip location
// (when the theme modifiers want one there). With the theme's rainbow accent, the padded
// content sits on the background colour inside a faint rainbow ring.
class TooltipFrame final : public QWidget {
    Q_OBJECT

public:
    struct Style {
        QMargins padding{8, 8, 8, 8};
        // None: the theme's card colour.
        std::optional<QColor> backgroundColor;
        // None: the theme's secondary colour.
        std::optional<QColor> borderColor;
    };

    // Without a container there is no animated background and the colours come from the
    // application palette.
    TooltipFrame(QWidget* content, Style style, ProviderContainer* container, QWidget* parent = nullptr);
    ~TooltipFrame() override;
    Q_DISABLE_COPY_MOVE(TooltipFrame)

    QColor backgroundColor() const { return background_; }
    QColor borderColor() const { return border_; }
    bool hasRainbowBorder() const { return rainbow_; }
    // Null when the frame has no container to follow.
    GlitterBackground* glitterBackground() const { return glitter_; }
    QWidget* content() const { return content_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* content_;
    QColor background_;
    QColor border_;
    bool rainbow_ = false;
    GlitterBackground* glitter_ = nullptr;
};

// The game-style card around `content`: the lowest surface container at alpha 230, a secondary
// border at alpha 150, the body text recoloured for contrast. Game-style tooltips show in it.
TooltipFrame* inGameStyleFrame(QWidget* content, ProviderContainer* container);

// The layer above a window's pages that holds the window's shown tooltips. It covers the whole
// window and takes no pointer input, so a tooltip never takes the hover from the control under
// it; it is made with the window's first tooltip and shows only while it holds one.
class TooltipOverlay final : public QWidget {
    Q_OBJECT

public:
    // The window's overlay, made on first use.
    static TooltipOverlay* of(QWidget* window);
    // The window's overlay, or null when none was made yet.
    static TooltipOverlay* find(const QWidget* window);

    Q_DISABLE_COPY_MOVE(TooltipOverlay)

    // Puts `entry` on the overlay, above everything else of the window.
    void insert(QWidget* entry);
    QList<QWidget*> entries() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    explicit TooltipOverlay(QWidget* window);
};

struct MovingTooltipOptions {
    TooltipPosition position = TooltipPosition::bottomRight;
    // None: no wait for ready-made content, 100 ms for content built on showing.
    std::optional<std::chrono::milliseconds> showDelay;
    // The state whose theme and background settings the frame follows; none: the one of
    // the nearest HideTooltipsWhileScrolling around the target.
    ProviderContainer* container = nullptr;
};

struct TextTooltipOptions {
    // Wraps the text to at most this width.
    std::optional<int> maxWidth;
    TooltipWarningLevel warningLevel = TooltipWarningLevel::none;
    ProviderContainer* container = nullptr;
};

struct FramedTooltipOptions {
    std::optional<QColor> backgroundColor;
    QMargins padding{8, 8, 8, 8};
    TooltipPosition position = TooltipPosition::bottomRight;
    std::optional<std::chrono::milliseconds> showDelay;
    TooltipWarningLevel warningLevel = TooltipWarningLevel::none;
    // False: `content` counts as ready-made (no default wait).
    bool builtOnShowing = true;
    ProviderContainer* container = nullptr;
};

class MovingTooltip final : public QObject {
    Q_OBJECT

public:
    // Makes the tooltip's content; called each time the tooltip shows. May return null (no
    // tooltip this time).
    using ContentFactory = std::function<QWidget*()>;

    using Options = MovingTooltipOptions;
    using TextOptions = TextTooltipOptions;
    using FramedOptions = FramedTooltipOptions;

    // The plain form: the content as the factory makes it (the caller frames it). Attaching
    // to a widget that has a tooltip replaces that tooltip.
    static MovingTooltip* attach(QWidget* target, ContentFactory content, bool builtOnShowing, Options options = {});
    // A text in the theme's small body style, in a frame with 8 inside; blank text shows
    // nothing. Ready-made, so it shows at once.
    static MovingTooltip* text(QWidget* target, const QString& text, TextOptions options = {});
    // Like `text`, with the text read from the target's toolTip() each time it shows (and
    // refreshed while shown); Qt's own tooltip of the target no longer appears.
    static MovingTooltip* followToolTip(QWidget* target, TextOptions options = {});
    static MovingTooltip* followToolTip(QWidget* target, ProviderContainer* container);
    // The content in a TooltipFrame with `padding` and `backgroundColor`, and the warning
    // border of `text`.
    static MovingTooltip* framed(QWidget* target, ContentFactory content, FramedOptions options = {});
    // A tooltip in the game's style, built each time it shows (after 100 ms): a frame with 8
    // inside in the lowest surface container at alpha 230 with a secondary border at alpha
    // 150, the body text recoloured for contrast.
    static MovingTooltip* starsector(QWidget* target, ContentFactory content, ProviderContainer* container = nullptr);
    // The image file itself on a near-black card, fitted inside 512 by 512, with the file's
    // name below it. Null (no tooltip) when no file exists at `path`. Shows at once; the
    // picture is decoded off the UI thread and appears when ready.
    static MovingTooltip* image(QWidget* target, const QString& path);

    // The tooltip attached to `target`, or null.
    static MovingTooltip* of(const QWidget* target);

    ~MovingTooltip() override;
    Q_DISABLE_COPY_MOVE(MovingTooltip)

    // Changes the text of a text tooltip; a shown one is rebuilt.
    void setText(const QString& text);
    QString text() const { return text_; }

    QWidget* target() const { return target_; }
    std::chrono::milliseconds effectiveShowDelay() const;
    bool isShown() const { return !entry_.isNull(); }
    bool isShowPending() const { return showTimer_.isActive(); }
    bool isBlocked() const { return blocked_; }
    bool isHovered() const;
    int depth() const { return depth_; }
    MovingTooltip* parentTooltip() const { return parent_; }
    // The entry on the window's overlay (the content, framed), or null while hidden.
    QWidget* overlayEntry() const { return entry_; }
    std::optional<QPoint> lastPointerPosition() const { return lastPointer_; }
    // The state the frame draws with: the given one, else the nearest wrapper's.
    ProviderContainer* frameContainer() const;

    // The pointer tracking; the target's events call these with the pointer in window
    // coordinates.
    void pointerEntered(QPoint windowPosition);
    void pointerMoved(QPoint windowPosition);
    // Whether the shown entry is deleted now or after the current events.
    enum class EntryRemoval { now, deferred };
    void pointerExited(EntryRemoval removal = EntryRemoval::now);
    void pressed();

    // Stores the position and shows now, or after the delay (a running wait is not
    // restarted); nothing while blocked or while a list scrolls.
    void scheduleShowTooltip(QPoint windowPosition);
    void hideTooltip(EntryRemoval removal = EntryRemoval::now);
    // A nested tooltip of this one shows (true) or hid (false); takes effect after the
    // current events.
    void setTooltipBlock(bool blocked);
    // What the show timer does when it fires; tests drive it directly.
    void showTimerFired();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MovingTooltip(QWidget* target, ContentFactory content, bool builtOnShowing, Options options);

    void showTooltip();
    void placeEntry();
    void findParent();
    QPoint toWindow(QPointF local) const;
    void rebuildIfShown();

    QPointer<QWidget> target_;
    ContentFactory content_;
    bool builtOnShowing_;
    Options options_;
    QString text_;
    QPointer<QWidget> entry_;
    QTimer showTimer_;
    QPointer<MovingTooltip> parent_;
    int depth_ = 1;
    bool blocked_ = false;
    // A press hides the tooltip until the pointer leaves the control.
    bool pressedSinceEnter_ = false;
    std::optional<QPoint> lastPointer_;
};

// The one coordinator of all tooltips: which are shown, which are hovered, and whether a list
// is scrolling. A scroll hides every shown tooltip; 200 ms after the last scroll the deepest
// hovered tooltip is scheduled again at its last pointer position.
class TooltipScrollCoordinator final : public QObject {
    Q_OBJECT

public:
    static TooltipScrollCoordinator& instance();
    Q_DISABLE_COPY_MOVE(TooltipScrollCoordinator)

    void noteScrolled();
    // What the stop timer does when it fires; tests drive it directly.
    void onScrollingStopped();

    bool isScrolling() const { return scrolling_; }
    bool isStopPending() const { return stopTimer_.isActive(); }
    const QSet<MovingTooltip*>& showing() const { return showing_; }
    const QList<MovingTooltip*>& hovered() const { return hovered_; }

private:
    TooltipScrollCoordinator();
    friend class MovingTooltip;

    QSet<MovingTooltip*> showing_;
    QList<MovingTooltip*> hovered_;
    bool scrolling_ = false;
    QTimer stopTimer_;
};

// Wraps a screen: whenever a scroll bar inside it (or inside a window opened over it) moves,
// tooltips hide until scrolling has stopped. The application root wraps everything in one.
// It also names the state (container) whose theme the tooltips inside it draw with.
class HideTooltipsWhileScrolling final : public QObject {
    Q_OBJECT

public:
    static HideTooltipsWhileScrolling* wrap(QWidget* root, ProviderContainer* container = nullptr);
    // The nearest wrapper around `widget`, following parents across windows; null if none.
    static HideTooltipsWhileScrolling* of(const QWidget* widget);

    ~HideTooltipsWhileScrolling() override;
    Q_DISABLE_COPY_MOVE(HideTooltipsWhileScrolling)

    ProviderContainer* container() const { return container_; }
    QWidget* root() const { return root_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HideTooltipsWhileScrolling(QWidget* root, ProviderContainer* container);
    void watchScrollBars(QWidget* widget);
    bool covers(const QWidget* widget) const;

    QWidget* root_;
    ProviderContainer* container_;
};
