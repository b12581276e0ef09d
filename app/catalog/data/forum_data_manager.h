#pragma once

// The forum data bundle of the maker's catalog: its index, published for the catalog and the
// mod records, and the threads' first posts, parsed off the UI thread only while a view
// shows a post and kept a while after the last one goes.

#include "catalog/forum_data.h"
#include "utils/state/provider_container.h"

#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

// The bundle; none when it could not be fetched or read (logged). With the Fossic source, an
// empty index stamped now, fetched from nowhere. Invalidating it reads it again, from the
// cache while that is fresh.
extern const AsyncProvider<std::optional<ForumDataBundle>> forumDataProvider;
// The bundle's index by topic id (a later entry of the same id wins); empty without a bundle.
extern const Provider<ForumIndexByTopicId> forumDataByTopicId;

// The parsed posts; none while nobody asked for them or they are being parsed.
struct ForumPostsState {
    std::shared_ptr<const ForumDetailsByTopicId> posts;
    bool loading = false;

    bool operator==(const ForumPostsState&) const = default;
};

class ForumPostsNotifier;

// Keeps the posts wanted while it lives; the view that shows a post holds one.
class ForumPostsLease {
public:
    ForumPostsLease() = default;
    ForumPostsLease(ForumPostsLease&& other) noexcept;
    ForumPostsLease& operator=(ForumPostsLease&& other) noexcept;
    ~ForumPostsLease();
    ForumPostsLease(const ForumPostsLease&) = delete;
    ForumPostsLease& operator=(const ForumPostsLease&) = delete;

private:
    friend class ForumPostsNotifier;
    ForumPostsLease(ForumPostsNotifier* notifier, LifetimeToken token)
        : notifier_(notifier), token_(std::move(token)) {}
    void release();
    ForumPostsNotifier* notifier_ = nullptr;
    std::optional<LifetimeToken> token_;
};

// The posts of the bundle. The first lease parses them in a background thread; they stay
// while a lease is held and for `holdDuration` (120 seconds) after the last one ends, so a
// view that comes back soon reuses them. A change of source or bundle address drops them.
class ForumPostsNotifier final : public Notifier<ForumPostsState> {
public:
    ForumPostsNotifier();
    ForumPostsState build(Ref& ref) override;

    ForumPostsLease lease();
    // Tests only.
    void setHoldDuration(std::chrono::milliseconds hold) { holdTimer_.setInterval(hold); }
    int parseCount() const { return parseCount_; }
    int leaseCount() const { return leases_; }

private:
    friend class ForumPostsLease;
    void released();
    void startLoading();
    QCoro::Task<> load(quint64 generation);

    QTimer holdTimer_;
    int leases_ = 0;
    int parseCount_ = 0;
    quint64 generation_ = 0;
};

extern const NotifierProvider<ForumPostsNotifier> forumDetailsByTopicId;

// The first post of a topic in the posts' state; none while they load or without that post.
std::optional<ForumModDetails> forumDetailsForTopic(const ForumPostsState& state, qint64 topicId);
