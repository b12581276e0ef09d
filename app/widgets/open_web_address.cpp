/*
 * Checks a web address before handing it to the system's default handler, and tells the user with
 * a snack bar when it is refused or cannot be opened.
 */
#include "widgets/open_web_address.h"

#include "l10n/app_localizations.h"
#include "utils/platform/platform.h"
#include "widgets/controls/snack_bar.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

bool isOpenableWebAddress(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool openWebAddress(QWidget* context, const QString& address, const QString& unavailableMessage) {
    const QPointer<QWidget> shown(context);
    if (!isOpenableWebAddress(address)) {
        if (shown) showSnackBar(shown, unavailableMessage, SnackBarType::warn);
        return false;
    }
    if (Platform::instance().openWithDefaultHandler(address)) return true;
    if (shown) showSnackBar(shown, appText("missingDependency.browserFailed"_msg), SnackBarType::error);
    return false;
}
