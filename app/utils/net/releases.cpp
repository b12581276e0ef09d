/*
 * Reads a list of releases from a web API and downloads files into a folder. One plain GET fetches
 * the list, which is parsed strictly into Release and Asset records through the field tables and
 * codecs, then filtered, sorted newest first and cut to a limit. Fetching and parsing throw on
 * failure, while the lookups built on them log the error and return no value. A download streams
 * its body piece by piece into a part file and a running SHA-256, and is committed only after the
 * check of any digest the caller gave. Its errors are logged and still reach the caller.
 */
#include "utils/net/releases.h"

#include "utils/files/file_system_exception.h"
#include "utils/json/record_mapping.h"
#include "utils/store/atomic_write.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The API's fields are strict: a value of another type, null too, fails the release, and so
// does an absent required key.
[[noreturn]] void wrongType(const char* key, const Json& value, const char* expected) {
    throw ReleaseFormatException(
        QStringLiteral("\"%1\" must be %2, found %3.").arg(key, expected, value.type_name()));
}

// Both fromJson functions call this before they build a record reader, so an array or a plain
// value fails with the type that was found.
void requireObject(const Json& json) {
    if (!json.is_object()) {
        throw ReleaseFormatException(QStringLiteral("Expected a JSON object, found %1.").arg(json.type_name()));
    }
}

// Adds the strict rules to a codec: the key must be present, and a null is handed to the codec's
// own read, whose type check then rejects it.
template <class Codec>
struct ApiField : Codec {
    static constexpr bool required = true;
    static constexpr bool readsNull = true;
    [[noreturn]] static void missing(const char* key) {
        throw ReleaseFormatException(QStringLiteral("Parameter %1 is missing.").arg(key));
    }
};

struct ApiTextCodec {
    static QString read(const JsonRecordReader& reader, const char* key) {
        const Json& value = reader.value(key);
        if (!value.is_string()) wrongType(key, value, "text");
        return fromStd(value.get<std::string>());
    }
};

struct ApiIntegerCodec {
    static qint64 read(const JsonRecordReader& reader, const char* key) {
        const Json& value = reader.value(key);
        // A number written with a fraction fails even when it is whole: 5 is accepted, 5.0 is not.
        if (!value.is_number_integer()) wrongType(key, value, "an integer");
        return value.get<qint64>();
    }
};

struct ApiBoolCodec {
    static bool read(const JsonRecordReader& reader, const char* key) {
        const Json& value = reader.value(key);
        if (!value.is_boolean()) wrongType(key, value, "a bool");
        return value.get<bool>();
    }
};

// A value that is not text fails in ApiTextCodec first; text such as "2024-05-01T10:00:00Z" is
// then parsed as an ISO time, and an invalid result throws instead of being stored.
struct ApiTimeCodec {
    static QDateTime read(const JsonRecordReader& reader, const char* key) {
        const QString text = ApiTextCodec::read(reader, key);
        const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!time.isValid()) {
            throw ReleaseFormatException(QStringLiteral("\"%1\" is not a valid time: %2").arg(key, text));
        }
        return time;
    }
};

// One malformed asset throws out of the loop and so fails the whole release. An empty array is
// valid and gives an empty list.
struct ApiAssetsCodec {
    static QList<Asset> read(const JsonRecordReader& reader, const char* key) {
        const Json& value = reader.value(key);
        if (!value.is_array()) wrongType(key, value, "a list");
        QList<Asset> assets;
        for (const Json& asset : value) assets.append(Asset::fromJson(asset));
        return assets;
    }
};

// Ties each JSON key to the member it fills and the codec that reads it. Keys with checkedKey in
// place of a member leave nothing in the Asset. The digest is not wrapped in ApiField, so it lacks
// the strict required rule.
struct AssetFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("url", checkedKey, ApiField<ApiTextCodec>{});
        visit("id", &Asset::id, ApiField<ApiIntegerCodec>{});
        visit("name", &Asset::name, ApiField<ApiTextCodec>{});
        visit("content_type", checkedKey, ApiField<ApiTextCodec>{});
        visit("size", &Asset::size, ApiField<ApiIntegerCodec>{});
        visit("digest", &Asset::digest, Optional<ApiTextCodec>{});
        visit("browser_download_url", &Asset::browserDownloadUrl, ApiField<ApiTextCodec>{});
    }
};

