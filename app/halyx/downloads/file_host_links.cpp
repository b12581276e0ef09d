/*
 * Recognises file hosts by name and turns their share links into addresses that deliver the file.
 * Most rewrites work on the text alone; MediaFire needs its page fetched and searched, and Google
 * Drive's confirmation page is read as a form and turned into the address its submission would
 * request. Tests run on a lower-cased copy while the rewriting starts from the original text,
 * because file ids and paths can depend on case. The MediaFire lookup reports failure by
 * exception, which the general link function turns back into the unchanged address.
 */
#include "halyx/downloads/file_host_links.h"

#include "utils/logging.h"
#include "utils/net/html_page.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace {

// The hosts, lower case. An address "contains" a host when the name occurs anywhere in it.
constexpr const char* githubHost = "github.com";
constexpr const char* githubRawHost = "raw.githubusercontent.com";
constexpr const char* githubObjectsHost = "objects.githubusercontent.com";
constexpr const char* googleDriveHost = "drive.google.com";
constexpr const char* googleDriveContentHost = "drive.usercontent.google.com";
constexpr const char* bitbucketHost = "bitbucket.org";
constexpr const char* dropboxDomain = "dropbox.com";
constexpr const char* oneDriveHost = "onedrive.live.com";
constexpr const char* mediaFireDomain = "mediafire.com";
constexpr const char* gitLabHost = "gitlab.com";
constexpr const char* gitGudHost = "gitgud.io";

QString latin(const char* text) { return QString::fromLatin1(text); }

// The text with its first occurrence of `what` (in any case) replaced.
QString replaceFirst(const QString& text, const QString& what, const QString& with) {
    // Callers find the text in a lower-cased copy, so the search in the original must ignore case
    // too; otherwise "DL=0" would be recognised but left unreplaced.
    const qsizetype at = text.indexOf(what, 0, Qt::CaseInsensitive);
    if (at < 0) return text;
    return text.left(at) + with + text.mid(at + what.size());
}

QString appendQuery(const QString& url, const QString& parameter) {
    // An address ending in "/f?a=1" gains "&dl=1", and one ending in "/f" gains "?dl=1".
    return url + (url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + parameter;
}

// Brings the known share forms to the "uc" endpoint, then sets the confirmation parameter. For
// example, "/file/d/AbC/view" becomes "/uc?export=download&id=AbC&confirm=t". An address that
// already has export=download skips the first step.
QString googleDriveLink(const QString& url) {
    const QString lower = url.toLower();
    QString result = url;
    if (!lower.contains(QLatin1String("export=download"))) {
        if (lower.contains(QLatin1String("/file/d/"))) {
            static const QRegularExpression fileId(QStringLiteral("file/d/([^/]+)"),
                                                   QRegularExpression::CaseInsensitiveOption);
            // Matched against the original address, since lower-casing would change the id. The
            // capture ends at the next slash, so "file/d/AbC/view" yields "AbC".
            const QRegularExpressionMatch match = fileId.match(url);
            if (match.hasMatch()) {
                // The id is one query value, never text joined into the address.
                QUrl direct(latin(FileHosts::googleDriveDirectEndpoint));
                QUrlQuery query;
                query.addQueryItem(QStringLiteral("export"), QStringLiteral("download"));
                // The id is decoded first because the query encodes it again when the address is
                // written out; an escape left in place could be encoded twice.
                query.addQueryItem(QStringLiteral("id"), QUrl::fromPercentEncoding(match.captured(1).toUtf8()));
                direct.setQuery(query);
                result = direct.toString(QUrl::FullyEncoded);
            }
        } else if (lower.contains(QLatin1String("open")) && lower.contains(QLatin1String("id="))) {
            // "open?id=AbC" becomes "uc?id=AbC&export=download"; the id stays where it was in the
            // query.
            result = replaceFirst(url, QStringLiteral("open"), QStringLiteral("uc")) + QStringLiteral("&export=download");
        }
    }
    QUrl parsed(result);
    if (!parsed.isValid()) throw HalyxException(QStringLiteral("Could not parse the Google Drive address: ") + url);
    QUrlQuery query(parsed);
    // Removing an earlier value first leaves a single confirm parameter, so a second pass over the
    // result gives the same link.
    query.removeAllQueryItems(QStringLiteral("confirm"));
    query.addQueryItem(QStringLiteral("confirm"), QStringLiteral("t"));
    parsed.setQuery(query);
    return parsed.toString(QUrl::FullyEncoded);
}

}  // namespace

