#pragma once

#include <qcoro/qcorotask.h>

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <list>
#include <optional>

// A decoded bitmap, or none when the file is missing or not an image.
using DecodedImage = std::optional<QImage>;
using ImageDecoder = std::function<QFuture<DecodedImage>(const QString& path)>;

// The file decoded at its own size (the first frame of an animation), off the calling
// thread. None when the file is missing or cannot be decoded; the future never fails.
QFuture<DecodedImage> decodeImageFile(const QString& path);

// The viewers draw game sprites themselves and need them decoded; this decodes each file
// once, hands the same pending or finished result to every caller, and keeps the decoded
// bitmaps within a byte budget by dropping the least recently used ones. The most recently
// used entry always stays, even when it alone is over budget.
//
// Used from one thread (the one it lives in); decoding completes on its event loop.
class DecodedImageCache final : public QObject {
public:
    explicit DecodedImageCache(qint64 maxBytes, ImageDecoder decoder = decodeImageFile, QObject* parent = nullptr);
    ~DecodedImageCache() override;
    Q_DISABLE_COPY_MOVE(DecodedImageCache)

    // The decoded image of the file. A missing or undecodable file stays cached as none;
    // a decoding that fails is forgotten, so the next load tries again.
    QFuture<DecodedImage> load(const QString& path);

    qint64 maxBytes() const { return maxBytes_; }
    // The bytes of the finished bitmaps still cached (width * height * 4 each).
    qint64 totalBytes() const { return totalBytes_; }
    qsizetype entryCount() const { return static_cast<qsizetype>(entries_.size()); }
    bool contains(const QString& path) const { return positions_.contains(path); }
    // The cached paths, least recently used first.
    QStringList paths() const;

private:
    struct Entry {
        QString path;
        QFuture<DecodedImage> future;
        // Tells a decoding that finishes after its entry was dropped (and maybe loaded
        // again) from the entry's current one.
        quint64 generation = 0;
    };

    void onDecoded(const QString& path, quint64 generation, const QFuture<DecodedImage>& future);
    void remove(std::list<Entry>::iterator entry);
    void evict();

    const qint64 maxBytes_;
    const ImageDecoder decoder_;
    std::list<Entry> entries_;
    QHash<QString, std::list<Entry>::iterator> positions_;
    QHash<QString, qint64> sizes_;
    qint64 totalBytes_ = 0;
    quint64 nextGeneration_ = 0;
};

// The process's one cache, with a budget of 64 MiB.
DecodedImageCache& sharedDecodedImageCache();

// The decoded image through the shared cache.
QFuture<DecodedImage> loadDecodedImage(const QString& path);

// The image's width and height read from its header, without decoding its pixels. None
// for no path, a missing file, or a file that is not an image of a known format.
QCoro::Task<std::optional<QSizeF>> loadImageSize(std::optional<QString> path);
