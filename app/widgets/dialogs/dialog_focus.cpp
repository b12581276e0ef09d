#include "widgets/dialogs/dialog_focus.h"

#include "widgets/application_filter.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace {

void takeFocus(QDialog* dialog) {
    if (!dialog->isVisible()) return;
    dialog->raise();
    dialog->activateWindow();
    // QDialog itself focuses its first control that takes the Tab key; a dialog of texts only
    // has none, and the keys would reach no one.
    QWidget* focus = dialog->focusWidget();
    if (!focus || !focus->isVisible() || !focus->isEnabled()) dialog->setFocus(Qt::ActiveWindowFocusReason);
}

class DialogFocus final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow()) {
                // After the show has reached the window system: a window not yet mapped cannot
                // take the focus.
                QPointer<QDialog> guarded(dialog);
                QTimer::singleShot(0, dialog, [guarded] {
                    if (guarded) takeFocus(guarded);
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void installDialogFocus(QApplication& application) {
    installApplicationFilterOnce<DialogFocus>(application, QStringLiteral("dialogFocus"));
}
