/*
 * Reads install links into requests and builds such links from entries. parseDeepLink checks
 * scheme and host, has decodeQuery split the query, and sends the main value and each dependency
 * through readEntry, which accepts a bare address or a JSON object and relies on validateHttpUrl
 * for the address. quorlinkToDeepLinkUri carries the query of a web link over to the install
 * scheme, and deepLinkText starts from plain entries; neither checks what the entries contain,
 * which is left to parseDeepLink.
 */
#include "halyx/links/deep_link.h"

#include "utils/net/fix_url.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QStringDecoder>

#include <utility>
#include <vector>

namespace {

using QueryPairs = std::vector<std::pair<QString, QString>>;

// Form decoding ("+" is a space) of one key or value; none when the bytes are no UTF-8.
std::optional<QString> formDecode(QByteArray encoded) {
    // Done before percent decoding, so that an encoded plus survives: "a+b%2Bc" becomes "a b+c".
    // In the other order both would end up as spaces.
    encoded.replace('+', ' ');
    const QByteArray bytes = QByteArray::fromPercentEncoding(encoded);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder works only when its result is turned into a QString, so hasError has to be asked
    // after this line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// Every pair of the query in order; none when any part cannot be decoded.
std::optional<QueryPairs> decodeQuery(const QUrl& url) {
    QueryPairs pairs;
    // The query is split while still encoded, so a "%26" inside a value does not end the pair. The
    // encoded form is plain ASCII, so Latin-1 loses nothing.
    const QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    if (query.isEmpty()) return pairs;
    for (const QByteArray& part : query.split('&')) {
        // Doubled or trailing separators are skipped: "a=1&&b=2&" gives two pairs.
        if (part.isEmpty()) continue;
        // Only the first equals sign divides: "mod=a=b" gives the value "a=b", and "mod" alone
        // gives an empty value.
        const qsizetype equals = part.indexOf('=');
        const std::optional<QString> key = formDecode(equals < 0 ? part : part.left(equals));
        const std::optional<QString> value = formDecode(equals < 0 ? QByteArray() : part.mid(equals + 1));
        if (!key || !value) return std::nullopt;
        pairs.emplace_back(*key, *value);
    }
    return pairs;
}

DeepLinkModSource sourceOf(const QUrl& url) {
    // Only the path is looked at, in any letter case: "Mod.VERSION?x=1" is a version file, while
    // "get?f=mod.version" is a direct download.
    return url.path().toLower().endsWith(QLatin1String(".version")) ? DeepLinkModSource::versionFile
                                                                    : DeepLinkModSource::directDownload;
}

std::optional<QString> trimmedText(const QJsonValue& value) {
    // A version written as a JSON number counts as absent, just like a blank text; the entry
    // itself is still accepted.
    if (!value.isString()) return std::nullopt;
    QString text = value.toString().trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

std::optional<DeepLinkModEntry> readEntry(const QString& raw) {
    const QString text = raw.trimmed();
    if (text.isEmpty()) return std::nullopt;
    QString address;
    std::optional<QString> id;
    std::optional<QString> version;
    // An opening brace decides for JSON. If that text then fails to parse, the entry is refused
    // and not tried as an address.
    if (text.startsWith(QLatin1Char('{'))) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
        const QJsonObject object = document.object();
        const QJsonValue url = object.value(QLatin1String("url"));
        if (!url.isString()) return std::nullopt;
        // Not trimmed: an address with blanks around it is not an address (the address parser
        // would keep a trailing one, which a plain entry loses).
        address = url.toString();
        if (address != address.trimmed()) return std::nullopt;
        id = trimmedText(object.value(QLatin1String("id")));
        version = trimmedText(object.value(QLatin1String("version")));
    } else {
        address = text;
    }
    std::optional<QUrl> url = validateHttpUrl(address);
    if (!url) return std::nullopt;
    return DeepLinkModEntry{*url, sourceOf(*url), std::move(id), std::move(version)};
}

// Form encoding: letters, digits and "-._~" stay, a space is "+", every other byte "%XX".
QByteArray formEncode(const QString& text) {
    QByteArray encoded = text.toUtf8().toPercentEncoding(QByteArray(), QByteArray(" "));
    encoded.replace(' ', '+');
    return encoded;
}

}  // namespace

QString toString(DeepLinkAction) { return QStringLiteral("DeepLinkAction.install"); }

QString toString(DeepLinkModSource source) {
    return source == DeepLinkModSource::versionFile ? QStringLiteral("DeepLinkModSource.versionFile")
                                                    : QStringLiteral("DeepLinkModSource.directDownload");
}

QString DeepLinkModEntry::toString() const {
    QString text =
        QStringLiteral("DeepLinkModEntry(") +
        (source == DeepLinkModSource::versionFile ? QStringLiteral("versionFile") : QStringLiteral("directDownload")) +
        QStringLiteral(": ") + url.toString();
    if (id) text += QStringLiteral(", id: ") + *id;
    if (version) text += QStringLiteral(", v") + *version;
    return text + QLatin1Char(')');
}

QString DeepLinkRequest::toString() const {
    // The leading colons are needed: inside the class the member toString hides the free functions
    // of that name.
    return QStringLiteral("DeepLinkRequest(action: ") + ::toString(action) + QStringLiteral(", mainMod: ") +
           mainMod.toString() + QStringLiteral(", deps: ") + QString::number(dependencies.size()) + QLatin1Char(')');
}

std::optional<QUrl> validateHttpUrl(const QString& text) {
    // Fixed in the form Qt writes it (a line break becomes %0A), so that the address a link
    // names fixes the same when the link is written out and read again.
    const QUrl written(text, QUrl::TolerantMode);
    if (!written.isValid()) return std::nullopt;
    const QUrl url(fixUrl(written.toString()), QUrl::TolerantMode);
    if (!url.isValid() || url.isRelative()) return std::nullopt;
    const QString scheme = url.scheme();
    // QUrl keeps the scheme in lower case, so "HTTPS" passes as well.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
    // "http:/file" has a scheme and a path but names no host to load from.
    if (url.host().isEmpty()) return std::nullopt;
    return url;
}

std::optional<DeepLinkRequest> parseDeepLink(const QString& text) {
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid()) return std::nullopt;
    if (url.scheme().toLower() != QLatin1String(deepLinkScheme)) return std::nullopt;
    if (url.host().toLower() != QLatin1String(deepLinkInstallHost)) return std::nullopt;
    const std::optional<QueryPairs> pairs = decodeQuery(url);
    if (!pairs) return std::nullopt;
    QString main;
    QStringList dependencies;
    for (const auto& [key, value] : *pairs) {
        // The last one counts even when it is empty: "mod=a&mod=" leaves no main entry, and the
        // link is refused.
        if (key == QLatin1String("mod")) main = value;  // the last one wins
        else if (key == QLatin1String("dep"))
            dependencies << value;
    }
    std::optional<DeepLinkModEntry> mainEntry = readEntry(main);
    // A missing or unreadable main entry refuses the whole link, whereas an unreadable dependency
    // below is only left out and the others keep their order.
    if (!mainEntry) return std::nullopt;
    DeepLinkRequest request{DeepLinkAction::install, std::move(*mainEntry), {}};
    for (const QString& dependency : dependencies) {
        if (std::optional<DeepLinkModEntry> entry = readEntry(dependency)) request.dependencies << std::move(*entry);
    }
    return request;
}

