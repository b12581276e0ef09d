/*
 * Picks one of two message sets by language code, publishes it to the whole program and looks
 * texts up in it. applyAppLocale drives the path: resolveAppLocale settles on a supported locale,
 * load() stores that locale's set in loadedInstance, and Qt's own texts follow. Readers come from
 * the other end: instance() reads the stored pointer and text() asks MessageCatalogue for the row.
 */
#include "l10n/app_localizations.h"

#include "l10n/qt_translations.h"

#include <QMutex>
#include <QSet>

#include <atomic>

namespace {

// The sets hold no texts, only their language, and live until the program ends, so loadedInstance
// can point at them without owning anything.
const AppLocalizationsEn english;
const AppLocalizationsZh chinese;

// Written on the UI thread when the root loads a set, read from anywhere.
std::atomic<const AppLocalizations*> loadedInstance{nullptr};

QString languageCode(const QLocale& locale) {
    if (locale.language() == QLocale::C) return QStringLiteral("C");
    return QLocale::languageToCode(locale.language());
}

// "zh_TW" and "zh_CN" both give the code "zh" and so the Chinese set. The C locale gives "C",
// which matches neither, so the result is null and each caller picks its own fallback.
const AppLocalizations* setFor(const QLocale& locale) {
    const QString code = languageCode(locale);
    if (code == QLatin1String("en")) return &english;
    if (code == QLatin1String("zh")) return &chinese;
    return nullptr;
}

void warnMissingOnce(MessageId id) {
    static QMutex mutex;
    static QSet<QByteArray> reported;
    // A copy of the bytes, since the set outlives the call and an id is only a view.
    const QByteArray key(id.value.data(), static_cast<qsizetype>(id.value.size()));
    {
        QMutexLocker lock(&mutex);
        if (reported.contains(key)) return;
        reported.insert(key);
    }
    // Logged after the lock is released: other threads do not wait for the logger, and a missing
    // text met while logging cannot deadlock on the mutex.
    Fimber::w(QStringLiteral("No text for message id ") + QString::fromUtf8(key));
}

}  // namespace

QString AppLocalizations::localeName() const {
    return isChinese() ? QStringLiteral("zh") : QStringLiteral("en");
}

QString AppLocalizations::text(MessageId id) const {
    const auto* texts = MessageCatalogue::instance().find(id);
    if (!texts) {
        warnMissingOnce(id);
        return QString::fromUtf8(id.value.data(), static_cast<qsizetype>(id.value.size()));
    }
    // Placeholders such as "%1" are still in the returned text; the caller fills them with arg().
    return (isChinese() ? texts->zh : texts->en).toString();
}

QList<QLocale> supportedAppLocales() {
    return {QLocale(QLocale::English), QLocale(QLocale::Chinese)};
}

const AppLocalizations& lookupAppLocalizations(const QLocale& locale) {
    if (const auto* set = setFor(locale)) return *set;
    throw UnsupportedLocaleException(QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"") +
                                     locale.name() + QStringLiteral("\"."));
}

bool SyncAppLocalizationsDelegate::isSupported(const QLocale& locale) { return setFor(locale) != nullptr; }

const AppLocalizations& SyncAppLocalizationsDelegate::load(const QLocale& locale) {
    // Throws before the store below, so an unsupported locale leaves the earlier set active.
    const AppLocalizations& set = lookupAppLocalizations(locale);
    loadedInstance.store(&set);
    return set;
}

const AppLocalizations& AppLocalizationsSync::instance() {
    if (const auto* loaded = loadedInstance.load()) return *loaded;
    if (const auto* system = setFor(QLocale::system())) return *system;
    return english;
}

void AppLocalizationsSync::resetForTests() { loadedInstance.store(nullptr); }

std::optional<QLocale> appLocaleFromSetting(const std::optional<QString>& localeSetting) {
    if (!localeSetting || localeSetting->isEmpty()) return std::nullopt;
    // Text that names no language gives the C locale, which resolves to English.
    return QLocale(*localeSetting);
}

// A chosen language without a set falls back to English, not to the system's language: chosen "de"
// on a Chinese system gives English.
QLocale resolveAppLocale(const std::optional<QLocale>& chosen, const QLocale& system) {
    const QLocale& wanted = chosen ? *chosen : system;
    if (SyncAppLocalizationsDelegate::isSupported(wanted)) return wanted;
    return supportedAppLocales().constFirst();
}

const AppLocalizations& applyAppLocale(const std::optional<QLocale>& chosen, const QLocale& system) {
    // Takes the locale before it is resolved, so with "de" chosen the texts are English while
    // dates and numbers are formatted the German way.
    QLocale::setDefault(chosen ? *chosen : system);
    const AppLocalizations& set = SyncAppLocalizationsDelegate::load(resolveAppLocale(chosen, system));
    applyQtTranslations(set.language());
    return set;
}
