#pragma once

#include "utils/state/provider_container.h"

#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// Work the start can do without: held back while a page builds its first rows, so that the
// rows come sooner, and run once they are painted. A page that shows rows expects them first
// (expect); once they are painted it opens the gate. Nothing waits when no page expects rows,
// and never longer than the bound after the first expect: held work always runs.
class FirstRowsGate {
public:
    static constexpr std::chrono::milliseconds defaultBound{2000};

    explicit FirstRowsGate(std::chrono::milliseconds bound = defaultBound);
    FirstRowsGate(const FirstRowsGate&) = delete;
    FirstRowsGate& operator=(const FirstRowsGate&) = delete;

    // Takes effect at the first expect.
    void setBound(std::chrono::milliseconds bound) { bound_ = bound; }
    // A page is about to build its first rows. Only the first call counts.
    void expect();
    // The rows are painted (or the bound passed): the held work runs, in the order given.
    void open();

    bool isHolding() const { return expected_ && !opened_; }
    // Runs `work` at once unless the gate holds, else when it opens. The caller guards what
    // `work` touches (a lifetime token): it may run after its owner is gone otherwise.
    void afterFirstRows(std::function<void()> work);

private:
    std::chrono::milliseconds bound_;
    bool expected_ = false;
    bool opened_ = false;
    std::unique_ptr<QTimer> timer_;
    std::vector<std::function<void()>> held_;
};

// The gate of the application's first rows, one per container.
extern const Provider<std::shared_ptr<FirstRowsGate>> firstRowsGateProvider;
