#pragma once

// A main area with a strip of vertical tabs on its right edge; a tab opens its panel between the
// area and the strip, in a split whose divider resizes the panel or, dragged below 400 pixels,
// closes it. The rail only reports clicks and drags: its owner keeps which panel is open and
// how wide, and tells the rail.

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QSplitter;
class QToolButton;
class QVBoxLayout;

struct SideRailPanel {
    QString id;
    QString label;
    QString icon;
    std::function<QWidget*(QWidget* parent)> builder;
};

class SideRail final : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumPanelWidth = 400;
    static constexpr int minimumContentWidth = 390;

    struct Callbacks {
        std::function<void(const QString& id)> onPanelToggled;
        std::function<void(double width)> onPanelWidthChanged;
        std::function<void()> onPanelClosed;
    };

    SideRail(QList<SideRailPanel> panels, QWidget* content, Callbacks callbacks, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(SideRail)

    // Shows the panel of that id (the first one when no panel has it), or none, at that width.
    void setState(const std::optional<QString>& activePanelId, double panelWidth);
    std::optional<QString> activePanelId() const { return active_; }
    QWidget* panelContent() const { return panelContent_; }
    QList<QToolButton*> tabs() const { return tabs_; }
    QSplitter* splitter() const { return splitter_; }
    // What the end of a divider drag reports for a panel now this wide.
    void dragEndedAt(double panelWidth);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshTabs();

    QList<SideRailPanel> panels_;
    Callbacks callbacks_;
    QSplitter* splitter_ = nullptr;
    QWidget* content_ = nullptr;
    QPointer<QWidget> panelContent_;
    QString panelBuiltFor_;
    QList<QToolButton*> tabs_;
    std::optional<QString> active_;
    double width_ = 500;
};
