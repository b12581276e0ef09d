#include "portraits/portrait_thumbnails.h"

#include "utils/background_pool.h"

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

namespace {

// Sixty-four kilobytes a card at the default size: some seven hundred thumbnails, several
// screens of scrolling back and forth.
constexpr qint64 sharedThumbnailBytes = 48LL * 1024 * 1024;

// A thumbnail is decoded at the card's width; the height follows the image's shape.
constexpr int unboundedHeight = 1 << 20;

}  // namespace

struct PortraitThumbnails::Job {
    Key key;
    QList<Waiter> waiters;
    // Cleared when no card waits any longer: the worker then skips the file.
    std::atomic<bool> wanted{true};
    bool decoded = false;
    DecodedImage result;
};

PortraitThumbnails::PortraitThumbnails(qint64 maxBytes, Decoder decoder, int batchSize, QObject* parent)
    : QObject(parent), maxBytes_(maxBytes), decoder_(std::move(decoder)), batchSize_(std::max(batchSize, 1)) {}

PortraitThumbnails::~PortraitThumbnails() {
    // Batches still running finish on their own; their results go nowhere.
    for (const auto& job : std::as_const(jobs_)) job->wanted = false;
}

PortraitThumbnails::Lookup PortraitThumbnails::find(const QString& file, int width, QObject* requester,
                                                    std::function<void()> onReady) {
    const Key key{file, width};
    if (const auto found = done_.find(key); found != done_.end()) {
        uses_.splice(uses_.end(), uses_, found->use);
        return {found->unreadable ? Status::unreadable : Status::ready, found->image};
    }
    std::shared_ptr<Job>& job = jobs_[key];
    if (!job) {
        job = std::make_shared<Job>();
        job->key = key;
        queued_.append(job);
        scheduleFlush();
    }
    const bool waiting = std::any_of(job->waiters.cbegin(), job->waiters.cend(),
                                     [requester](const Waiter& waiter) { return waiter.requester == requester; });
    if (!waiting) job->waiters.append(Waiter{requester, std::move(onReady)});
    return {};
}

void PortraitThumbnails::withdraw(QObject* requester) {
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        const std::shared_ptr<Job>& job = *it;
        job->waiters.removeIf(
            [requester](const Waiter& waiter) { return !waiter.requester || waiter.requester == requester; });
        if (!job->waiters.isEmpty()) {
            ++it;
            continue;
        }
        job->wanted = false;
        queued_.removeOne(job);
        it = jobs_.erase(it);
    }
}

void PortraitThumbnails::scheduleFlush() {
    if (flushScheduled_) return;
    flushScheduled_ = true;
    // At the end of the turn: the cards painted in it ask first, then all go out together.
    QTimer::singleShot(0, this, [this] { flush(); });
}

void PortraitThumbnails::flush() {
    flushScheduled_ = false;
    const QList<std::shared_ptr<Job>> queued = std::exchange(queued_, {});
    for (qsizetype start = 0; start < queued.size(); start += batchSize_) {
        const QList<std::shared_ptr<Job>> batch = queued.mid(start, batchSize_);
        QFuture<QList<std::shared_ptr<Job>>> decoding =
            QtConcurrent::run(&backgroundPool(), [batch, decoder = decoder_] {
                for (const auto& job : batch) {
                    if (!job->wanted) continue;
                    job->result = decoder(job->key.file, QSize(job->key.width, unboundedHeight));
                    job->decoded = true;
                }
                return batch;
            });
        decoding.then(this, [this](const QList<std::shared_ptr<Job>>& jobs) { delivered(jobs); });
    }
}

void PortraitThumbnails::delivered(const QList<std::shared_ptr<Job>>& jobs) {
    for (const auto& job : jobs) {
        if (job->decoded) {
            const bool unreadable = !job->result || job->result->isNull();
            keep(job->key, unreadable ? QImage() : *job->result, unreadable);
        }
        const auto current = jobs_.constFind(job->key);
        if (current == jobs_.cend() || *current != job) continue;
        jobs_.erase(current);
        for (const Waiter& waiter : std::as_const(job->waiters)) {
            if (waiter.requester && waiter.onReady) waiter.onReady();
        }
    }
}

void PortraitThumbnails::keep(const Key& key, const QImage& image, bool unreadable) {
    if (done_.contains(key)) return;
    uses_.push_back(key);
    done_.insert(key, Done{image, unreadable, std::prev(uses_.end())});
    totalBytes_ += image.sizeInBytes();
    while (totalBytes_ > maxBytes_ && uses_.size() > 1) {
        const auto gone = done_.find(uses_.front());
        totalBytes_ -= gone->image.sizeInBytes();
        done_.erase(gone);
        uses_.pop_front();
    }
}

PortraitThumbnails& sharedPortraitThumbnails() {
    // Never destroyed, as the decoded image cache: batches may still be running at exit.
    static auto* thumbnails = new PortraitThumbnails(sharedThumbnailBytes);
    return *thumbnails;
}
