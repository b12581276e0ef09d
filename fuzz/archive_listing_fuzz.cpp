// 7-Zip's listing of an archive: the entry paths and link targets it names come from the
// archive's author. Every entry the extraction would accept (staysInsideFolder) lands inside
// the target folder, and every link it would accept points inside it too.

#include "compression/seven_zip.h"
#include "fuzz_support.h"

#include <QDir>

#include <algorithm>

namespace {

const QString base = QStringLiteral("/target");

// Whether the path, joined to the target folder the way the file system reads it (both
// separators, as the check treats them), stays inside it.
bool landsInside(const QString& relativePath) {
    QString path = relativePath;
    path.replace(u'\\', u'/');
    const QString joined = QDir::cleanPath(base + u'/' + path);
    return joined == base || joined.startsWith(base + u'/');
}

QString folderOf(const QString& entryPath) {
    QString path = entryPath;
    path.replace(u'\\', u'/');
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

}  // namespace

int fuzzArchiveListing(const std::uint8_t* data, std::size_t size) {
    const SevenZipListing listing = parseSevenZipListing(utf8Text(data, size));
    for (const ArchiveEntry& entry : listing.entries) {
        FUZZ_CHECK(!entry.path.isEmpty(), QStringLiteral("an entry without a path"));
        if (!staysInsideFolder(entry.path)) continue;
        FUZZ_CHECK(landsInside(entry.path), QStringLiteral("an accepted entry lands outside: %1").arg(entry.path));
        if (!entry.isLink) continue;
        const QString target = listing.linkTargets.value(entry.path);
        if (target.isEmpty() || !staysInsideFolder(target)) continue;
        const QString folder = folderOf(entry.path);
        FUZZ_CHECK(landsInside(folder.isEmpty() ? target : folder + u'/' + target),
                   QStringLiteral("an accepted link points outside: %1 -> %2").arg(entry.path, target));
    }
    // A named target belongs to a link; the extraction checks links only.
    for (auto it = listing.linkTargets.cbegin(); it != listing.linkTargets.cend(); ++it) {
        FUZZ_CHECK(!it.value().isEmpty(), QStringLiteral("an empty link target for %1").arg(it.key()));
        FUZZ_CHECK(std::any_of(listing.entries.cbegin(), listing.entries.cend(),
                               [&](const ArchiveEntry& entry) { return entry.path == it.key() && entry.isLink; }),
                   QStringLiteral("a target without its link: %1").arg(it.key()));
    }
    return 0;
}
