/*
 * Decodes image files on the background pool and keeps the results in a list ordered by last use,
 * with a hash from path and limit to list position. A load either joins the entry already there or
 * starts the decoder and adds an entry at once, while its decoding may still be pending. When the
 * decoding finishes, a watcher records the byte count and drops entries from the front until the
 * budget holds. The list, the two hashes and the byte total must agree with each other and have no
 * lock, so they are touched only from the cache's own thread.
 */
#include "utils/files/decoded_image_cache.h"

#include "utils/safe_image_size.h"
#include "utils/background_pool.h"

#include <qcoro/qcorofuture.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace {

// 64 MiB of decoded sprites is a few dozen large hulls, and stays well inside what a
// viewer page can afford next to the rest of the process.
constexpr qint64 sharedCacheMaxBytes = 64LL * 1024 * 1024;

// Counts four bytes per pixel whatever the image's format, so 1000 x 500 is 2,000,000. Widening
// the width first keeps the whole product in 64 bits.
qint64 bytesOf(const QImage& image) { return static_cast<qint64>(image.width()) * image.height() * 4; }

DecodedImage decodeNow(const QString& path, const ImageSizeLimit& limit) {
    try {
        QFile file(path);
        if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
        // The whole file is read first, so its handle is released before the slow decoding. The
        // buffer only points at `bytes`, which therefore has to outlive the reader.
        QByteArray bytes = file.readAll();
        file.close();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize own = reader.size();
        // Formats that know their size from the header decode straight at the smaller size.
        if (limit && own.isValid()) {
            const QSize target = calculateSafeImageSize(own, limit->width(), limit->height());
            if (target != own) reader.setScaledSize(target);
        }
        QImage image = reader.read();
        if (image.isNull()) return std::nullopt;
        // An image whose size was not known ahead arrives here at full size, so the limit is
        // applied again to the real size. After a scaled decode the sizes normally match and
        // nothing is scaled twice.
        if (limit) {
            const QSize target = calculateSafeImageSize(image.size(), limit->width(), limit->height());
            if (target != image.size()) image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        return image;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<QSizeF> readSizeFromHeader(const QString& path) {
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        QImageReader reader(&file);
        const QSize size = reader.size();
        // isValid lets a width or height of 0 through; isEmpty turns such a size into none as
        // well.
        if (!size.isValid() || size.isEmpty()) return std::nullopt;
        return QSizeF(size);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

DecodedImage decodeImageFileNow(const QString& path, const ImageSizeLimit& limit) { return decodeNow(path, limit); }

QFuture<DecodedImage> decodeImageFile(const QString& path, const ImageSizeLimit& limit) {
    return QtConcurrent::run(&backgroundPool(), decodeNow, path, limit);
}

DecodedImageCache::DecodedImageCache(qint64 maxBytes, ImageDecoder decoder, QObject* parent)
    : QObject(parent), maxBytes_(maxBytes), decoder_(std::move(decoder)) {}

DecodedImageCache::~DecodedImageCache() = default;

QFuture<DecodedImage> DecodedImageCache::load(const QString& path, const ImageSizeLimit& limit) {
    const Key key{path, limit};
    if (const auto found = positions_.constFind(key); found != positions_.cend()) {
        // Moves the entry to the most recently used end. Splicing relinks the node without copying
        // it, so the iterators held in positions_ stay valid.
        entries_.splice(entries_.end(), entries_, *found);
        return futureOfItsOwn(entries_.back().future);
    }
    const quint64 generation = ++nextGeneration_;
    // Called before anything is stored, so a decoder that throws leaves no entry behind.
    QFuture<DecodedImage> future = decoder_(path, limit);
    entries_.push_back(Entry{key, future, generation});
    positions_.insert(key, std::prev(entries_.end()));

    // The watcher is a child of the cache: a cache that goes away takes pending callbacks with it.
    auto* watcher = new QFutureWatcher<DecodedImage>(this);
    // Connected before setFuture, so that a future which is already finished still reaches this
    // callback.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, key, generation]() {
        onDecoded(key, generation, watcher->future());
        watcher->deleteLater();
    });
    watcher->setFuture(future);
    return future;
}

QFuture<DecodedImage> DecodedImageCache::futureOfItsOwn(const QFuture<DecodedImage>& shared) {
    if (shared.isFinished()) return shared;
    // A pending future keeps one continuation only: a second caller's `then` would replace the
    // first's, and one of two cells showing the same picture would never get it.
    auto promise = std::make_shared<QPromise<DecodedImage>>();
    promise->start();
    QFuture<DecodedImage> own = promise->future();
    auto* watcher = new QFutureWatcher<DecodedImage>(this);
    // The callback owns the promise. If the cache goes away first, the promise is destroyed
    // unfinished, which cancels the caller's future instead of leaving it pending for ever.
    connect(watcher, &QFutureWatcherBase::finished, this, [watcher, promise] {
        QFuture<DecodedImage> done = watcher->future();
        try {
            // Does not block here, as the future has finished; it is called because it rethrows an
            // exception stored in the future.
            done.waitForFinished();
            if (done.resultCount() > 0) promise->addResult(done.result());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        // Passes a cancelled decoding on as cancelled, so the caller can tell it from one that
        // finished. This has to come before finish().
        if (done.isCanceled() && done.resultCount() == 0) promise->future().cancel();
        promise->finish();
        watcher->deleteLater();
    });
    watcher->setFuture(shared);
    return own;
}

QStringList DecodedImageCache::paths() const {
    QStringList result;
    for (const Entry& entry : entries_) result.append(entry.key.path);
    return result;
}

void DecodedImageCache::onDecoded(const Key& key, quint64 generation, const QFuture<DecodedImage>& future) {
    const auto found = positions_.constFind(key);
    // With generation 3 dropped and the same key loaded again as generation 7, the late result of
    // 3 must not be counted for the new entry.
    if (found == positions_.cend() || (*found)->generation != generation) return;
    if (future.isCanceled() || future.resultCount() == 0) {
        remove(*found);
        return;
    }
    const DecodedImage& image = future.result();
    // The entry stays so that the file is not tried again, but it adds no bytes and gets no record
    // in sizes_.
    if (!image) return;
    const qint64 bytes = bytesOf(*image);
    sizes_.insert(key, bytes);
    totalBytes_ += bytes;
    evict();
}

void DecodedImageCache::remove(std::list<Entry>::iterator entry) {
    // take gives 0 for an entry without a recorded size, such as a pending one. The node is erased
    // last because its key is still needed for both hashes.
    totalBytes_ -= sizes_.take(entry->key);
    positions_.remove(entry->key);
    entries_.erase(entry);
}

// Entries at the front go even when they are pending or hold none and so free no bytes. A pending
// decoding that is dropped still finishes for its callers; onDecoded then ignores it.
void DecodedImageCache::evict() {
    while (totalBytes_ > maxBytes_ && entries_.size() > 1) remove(entries_.begin());
}

DecodedImageCache& sharedDecodedImageCache() {
    // Never destroyed: it lives as long as the process, and a QObject torn down during static
    // destruction could outlive the event loop its watchers belong to.
    static auto* cache = new DecodedImageCache(sharedCacheMaxBytes);
    return *cache;
}

QFuture<DecodedImage> loadDecodedImage(const QString& path, const ImageSizeLimit& limit) {
    return sharedDecodedImageCache().load(path, limit);
}

QCoro::Task<std::optional<QSizeF>> loadImageSize(std::optional<QString> path) {
    if (!path) co_return std::nullopt;
    QFuture<std::optional<QSizeF>> reading = QtConcurrent::run(&backgroundPool(), readSizeFromHeader, *path);
    std::optional<QSizeF> size = co_await reading;
    co_return size;
}
