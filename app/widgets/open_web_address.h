#pragma once

// Opening a web page from a mod's controls. Only http and https addresses open: a mod's files
// name the addresses, and nothing they say may start a program or open a local file.

#include <QString>

class QWidget;

// True when the system took the address. A refused address shows `unavailableMessage`; a
// browser that could not be started shows the browser notice, while `context` is shown.
bool openWebAddress(QWidget* context, const QString& address, const QString& unavailableMessage);

// http or https, with a host.
bool isOpenableWebAddress(const QString& address);
