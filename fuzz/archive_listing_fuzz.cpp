// 7-Zip's listing of an archive and what 7-Zip prints for a link's name: the entry paths, the
// link targets and the stored bytes all come from the archive's author. The input is the
// listing, then, after each NUL byte, what reading the next link without a named target gives
// (nothing when the input ends first). Whatever the extraction accepts lands inside the target
// folder: every entry, every link's target, and nothing lies below a link.

#include "compression/seven_zip.h"
#include "fuzz_support.h"

#include <QDir>

#include <algorithm>

namespace {

const QString base = QStringLiteral("/target");

// Where the path lands, joined to the target folder the way the file system reads it (both
// separators, as the check treats them), ignoring letter case.
QString landing(const QString& relativePath) {
    QString path = relativePath;
    path.replace(u'\\', u'/');
    return QDir::cleanPath(base + u'/' + path).toCaseFolded();
}

bool landsInside(const QString& relativePath) {
    const QString joined = landing(relativePath);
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
    const QByteArray input = bytesArray(data, size);
    const QList<QByteArray> parts = input.split('\0');
    SevenZipListing listing = parseSevenZipListing(QString::fromUtf8(parts.first()));
    for (const ArchiveEntry& entry : listing.entries) {
        FUZZ_CHECK(!entry.path.isEmpty(), QStringLiteral("an entry without a path"));
        if (staysInsideFolder(entry.path)) {
            FUZZ_CHECK(landsInside(entry.path), QStringLiteral("an accepted entry lands outside: %1").arg(entry.path));
        }
    }
    // A named target belongs to a link; the extraction checks links only.
    for (auto it = listing.linkTargets.cbegin(); it != listing.linkTargets.cend(); ++it) {
        FUZZ_CHECK(!it.value().isEmpty(), QStringLiteral("an empty link target for %1").arg(it.key()));
        FUZZ_CHECK(std::any_of(listing.entries.cbegin(), listing.entries.cend(),
                               [&](const ArchiveEntry& entry) { return entry.path == it.key() && entry.isLink; }),
                   QStringLiteral("a target without its link: %1").arg(it.key()));
    }

    if (unsafeLayoutReason(listing, {})) return 0;
    // The links read as the extraction reads them, each taking the next part of the input.
    qsizetype nextRead = 1;
    QHash<QString, QByteArray> readBytes;
    for (const ArchiveEntry& entry : listing.entries) {
        if (!entry.isLink || listing.linkTargets.contains(entry.path)) continue;
        const QByteArray bytes = nextRead < parts.size() ? parts[nextRead++] : QByteArray();
        const auto listedSize = listing.linkSizes.constFind(entry.path);
        const std::optional<QString> target = linkTargetFromStoredBytes(
            bytes, listedSize == listing.linkSizes.cend() ? std::nullopt : std::optional<qint64>(*listedSize));
        if (!target) continue;
        readBytes.insert(entry.path, bytes);
        listing.linkTargets.insert(entry.path, *target);
    }
    if (unsafeLinkTargetReason(listing)) return 0;

    // Accepted: check what that means without the checks' own code.
    for (const ArchiveEntry& entry : listing.entries) {
        FUZZ_CHECK(landsInside(entry.path), QStringLiteral("an accepted entry lands outside: %1").arg(entry.path));
        if (!entry.isLink) continue;
        const QString target = listing.linkTargets.value(entry.path);
        FUZZ_CHECK(!target.contains(QChar(0)), QStringLiteral("an accepted target with a NUL: %1").arg(entry.path));
        const QString folder = folderOf(entry.path);
        FUZZ_CHECK(landsInside(folder.isEmpty() ? target : folder + u'/' + target),
                   QStringLiteral("an accepted link points outside: %1 -> %2").arg(entry.path, target));
        if (readBytes.contains(entry.path) && listing.linkSizes.contains(entry.path)) {
            FUZZ_CHECK(readBytes.value(entry.path).size() == listing.linkSizes.value(entry.path),
                       QStringLiteral("a read taken for a link that is not its stored size: %1").arg(entry.path));
        }
        const QString linkPlace = landing(entry.path);
        for (const ArchiveEntry& other : listing.entries) {
            if (&other == &entry) continue;
            const QString otherPlace = landing(other.path);
            FUZZ_CHECK(otherPlace != linkPlace && !otherPlace.startsWith(linkPlace + u'/'),
                       QStringLiteral("an accepted entry %1 at or below the link %2").arg(other.path, entry.path));
        }
    }
    return 0;
}
