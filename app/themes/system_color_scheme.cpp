/*
 * Follows the desktop's light or dark preference over D-Bus without blocking. The constructor
 * subscribes to changes and then asks for the current value; replies and change signals both pass
 * through colorSchemeFromPortalValue into setPreference, which stores the value and emits changed.
 * systemPrefersDark combines that preference with a palette colour into a yes or no.
 */
#include "themes/system_color_scheme.h"

#include "utils/logging.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

std::optional<SystemColorScheme> colorSchemeFromPortalValue(const QVariant& value) {
    QVariant unwrapped = value;
    // Read wraps the value in a second variant; a few rounds are plenty.
    for (int depth = 0; depth < 4 && unwrapped.canConvert<QDBusVariant>() &&
                        unwrapped.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth) {
        unwrapped = unwrapped.value<QDBusVariant>().variant();
    }
    if (unwrapped.metaType() == QMetaType::fromType<QDBusArgument>()) {
        // A variant the bus could not demarshal into a known type.
        return std::nullopt;
    }
    // The type is checked before converting because toLongLong would also accept a string such as
    // "1".
    switch (unwrapped.metaType().id()) {
        case QMetaType::UInt:
        case QMetaType::Int:
        case QMetaType::UShort:
        case QMetaType::Short:
        case QMetaType::UChar:
        case QMetaType::ULongLong:
        case QMetaType::LongLong: break;
        default: return std::nullopt;
    }
    switch (unwrapped.toLongLong()) {
        case 0: return SystemColorScheme::noPreference;
        case 1: return SystemColorScheme::preferDark;
        case 2: return SystemColorScheme::preferLight;
        default: return std::nullopt;
    }
}

bool systemPrefersDark(std::optional<SystemColorScheme> portal, const QColor& paletteWindowColor) {
    if (portal == SystemColorScheme::preferDark) return true;
    if (portal == SystemColorScheme::preferLight) return false;
    return paletteWindowColor.lightnessF() < 0.5;
}

SystemColorSchemeWatcher::SystemColorSchemeWatcher(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus) {
    // The slot below is found by its signature's type names: the variant's type must be known
    // by name before the first one ever arrives.
    qRegisterMetaType<QDBusVariant>();
    // Without a bus no reply can come, so the question counts as answered at once and changed is
    // not emitted.
    if (!bus_.isConnected()) {
        answered_ = true;
        return;
    }
    // Subscribing before reading keeps a change made between the two from being missed.
    bus_.connect(QLatin1String(portalService), QLatin1String(portalPath), QLatin1String(settingsInterface),
                 QStringLiteral("SettingChanged"), this, SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    readWith(QStringLiteral("ReadOne"));
}

SystemColorSchemeWatcher::~SystemColorSchemeWatcher() = default;

void SystemColorSchemeWatcher::readWith(const QString& method) {
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(portalService), QLatin1String(portalPath),
                                                       QLatin1String(settingsInterface), method);
    call << QString::fromLatin1(appearanceNamespace) << QString::fromLatin1(colorSchemeKey);
    // The call's watcher is a child of this object, which is also the connection's context, so a
    // reply after destruction runs nothing.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, method](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusMessage reply = finished->reply();
        if (reply.type() == QDBusMessage::ErrorMessage) {
            // Portals before version 2 only have Read.
            if (method == QLatin1String("ReadOne") && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
                // answered_ stays false until this second call finishes. An error from Read cannot
                // come back here, so there is one retry at most.
                readWith(QStringLiteral("Read"));
                return;
            }
            Fimber::d(QStringLiteral("No colour scheme from the settings portal: ") + reply.errorMessage());
            answered_ = true;
            return;
        }
        // Set before setPreference, so that a slot connected to changed already sees hasAnswered()
        // as true.
        answered_ = true;
        if (!reply.arguments().isEmpty()) setPreference(colorSchemeFromPortalValue(reply.arguments().constFirst()));
    });
}

void SystemColorSchemeWatcher::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    if (group != QLatin1String(appearanceNamespace) || key != QLatin1String(colorSchemeKey)) return;
    setPreference(colorSchemeFromPortalValue(QVariant::fromValue(value)));
}

void SystemColorSchemeWatcher::setPreference(std::optional<SystemColorScheme> preference) {
    // Repeated values emit nothing, and neither does a first reply that maps to none. A later
    // unknown value resets the preference to none and does emit.
    if (preference == preference_) return;
    preference_ = preference;
    emit changed(preference_);
}

#include "moc_system_color_scheme.cpp"
