/*
 * Stacks toasts over the bottom right corner of a host widget and animates them in and out.
 * showToast wraps the toast in a Slot, which owns it; a close, a dismissal, a timeout or the
 * toast's own deletion then leads to leave(). That shrinks the slot and, once the animation has
 * finished, drops it from entries_ and the column and deletes it with its toast. Slots can vanish
 * before a callback runs, so callbacks hold them by QPointer.
 */
#include "widgets/toast_displayer.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

constexpr int margin = 8;
constexpr int spacing = 8;

}  // namespace

// One toast with its animation: it grows from no height while fading in, and shrinks while
// fading out.
class ToastDisplayer::Slot final : public QWidget {
public:
    Slot(QWidget* toast, QWidget* parent) : QWidget(parent), toast(toast) {
        setObjectName(QStringLiteral("toastSlot"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(toast);
        opacity = new QGraphicsOpacityEffect(this);
        opacity->setOpacity(0);
        setGraphicsEffect(opacity);
    }
    ~Slot() override {
        dying = true;
        // Gone while this is still a Slot: the toast's destroyed handler looks at `dying`,
        // which it could not do from the base class destructor that deletes the children.
        delete toast.data();
    }

    // Runs the animation from the current look to `shown` (1) or gone (0).
    void animateTo(bool shown, std::function<void()> finished) {
        // An animation stopped before its end does not emit finished, so a toast dismissed while
        // still growing does not get its height limit lifted halfway through shrinking.
        if (animation) animation->stop();
        auto* group = new QParallelAnimationGroup(this);
        animation = group;
        auto* fade = new QPropertyAnimation(opacity, "opacity", group);
        fade->setDuration(static_cast<int>(animationDuration.count()));
        fade->setStartValue(opacity->opacity());
        fade->setEndValue(shown ? 1.0 : 0.0);
        auto* grow = new QPropertyAnimation(this, "maximumHeight", group);
        grow->setDuration(static_cast<int>(animationDuration.count()));
        grow->setEasingCurve(QEasingCurve::OutCubic);
        // A new slot has a maximum height of 0 and starts there. A fully shown one has no limit,
        // so its real height counts: with 60 pixels the shrinking starts at 60 and not at
        // QWIDGETSIZE_MAX.
        grow->setStartValue(std::min(maximumHeight(), height()));
        grow->setEndValue(shown ? naturalHeight() : 0);
        group->addAnimation(fade);
        group->addAnimation(grow);
        QObject::connect(group, &QAbstractAnimation::finished, this, [this, shown, finished = std::move(finished)] {
            // Lifts the limit once the slot is open, so that the toast can still grow if its
            // content changes.
            if (shown) setMaximumHeight(QWIDGETSIZE_MAX);
            if (finished) finished();
        });
        group->start(QAbstractAnimation::DeleteWhenStopped);
    }

    int naturalHeight() const {
        if (!toast) return 0;
        // The column's margins are taken off both sides: an area 450 wide leaves 434 for the
        // toast.
        const int width = parentWidget() ? parentWidget()->width() - 2 * margin : areaWidth - 2 * margin;
        return toast->hasHeightForWidth() ? toast->heightForWidth(width) : toast->sizeHint().height();
    }

    QPointer<QWidget> toast;
    QGraphicsOpacityEffect* opacity = nullptr;
    QPointer<QParallelAnimationGroup> animation;
    // Set once by leave(): a second call is then ignored, and toasts() no longer lists the toast.
    bool leaving = false;
    bool dying = false;
};

ToastDisplayer::ToastDisplayer(QWidget* host) : QWidget(host) {
    setObjectName(QStringLiteral("toastDisplayer"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(margin, margin, margin, margin);
    column_->setSpacing(spacing);
    if (host) host->installEventFilter(this);
    hide();
}

ToastDisplayer::~ToastDisplayer() { dying_ = true; }

void ToastDisplayer::showToast(QWidget* toast, std::optional<std::chrono::milliseconds> autoClose) {
    if (!toast) return;
    auto* slot = new Slot(toast, this);
    slot->setMaximumHeight(0);
    entries_.append(slot);
    column_->addWidget(slot);
    toast->installEventFilter(this);
    QPointer<Slot> guarded(slot);
    // Covers a toast deleted directly instead of closed: its empty slot still shrinks away. When
    // the slot itself is deleting the toast, nothing is left to animate.
    connect(toast, &QObject::destroyed, this, [this, guarded] {
        if (guarded && !guarded->dying) leave(guarded);
    });
    if (autoClose) {
        QTimer::singleShot(*autoClose, slot, [this, guarded] {
            if (guarded) leave(guarded);
        });
    }
    toast->show();
    show();
    // Must come before animateTo, because naturalHeight() measures the toast against the width
    // that place() gives this widget.
    place();
    slot->animateTo(true, {});
    emit toastsChanged();
}

void ToastDisplayer::dismiss(QWidget* toast) {
    if (Slot* slot = slotOf(toast)) leave(slot);
}

QList<QWidget*> ToastDisplayer::toasts() const {
    QList<QWidget*> shown;
    for (const QPointer<Slot>& slot : entries_) {
        if (slot && !slot->leaving && slot->toast) shown << slot->toast;
    }
    return shown;
}

ToastDisplayer* ToastDisplayer::of(QObject* context) {
    auto* widget = qobject_cast<QWidget*>(context);
    if (!widget) return nullptr;
    QWidget* window = widget->window();
    if (auto* found = window->findChild<ToastDisplayer*>()) return found;
    return new ToastDisplayer(window);
}

ToastDisplayer::Slot* ToastDisplayer::slotOf(QWidget* toast) const {
    for (const QPointer<Slot>& slot : entries_) {
        if (slot && slot->toast == toast) return slot;
    }
    return nullptr;
}

void ToastDisplayer::leave(Slot* slot) {
    if (dying_ || !slot || slot->leaving || slot->dying) return;
    slot->leaving = true;
    QPointer<Slot> guarded(slot);
    slot->animateTo(false, [this, guarded] {
        if (!guarded) return;
        entries_.removeAll(guarded);
        column_->removeWidget(guarded);
        guarded->hide();
        // Deleted later, not at once: this runs inside a signal of the animation, which is a child
        // of the slot.
        guarded->deleteLater();
        if (entries_.isEmpty()) hide();
        place();
        emit toastsChanged();
    });
}

bool ToastDisplayer::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // Changing a slot's maximum height makes the column ask for a new layout, so the area follows
    // the animation and stays at the bottom edge.
    if (event->type() == QEvent::LayoutRequest) place();
    return handled;
}

bool ToastDisplayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) {
        place();
    } else if (event->type() == QEvent::Close) {
        // A toast closing itself leaves through the animation and is deleted after it.
        if (Slot* slot = slotOf(qobject_cast<QWidget*>(watched))) {
            // Refused, so the toast stays visible while it fades.
            event->ignore();
            leave(slot);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ToastDisplayer::place() {
    auto* host = parentWidget();
    if (!host) return;
    // In a host of 1280 by 800, a column 100 high lies at (830, 700). A host only 400 wide gets an
    // area 400 wide, starting at 0.
    const int width = std::min(areaWidth, host->width());
    const int height = column_->hasHeightForWidth() ? column_->totalHeightForWidth(width)
                                                    : column_->totalSizeHint().height();
    setGeometry(host->width() - width, host->height() - height, width, height);
}

#include "moc_toast_displayer.cpp"
