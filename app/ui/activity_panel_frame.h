#pragma once

// Where the shell puts the activity panel: pinned beside the pages (which get narrower) or as
// an overlay over their right edge that any press elsewhere closes. The panel itself is
// halyx/activity/ui/activity_panel.h.

#include <QFrame>
#include <QWidget>

class ProviderContainer;
class QLabel;
class QVBoxLayout;

// The panel's width after a horizontal drag of `dx` from `width`: dragging left widens it,
// kept between 230 and 400.
double resizedActivityPanelWidth(double width, double dx);

// The strip that resizes the panel: 8 wide, a small bar in its middle that grows under the
// pointer.
class ActivityResizeHandle final : public QWidget {
    Q_OBJECT
public:
    explicit ActivityResizeHandle(ProviderContainer& container, QWidget* parent = nullptr);
    bool isHovered() const { return hovered_; }
protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
private:
    ProviderContainer& container_;
    bool hovered_ = false;
    double lastX_ = 0;
};

// The pages with the activity panel beside or over them, as the settings say.
class ShellBodyRow final : public QWidget {
    Q_OBJECT
public:
    ShellBodyRow(ProviderContainer& container, QWidget* pages, QWidget* parent = nullptr);
    // The panel with its handle; shown while the panel is open. The panel itself is built the
    // first time it opens.
    QWidget* panelBox() const { return panelBox_; }
    bool isOverlay() const { return overlay_; }
protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
private:
    void apply();
    ProviderContainer& container_;
    QWidget* stack_ = nullptr;
    QWidget* panelBox_ = nullptr;
    bool panelBuilt_ = false;
    bool overlay_ = false;
    bool open_ = false;
    int width_ = 320;
};
