#pragma once

// Runs `attach` when the pointer first enters `target`, then leaves it alone: a grid row's
// hover cards cost nothing until someone points at it. The entry is sent once more afterwards,
// so a tooltip attached by `attach` sees it.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <functional>

class AttachOnFirstEnter final : public QObject {
public:
    AttachOnFirstEnter(QWidget* target, std::function<void()> attach) : QObject(target), attach_(std::move(attach)) {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Enter && attach_) {
            watched->removeEventFilter(this);
            const std::function<void()> attach = std::move(attach_);
            attach_ = nullptr;
            attach();
            QCoreApplication::sendEvent(watched, event);
            return true;
        }
        return false;
    }

private:
    std::function<void()> attach_;
};
