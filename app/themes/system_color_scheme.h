#pragma once

// The system's light or dark preference, read from the freedesktop settings portal
// (org.freedesktop.portal.Settings, "org.freedesktop.appearance" "color-scheme") and followed
// through its SettingChanged signal; without a portal answer, the palette's lightness decides.

#include <QColor>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>


enum class SystemColorScheme { noPreference, preferDark, preferLight };

// The portal's "color-scheme" value: 1 prefers dark, 2 prefers light, 0 has no preference.
// The value may arrive wrapped in D-Bus variants (the older Read method wraps it twice).
// None for anything else: an unknown number or not a number.
std::optional<SystemColorScheme> colorSchemeFromPortalValue(const QVariant& value);

// Whether the system prefers dark: the portal's preference when it states one, else whether
// the palette's window colour is dark.
bool systemPrefersDark(std::optional<SystemColorScheme> portal, const QColor& paletteWindowColor);

class SystemColorSchemeWatcher final : public QObject {
    Q_OBJECT

public:
    static constexpr auto portalService = "org.freedesktop.portal.Desktop";
    static constexpr auto portalPath = "/org/freedesktop/portal/desktop";
    static constexpr auto settingsInterface = "org.freedesktop.portal.Settings";
    static constexpr auto appearanceNamespace = "org.freedesktop.appearance";
    static constexpr auto colorSchemeKey = "color-scheme";

    // Asks the portal on `bus` (not waited for) and listens to its changes.
    explicit SystemColorSchemeWatcher(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                                      QObject* parent = nullptr);
    ~SystemColorSchemeWatcher() override;
    Q_DISABLE_COPY_MOVE(SystemColorSchemeWatcher)

    // The portal's preference; none until it answered, or when there is no portal.
    std::optional<SystemColorScheme> portalPreference() const { return preference_; }
    // Whether the first question has been answered (or failed).
    bool hasAnswered() const { return answered_; }

signals:
    // The portal's preference changed (or arrived).
    void changed(std::optional<SystemColorScheme> preference);

private slots:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void readWith(const QString& method);
    void setPreference(std::optional<SystemColorScheme> preference);

    QDBusConnection bus_;
    std::optional<SystemColorScheme> preference_;
    bool answered_ = false;
};
