#pragma once

// The dashboard's compact mod list: how many mods are enabled, a filter, the enabled filter
// and the sort, the update section with "Update All", and one click to enable or disable a mod.
// Only the rows in view exist as widgets, so a keystroke in the filter over a thousand mods
// builds a screenful at most.

#include "dashboard/dashboard_mod_list.h"
#include "widgets/context_menu/context_menu.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class ContextMenuRoute;
class OxleGridScrollView;
class ProviderContainer;
class QAction;
class QLabel;
class QLineEdit;
class QStackedLayout;
class QToolButton;
struct Settings;

class ModListMini final : public QWidget {
    Q_OBJECT

public:
    explicit ModListMini(ProviderContainer& container, QWidget* parent = nullptr);

    // The load order as the game sorts it, for the mods page too.
    static QString modLoadOrderSettingExplanation();

    QLabel* countLabel() const { return count_; }
    QLineEdit* filterField() const { return filter_; }
    QToolButton* enabledFilterButton() const { return enabledFilterButton_; }
    QToolButton* sortButton() const { return sort_; }
    QToolButton* copyButton() const { return copy_; }
    QToolButton* settingsButton() const { return settings_; }
    // The sort or settings menu while it is open, else null.
    ContextMenuRoute* openedMenu() const;
    OxleGridScrollView* list() const { return list_; }
    // The list's place: the rows, the progress circle while the mods load, or the error.
    QWidget* listArea() const { return listArea_; }
    const DashboardModListRows& rows() const { return rows_; }
    // The texts of the rows as shown (headings, then mods' names and versions).
    QStringList rowTexts() const;
    // The widget of a row while it is in view (a `ModListBasicEntry` for a mod), else null.
    QWidget* rowWidget(int row) const;
    // The click on a mod's row (what a mouse click does).
    void clickRow(int row);
    // Asks "Download updates for {n} mods?" and starts the downloads when confirmed.
    void updateAll();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    // The inputs of the rows' looks changed: rows in view are built again.
    void rowsChanged();
    QWidget* buildRow(int index);
    QWidget* buildUpdatesHeader();
    bool gameRunning() const;
    // The menus' entries, made when they open, so that the settings' checks show their values.
    ContextMenuEntries sortMenuEntries();
    ContextMenuEntries settingsMenuEntries();
    // A menu choice that writes one change of the settings.
    std::function<void()> settingsChange(std::function<void(Settings&)> change);
    void openMenuBelow(QToolButton* button, ContextMenuEntries entries);

    ProviderContainer& container_;
    std::optional<bool> enabledFilter_;
    QString query_;
    DashboardModListRows rows_;
    std::uint64_t rowsRevision_ = 1;
    bool fadedIn_ = false;
    bool staleWhileHidden_ = false;
    // Whether the list follows the VRAM estimates: from the first time it is sorted by them.
    bool watchingVram_ = false;
    QWidget* top_ = nullptr;
    QLabel* count_ = nullptr;
    QToolButton* copy_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QAction* searchIcon_ = nullptr;
    QToolButton* enabledFilterButton_ = nullptr;
    QToolButton* sort_ = nullptr;
    QToolButton* settings_ = nullptr;
    QPointer<ContextMenuRoute> openMenu_;
    QWidget* listArea_ = nullptr;
    QStackedLayout* listStates_ = nullptr;
    QLabel* error_ = nullptr;
    OxleGridScrollView* list_ = nullptr;
};
