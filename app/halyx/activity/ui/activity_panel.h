#pragma once

// The "Installation Activity" panel: what runs now (batch entries and downloads) and the
// finished activities grouped by day, each group collapsible, with the pin button and
// "Clear All". The shell places it beside the pages or over them. Its tiles are also what the
// activity button's popup and tooltip show.

#include "halyx/activity/activity_history.h"
#include "halyx/activity/activity_state.h"
#include "models/mod.h"
#include "widgets/context_menu/context_menu.h"

#include <QDateTime>
#include <QFrame>
#include <QColor>
#include <QSet>

#include <functional>

class ProviderContainer;
class QVBoxLayout;

// One finished activity. With `showActions` false (the tooltip) it has no buttons at all.
// Clear runs `onDismiss` when given, else removes the entry from the history.
class CompletedActivityTile final : public QFrame {
    Q_OBJECT
public:
    CompletedActivityTile(ProviderContainer& container, ActivityHistoryEntry entry, bool showActions,
                          std::function<void()> onDismiss = {}, QWidget* parent = nullptr);
    const ActivityHistoryEntry& entry() const { return entry_; }
    // The source icon's tooltip.
    QString sourceText() const { return sourceText_; }
    // The game-version tint of the installed mod: none when it fits the game or is not found.
    std::optional<QColor> tint() const { return tint_; }
    // The mods page's menu of the installed mod; none when the mod is not installed.
    std::optional<ContextMenu> buildContextMenu();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ProviderContainer& container_;
    ActivityHistoryEntry entry_;
    bool hovered_ = false;
    QString variantFolder_;
    QString sourceText_;
    std::optional<QColor> tint_;
    std::optional<Mod> mod_;
};

// One running entry of the download list (a download or an installation-only entry), with its
// cancel button when `onCancel` is given.
class InProgressActivityTile final : public QFrame {
    Q_OBJECT
public:
    InProgressActivityTile(const ActivityEntry& entry, std::function<void()> onCancel, QWidget* parent = nullptr);
};

// One running entry of the batch installer without an entry of the download list: its step
// (queued, scanning, extracting) and, while extracting, the installer's progress.
class BatchEntryTile final : public QFrame {
    Q_OBJECT
public:
    explicit BatchEntryTile(const ActivityEntry& entry, QWidget* parent = nullptr);
};

class ActivityPanel final : public QFrame {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    explicit ActivityPanel(ProviderContainer& container, QWidget* parent = nullptr, Clock clock = {});

    // Collapses or expands a day group (as a click on its header does).
    void toggleGroup(const QString& label);
    // Rebuilds now (the panel also does so on every change and every 30 seconds).
    void rebuild();

private:
    void confirmClearAll();

    ProviderContainer& container_;
    Clock clock_;
    QVBoxLayout* body_ = nullptr;
    QSet<QString> collapsed_;
    bool rebuildScheduled_ = false;
};
