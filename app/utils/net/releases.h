#pragma once

#include "utils/net/http_client.h"
#include "utils/json.h"
#include "utils/logging.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The release list of Halyx's own repository (GitHub REST API); the build may point it elsewhere.
#ifndef HALYX_GITHUB_RELEASES_URL
#define HALYX_GITHUB_RELEASES_URL "https://api.github.com/repos/halyx-app/halyx/releases?per_page=100"
#endif

// A release or asset object of the API that does not have the expected shape.
class ReleaseFormatException : public HalyxException {
public:
    using HalyxException::HalyxException;
};

// The release list answered with another status than 200.
class ReleaseListUnavailableException : public HalyxException {
public:
    using HalyxException::HalyxException;
};

// A downloaded file whose SHA-256 digest is not the one its release gave.
class DigestMismatchException : public HalyxException {
public:
    using HalyxException::HalyxException;
};

// One file of a release.
struct Asset {
    qint64 id = 0;
    QString name;
    qint64 size = 0;
    // "sha256:" and the hexadecimal digest of the file, when the API gives one.
    std::optional<QString> digest;
    QString browserDownloadUrl;

    // Also requires "url" and "content_type" to be texts; keeps neither.
    static Asset fromJson(const Json& json);
    bool operator==(const Asset&) const = default;
};

struct Release {
    qint64 id = 0;
    QString tagName;
    // Some releases have no title or notes; those are kept without them.
    std::optional<QString> name;
    bool prerelease = false;
    QDateTime publishedAt;
    QList<Asset> assets;
    std::optional<QString> body;

    // Also requires "url", "assets_url", "upload_url", "html_url" (texts), "draft" (bool) and
    // "created_at" (a time); keeps none of them.
    static Release fromJson(const Json& json);
    bool operator==(const Release&) const = default;
};

class NetworkUtils {
public:
    // The address of Halyx's own release list.
    static QString ownReleasesUrl() { return QStringLiteral(HALYX_GITHUB_RELEASES_URL); }

    // The releases at `releasesUrl`, newest first, pre-releases only when asked for, at most
    // `limit` of them (0 or less: all). None when the list is empty or anything failed (logged
    // as a warning). Never fails.
    static QCoro::Task<std::optional<QList<Release>>> getAllReleases(QString releasesUrl, bool includePrereleases,
                                                                      int limit);
    // The same, failing when the list cannot be read (ReleaseListUnavailableException for a
    // status other than 200, the network's or the format's error otherwise), for callers that
    // tell a failure from an empty list. None for an empty list.
    static QCoro::Task<std::optional<QList<Release>>> fetchReleases(QString releasesUrl, bool includePrereleases,
                                                                     int limit);
    // The release list of an answer's body, as fetchReleases reads it: newest first, filtered
    // and cut the same way; none for an empty list. Throws the JSON parser's error or
    // ReleaseFormatException when the body is not a list of releases.
    static std::optional<QList<Release>> parseReleaseList(const QByteArray& body, bool includePrereleases, int limit);
    // The newest release, or none.
    static QCoro::Task<std::optional<Release>> getRelease(QString releasesUrl, bool includePrereleases);
};

// Streams the file at `url` into `destinationFolder` and returns its path. The file is named
// after the server's Content-Disposition file name, else the last segment of the address,
// reduced to a plain file name inside the folder; it is written to "<name>.part" and renamed
// over an existing file only once complete. Requires a success status; when
// `expectedDigest` ("sha256:<hex>") is given, the file must match it. Certificates are always
// checked. onProgress gets the bytes received so far and the announced total (-1 when none).
// Failures are logged at debug and passed on; no partial file is left behind.
QCoro::Task<QString> downloadFile(QString url, QString destinationFolder, HttpProgressCallback onProgress,
                                  std::optional<QString> expectedDigest = std::nullopt);

// The file name a download is saved under: the Content-Disposition file name when it has a
// usable one, else the address's last path segment; only its last component, without
// control characters, "." or "..". Empty when neither gives a usable name.
QString downloadFileName(const QByteArray& contentDisposition, const QUrl& url);
