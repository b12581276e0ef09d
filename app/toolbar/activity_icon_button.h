#pragma once

#include "halyx/activity/activity_state.h"
#include "widgets/context_menu/context_menu.h"
#include "widgets/controls/toolbar_style.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

class ProviderContainer;
class QLabel;
class QProgressBar;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

class ActivityPopup;

// The download-shaped button of both top bars: opens and closes the activity panel, shows a
// thin bar of all running downloads and installations, a badge with the finished activities
// not yet seen, the current activity in its tooltip, and a popup that opens by itself when
// an activity starts or an installation finishes.
class ActivityIconButton final : public QWidget {
    Q_OBJECT

public:
    explicit ActivityIconButton(ProviderContainer& container, QWidget* parent = nullptr);
    ~ActivityIconButton() override;

    // The button's icon in `colors`, as it is drawn (the first request) and drawn ahead.
    static QList<HalyxIconRequest> iconRequests(const ToolbarColors& colors);

    QToolButton* button() const { return button_; }
    QLabel* badge() const { return badge_; }
    QProgressBar* progressBar() const { return progress_; }
    // The popup while it is shown; null otherwise.
    ActivityPopup* popup() const { return popup_; }
    // The secondary-click menu; none while there is nothing unseen.
    std::optional<ContextMenu> buildContextMenu();
    // What the tooltip shows: the title, then the running entries' and the recent entries'
    // tiles, without buttons.
    QWidget* buildTooltipContent();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void placeMarks();
    void syncPopupVisibility();

    ProviderContainer& container_;
    QToolButton* button_ = nullptr;
    QLabel* badge_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPointer<ActivityPopup> popup_;
};

// The popup under the activity button: what is being downloaded or installed, the mods just
// installed (with "Enable All" when two or more can be enabled), and a countdown after which
// it clears its sources and so hides. The countdown pauses while the pointer is over it.
class ActivityPopup final : public QFrame {
    Q_OBJECT

public:
    ActivityPopup(ProviderContainer& container, QWidget* anchor, QWidget* parent);

    QString title() const;
    // The texts of the tiles, top to bottom.
    QStringList tileTexts() const;
    QToolButton* enableAllButton() const { return enableAll_; }
    QToolButton* closeButton() const { return close_; }
    QVariantAnimation* countdown() const { return countdown_; }
    // Follows the anchor's bottom-right corner, 4 below it.
    void place();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void rebuild();

    ProviderContainer& container_;
    QPointer<QWidget> anchor_;
    QLabel* title_ = nullptr;
    QToolButton* enableAll_ = nullptr;
    QToolButton* close_ = nullptr;
    QVBoxLayout* tiles_ = nullptr;
    QProgressBar* countdownBar_ = nullptr;
    QVariantAnimation* countdown_ = nullptr;
    QStringList enableIds_;
    int lastRecentCount_ = 0;
    int lastStartedCount_ = 0;
    bool hovered_ = false;
};

// The popup and the tooltip summarise: at most this many tiles (and lines), then "and N more";
// the panel lists everything.
inline constexpr int activitySummaryTileLimit = 6;

// One line of a tile: the entry's title and its progress or state.
QString activityTileText(const ActivityEntry& entry);