// Same scheme as AssetFields. The "assets" entry leads back into Asset::fromJson for each element,
// so the strict rules reach the nested records too.
struct ReleaseFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("url", checkedKey, ApiField<ApiTextCodec>{});
        visit("assets_url", checkedKey, ApiField<ApiTextCodec>{});
        visit("upload_url", checkedKey, ApiField<ApiTextCodec>{});
        visit("html_url", checkedKey, ApiField<ApiTextCodec>{});
        visit("id", &Release::id, ApiField<ApiIntegerCodec>{});
        visit("tag_name", &Release::tagName, ApiField<ApiTextCodec>{});
        visit("name", &Release::name, Optional<ApiTextCodec>{});
        visit("draft", checkedKey, ApiField<ApiBoolCodec>{});
        visit("prerelease", &Release::prerelease, ApiField<ApiBoolCodec>{});
        visit("created_at", checkedKey, ApiField<ApiTimeCodec>{});
        visit("published_at", &Release::publishedAt, ApiField<ApiTimeCodec>{});
        visit("assets", &Release::assets, ApiField<ApiAssetsCodec>{});
        visit("body", &Release::body, Optional<ApiTextCodec>{});
    }
};

// Deletes from the event loop, because a reply may still be inside one of its own signals when its
// owner goes out of scope.
struct ReleaseReplyDeleter {
    void operator()(QNetworkReply* reply) const {
        if (reply != nullptr) reply->deleteLater();
    }
};

