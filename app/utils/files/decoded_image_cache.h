#pragma once

#include <qcoro/qcorotask.h>

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <list>
#include <optional>

// A decoded bitmap, or none when the file is missing or not an image.
using DecodedImage = std::optional<QImage>;
// The largest width and height to decode at; none decodes at the image's own size.
using ImageSizeLimit = std::optional<QSize>;
using ImageDecoder = std::function<QFuture<DecodedImage>(const QString& path, const ImageSizeLimit& limit)>;

// The file decoded (the first frame of an animation) off the calling thread: at its own size,
// or under a limit scaled down to fit it with its aspect ratio kept (never enlarged), so a
// small icon of a huge file never holds the full bitmap. None when the file is missing or
// cannot be decoded; the future never fails.
QFuture<DecodedImage> decodeImageFile(const QString& path, const ImageSizeLimit& limit = std::nullopt);
// The same decode on the calling thread, for work that already runs in the background.
DecodedImage decodeImageFileNow(const QString& path, const ImageSizeLimit& limit = std::nullopt);

// The viewers draw game sprites themselves and need them decoded; this decodes each file
// once per size limit, hands the same pending or finished result to every caller, and keeps the decoded
// bitmaps within a byte budget by dropping the least recently used ones. The most recently
// used entry always stays, even when it alone is over budget.
//
// Used from one thread (the one it lives in); decoding completes on its event loop.
class DecodedImageCache final : public QObject {
public:
    explicit DecodedImageCache(qint64 maxBytes, ImageDecoder decoder = decodeImageFile, QObject* parent = nullptr);
    ~DecodedImageCache() override;
    Q_DISABLE_COPY_MOVE(DecodedImageCache)

    // The decoded image of the file, under the limit when one is given (one entry per file
    // and limit). A missing or undecodable file stays cached as none; a decoding that fails
    // is forgotten, so the next load tries again.
    QFuture<DecodedImage> load(const QString& path, const ImageSizeLimit& limit = std::nullopt);

    qint64 maxBytes() const { return maxBytes_; }
    // The bytes of the finished bitmaps still cached (width * height * 4 each).
    qint64 totalBytes() const { return totalBytes_; }
    qsizetype entryCount() const { return static_cast<qsizetype>(entries_.size()); }
    bool contains(const QString& path, const ImageSizeLimit& limit = std::nullopt) const {
        return positions_.contains(Key{path, limit});
    }
    // The paths of the cached entries, least recently used first (a file cached under two
    // limits is listed twice).
    QStringList paths() const;

private:
    struct Key {
        QString path;
        ImageSizeLimit limit;
        friend bool operator==(const Key&, const Key&) = default;
        friend size_t qHash(const Key& key, size_t seed = 0) {
            return qHashMulti(seed, key.path, key.limit.has_value(), key.limit ? key.limit->width() : 0,
                              key.limit ? key.limit->height() : 0);
        }
    };
    struct Entry {
        Key key;
        QFuture<DecodedImage> future;
        // Tells a decoding that finishes after its entry was dropped (and maybe loaded
        // again) from the entry's current one.
        quint64 generation = 0;
    };

    void onDecoded(const Key& key, quint64 generation, const QFuture<DecodedImage>& future);
    // A future of the caller's own that finishes with `shared`.
    QFuture<DecodedImage> futureOfItsOwn(const QFuture<DecodedImage>& shared);
    void remove(std::list<Entry>::iterator entry);
    void evict();

    const qint64 maxBytes_;
    const ImageDecoder decoder_;
    std::list<Entry> entries_;
    QHash<Key, std::list<Entry>::iterator> positions_;
    QHash<Key, qint64> sizes_;
    qint64 totalBytes_ = 0;
    quint64 nextGeneration_ = 0;
};

// The process's one cache, with a budget of 64 MiB.
DecodedImageCache& sharedDecodedImageCache();

// The decoded image through the shared cache.
QFuture<DecodedImage> loadDecodedImage(const QString& path, const ImageSizeLimit& limit = std::nullopt);

// The image's width and height read from its header, without decoding its pixels. None
// for no path, a missing file, or a file that is not an image of a known format.
QCoro::Task<std::optional<QSizeF>> loadImageSize(std::optional<QString> path);
