#pragma once

#include <QTimer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

// Pauses that their owner can cut short. A loop that pauses between rounds (a watch, a poll)
// sleeps through its owner's group; when the owner goes (or stops the loop) every sleeper
// wakes at the next turn of the event loop and can see that it has no reason to go on,
// instead of sleeping out its time, or for good once the event loop has stopped.
class SleepGroup {
public:
    SleepGroup() : state_(std::make_shared<State>()) {}
    ~SleepGroup() { wakeAll(); }
    SleepGroup(const SleepGroup&) = delete;
    SleepGroup& operator=(const SleepGroup&) = delete;

    // Waits for `time`, or less when the group is woken meanwhile.
    QCoro::Task<> sleep(std::chrono::milliseconds time) {
        const std::shared_ptr<State> state = state_;
        QTimer timer;
        timer.setSingleShot(true);
        state->sleepers.push_back(&timer);
        timer.start(time);
        co_await timer;
        std::erase(state->sleepers, &timer);
    }

    // Every current sleeper wakes at the next turn of the event loop; later sleeps are not
    // affected.
    void wakeAll() {
        for (QTimer* sleeper : state_->sleepers) sleeper->start(0);
    }

private:
    struct State {
        std::vector<QTimer*> sleepers;
    };
    // Shared with the sleeping frames, which may outlive the group.
    std::shared_ptr<State> state_;
};