QString toString(HostType hostType) {
    switch (hostType) {
    case HostType::github: return QStringLiteral("HostType.github");
    case HostType::googleDrive: return QStringLiteral("HostType.googleDrive");
    case HostType::bitbucket: return QStringLiteral("HostType.bitbucket");
    case HostType::dropbox: return QStringLiteral("HostType.dropbox");
    case HostType::oneDrive: return QStringLiteral("HostType.oneDrive");
    case HostType::mediaFire: return QStringLiteral("HostType.mediaFire");
    case HostType::gitLab: return QStringLiteral("HostType.gitLab");
    case HostType::gitGud: return QStringLiteral("HostType.gitGud");
    case HostType::unknown: return QStringLiteral("HostType.unknown");
    }
    return {};
}

HeaderMap headerMapOf(const HttpHeaders& headers) {
    HeaderMap map;
    for (const auto& [name, value] : headers) {
        const QString key = QString::fromLatin1(name).toLower();
        const QString text = QString::fromUtf8(value);
        // The right side of an assignment is evaluated first, so contains() answers before the
        // left side creates an empty entry; otherwise a first value would gain a leading comma.
        // Values "a" and "b" end as "a,b".
        map[key] = map.contains(key) ? map[key] + QLatin1Char(',') + text : text;
    }
    return map;
}

HostType determineHostType(const QString& url) {
    const QUrl parsed(url.toLower());
    // An address without a scheme parses with an empty host, as the whole text is taken for a
    // path, and so ends as unknown.
    if (!parsed.isValid() || parsed.host().isEmpty()) {
        Fimber::d(QStringLiteral("Error determining host type: cannot parse ") + addressForLog(url));
        return HostType::unknown;
    }
    const QString host = parsed.host();
    const auto has = [&host](const char* name) { return host.contains(latin(name)); };
    // The raw and objects hosts need their own tests, because "githubusercontent.com" doesn't
    // contain "github.com". The same holds for the two Google Drive hosts below.
    if (has(githubHost) || has(githubRawHost) || has(githubObjectsHost)) return HostType::github;
    if (has(googleDriveHost) || has(googleDriveContentHost)) return HostType::googleDrive;
    if (has(bitbucketHost)) return HostType::bitbucket;
    if (has(dropboxDomain)) return HostType::dropbox;
    if (has(oneDriveHost)) return HostType::oneDrive;
    if (has(mediaFireDomain)) return HostType::mediaFire;
    if (has(gitLabHost)) return HostType::gitLab;
    if (has(gitGudHost)) return HostType::gitGud;
    return HostType::unknown;
}

// Searches the whole text rather than a parsed host, so an address without a scheme is recognised
// here although determineHostType calls it unknown.
bool isGoogleDrive(const QString& url) {
    const QString lower = url.toLower();
    return lower.contains(latin(googleDriveHost)) || lower.contains(latin(googleDriveContentHost));
}

