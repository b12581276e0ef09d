#pragma once

// The scrolling part of the data grid, free of the item type: a line W wide (the content width,
// or the visible width when that is larger) that scrolls sideways, holding a header area that
// stays pinned at the top and a long list of entries below it. Only the entries in view (and a
// little around it) exist as widgets: the grid describes every entry cheaply (an identity, a
// stamp of what it shows, its height when known) and builds one when it scrolls into view. An
// entry whose identity and stamp are unchanged keeps its widget across scrolling and rebuilds;
// an entry without a known height is measured once built. Once the view has been drawn, one turn
// of the event loop builds entries only for a while, those in view first: the rest follow on the
// next turns, so scrolling far never blocks the user-interface thread for long. Meanwhile the
// view keeps its last frame: the next one shows every entry in view built, never a half-built
// view. A view drawn without entries has no frame worth keeping: the first entries in view are
// built in one go and shown by the next frame, and those around the view follow it.
//
// The keyboard: the view is one stop of the window's Tab chain with a current entry, which the
// arrow keys, Page Up/Down, Home and End move and which stays scrolled into view; Tab goes
// through the current entry's controls (left to right) and then leaves the list, Shift+Tab goes
// back. Space or Enter on the current entry reports it as activated. The controls of the entries
// are kept out of the window's own chain, so Tab never wanders through rows out of view. A
// frame in the theme's primary colour shows where the focus is.

#include "mod_manager/homebrew_grid/ui/scrollbar_config.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class OxleGridScrollController;
class QScrollBar;

class OxleGridScrollView final : public QWidget {
    Q_OBJECT

public:
    // The header area's height unless `setHeaderHeight` says otherwise.
    static constexpr int headerHeight = 30;
    static constexpr int bottomGap = 8;
    // Once the view has been drawn, one turn of the event loop builds entries for at most this
    // long (and at least one): the rest, and the entries around the view, follow on the next turns.
    static constexpr qint64 buildBudgetNs = 20'000'000;

    struct Entry {
        // Identifies the entry across rebuilds; made unique by the view when repeated.
        QString identity;
        // Changes whenever what the entry shows changes; a new stamp builds the entry again.
        std::uint64_t stamp = 0;
        // The entry's height, or none to measure the built widget.
        std::optional<int> height;
        // Used for an entry to measure until it has been built once.
        int estimatedHeight = 40;
    };
    // Builds the widget of the entry at an index of the last entry list.
    using EntryBuilder = std::function<QWidget*(int index)>;

