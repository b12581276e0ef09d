#include "l10n/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace {

// Halyx's Chinese is Simplified Chinese: Qt's buttons use the same script, whatever region
// the system names.
constexpr auto qtBaseChinese = "qtbase_zh_CN";

// Owned by the application object, so it goes with it.
QPointer<QTranslator> installedChinese;

}  // namespace

void applyQtTranslations(AppLanguage language) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    if (language == AppLanguage::en) {
        if (installedChinese) {
            QCoreApplication::removeTranslator(installedChinese);
            delete installedChinese.data();
        }
        return;
    }
    if (installedChinese) return;
    auto* translator = new QTranslator(app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLatin1String(qtBaseChinese), folder)) {
        delete translator;
        Fimber::w(QStringLiteral("Qt's Chinese translation (") + QLatin1String(qtBaseChinese) +
                  QStringLiteral(".qm) is not in ") + folder + QStringLiteral(": standard buttons stay in English."));
        return;
    }
    QCoreApplication::installTranslator(translator);
    installedChinese = translator;
}
