/*
 * Queues work between the first expect() and open() and runs it directly at other times; a page or
 * the timer opens the gate, whichever comes first.
 */
#include "utils/state/first_rows_gate.h"

#include <utility>

FirstRowsGate::FirstRowsGate(std::chrono::milliseconds bound) : bound_(bound) {}

void FirstRowsGate::expect() {
    // Another timer here would push the bound back. After an early open() the gate stays open,
    // since isHolding() also needs opened_ false.
    if (expected_) return;
    expected_ = true;
    timer_ = std::make_unique<QTimer>();
    timer_->setSingleShot(true);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { open(); });
    timer_->start(bound_);
}

void FirstRowsGate::open() {
    if (opened_) return;
    opened_ = true;
    if (timer_) timer_->stop();
    // Work run now may hold more: it runs at once, the gate being open.
    std::vector<std::function<void()>> held = std::exchange(held_, {});
    for (auto& work : held) work();
}

void FirstRowsGate::afterFirstRows(std::function<void()> work) {
    if (!isHolding()) {
        work();
        return;
    }
    held_.push_back(std::move(work));
}

const Provider<std::shared_ptr<FirstRowsGate>> firstRowsGateProvider(QStringLiteral("firstRowsGate"), [](Ref&) {
    return std::make_shared<FirstRowsGate>();
});