// The first rule that applies decides the result. The tests for dl=1 and download=1 let links that
// are already direct fall through unchanged, which keeps a repeated call harmless.
QString makeDirectDownloadLinkOffline(const QString& url) {
    const QString lower = url.toLower();
    if (isGoogleDrive(lower)) return googleDriveLink(url);
    if (lower.contains(latin(dropboxDomain)) && !lower.contains(QLatin1String("dl=1"))) {
        if (lower.contains(QLatin1String("dl=0"))) return replaceFirst(url, QStringLiteral("dl=0"), QStringLiteral("dl=1"));
        return appendQuery(url, QStringLiteral("dl=1"));
    }
    if (lower.contains(latin(oneDriveHost)) && !lower.contains(QLatin1String("download=1"))) {
        return appendQuery(url, QStringLiteral("download=1"));
    }
    // On GitHub, "/u/r/blob/main/a.zip" becomes "/u/r/main/a.zip" on the raw host. Just the first
    // "/blob/" is replaced, so a later folder of that name survives.
    if (lower.contains(latin(githubHost)) && lower.contains(QLatin1String("/blob/"))) {
        const QString raw = replaceFirst(url, latin(githubHost), latin(githubRawHost));
        return replaceFirst(raw, QStringLiteral("/blob/"), QStringLiteral("/"));
    }
    return url;
}

QCoro::Task<QString> makeDirectDownloadLink(QString url, std::shared_ptr<HalyxHttpClient> client) {
    const QString lower = url.toLower();
    // These negations repeat the conditions of makeDirectDownloadLinkOffline, so MediaFire's turn
    // comes after every rewrite there. A change to a condition in one place must be made in the
    // other too.
    const bool mediaFire = !isGoogleDrive(lower) &&
                           !(lower.contains(latin(dropboxDomain)) && !lower.contains(QLatin1String("dl=1"))) &&
                           !(lower.contains(latin(oneDriveHost)) && !lower.contains(QLatin1String("download=1"))) &&
                           !(lower.contains(latin(githubHost)) && lower.contains(QLatin1String("/blob/"))) &&
                           lower.contains(latin(mediaFireDomain));
    // This call stands outside the try block, so an unparsable Google Drive address still fails
    // towards the caller.
    if (!mediaFire) co_return makeDirectDownloadLinkOffline(url);
    try {
        auto task = getMediafireDirectLink(url, client);
        QString direct = co_await task;
        co_return direct;
    } catch (const std::exception& error) {
        Fimber::w(QStringLiteral("Failed to retrieve MediaFire direct link: ") + QString::fromUtf8(error.what()));
    }
    // After a failed lookup the caller gets the share address back, which still leads to
    // MediaFire's page and not to the file.
    co_return url;
}

