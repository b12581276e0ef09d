#pragma once

// The application-wide watches (plain text, dialog focus) are event filters on the whole
// application, each installed once.

#include <QApplication>
#include <QString>

// Installs a `Filter` (a QObject taking its parent) on the application, named `name`; a second
// call with the same name does nothing.
template <class Filter>
void installApplicationFilterOnce(QApplication& application, const QString& name) {
    if (application.findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) return;
    auto* filter = new Filter(&application);
    filter->setObjectName(name);
    application.installEventFilter(filter);
}
