#include "utils/net/fix_url.h"

#include <QRegularExpression>

namespace {

constexpr auto githubWebHost = "github.com";
constexpr auto githubRawHost = "raw.githubusercontent.com";

}  // namespace

QString fixUrl(const QString& url) {
    static const QRegularExpression githubVersionPage(QStringLiteral(R"(https://github\.com/.*/blob/.*\.version)"),
                                                      QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression dropboxVersionLink(
        QStringLiteral(R"(https://(www\.)?dropbox\.com/s/.*/.*.version\?dl=0)"),
        QRegularExpression::CaseInsensitiveOption);
    QString fixed = url;
    if (githubVersionPage.match(url).hasMatch()) {
        fixed.replace(QLatin1String(githubWebHost), QLatin1String(githubRawHost), Qt::CaseInsensitive);
        fixed.remove(QStringLiteral("blob/"), Qt::CaseInsensitive);
    }
    // Also after the GitHub rewrite, when a Dropbox link is left in the address: callers fix
    // addresses that were fixed before, and a second pass must not change them again.
    if (dropboxVersionLink.match(fixed).hasMatch()) {
        fixed.replace(QStringLiteral("dl=0"), QStringLiteral("dl=1"), Qt::CaseInsensitive);
    }
    return fixed;
}
