#include "widgets/controls/plain_polish.h"

#include "widgets/controls/halyx_buttons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

bool takePlainPolish(QWidget* widget, QEvent* event) {
    if (event->type() != QEvent::Polish) return false;
    widget->setAttribute(Qt::WA_WState_Polished);
    return true;
}

namespace {

// Whether a button's first polish may be the base style's alone.
bool takesBaseButtonPolish(const QWidget* button) {
    // The theme's button kinds are named by the app's sheet.
    return qobject_cast<const HalyxOutlinedButton*>(button) == nullptr &&
           qobject_cast<const HalyxElevatedButton*>(button) == nullptr &&
           qobject_cast<const HalyxFabButton*>(button) == nullptr && button->styleSheet().isEmpty() &&
           QApplication::font(button).isCopyOf(QApplication::font()) &&
           QApplication::palette(button).isCopyOf(QGuiApplication::palette());
}

// One filter for all such widgets (of each kind: buttons or not); it leaves each after its polish.
template <bool buttons>
class PlainPolishFilter final : public QObject {
public:
    // Made again for each application: a test or benchmark may make more than one.
    static PlainPolishFilter* instance() {
        static QPointer<PlainPolishFilter> filter;
        if (filter == nullptr) filter = new PlainPolishFilter(QCoreApplication::instance());
        return filter;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Polish || !watched->isWidgetType()) return false;
        watched->removeEventFilter(this);
        auto* widget = static_cast<QWidget*>(watched);
        if constexpr (buttons) {
            if (!takesBaseButtonPolish(widget)) return false;
            // What the base style's polish does for a button.
            widget->setAttribute(Qt::WA_Hover);
            widget->setAttribute(Qt::WA_OpaquePaintEvent, false);
        }
        return takePlainPolish(widget, event);
    }

private:
    using QObject::QObject;
};

}  // namespace

void skipStylePolish(QWidget* widget) { widget->installEventFilter(PlainPolishFilter<false>::instance()); }

void skipButtonStylePolish(QAbstractButton* button) { button->installEventFilter(PlainPolishFilter<true>::instance()); }
