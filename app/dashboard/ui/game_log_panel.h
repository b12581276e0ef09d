#pragma once

// The dashboard's game-log panel: the parsed game log reduced to its error lines, with the log
// file's name and age, "Open" and "Reload". It also starts the dashboard's one automatic read
// of the game's log: at the first moment mods are known and nobody has parsed a log yet.

#include <QWidget>

class BrannixLog;
class ProviderContainer;
class QLabel;
class QPushButton;
class TextHalyx;

class GameLogPanel final : public QWidget {
    Q_OBJECT

public:
    explicit GameLogPanel(ProviderContainer& container, QWidget* parent = nullptr);

    TextHalyx* fileLine() const { return fileLine_; }
    QPushButton* openButton() const { return open_; }
    QPushButton* reloadButton() const { return reload_; }
    QLabel* noLogLabel() const { return noLog_; }
    // The error lines of the loaded log; null while no log is loaded.
    BrannixLog* errorLines() const { return lines_; }

private:
    void showLog();
    void showFileLine();
    void loadOnceWhenModsAreKnown();

    ProviderContainer& container_;
    // Whether the automatic first load has been scheduled; never cleared.
    bool firstLoadScheduled_ = false;
    TextHalyx* fileLine_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* reload_ = nullptr;
    QWidget* body_ = nullptr;
    QLabel* noLog_ = nullptr;
    BrannixLog* lines_ = nullptr;
};
