#pragma once

// The application root as the widgets below it see it: the provider container their state
// lives in, and the soft restart. The root of the application (RestartableApp in halyx_app.h)
// is one, so a widget reaches its container without knowing the root; a widget outside any
// root (a test's lone widget) finds none.

#include <QWidget>

#include <qcoro/qcorotask.h>

class ProviderContainer;

class AppRoot : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    virtual ProviderContainer& container() const = 0;
    // Writes what is pending, then discards the application and its state and builds both
    // anew in the same window.
    virtual QCoro::Task<> softRestart() = 0;

    // The AppRoot above `context`, else the one in the window of `context`; null when there is
    // none.
    static AppRoot* find(QObject* context);
    // The container of find(context); null without a root.
    static ProviderContainer* containerOf(QObject* context);
    // Restarts the nearest root; does nothing when there is none.
    static void softRestartApp(QObject* context);
};
