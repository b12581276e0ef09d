#pragma once

// The two top bars. The full top bar (top-toolbar layout) holds the brand, the launch button,
// the page navigation in the user's order and every action button; the compact top bar
// (sidebar layout) holds the brand and the action buttons, the sidebar carrying the rest.

#include "halyx/halyx_tools.h"
#include "halyx/shell/nav_order.h"
#include "halyx/settings/settings.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>

class ActivityIconButton;
class GlitterBackground;
class ProviderContainer;
class QHBoxLayout;
class QScrollArea;
class SettingsNavButton;

// The horizontal scroll position of the top bars' strips. The shell owns it and hands the same
// one to whichever bar it shows, so the position outlives the bars. The strips scroll from the
// right: the position is the distance from the right end, 0 showing the right end.
class StripScrollController final : public QObject {
    Q_OBJECT
public:
    explicit StripScrollController(QObject* parent = nullptr) : QObject(parent) {}
    Q_DISABLE_COPY_MOVE(StripScrollController)
    int offsetFromEnd() const { return offsetFromEnd_; }
    // Scrolls the attached strip (negative counts as 0; the strip stops at its left end).
    void jumpTo(int offsetFromEnd);
signals:
    void offsetChanged(int offsetFromEnd);
private:
    int offsetFromEnd_ = 0;
};

// A strip of widgets that keeps its content at the right end: when the window is narrow, the
// leftmost items are the ones scrolled out of view. Without a controller it keeps its own.
class RightAlignedStrip final : public QWidget {
    Q_OBJECT
public:
    explicit RightAlignedStrip(StripScrollController* controller = nullptr, QWidget* parent = nullptr);
    void addWidget(QWidget* widget);
    // The parent to make the strip's widgets in: a widget moved into it is styled again whole.
    QWidget* content() const { return content_; }
    QScrollArea* scrollArea() const { return scroll_; }
    StripScrollController* controller() const { return controller_; }
protected:
    void resizeEvent(QResizeEvent* event) override;
private:
    void applyOffset();
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QHBoxLayout* row_ = nullptr;
    QPointer<StripScrollController> controller_;
    bool applying_ = false;
};

// One navigation entry of the full top bar in rearrange mode: dragged by its own index and a
// drop target for the others'.
class NavDragWrapper final : public QWidget {
    Q_OBJECT
public:
    NavDragWrapper(int index, QWidget* item, std::function<void(int, int)> onDrop, QWidget* parent = nullptr);
    int index() const { return index_; }
    // The mime type that carries a dragged entry's index.
    static QString mimeType();
protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
private:
    void startDrag();
    int index_;
    std::function<void(int, int)> onDrop_;
    class QTimer* holdTimer_ = nullptr;
    bool highlighted_ = false;
};

// Dropping entry `source` on entry `target`: the dragged entry takes the target's place.
void dropNavEntry(ProviderContainer& container, int source, int target);

class FullTopBar final : public QWidget {
    Q_OBJECT

public:
    // `scrollController`: the shell's, for the strip of action buttons (none: the strip's own).
    FullTopBar(ProviderContainer& container, std::function<void(HalyxTools)> changeTab, QWidget* parent = nullptr,
               StripScrollController* scrollController = nullptr);

    void setCurrentPage(HalyxTools tool);
    // The navigation items, left to right: page names and "|" for the divider.
    QStringList navigationItems() const;
    QWidget* navigationArea() const { return navArea_; }
    GlitterBackground* background() const { return background_; }
    RightAlignedStrip* strip() const { return strip_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildNavigation();
    // The rearrange mode's line and done button in the theme in force.
    void styleDragParts();

    ProviderContainer& container_;
    std::function<void(HalyxTools)> changeTab_;
    HalyxTools currentPage_ = HalyxTools::dashboard;
    NavOrderState navState_;
    bool dragPartsStyled_ = false;
    bool isDebugMode_ = false;
    bool showChatbot_ = false;
    QWidget* navArea_ = nullptr;
    QHBoxLayout* navLayout_ = nullptr;
    QWidget* doneButton_ = nullptr;
    QWidget* rearrangeLine_ = nullptr;
    SettingsNavButton* settingsButton_ = nullptr;
    GlitterBackground* background_ = nullptr;
    RightAlignedStrip* strip_ = nullptr;
};

class CompactTopBar final : public QWidget {
    Q_OBJECT

public:
    explicit CompactTopBar(ProviderContainer& container, QWidget* parent = nullptr,
                           StripScrollController* scrollController = nullptr);
    GlitterBackground* background() const { return background_; }
    RightAlignedStrip* strip() const { return strip_; }

private:
    GlitterBackground* background_ = nullptr;
    RightAlignedStrip* strip_ = nullptr;
};

// Whether the assistant's button is shown: forced on, or on for 1 April 2026 and it is that day.
bool isChatbotShown(const Settings& settings, const QDate& today);

// What the bars show of the settings: the debug pages, and the assistant's button for today
// (so the date is looked at again on each settings write).
struct BarSettings {
    bool debugMode = false;
    bool chatbotShown = false;
    bool operator==(const BarSettings&) const = default;
};
BarSettings barSettings(const Settings& settings);
