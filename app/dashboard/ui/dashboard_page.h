#pragma once

// The dashboard, the shell's first page: the launch card with the display settings and the
// collapsible RAM and game settings, the game log's errors below it, and on the right the
// compact mod list.

#include <QWidget>

#include <functional>

class GameLogPanel;
class HalyxExpansionTile;
class LaunchWithSettings;
class ModListMini;
class ProviderContainer;
class QLabel;

// What the dashboard shows of other features: the shell fills it (ui/page_parts.h), so the page
// includes no other feature's widgets. A part left empty leaves its place empty.
struct DashboardParts {
    // The launch card's launch button.
    std::function<QWidget*()> launchButton;
    // The RAM card beside the game settings card.
    std::function<QWidget*()> ramCard;
};

// The RAM card beside the game settings card; "Game directory not set." without a game folder.
class GamePerformanceWidget final : public QWidget {
    Q_OBJECT

public:
    explicit GamePerformanceWidget(ProviderContainer& container, const std::function<QWidget*()>& ramCard = {},
                                   QWidget* parent = nullptr);
};

class Dashboard final : public QWidget {
    Q_OBJECT

public:
    explicit Dashboard(ProviderContainer& container, DashboardParts parts = {}, QWidget* parent = nullptr);

    QWidget* launchCard() const { return launchCard_; }
    LaunchWithSettings* launchWithSettings() const { return launch_; }
    HalyxExpansionTile* performanceSection() const { return section_; }
    QLabel* sectionIcon() const { return sectionIcon_; }
    ModListMini* modList() const { return modList_; }
    GameLogPanel* gameLog() const { return gameLog_; }

private:
    void showGameState();
    void showRam();

    ProviderContainer& container_;
    QWidget* launchCard_ = nullptr;
    LaunchWithSettings* launch_ = nullptr;
    HalyxExpansionTile* section_ = nullptr;
    QLabel* sectionIcon_ = nullptr;
    ModListMini* modList_ = nullptr;
    GameLogPanel* gameLog_ = nullptr;
};