std::optional<QString> quorlinkToDeepLinkUri(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::TolerantMode);
    // The text needs its scheme: without one QUrl takes the host name for part of the path, and
    // the host is empty.
    if (!url.isValid() || url.host().toLower() != QLatin1String(quorlinkHost)) return std::nullopt;
    const std::optional<QueryPairs> pairs = decodeQuery(url);
    if (!pairs) return std::nullopt;
    QString main;
    for (const auto& [key, value] : *pairs) {
        if (key == QLatin1String("mod")) main = value;  // the last one wins
    }
    if (main.isEmpty()) return std::nullopt;
    QByteArray query;
    // All pairs go over in their order, unknown keys and repeated ones included, so parseDeepLink
    // picks the same main entry as the loop above. A bare "dep" becomes "dep=".
    for (const auto& [key, value] : *pairs) {
        if (!query.isEmpty()) query += '&';
        query += formEncode(key) + '=' + formEncode(value);
    }
    return QString(QLatin1String(deepLinkScheme) + QStringLiteral("://") + QLatin1String(deepLinkInstallHost) +
                   QLatin1Char('?') + QString::fromLatin1(query));
}

QString deepLinkText(const QString& mainEntry, const QStringList& dependencyEntries) {
    QByteArray query = "mod=" + formEncode(mainEntry);
    // Encoding keeps an address with a query of its own in one value: "a?x=1&y=2" becomes
    // "a%3Fx%3D1%26y%3D2".
    for (const QString& dependency : dependencyEntries) query += "&dep=" + formEncode(dependency);
    return QLatin1String(deepLinkScheme) + QStringLiteral("://") + QLatin1String(deepLinkInstallHost) +
           QLatin1Char('?') + QString::fromLatin1(query);
}