QCoro::Task<QString> getMediafireDirectLink(QString url, std::shared_ptr<HalyxHttpClient> client) {
    try {
        // The pattern is case-sensitive and wants https, the www host and one of the listed path
        // forms; an address without www is refused before a request is made.
        static const QRegularExpression page(
            QStringLiteral("https://www\\.mediafire\\.com(/file/|/view/|/download/|/\\?)[^/]+/?"));
        if (!page.match(url).hasMatch()) throw HalyxException(QStringLiteral("Invalid MediaFire URL."));
        auto task = client->get(url);
        const HalyxHttpResponse response = co_await task;
        if (response.statusCode != 200) {
            throw HalyxException(QStringLiteral("Failed to load MediaFire page, status: %1").arg(response.statusCode));
        }
        // A body delivered as bytes is read as UTF-8. One that is neither text nor bytes becomes
        // empty and ends in the missing-link error below.
        const QString text = response.isText() ? response.text() : QString::fromUtf8(response.isBytes() ? response.bytes() : QByteArray());
        // The match runs from the numbered download host up to the next double quote, which is
        // where an HTML attribute holding the link ends. The first such address on the page is
        // taken.
        static const QRegularExpression downloadHost(QStringLiteral("https://download\\d+\\.mediafire\\.com[^\"]*"));
        const QRegularExpressionMatch match = downloadHost.match(text);
        if (!match.hasMatch()) throw HalyxException(QStringLiteral("Failed to find the direct download link."));
        co_return match.captured(0);
    } catch (const std::exception& error) {
        // The exceptions thrown above pass through here as well, so a refused address reads
        // "Error: Invalid MediaFire URL."
        throw HalyxException(QStringLiteral("Error: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<bool> checkGoogleDriveLink(QString url, std::shared_ptr<HalyxHttpClient> client) {
    // Both address tests answer without a request, and the folder test comes first, so a folder
    // address gives false even if it also holds export=download.
    if (url.contains(QLatin1String("/drive/folders/"))) co_return false;
    if (url.contains(QLatin1String("export=download"))) co_return true;
    try {
        auto task = client->get(url);
        const HalyxHttpResponse response = co_await task;
        const QString text = response.isText() ? response.text() : QString();
        co_return text.contains(QLatin1String("download"));
    } catch (const std::exception& error) {
        Fimber::w(QStringLiteral("Error checking Google Drive link: ") + QString::fromUtf8(error.what()));
    }
    // A failed request ends here and counts as no file, so callers can't tell it from a page that
    // lacks the word.
    co_return false;
}

QCoro::Task<bool> checkMegaLink(QString url, std::shared_ptr<HalyxHttpClient> client) {
    try {
        auto task = client->get(url);
        const HalyxHttpResponse response = co_await task;
        const QString text = response.isText() ? response.text() : QString();
        // The answer rests on the page's text containing "MEGA" in capitals; a body that isn't
        // text is compared as empty and gives false.
        co_return text.contains(QLatin1String("MEGA"));
    } catch (const std::exception& error) {
        Fimber::w(QStringLiteral("Error checking MEGA link: ") + QString::fromUtf8(error.what()));
    }
    co_return false;
}

// Builds the address that submitting the page's download form would request, without sending it.
// The given address must be the one the page came from, because a relative form action is resolved
// against it.
std::optional<UrlResponse> resolveGoogleDriveConfirmation(const QString& html, const QString& url) {
    const HtmlPage page(html);
    const std::optional<HtmlElement> form = page.elementById(QStringLiteral("download-form"));
    if (!form) return std::nullopt;
    const QString action = form->attribute(QStringLiteral("action")).value_or(QString());
    if (action.isEmpty()) return std::nullopt;

    QList<QPair<QString, QString>> fields;
    for (const HtmlElement& input : form->descendants(QStringLiteral("input"))) {
        const QString name = input.attribute(QStringLiteral("name")).value_or(QString());
        const std::optional<QString> value = input.attribute(QStringLiteral("value"));
        // As in a browser's form submission, an input without a name is left out. An input whose
        // value is present but empty is kept; one with no value attribute is skipped.
        if (name.isEmpty() || !value) continue;
        // A later input of the same name wins.
        fields.removeIf([&name](const auto& field) { return field.first == name; });
        fields.append({name, *value});
    }

    // An absolute action replaces the page's address, while a relative one such as "/download"
    // keeps its scheme and host.
    QUrl target = QUrl(url).resolved(QUrl(action));
    QUrlQuery query(target);
    for (const auto& [name, value] : fields) {
        // Form fields override parameters already in the action: "?id=1&confirm=a" with a field
        // confirm=t becomes "?id=1&confirm=t".
        query.removeAllQueryItems(name);
        query.addQueryItem(name, value);
    }
    target.setQuery(query);

    UrlResponse response{target.toString(QUrl::FullyEncoded), {}};
    for (const HtmlElement& link : page.select(QStringLiteral(".uc-name-size a"))) {
        const QString name = link.text().trimmed();
        if (name.isEmpty()) continue;
        // The name is stored in the shape of a response header, under the lower-case key a
        // HeaderMap uses, so it can be read like a name sent by the server. Without a named link
        // the headers stay empty.
        response.headers[QStringLiteral("content-disposition")] =
            QStringLiteral("attachment; filename=\"%1\"").arg(name);
        break;
    }
    return response;
}
