#pragma once

// The application's About dialog: its name and version over the About page (`AboutPage`).

#include <QString>

#include <qcoro/qcorotask.h>

class QDialog;
class QWidget;

// Built but not shown, for tests. The title is the name, " v" and Halyx's version; clicking
// outside the dialog closes it.
QDialog* createHalyxAboutDialog(QWidget* context, const QString& appName);
// Shows it centred over the window of `context`; ends when it closes.
QCoro::Task<> showHalyxAboutDialog(QWidget* context, QString appName);
