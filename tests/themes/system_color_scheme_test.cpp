#include "themes/system_color_scheme.h"

#include "support/test_support.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Scheme = SystemColorScheme;

TEST(SystemColorSchemeTest, PortalValuesAndThePaletteFallbackDecide) {
    const QVariant dark = QVariant::fromValue(1u);
    const QVariant wrapped = QVariant::fromValue(QDBusVariant(QVariant::fromValue(2u)));
    const QVariant twice = QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(0u)))));
    EXPECT_EQ(colorSchemeFromPortalValue(dark), Scheme::preferDark);
    EXPECT_EQ(colorSchemeFromPortalValue(wrapped), Scheme::preferLight);
    EXPECT_EQ(colorSchemeFromPortalValue(twice), Scheme::noPreference);
    EXPECT_EQ(colorSchemeFromPortalValue(QVariant::fromValue(3u)), std::nullopt);
    EXPECT_EQ(colorSchemeFromPortalValue(QVariant(QStringLiteral("1"))), std::nullopt);
    EXPECT_EQ(colorSchemeFromPortalValue(QVariant()), std::nullopt);

    const QColor darkWindow(0x20, 0x20, 0x24);
    const QColor lightWindow(0xEF, 0xEF, 0xEF);
    struct Case {
        std::optional<Scheme> portal;
        QColor window;
        bool dark;
    };
    const Case cases[] = {
        {Scheme::preferDark, lightWindow, true},    // the portal's word beats the palette
        {Scheme::preferLight, darkWindow, false},
        {Scheme::noPreference, darkWindow, true},   // no preference: the palette decides
        {Scheme::noPreference, lightWindow, false},
        {std::nullopt, darkWindow, true},           // no portal at all
        {std::nullopt, lightWindow, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(systemPrefersDark(c.portal, c.window), c.dark) << c.window.name().toStdString();
    }
}

// A portal of the current kind (ReadOne) and an older one that has only Read, whose answer is
// wrapped in a second variant.
class FakePortalSettings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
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
)").arg(folder_.path()).toUtf8());
        file.close();
        daemon_.setProgram(program);
        daemon_.setArguments({QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                              QStringLiteral("--print-address=1")});
        daemon_.start();
        ASSERT_TRUE(daemon_.waitForStarted(5000));
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        ASSERT_FALSE(address_.isEmpty());
        portalBus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, QStringLiteral("portal")));
        clientBus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, QStringLiteral("client")));
        ASSERT_TRUE(portalBus_->isConnected());
        ASSERT_TRUE(clientBus_->isConnected());
    }
    void TearDown() override {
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
        signal << group << key << QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
        portalBus_->send(signal);
    }

    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
    std::unique_ptr<QDBusConnection> portalBus_;
    std::unique_ptr<QDBusConnection> clientBus_;
};

TEST_F(PrivateBusTest, ThePortalsAnswerAndItsChangesAreFollowed) {
    FakePortalSettings portal;
    publish(&portal);
    SystemColorSchemeWatcher watcher(*clientBus_);
    QList<std::optional<Scheme>> changes;
    QObject::connect(&watcher, &SystemColorSchemeWatcher::changed, &watcher,
                     [&changes](std::optional<Scheme> scheme) { changes << scheme; });
    ASSERT_TRUE(runUntil([&] { return watcher.hasAnswered(); }));
    EXPECT_EQ(watcher.portalPreference(), Scheme::preferDark);
    EXPECT_EQ(portal.reads, 1);

    // Another setting of the same namespace changes nothing; the colour scheme does.
    // The bus learns of the watcher's interest asynchronously: a change is announced until
    // it is heard (a repeated value is no change).
    const auto heard = [&](const QString& key, uint value, Scheme expected,
                           std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        return runUntil(
            [&] {
                announce(QStringLiteral("org.freedesktop.appearance"), key, value);
                return watcher.portalPreference() == expected;
            },
            limit);
    };
    EXPECT_FALSE(heard(QStringLiteral("accent-color"), 2, Scheme::preferLight, std::chrono::milliseconds(300)));
    ASSERT_TRUE(heard(QStringLiteral("color-scheme"), 2, Scheme::preferLight));
    ASSERT_TRUE(heard(QStringLiteral("color-scheme"), 0, Scheme::noPreference));
    const QList<std::optional<Scheme>> expected{Scheme::preferDark, Scheme::preferLight, Scheme::noPreference};
    EXPECT_EQ(changes, expected);
}

TEST_F(PrivateBusTest, AnOlderPortalIsReadWithReadAndNoPortalLeavesThePalette) {
    {
        OldFakePortalSettings portal;
        publish(&portal);
        SystemColorSchemeWatcher watcher(*clientBus_);
        ASSERT_TRUE(runUntil([&] { return watcher.hasAnswered(); }));
        EXPECT_EQ(watcher.portalPreference(), Scheme::preferLight);
        portalBus_->unregisterObject(QLatin1String(SystemColorSchemeWatcher::portalPath));
        portalBus_->unregisterService(QLatin1String(SystemColorSchemeWatcher::portalService));
    }
    SystemColorSchemeWatcher watcher(*clientBus_);
    ASSERT_TRUE(runUntil([&] { return watcher.hasAnswered(); }));
    EXPECT_EQ(watcher.portalPreference(), std::nullopt);
    EXPECT_TRUE(systemPrefersDark(watcher.portalPreference(), QColor(Qt::black)));
}

}  // namespace

#include "system_color_scheme_test.moc"
