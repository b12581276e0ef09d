#pragma once

// The dashboard's compact mod list: how many mods are enabled, a filter, the enabled filter
// and the sort, the update section with "Update All", and one click to enable or disable a mod.

#include "dashboard/dashboard_mod_list.h"

#include <QWidget>

#include <optional>

class ProviderContainer;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QToolButton;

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
    QListWidget* list() const { return list_; }
    const DashboardModListRows& rows() const { return rows_; }
    // The texts of the rows as shown (headings, then mods' names).
    QStringList rowTexts() const;
    // The click on a row (what a mouse click does).
    void clickRow(int row);
    // Asks "Download updates for {n} mods?" and starts the downloads when confirmed.
    void updateAll();

private:
    void rebuild();
    void toggleMod(const Mod& mod);
    bool gameRunning() const;

    ProviderContainer& container_;
    std::optional<bool> enabledFilter_;
    QString query_;
    DashboardModListRows rows_;
    QLabel* count_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QToolButton* enabledFilterButton_ = nullptr;
    QToolButton* sort_ = nullptr;
    QToolButton* settings_ = nullptr;
    QListWidget* list_ = nullptr;
};
