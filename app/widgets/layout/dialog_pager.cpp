/*
 * Keeps one page at a time and replaces it whole whenever the index moves. Arrow keys and the
 * arrow buttons both go through step, which checks the range, stores the index, has buildPage swap
 * the page and only then emits currentChanged, so receivers already find the new page in place.
 * The buttons are made anew with each page, so their enabled state is worked out from the index
 * just once per build.
 */
#include "widgets/layout/dialog_pager.h"

#include "l10n/app_localizations.h"
#include "widgets/layout/layout_icons.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// A read-only field answers false, so paging by key still works while one has the focus.
bool textFieldHasFocus() {
    const QWidget* focus = QApplication::focusWidget();
    if (!focus) return false;
    if (const auto* line = qobject_cast<const QLineEdit*>(focus)) return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(focus)) return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(focus)) return !plain->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(focus)) return !spin->isReadOnly();
    return false;
}

DialogPager::DialogPager(int itemCount, int initialIndex, PageBuilder builder, QWidget* parent)
    : QWidget(parent), itemCount_(std::max(itemCount, 0)), builder_(std::move(builder)) {
    // With no items the upper bound is 0 instead of -1, as std::clamp needs ordered bounds. An
    // initial index of 9 over four items becomes 3.
    index_ = std::clamp(initialIndex, 0, std::max(itemCount_ - 1, 0));
    setFocusPolicy(Qt::StrongFocus);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    buildPage();
}

void DialogPager::step(int delta) {
    const int next = index_ + delta;
    if (next < 0 || next >= itemCount_ || next == index_) return;
    index_ = next;
    buildPage();
    emit currentChanged(index_);
}

void DialogPager::buildPage() {
    // Read before the old page is hidden, because hiding the focused widget moves the focus away.
    const bool hadFocus = page_ && page_->isAncestorOf(QApplication::focusWidget());
    if (page_) {
        page_->hide();
        // Deletion waits for the event loop, since this may run inside the clicked signal of a
        // button on this page.
        page_->deleteLater();
        page_ = nullptr;
    }
    if (itemCount_ == 0) return;
    page_ = builder_(index_, buildControls());
    if (!page_) return;
    layout_->addWidget(page_);
    // The keys keep working after a step made with a button of the old page.
    if (hadFocus || hasFocus()) setFocus(Qt::OtherFocusReason);
}

QWidget* DialogPager::buildControls() {
    auto* controls = new QWidget;
    controls->setObjectName(QStringLiteral("pagerControls"));
    if (itemCount_ < 2) return controls;
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto button = [this, row](const char* name, LayoutIcon icon, MessageId tooltip, bool enabled, int delta) {
        auto* arrow = new QToolButton;
        arrow->setObjectName(QLatin1String(name));
        arrow->setAutoRaise(true);
        showLayoutIcon(arrow, icon);
        arrow->setToolTip(appText(tooltip));
        arrow->setEnabled(enabled);
        MovingTooltip::followToolTip(arrow);
        connect(arrow, &QToolButton::clicked, this, [this, delta] { step(delta); });
        row->addWidget(arrow);
    };
    button("previous", LayoutIcon::chevronLeft, "layout.pager.previous"_msg, index_ >= 1, -1);
    button("next", LayoutIcon::chevronRight, "layout.pager.next"_msg, index_ < itemCount_ - 1, +1);
    return controls;
}

void DialogPager::keyPressEvent(QKeyEvent* event) {
    // Keys that a focused child leaves unhandled travel up to here, such as Up in a single-line
    // field. Ignoring the event hands it to the parent instead of turning the page.
    if (textFieldHasFocus()) {
        event->ignore();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        step(-1);
        event->accept();
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
        step(+1);
        event->accept();
        return;
    default: QWidget::keyPressEvent(event);
    }
}

void DialogPager::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!focusedOnce_) {
        // Later shows leave the focus where it is.
        focusedOnce_ = true;
        setFocus(Qt::OtherFocusReason);
    }
}

#include "moc_dialog_pager.cpp"
