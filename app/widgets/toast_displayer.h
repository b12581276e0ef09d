#pragma once

// The toast area: a column at the bottom right of the shell, 450 wide, in which toasts
// (downloads, installs, start-up notices, self-update) stack up. A toast slides and fades in
// over 200 ms when shown and out over 200 ms when it leaves.

#include <QList>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <optional>

class QVBoxLayout;

class ToastDisplayer final : public QWidget {
    Q_OBJECT

public:
    static constexpr int areaWidth = 450;
    static constexpr std::chrono::milliseconds animationDuration{200};

    // Lies over `host` (its parent) at the bottom right, as high as its toasts.
    explicit ToastDisplayer(QWidget* host);
    ~ToastDisplayer() override;
    Q_DISABLE_COPY_MOVE(ToastDisplayer)

    // Shows `toast` (taken over) below the toasts shown already. It leaves, animated, when it
    // is closed (a toast's own buttons call close()), when dismiss() is called, or after
    // `autoClose` when given; it is deleted once it has left.
    void showToast(QWidget* toast, std::optional<std::chrono::milliseconds> autoClose = std::nullopt);
    void dismiss(QWidget* toast);
    // The toasts shown and not leaving, top to bottom.
    QList<QWidget*> toasts() const;

    // The toast area of the window that `context` lies in; one is made over that window when
    // it has none. Null when `context` is no widget.
    static ToastDisplayer* of(QObject* context);

signals:
    // A toast came or finished leaving.
    void toastsChanged();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Slot;
    void place();
    Slot* slotOf(QWidget* toast) const;
    void leave(Slot* slot);

    QVBoxLayout* column_ = nullptr;
    QList<QPointer<Slot>> entries_;
    bool dying_ = false;
};
