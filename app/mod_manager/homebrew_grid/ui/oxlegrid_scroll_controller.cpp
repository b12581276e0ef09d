/*
 * Holds one clamped scroll position and signals its changes, so that bound bars and other
 * followers stay in step.
 */
#include "mod_manager/homebrew_grid/ui/oxlegrid_scroll_controller.h"

#include <QScrollBar>

#include <algorithm>

OxleGridScrollController::OxleGridScrollController(QObject* parent) : QObject(parent) {}

void OxleGridScrollController::setRange(int maximum, int pageStep) {
    maximum = std::max(0, maximum);
    pageStep = std::max(0, pageStep);
    const bool rangeChangedNow = maximum != maximum_ || pageStep != pageStep_;
    maximum_ = maximum;
    pageStep_ = pageStep;
    if (rangeChangedNow) emit rangeChanged(maximum_);
    // Clamps the old offset to the new range: at offset 400, a maximum cut to 300 emits
    // rangeChanged(300), then offsetChanged(300).
    setOffset(offset_);
}

void OxleGridScrollController::setOffset(int offset) {
    offset = std::clamp(offset, 0, maximum_);
    // Ends the round trip when a bar reports back the value already held.
    if (offset == offset_) return;
    offset_ = offset;
    emit offsetChanged(offset_);
}

void OxleGridScrollController::bindScrollBar(QScrollBar* bar) {
    const auto sync = [this, bar = QPointer<QScrollBar>(bar)] {
        if (bar == nullptr) return;
        // Without this, setRange clamping the bar's old value would emit valueChanged and write to
        // the offset mid-sync.
        const QSignalBlocker block(bar);
        bar->setRange(0, maximum_);
        bar->setPageStep(pageStep_);
        bar->setSingleStep(20);
        bar->setValue(offset_);
    };
    // The signals report only later changes, so a new bar takes the current state here.
    sync();
    connect(this, &OxleGridScrollController::rangeChanged, bar, sync);
    connect(this, &OxleGridScrollController::offsetChanged, bar, sync);
    connect(bar, &QScrollBar::valueChanged, this, [this](int value) { setOffset(value); });
}

#include "moc_oxlegrid_scroll_controller.cpp"
