// An install link as it reaches Halyx: from any web page, or from a later start through a
// pending link file (the owner of running.lock reads each "….deeplink" file once and removes
// it). Any bytes either make a request whose every entry is an http(s) address with a host,
// or no request, never an error. A request written out as a link again reads as the same
// entries, so a forwarded link installs what the first one named.

#include "fuzz_support.h"
#include "halyx/links/deep_link.h"
#include "halyx/startup/single_instance.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>

namespace {

void checkEntry(const DeepLinkModEntry& entry, const QString& link) {
    const QString scheme = entry.url.scheme();
    FUZZ_CHECK(entry.url.isValid() && !entry.url.host().isEmpty() &&
                   (scheme == QLatin1String("http") || scheme == QLatin1String("https")),
               QStringLiteral("an install link gives an entry that is no http(s) address with a host: ") +
                   entry.url.toString().left(200) + QStringLiteral(" from ") + link.left(200));
}

void checkLink(const QString& text) {
    const QString link = quorlinkToDeepLinkUri(text).value_or(text);
    const std::optional<DeepLinkRequest> request = parseDeepLink(link);
    if (!request) return;
    checkEntry(request->mainMod, link);
    QStringList dependencies;
    for (const DeepLinkModEntry& dependency : request->dependencies) {
        checkEntry(dependency, link);
        dependencies << dependency.key();
    }
    const QString written = deepLinkText(request->mainMod.key(), dependencies);
    const std::optional<DeepLinkRequest> again = parseDeepLink(written);
    FUZZ_CHECK(again.has_value(), QStringLiteral("an install link written out again does not read: ") + written.left(300));
    FUZZ_CHECK(again->mainMod.key() == request->mainMod.key() && again->mainMod.source == request->mainMod.source,
               QStringLiteral("an install link written out again names another mod: ") + request->mainMod.key().left(200) +
                   QStringLiteral(" became ") + again->mainMod.key().left(200));
    FUZZ_CHECK(again->dependencies.size() == request->dependencies.size(),
               QStringLiteral("an install link written out again has other dependencies: ") + written.left(300));
    for (qsizetype index = 0; index < request->dependencies.size(); ++index) {
        FUZZ_CHECK(again->dependencies[index].key() == request->dependencies[index].key(),
                   QStringLiteral("an install link written out again names another dependency: ") +
                       request->dependencies[index].key().left(200));
    }
}

}  // namespace

int fuzzDeepLink(const std::uint8_t* data, std::size_t size) {
    static const QTemporaryDir pending;
    FUZZ_CHECK(pending.isValid(), QStringLiteral("no folder for the pending link files"));
    const QString file = pending.filePath(QStringLiteral("1700000000000-1.deeplink"));
    {
        QFile out(file);
        FUZZ_CHECK(out.open(QIODevice::WriteOnly) && out.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size),
                   QStringLiteral("cannot write a pending link file"));
    }
    const QStringList links = SingleInstanceManager::drainPendingDeepLinks(pending.path());
    FUZZ_CHECK(!QFileInfo::exists(file), QStringLiteral("a pending link file stays after it was read"));
    const QString expected = utf8Text(data, size).trimmed();
    FUZZ_CHECK(links == (expected.isEmpty() ? QStringList() : QStringList{expected}),
               QStringLiteral("a pending link file reads as another link"));
    for (const QString& link : links) checkLink(link);
    // Links that no UTF-8 decoding makes (lone surrogates, NUL characters) reach the parser
    // from the link-scheme activation.
    checkLink(utf16Text(data, size));
    return 0;
}
