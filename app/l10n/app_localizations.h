#pragma once

// Which of the two message sets (English, Chinese) is active, and the way to reach it.
//
// The application root resolves the locale from the settings' language (none follows the
// system) and loads it through SyncAppLocalizationsDelegate; from then on every part of
// Halyx, including code without a window (notifiers, helpers, menus built in code), gets
// its texts through AppLocalizationsSync::instance() or appText().

#include "l10n/message_catalogue.h"
#include "utils/logging.h"

#include <QLocale>
#include <QString>

#include <optional>

enum class AppLanguage { en, zh };

// One message set. Code that must pick between two texts of its own asks language().
class AppLocalizations {
public:
    virtual ~AppLocalizations() = default;
    virtual AppLanguage language() const = 0;
    // The canonical name of the set's locale: "en" or "zh".
    QString localeName() const;
    bool isChinese() const { return language() == AppLanguage::zh; }

    // The message's text in this set's language. An id no table defines gives the id itself
    // (logged once as a warning), so a missing text shows up without breaking the page.
    QString text(MessageId id) const;
};

class AppLocalizationsEn final : public AppLocalizations {
public:
    AppLanguage language() const override { return AppLanguage::en; }
};

class AppLocalizationsZh final : public AppLocalizations {
public:
    AppLanguage language() const override { return AppLanguage::zh; }
};

class UnsupportedLocaleException : public HalyxException {
public:
    using HalyxException::HalyxException;
};

// The supported locales, in order of preference when nothing matches: English, Chinese.
QList<QLocale> supportedAppLocales();

// The set of a locale by its language code alone (region and script play no part).
// Throws UnsupportedLocaleException for any language other than English and Chinese.
const AppLocalizations& lookupAppLocalizations(const QLocale& locale);

// Loads the set of the resolved locale and makes it the set that code outside the user
// interface sees.
class SyncAppLocalizationsDelegate {
public:
    static bool isSupported(const QLocale& locale);
    static const AppLocalizations& load(const QLocale& locale);
};

class AppLocalizationsSync {
public:
    // The set last loaded by SyncAppLocalizationsDelegate. Before the first load: the
    // system locale's set, or English when the system's language is neither English nor
    // Chinese (as the user interface itself falls back). Safe to call from any thread.
    static const AppLocalizations& instance();
    // Forgets the loaded set (tests).
    static void resetForTests();
};

// The locale the settings' language field asks for: none (follow the system) when it is
// absent or empty, else a locale with that language code.
std::optional<QLocale> appLocaleFromSetting(const std::optional<QString>& localeSetting);

// The locale the user interface uses: the chosen one, else the system's, resolved against the
// supported locales by language code; English when neither language is supported.
QLocale resolveAppLocale(const std::optional<QLocale>& chosen, const QLocale& system = QLocale::system());

// What the application root does whenever the chosen locale changes: resolves it, makes a
// chosen locale the default for date and number formatting (the system's when none is chosen),
// loads the resolved set and lets Qt's own texts follow it (qt_translations.h). Returns the now
// active set.
const AppLocalizations& applyAppLocale(const std::optional<QLocale>& chosen,
                                       const QLocale& system = QLocale::system());

// The message's text in the active language.
inline QString appText(MessageId id) { return AppLocalizationsSync::instance().text(id); }
