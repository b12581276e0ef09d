#pragma once

// The log analyser page: load the game's own log, pick, drop or paste one (Ctrl+V), and read
// what it says: the system, the mods the game loaded and the error lines, each copyable for a
// forum post. The page keeps its state while the shell shows another page.

#include <QWidget>

class DesktopDrop;
class ProviderContainer;
class QPushButton;
class QToolButton;

class BrannixApp final : public QWidget {
    Q_OBJECT

public:
    explicit BrannixApp(ProviderContainer& container, QWidget* parent = nullptr);

    DesktopDrop* desktopDrop() const { return drop_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void recolour();
    void showState();
    void openLogFile();
    void pickLogFile();
    void placeUploadButton();

    ProviderContainer& container_;
    QPushButton* loadMyLog_ = nullptr;
    QPushButton* copyAll_ = nullptr;
    QPushButton* openLogFile_ = nullptr;
    QToolButton* upload_ = nullptr;
    DesktopDrop* drop_ = nullptr;
};

QWidget* createBrannixPage(ProviderContainer& container);
