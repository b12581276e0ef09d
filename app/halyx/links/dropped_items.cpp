/*
 * Sorts the addresses of a drop into local paths and web links, decides what the paths call for,
 * and passes game logs and links on through replaceable hooks. The hooks are process-wide and
 * start out empty, so a hand-over before one is set only writes a log line. Sorting and deciding
 * keep no state, but both look at the disk, so their answers can change between calls.
 */
#include "halyx/links/dropped_items.h"

#include "compression/archive_file_names.h"
#include "halyx/links/deep_link.h"
#include "mod_manager/install/batch_installation.h"
#include "utils/logging.h"
#include "utils/net/http_client.h"

#include <QFileInfo>

namespace {

DroppedGameLogHook& gameLogHook() {
    static DroppedGameLogHook hook;
    return hook;
}

DroppedLinkHook& linkHook() {
    static DroppedLinkHook hook;
    return hook;
}

}  // namespace

DroppedItems readDroppedItems(const QList<QUrl>& urls) {
    DroppedItems items;
    items.itemCount = static_cast<int>(urls.size());
    for (const QUrl& url : urls) {
        if (!url.isValid()) continue;
        if (url.isLocalFile()) {
            const QString path = url.toLocalFile();
            if (!path.isEmpty()) items.entities << QFileInfo(path).absoluteFilePath();
            continue;
        }
        // Any web page can offer a drag: only plain web addresses are downloaded.
        if (std::optional<QUrl> link = validateHttpUrl(url.toString(QUrl::FullyEncoded))) items.links << *link;
    }
    return items;
}

// One folder or archive anywhere in the list decides for the whole drop: a text file followed by
// an archive gives install. A path that no longer exists is neither, so on its own it gives
// readGameLog.
DropAction dropActionFor(const QStringList& entities) {
    if (entities.isEmpty()) return DropAction::none;
    for (const QString& entity : entities) {
        const QFileInfo info(entity);
        if (info.isDir() || (info.isFile() && hasArchiveFileEnding(entity))) return DropAction::install;
    }
    return DropAction::readGameLog;
}

DroppedInstall sortDroppedEntities(const QStringList& entities) {
    DroppedInstall sorted;
    for (const QString& entity : entities) {
        const QFileInfo info(entity);
        if (info.isFile()) sorted.files << info.absoluteFilePath();
        else sorted.folders << entity;
    }
    return sorted;
}

DroppedGameLogHook setDroppedGameLogHook(DroppedGameLogHook hook) {
    return std::exchange(gameLogHook(), std::move(hook));
}

// The previous hook is moved out to the caller, who can put it back later.
DroppedLinkHook setDroppedLinkHook(DroppedLinkHook hook) { return std::exchange(linkHook(), std::move(hook)); }

void handOverDroppedGameLog(const QString& path) {
    if (gameLogHook()) {
        gameLogHook()(path);
        return;
    }
    Fimber::i(QStringLiteral("Dropped game log, no log analysis to read it yet: ") + path);
}

void handOverDroppedLink(const QUrl& link) {
    if (linkHook()) {
        linkHook()(link);
        return;
    }
    // Links may carry tokens: only the address without them is logged.
    Fimber::i(QStringLiteral("Dropped link, no downloads to fetch it yet: ") + addressForLog(link.toString()));
}
