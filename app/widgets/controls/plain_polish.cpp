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

// One filter for all such widgets; it leaves each after its polish.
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
        return takePlainPolish(static_cast<QWidget*>(watched), event);
    }

private:
    using QObject::QObject;
};

}  // namespace

void skipStylePolish(QWidget* widget) { widget->installEventFilter(PlainPolishFilter::instance()); }

namespace {

class PlainButtonPolishFilter final : public QObject {
public:
    static PlainButtonPolishFilter* instance() {
        static QPointer<PlainButtonPolishFilter> filter;
        if (filter == nullptr) filter = new PlainButtonPolishFilter(QCoreApplication::instance());
        return filter;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Polish || !watched->isWidgetType()) return false;
        watched->removeEventFilter(this);
        auto* button = static_cast<QWidget*>(watched);
        // The theme's button kinds are named by the app's sheet.
        if (qobject_cast<HalyxOutlinedButton*>(button) != nullptr ||
            qobject_cast<HalyxElevatedButton*>(button) != nullptr || qobject_cast<HalyxFabButton*>(button) != nullptr ||
            !button->styleSheet().isEmpty() || !QApplication::font(button).isCopyOf(QApplication::font()) ||
            !QApplication::palette(button).isCopyOf(QGuiApplication::palette())) {
            return false;
        }
        // What the base style's polish does for a button.
        button->setAttribute(Qt::WA_Hover);
        button->setAttribute(Qt::WA_OpaquePaintEvent, false);
        return takePlainPolish(button, event);
    }

private:
    using QObject::QObject;
};

}  // namespace

void skipButtonStylePolish(QAbstractButton* button) { button->installEventFilter(PlainButtonPolishFilter::instance()); }
