#pragma once

// Labels and Qt's own tooltips show their text as plain text unless the code that made them
// asked for rich text. Qt's default (`Qt::AutoText`) renders anything that looks like markup,
// and much of what Halyx shows comes from mods, archives, links and servers: a version text
// "1.0<b>x</b>" must read as written, never as formatting.
//
// A label that is meant to be rich says so with `setTextFormat(Qt::RichText)` and escapes what
// it embeds; a widget whose tooltip is meant to be rich is marked with `setRichToolTip`.

#include <QString>

class QApplication;
class QWidget;

// Installs the guard on the application: every label still on `Qt::AutoText` when it is first
// polished becomes `Qt::PlainText`, and every tooltip Qt itself shows is shown as plain text
// unless its widget is marked. Installing it more than once is harmless.
void installPlainTextGuard(QApplication& application);

// Sets `html` as the widget's tooltip and marks it as deliberately rich; whatever it embeds from
// outside must be escaped (`toHtmlEscaped`).
void setRichToolTip(QWidget* widget, const QString& html);
