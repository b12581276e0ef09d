#pragma once

// The portraits page. In viewer mode one pane lists every portrait with its filters and a
// search in the toolbar; in replacer mode the portraits the game shows stand on the left and
// the pool of candidates on the right, and a portrait dragged from the right onto one on the
// left replaces it in the game (through the companion mod, whose state the toolbar warns
// about). All state and logic is PortraitsPageController's; this is the screen.

#include "portraits/portraits_page_controller.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class CollapsedFilterButton;
class FiltersPanel;
class OverflowMenuButton;
class PortraitsGridView;
class ProviderContainer;
class QDialog;
class QLabel;
class QSlider;
class QSplitter;
class QStackedWidget;
class QToolButton;
class ViewerSearchBox;
template <class Mode>
class ModeSwitcher;

class PortraitsPage final : public QWidget {
    Q_OBJECT

public:
    explicit PortraitsPage(ProviderContainer& container, QWidget* parent = nullptr);
    ~PortraitsPage() override;
    Q_DISABLE_COPY_MOVE(PortraitsPage)

    // The toolbar's companion-mod warning, shown only while the companion mod is not enabled.
    QToolButton* companionWarning() const { return companionWarning_; }
    ModeSwitcher<PortraitsMode>* modeSwitch() const { return modeSwitch_; }
    QToolButton* refreshButton() const { return refresh_; }
    QToolButton* tutorialButton() const { return tutorial_; }
    ViewerSearchBox* searchBox(FilterPane pane) const;
    QSlider* sizeSlider() const { return size_; }
    OverflowMenuButton* moreOptions() const { return more_; }
    QLabel* countLine() const { return count_; }
    QLabel* paneCountLine(FilterPane pane) const;
    PortraitsGridView* grid(FilterPane pane) const;
    QWidget* filterSection(FilterPane pane) const;
    QToolButton* importButton() const { return import_; }
    QSplitter* splitter() const { return splitter_; }
    QWidget* loadingView() const { return loading_; }
    QWidget* errorView() const { return error_; }
    QLabel* errorText() const { return errorText_; }
    QWidget* contentView() const { return content_; }

    // "View Replacements": the dialog over the replacements as they are now.
    QDialog* showReplacementsDialog();
    void showTutorialDialog();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Pane;
    Pane& pane(FilterPane which) const;
    QWidget* buildToolbar();
    QWidget* buildArea(FilterPane which);
    void showList();
    void showState(const PortraitsPageState& state);
    // `sameImages`: the images are those last shown (a scan that reached sources without any
    // changes the state, not the images).
    void showPane(FilterPane which, const PortraitsPageState& state, bool sameImages);
    void showFilterSection(FilterPane which, const PortraitsPageState& state, bool sameImages);
    void showCompanionWarning();
    void onCompanionWarningClicked();
    void onSelectedPortraitToReplace(const Portrait& portrait);
    void takeFilterRequestSoon();
    void setSpinning(bool spinning);
    bool listIsScanning() const;
    PortraitsPageController& controller() const;

    ProviderContainer& container_;
    QStackedWidget* body_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* error_ = nullptr;
    QLabel* errorText_ = nullptr;
    QWidget* content_ = nullptr;
    QToolButton* companionWarning_ = nullptr;
    ModeSwitcher<PortraitsMode>* modeSwitch_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QToolButton* retry_ = nullptr;
    QToolButton* tutorial_ = nullptr;
    QWidget* mainSearchSlot_ = nullptr;
    QSlider* size_ = nullptr;
    OverflowMenuButton* more_ = nullptr;
    QLabel* count_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QToolButton* import_ = nullptr;
    std::unique_ptr<Pane> panes_[3];
    std::optional<PortraitsPageState> shown_;
    QList<PortraitEntry> shownImages_;
    // The state arrived while the page was hidden: shown when it is shown again.
    bool stale_ = false;
    class Spin;
    Spin* spin_ = nullptr;
    enum class CompanionState { enabled, disabled, missing };
    CompanionState companionState_ = CompanionState::enabled;
    bool companionBusy_ = false;
};

QWidget* createPortraitsPage(ProviderContainer& container, QWidget* parent = nullptr);
