#pragma once

#include "utils/files/decoded_image_cache.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <list>
#include <memory>

// Portrait thumbnails decoded at a card's width off the UI thread. A screen of cards asks for
// dozens of files in one turn of the event loop: they are gathered and decoded a batch per pool
// task (waking a worker per file costs the UI thread more than the decode saves), and a request
// whose card went away before its batch reached the file is never decoded. The decoded
// thumbnails are kept by file and width within a byte budget, the least recently used dropped
// first.
//
// Used from one thread (the one it lives in); results arrive on its event loop.
class PortraitThumbnails final : public QObject {
public:
    using Decoder = std::function<DecodedImage(const QString& path, const ImageSizeLimit& limit)>;

    explicit PortraitThumbnails(qint64 maxBytes, Decoder decoder = decodeImageFileNow, int batchSize = 12,
                                QObject* parent = nullptr);
    ~PortraitThumbnails() override;
    Q_DISABLE_COPY_MOVE(PortraitThumbnails)

    enum class Status { pending, ready, unreadable };
    struct Lookup {
        Status status = Status::pending;
        QImage image;
    };
    // The thumbnail if it was decoded; a pending one is asked for on behalf of `requester`,
    // whose `onReady` runs once it is (while the requester lives and has not withdrawn).
    Lookup find(const QString& file, int width, QObject* requester, std::function<void()> onReady);
    // Forgets every request of the requester; files nobody else waits for are not decoded.
    void withdraw(QObject* requester);

    qint64 totalBytes() const { return totalBytes_; }
    bool contains(const QString& file, int width) const { return done_.contains(Key{file, width}); }
    // Whether some card waits for the thumbnail.
    bool isWanted(const QString& file, int width) const { return jobs_.contains(Key{file, width}); }

private:
    struct Key {
        QString file;
        int width = 0;
        friend bool operator==(const Key&, const Key&) = default;
        friend size_t qHash(const Key& key, size_t seed = 0) { return qHashMulti(seed, key.file, key.width); }
    };
    struct Waiter {
        QPointer<QObject> requester;
        std::function<void()> onReady;
    };
    struct Job;
    struct Done {
        QImage image;
        bool unreadable = false;
        std::list<Key>::iterator use;
    };

    void scheduleFlush();
    void flush();
    void delivered(const QList<std::shared_ptr<Job>>& jobs);
    void keep(const Key& key, const QImage& image, bool unreadable);

    const qint64 maxBytes_;
    const Decoder decoder_;
    const int batchSize_;
    // Asked for and not yet handed to a worker, in the order asked.
    QList<std::shared_ptr<Job>> queued_;
    QHash<Key, std::shared_ptr<Job>> jobs_;
    QHash<Key, Done> done_;
    std::list<Key> uses_;  // least recently used first
    qint64 totalBytes_ = 0;
    bool flushScheduled_ = false;
};

// The process's portrait thumbnails, within 48 MiB.
PortraitThumbnails& sharedPortraitThumbnails();
