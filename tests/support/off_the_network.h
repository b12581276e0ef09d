#pragma once

// Keeps a test program and every program it starts on the machine.

#include <QByteArray>
#include <QNetworkProxy>
#include <QString>

// Every address but a loopback one goes through a closed loopback port, so a test whose mods
// name a web address (a version file's master file, a changelog) fails at once and never leaves
// the machine; Qt connects to loopback addresses directly, past the proxy. The programs a test
// starts (Halyx itself, a link opener) do not share this process's proxy but inherit its
// environment: the proxy variables send their requests to the same closed port, loopback ones
// excepted, before any name is looked up.
inline void keepTestsOffTheNetwork() {
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 9));
    const QByteArray closedPort = "http://127.0.0.1:9";
    qputenv("http_proxy", closedPort);
    qputenv("https_proxy", closedPort);
    qputenv("no_proxy", "127.0.0.1,localhost,::1");
}
