#pragma once

// Marks an area where drops onto the window are ignored (an embedded browser handles drags of
// its own): while the mouse is inside, or a press that began inside is held, the app-wide
// `AppState::ignoringDrop` is set; 500 ms after the mouse leaves (with no press held, and the
// area still shown) it is cleared. It only listens: every event still reaches the child.

#include "utils/state/provider_container.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>

class IgnoreDropMouseRegion final : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds releaseDelay{500};

    IgnoreDropMouseRegion(ProviderContainer& container, QWidget* child, QWidget* parent = nullptr,
                          const StateProvider<bool>* ignoringDrop = nullptr);
    QWidget* child() const { return child_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setIgnoring(bool ignoring);
    void pointerEntered();
    void pointerLeft();

    ProviderContainer& container_;
    const StateProvider<bool>& ignoringDrop_;
    QPointer<QWidget> child_;
    bool pointerDown_ = false;
    QTimer release_;
};