    explicit OxleGridScrollView(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(OxleGridScrollView)

    OxleGridScrollController* vertical() const { return vertical_; }
    OxleGridScrollController* horizontal() const { return horizontal_; }

    void setScrollbarConfig(ScrollbarConfig config);
    // The width the displayed columns need; the line is at least as wide as the visible area.
    void setContentWidth(int contentWidth);
    // W: the width of the line, of every entry and of the header area.
    int lineWidth() const { return lineWidth_; }
    // The width of the visible part of the line.
    int visibleWidth() const;

    // Takes `header` (and deletes the one before); it is laid out W wide and `headerAreaHeight`
    // high.
    void setHeader(QWidget* header);
    // A list without a header sets 0: its first entry starts at the top.
    void setHeaderHeight(int height);
    int headerAreaHeight() const { return headerHeight_; }
    QWidget* header() const { return header_; }

    // Replaces the entries; widgets of entries whose identity and stamp are unchanged are kept.
    // `spentNs`: how long the caller already worked on this change in the current turn (sorting,
    // grouping); it counts against the turn's building, so a long list that took its time to
    // order leaves its rows to the next turns instead of stalling this one further.
    void setEntries(QVector<Entry> entries, EntryBuilder builder, qint64 spentNs = 0);
    int entryCount() const { return int(entries_.size()); }
    // The parent the entries' widgets live in: a builder makes its widget there, since a
    // widget made without a parent is set up as a window first. While entries are built it is
    // the holder of the entries built in that pass.
    QWidget* entryParent() const { return batch_ != nullptr ? batch_ : canvas_; }
    // Where the header is best made (see `setHeader`).
    QWidget* headerParent() const { return line_; }
    // The built widget of an entry, or null when it is not in view.
    QWidget* entryWidget(int index) const;
    // Where an entry lies on the line (before scrolling; the header area above it included).
    QRect entryRect(int index) const;
    // The indexes of the built entries, ascending.
    QVector<int> builtEntries() const;

    // The scroll bars (null for a bar the configuration leaves out).
    QScrollBar* leftVerticalBar() const { return leftBar_; }
    QScrollBar* rightVerticalBar() const { return rightBar_; }
    QScrollBar* horizontalBar() const { return bottomBar_; }
    // The widget the line scrolls in (the grid's visible area).
    QWidget* viewport() const { return viewport_; }

    // The first entry at least partly in view below the header area, or -1 without entries.
    int firstVisibleEntry() const;

    // ---- the keyboard
    // The current entry, or -1 before the list first had the focus or when it has no entries.
    int currentEntry() const;
    // Makes an entry current and scrolls it into view.
    void setCurrentEntry(int index);
    // Scrolls so that the whole entry is in view, as little as needed.
    void ensureEntryVisible(int index);
    // The controls of a built entry that Tab goes through, in the order it takes them.
    QList<QWidget*> entryControls(int index) const;
    // Takes the controls below `widget` out of the window's Tab chain (they keep their click
    // focus) and lets Enter press a focused button as Space does. Entries are taken when built;
    // a part of an entry that builds its controls again calls it for them.
    static void takeEntryControls(QWidget* widget);
    // Where the focus frame is drawn (in the viewport), or an empty rectangle while none shows.
    QRect focusFrameRect() const;

    // Whether the view shows its last frame while the entries in view are being built.
    bool isHoldingFrame() const { return frozen_; }

signals:
    void lineWidthChanged(int lineWidth);
    // Space or Enter on the current entry.
    void entryActivated(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Built {
        QPointer<QWidget> widget;
        std::uint64_t stamp = 0;
        int index = -1;
    };

    void relayout();
    void placeFrame();
    void placeEntries();
    void recomputeTops();
    int totalHeight() const;
    void retire(Built built);
    void rebindBars();
    // The entry whose widget holds `widget`, or -1.
    int entryHolding(const QWidget* widget) const;
    // The next (or previous) widget of the window's Tab chain outside this view.
    bool focusOutside(bool next);
    void followFocus(QWidget* now);
    void placeFocusFrame();
    // Moves the current entry by `steps` entries that can show (a page when `page`).
    void stepCurrent(int steps);
    // An entry's part is built again while one of its controls has the focus: the focus waits
    // on the view and goes to the control in the same place once the entry shows again.
    void restoreFocusLater(const QString& identity, int controlX);
    // Holds the view's last frame while the entries in view are not all built yet.
    void freezeFrame();
    // Whether an entry in view has no widget of its current stamp yet: a placing that only moves
    // built rows, or builds rows out of view, holds no frame.
    bool inSightNeedsBuilding() const;
    // A placing that ends with the frame still held lays the copy of the last frame over the
    // view, before the window paints again.
    void keepFrameHeld();
    void thawFrame();
    // The entry widget `widget` is (or lies in), or null.
    QWidget* entryOf(const QWidget* widget) const;
    // Each holder of entries spans the entries it shows (and takes the pointer only on them),
    // the entries laid in it at their place on the canvas; holders left with none go.
    void fitHolders();
    // The next turn places the entries again, building what this one left.
    void queueContinuation();

    OxleGridScrollController* vertical_;
    OxleGridScrollController* horizontal_;
    ScrollbarConfig config_;
    QWidget* viewport_;
    QWidget* line_;
    QWidget* canvas_;
    // Entries are built into a holder on the canvas that shows once the pass has built them all:
    // each widget shown on its own while the pointer is over the window makes Qt ask the X
    // server where the pointer is (a round trip that also waits for the drawing sent before), so
    // a pass costs one such question instead of one per entry.
    QWidget* batch_ = nullptr;
    QVector<QPointer<QWidget>> holders_;
    QPointer<QWidget> header_;
    QScrollBar* leftBar_ = nullptr;
    QScrollBar* rightBar_ = nullptr;
    QScrollBar* bottomBar_ = nullptr;
    int contentWidth_ = 0;
    int lineWidth_ = 0;
    int headerHeight_ = headerHeight;

    QVector<Entry> entries_;
    EntryBuilder builder_;
    QVector<int> heights_;
    QVector<int> tops_;
    // Heights measured so far, by identity and stamp, so a rebuild starts from them.
    QHash<QString, std::pair<std::uint64_t, int>> measured_;
    QHash<QString, Built> built_;
    // Built entries that left the view, kept a while for scrolling back.
    QVector<std::pair<QString, Built>> spare_;
    bool placing_ = false;
    // Whether the view has been drawn: from then on building entries is spread over turns.
    bool drawn_ = false;
    // Whether the last frame showed entries: a view drawn empty holds no frame for its first ones.
    bool rowsShown_ = false;
    // The entries around the view wait for the frame that shows the first ones in it.
    bool bandAfterFrame_ = false;
    bool continuationQueued_ = false;
    bool frozen_ = false;
    // The placing that finishes what an earlier one left: it also builds around the view.
    bool continuing_ = false;
    // Time already spent in this turn on the change being placed, charged to the next placing.
    qint64 carriedNs_ = 0;

    // The current entry, by identity so that it survives new entry lists.
    QString currentIdentity_;
    // An entry brought into view while entries in view were left to later turns: measured then,
    // they may move it, so it is brought into view again after each unless the view was
    // scrolled from where that left it.
    QString revealIdentity_;
    int revealOffset_ = 0;
    QWidget* focusFrame_ = nullptr;
    // The copy of the last frame shown over the entries while they are built.
    QWidget* heldFrame_ = nullptr;
    // Whether the frame is held by that copy (else by the viewport's updates turned off).
    bool heldByCopy_ = false;
    // The control the focus goes back to when its entry has been built again.
    QString restoreIdentity_;
    // The focus goes back to a control built again: the view stays where the user left it.
    bool quietFocus_ = false;
    // The focus came with a click: no frame until a key moves it.
    bool pointerFocus_ = false;
    // Where the control lay in its entry, from the left.
    int restoreControlX_ = 0;
};
