#include "compression/archive_safety.h"

#include "l10n/app_localizations.h"

#include <QSet>
#include <QStringDecoder>

namespace {

// Where a path lands, as one key for every spelling of it: separators unified, empty and "."
// segments dropped, letter case folded.
QString placeKey(const QString& path) {
    QString key;
    key.reserve(path.size());
    const QStringView view(path);
    qsizetype segmentStart = 0;
    for (qsizetype i = 0; i <= view.size(); ++i) {
        if (i < view.size() && view[i] != u'/' && view[i] != u'\\') continue;
        const QStringView segment = view.mid(segmentStart, i - segmentStart);
        segmentStart = i + 1;
        if (segment.isEmpty() || segment == u".") continue;
        if (!key.isEmpty()) key += u'/';
        key += segment.toString().toCaseFolded();
    }
    return key;
}

}  // namespace

bool staysInsideFolder(const QString& relativePath) {
    // Checked by hand, without expressions: every entry of every archive passes through here.
    const QStringView path(relativePath);
    if (path.startsWith(u'/') || path.startsWith(u'\\')) return false;
    const auto isAsciiLetter = [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    };
    if (path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == u':') return false;
    qsizetype segmentStart = 0;
    for (qsizetype i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != u'/' && path[i] != u'\\') continue;
        if (i - segmentStart == 2 && path[segmentStart] == u'.' && path[segmentStart + 1] == u'.') return false;
        segmentStart = i + 1;
    }
    return true;
}

std::optional<QString> unsafeLayoutReason(const ArchiveListing& listing, const QStringList& relativeDestinations) {
    // Every entry counts, chosen or not: a tool may also extract what lies inside a chosen folder.
    for (const ArchiveEntry& entry : listing.entries) {
        if (!staysInsideFolder(entry.path)) return appText("archive.refuse.entryOutside"_msg).arg(entry.path);
    }
    for (const QString& destination : relativeDestinations) {
        if (!staysInsideFolder(destination)) return appText("archive.refuse.destinationOutside"_msg).arg(destination);
    }

    QHash<QString, QString> links;  // by place: the link's own path
    for (const ArchiveEntry& entry : listing.entries) {
        if (!entry.isLink) continue;
        const QString key = placeKey(entry.path);
        // A link in the target folder's own place would replace the folder.
        if (key.isEmpty()) return appText("archive.refuse.entryOutside"_msg).arg(entry.path);
        links.insert(key, entry.path);
    }
    if (links.isEmpty()) return std::nullopt;

    // Nothing may share a link's place or lie below it: either would be written through the
    // link, and a tool that reads a link by its name would read those entries with it.
    QSet<QString> linksSeen;
    for (const ArchiveEntry& entry : listing.entries) {
        const QString key = placeKey(entry.path);
        if (const auto link = links.constFind(key); link != links.cend()) {
            if (!entry.isLink || linksSeen.contains(key)) return appText("archive.refuse.linkShared"_msg).arg(*link);
            linksSeen.insert(key);
        }
        for (qsizetype slash = key.indexOf(u'/'); slash >= 0; slash = key.indexOf(u'/', slash + 1)) {
            if (const auto link = links.constFind(key.left(slash)); link != links.cend()) {
                return appText("archive.refuse.belowLink"_msg).arg(entry.path, *link);
            }
        }
    }
    return std::nullopt;
}

std::optional<QString> unsafeLinkTargetReason(const ArchiveListing& listing) {
    // A link that leads upwards or elsewhere would let later files be written through it.
    // Only downward relative targets are safe whatever the other links are.
    for (const ArchiveEntry& entry : listing.entries) {
        if (!entry.isLink) continue;
        const auto target = listing.linkTargets.constFind(entry.path);
        if (target == listing.linkTargets.cend()) return appText("archive.refuse.linkUnchecked"_msg).arg(entry.path);
        if (!staysInsideFolder(*target)) return appText("archive.refuse.linkOutside"_msg).arg(entry.path, *target);
    }
    return std::nullopt;
}

std::optional<QString> unsafeArchiveReason(const ArchiveListing& listing, const QStringList& relativeDestinations) {
    if (std::optional<QString> reason = unsafeLayoutReason(listing, relativeDestinations)) return reason;
    return unsafeLinkTargetReason(listing);
}

std::optional<QString> linkTargetFromStoredBytes(const QByteArray& bytes, std::optional<qint64> listedSize) {
    if (listedSize && bytes.size() != *listedSize) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString target = decoder(bytes);
    if (decoder.hasError() || target.contains(QChar(0))) return std::nullopt;
    return target;
}

ArchiveException archiveRefusal(const QString& archiveFile, const QString& reason) {
    return ArchiveException(appText("archive.refuse.message"_msg).arg(archiveFile, reason));
}