// Only the last component of a name, without control characters; "." and ".." name no file.
QString plainFileName(const QString& text) {
    // Both separators count on every platform: "../a\b.zip" gives "b.zip". Without a separator
    // both searches return -1, so mid(0) keeps the whole text.
    QString name = text.mid(std::max(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\'))) + 1);
    name.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    name = name.trimmed();
    // Must come after the clean-up above, since ". " becomes "." only once it is trimmed. An empty
    // result tells the caller that there is no usable name.
    if (name == QLatin1String(".") || name == QLatin1String("..")) return {};
    return name;
}

// The SHA-256 digest named by "sha256:<hex>".
QByteArray expectedSha256(const QString& digest) {
    // Exactly 64 hex digits, which decode to the 32 bytes of a SHA-256. Letter case does not
    // matter, as the comparison is made on the decoded bytes.
    static const QRegularExpression pattern(QStringLiteral("^sha256:([0-9a-fA-F]{64})$"));
    const QRegularExpressionMatch match = pattern.match(digest.trimmed());
    if (!match.hasMatch()) {
        throw DigestMismatchException(
            QStringLiteral("Cannot check the digest \"%1\": only sha256 digests are supported.").arg(digest));
    }
    return QByteArray::fromHex(match.captured(1).toLatin1());
}

}  // namespace

Asset Asset::fromJson(const Json& json) {
    requireObject(json);
    Asset asset;
    readFields<AssetFields>(JsonRecordReader(json, "asset"), asset);
    return asset;
}

Release Release::fromJson(const Json& json) {
    requireObject(json);
    Release release;
    readFields<ReleaseFields>(JsonRecordReader(json, "release"), release);
    return release;
}

QCoro::Task<std::optional<QList<Release>>> NetworkUtils::fetchReleases(QString releasesUrl, bool includePrereleases,
                                                                        int limit) {
    HttpHeaders headers;
    headers.append({QByteArrayLiteral("Accept"), QByteArrayLiteral("application/vnd.github+json")});
    auto requesting = plainHttpGet(releasesUrl, std::move(headers));
    const PlainHttpResponse response = co_await requesting;
    // Success statuses other than 200 are refused too, because only a 200 is taken to carry the
    // list.
    if (response.statusCode != 200) {
        throw ReleaseListUnavailableException(QStringLiteral("Request: GET %1. Headers: %2.\nRequest Status: %3. Body: %4")
                                                  .arg(releasesUrl, headersForLog(response.requestHeaders))
                                                  .arg(response.statusCode)
                                                  .arg(bodyForLog(response.bodyText())));
    }
    co_return parseReleaseList(response.body, includePrereleases, limit);
}

// Throws on malformed JSON, on a top level that is not an array and on any single bad release; no
// partial list is returned.
std::optional<QList<Release>> NetworkUtils::parseReleaseList(const QByteArray& body, bool includePrereleases, int limit) {
    const Json list = Json::parse(body.constData(), body.constData() + body.size());
    if (!list.is_array()) {
        throw ReleaseFormatException(QStringLiteral("Expected a list of releases, found %1.").arg(list.type_name()));
    }
    // No value means that the server listed nothing. If it listed only prereleases and these are
    // filtered out, the result is an empty list instead.
    if (list.empty()) return std::nullopt;
    QList<Release> releases;
    for (const Json& element : list) {
        Release release = Release::fromJson(element);
        if (includePrereleases || !release.prerelease) releases.append(std::move(release));
    }
    // Newest first; releases with equal times keep the order of the reply.
    std::stable_sort(releases.begin(), releases.end(),
                     [](const Release& a, const Release& b) { return a.publishedAt > b.publishedAt; });
    // The cut comes after filtering and sorting. With a prerelease from May, releases from March
    // and April, prereleases excluded and a limit of 1, April's remains. A limit of 0 or less
    // keeps everything.
    if (limit > 0 && limit < releases.size()) releases.resize(limit);
    return releases;
}

// Never lets a std::exception out: a failure is logged and becomes no value, so callers cannot
// tell it from a server that listed nothing.
QCoro::Task<std::optional<QList<Release>>> NetworkUtils::getAllReleases(QString releasesUrl, bool includePrereleases,
                                                                         int limit) {
    try {
        auto fetching = fetchReleases(std::move(releasesUrl), includePrereleases, limit);
        std::optional<QList<Release>> releases = co_await fetching;
        co_return releases;
    } catch (const ReleaseListUnavailableException& error) {
        Fimber::w(QString::fromUtf8(error.what()));
        co_return std::nullopt;
    } catch (const std::exception& error) {
        Fimber::w(QStringLiteral("Error fetching releases: ") + QString::fromUtf8(error.what()), error);
        co_return std::nullopt;
    }
}

// A limit of 1 on the sorted list leaves the newest matching release. A failure, an empty reply
// and a list with no match all end as no value.
QCoro::Task<std::optional<Release>> NetworkUtils::getRelease(QString releasesUrl, bool includePrereleases) {
    const std::optional<QList<Release>> releases = co_await getAllReleases(std::move(releasesUrl), includePrereleases, 1);
    if (!releases || releases->isEmpty()) co_return std::nullopt;
    co_return releases->first();
}

// Picks the name from the header first and from the address second. Both pass through
// plainFileName, so the result has no folder part; it is empty when neither gives a usable name.
QString downloadFileName(const QByteArray& contentDisposition, const QUrl& url) {
    QString fromHeader;
    const QString header = QString::fromUtf8(contentDisposition);
    if (header.contains(QLatin1Char('='))) {
        // The encoded form (filename*=UTF-8''...) wins over the plain one.
        static const QRegularExpression extended(QStringLiteral(R"(filename\*\s*=\s*([^']*)'[^']*'([^;\s]+))"),
                                                 QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression plain(QStringLiteral(R"re(filename\s*=\s*("(?:[^"\\]|\\.)*"|[^;]*))re"),
                                              QRegularExpression::CaseInsensitiveOption);
        if (const auto match = extended.match(header); match.hasMatch()) {
            // For example, UTF-8''a%20b.zip becomes "a b.zip". Any character set label other than
            // iso-8859-1, an empty one included, is decoded as UTF-8.
            const QByteArray decoded = QByteArray::fromPercentEncoding(match.captured(2).toLatin1());
            fromHeader = match.captured(1).compare(QLatin1String("iso-8859-1"), Qt::CaseInsensitive) == 0
                             ? QString::fromLatin1(decoded)
                             : QString::fromUtf8(decoded);
        } else if (const auto plainMatch = plain.match(header); plainMatch.hasMatch()) {
            fromHeader = plainMatch.captured(1).trimmed();
            // Strips the outer quotes, then undoes backslash escapes: "a\"b.zip" in quotes becomes
            // a"b.zip. An unquoted value keeps its backslashes, which plainFileName later treats
            // as separators.
            if (fromHeader.size() >= 2 && fromHeader.startsWith(QLatin1Char('"')) && fromHeader.endsWith(QLatin1Char('"'))) {
                fromHeader = fromHeader.mid(1, fromHeader.size() - 2);
                static const QRegularExpression escaped(QStringLiteral(R"(\\(.))"));
                fromHeader.replace(escaped, QStringLiteral("\\1"));
            }
        } else {
            // Neither pattern matched, so everything after the first equals sign is taken as the
            // name.
            fromHeader = header.mid(header.indexOf(QLatin1Char('=')) + 1).trimmed();
        }
    }
    const QString name = plainFileName(fromHeader);
    if (!name.isEmpty()) return name;
    return plainFileName(url.fileName(QUrl::FullyDecoded));
}

// Returns the full path of the saved file. The folder must already exist, as it is not created
// here.
QCoro::Task<QString> downloadFile(QString url, QString destinationFolder, HttpProgressCallback onProgress,
                                  std::optional<QString> expectedDigest) {
    std::exception_ptr failure;
    try {
        const QUrl parsed = parseWebAddress(url);
        // Parsed before any request is made, so an unsupported digest fails without downloading
        // anything.
        const std::optional<QByteArray> expectedHash =
            expectedDigest ? std::optional<QByteArray>(expectedSha256(*expectedDigest)) : std::nullopt;
        const QDir folder(destinationFolder);
        if (!folder.exists()) {
            throw FileSystemException(QStringLiteral("The download folder does not exist."), destinationFolder);
        }

        co_await tlsLoaded();
        // Always a checking client: the insecure-connection setting never applies here.
        const NetworkAccessManagerPtr manager = makePlainNetworkAccessManager();
        // streamReply does not own the reply, so this pointer does. It is declared after the
        // manager and is therefore released before it.
        const std::unique_ptr<QNetworkReply, ReleaseReplyDeleter> reply(manager->get(QNetworkRequest(parsed)));
        // Goes with this block: a download that did not complete leaves no part file behind.
        std::optional<AtomicFileWriter> file;
        QString finalPath;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        qint64 received = 0;
        qint64 total = -1;
        HttpReplyHandlers handlers;
        // These handlers capture locals by reference. That holds because the locals live in this
        // coroutine's frame, which waits until streamReply has ended.
        handlers.onHead = [&](QNetworkReply& head) {
            const int status = head.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // Checked before the file is opened, so the body of an error page is never written to
            // disk.
            if (status < 200 || status >= 300) {
                throw HttpStatusException(QStringLiteral("The server answered with status %1").arg(status), status);
            }
            const QVariant length = head.header(QNetworkRequest::ContentLengthHeader);
            total = length.isValid() ? length.toLongLong() : -1;
            // The fallback name comes from the address that was asked for, not from one reached
            // through a redirect.
            const QString name = downloadFileName(head.rawHeader("Content-Disposition"), parsed);
            if (name.isEmpty()) throw HttpException(QStringLiteral("No file name to save the download under"));
            finalPath = folder.absoluteFilePath(name);
            file.emplace(finalPath, finalPath + QStringLiteral(".part"));
        };
        // onHead has run before the first piece, so the file is open here. The hash covers the
        // same bytes that are written, which saves reading the file again, and progress is
        // reported after both.
        handlers.onPiece = [&](const QByteArray& piece) {
            received += piece.size();
            file->write(piece);
            hash.addData(piece);
            if (onProgress) onProgress(received, total);
        };
        co_await streamReply(reply.get(), std::move(handlers));

        // Must precede the commit: a mismatch throws while the data is still only in the part
        // file, which the writer removes as the block unwinds.
        if (expectedHash && hash.result() != *expectedHash) {
            throw DigestMismatchException(
                QStringLiteral("The downloaded file %1 does not match its digest (expected sha256:%2, got sha256:%3).")
                    .arg(QFileInfo(finalPath).fileName(), QString::fromLatin1(expectedHash->toHex()),
                         QString::fromLatin1(hash.result().toHex())));
        }
        file->commit();
        Fimber::d(QStringLiteral("File downloaded successfully: %1 from %2.").arg(finalPath, url));
        co_return finalPath;
    } catch (...) {
        failure = std::current_exception();
    }
    const LoggedError error(failure);
    Fimber::d(QStringLiteral("Error downloading file: %1 from %2").arg(error.text(), url), error);
    // Passes on the original exception, so callers can still tell a status error from a digest
    // mismatch by its type.
    std::rethrow_exception(failure);
}
