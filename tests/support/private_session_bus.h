/*
 * Gives a test a real message bus and a settings portal whose answers it controls. SetUp writes a
 * bus configuration to a temporary folder, starts the daemon on it, reads the address the daemon
 * prints and opens two connections to that address. A test passes one of the fake settings objects
 * to publish, which exports it on the portal connection, and uses the client connection to ask for
 * it; announce sends change signals from the portal's side. TearDown drops the connections before
 * it stops the daemon.
 */
#pragma once

// A session bus of the test's own (a dbus-daemon it starts and stops) and a settings portal on
// it: the current kind (ReadOne) and an older one that has only Read, whose answer is wrapped in
// a second variant.

#include "themes/system_color_scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class FakePortalSettings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Has to stay a uint: Qt sends it as D-Bus type u, the portal's type for this setting, where
    // an int would go out as i.
    uint colorScheme = 1;
    int reads = 0;
public slots:
    QDBusVariant ReadOne(const QString& group, const QString& key) {
        ++reads;
        if (group != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme")) return {};
        return QDBusVariant(QVariant::fromValue(colorScheme));
    }
};

class OldFakePortalSettings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint colorScheme = 2;
public slots:
    QDBusVariant Read(const QString&, const QString&) {
        // The outer variant is the method's declared result and the inner one its content, so a
        // client unwraps twice to reach 2.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(colorScheme))));
    }
};

// A session bus of the test's own: a dbus-daemon it starts and stops.
class PrivateBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (program.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
        // No service folders: a name nobody owns is unknown at once, never activated.
        ASSERT_TRUE(folder_.isValid());
        const QString config = folder_.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                       .arg(folder_.path())
                       .toUtf8());
        file.close();
        daemon_.setProgram(program);
        // --nofork keeps the daemon this process's own child, so that daemon_ can stop it;
        // descriptor 1 is the output read below.
        daemon_.setArguments({QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                              QStringLiteral("--print-address=1")});
        daemon_.start();
        ASSERT_TRUE(daemon_.waitForStarted(5000));
        // The address may arrive in pieces, so this waits for a whole line and gives up after 5 s
        // without output or when the daemon ends.
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {}
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        ASSERT_FALSE(address_.isEmpty());
        portalBus_ =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, QStringLiteral("portal")));
        clientBus_ =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, QStringLiteral("client")));
        ASSERT_TRUE(portalBus_->isConnected());
        ASSERT_TRUE(clientBus_->isConnected());
    }
    void TearDown() override {
        // Also reached when SetUp skipped or failed early, with both pointers still null. Qt
        // closes a named connection only once its last reference is gone, so these go before the
        // disconnect calls.
        portalBus_.reset();
        clientBus_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.terminate();
            if (!daemon_.waitForFinished(3000)) daemon_.kill();
        }
    }
    void publish(QObject* portal) {
        ASSERT_TRUE(portalBus_->registerService(QLatin1String(SystemColorSchemeWatcher::portalService)));
        ASSERT_TRUE(portalBus_->registerObject(QLatin1String(SystemColorSchemeWatcher::portalPath), portal,
                                               QDBusConnection::ExportAllSlots));
    }
    void announce(const QString& group, const QString& key, uint value) {
        QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(SystemColorSchemeWatcher::portalPath),
                                                         QLatin1String(SystemColorSchemeWatcher::settingsInterface),
                                                         QStringLiteral("SettingChanged"));
        // The value travels inside a variant, which gives the signature ssv; a bare uint would
        // make it ssu.
        signal << group << key << QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
        portalBus_->send(signal);
    }

    // Members are destroyed in reverse order, so the folder with the socket and the configuration
    // outlives the daemon.
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
    std::unique_ptr<QDBusConnection> portalBus_;
    std::unique_ptr<QDBusConnection> clientBus_;
};
