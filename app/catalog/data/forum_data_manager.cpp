/*
 * Loads the forum data bundle and serves it in two ways: the index through an asynchronous
 * provider with a lookup by topic, and the posts through a notifier that parses them on demand. A
 * view takes a lease, which starts a load if needed; the load fetches the text, parses it in the
 * background and publishes the result as state. The lease count decides when the posts may be
 * dropped. A generation number, raised on each rebuild or drop, keeps a slow load from publishing
 * stale posts. Code that resumes after a wait checks a lifetime token before it touches the
 * notifier.
 */
#include "catalog/data/forum_data_manager.h"

#include "catalog/catalog_json.h"
#include "catalog/data/catalog_manager.h"
#include "utils/logging.h"
#include "utils/state/run_in_background.h"

#include <QElapsedTimer>

// Failures in fetching, parsing or finishing are logged and end as an empty optional, so watchers
// see a value rather than an error.
const AsyncProvider<std::optional<ForumDataBundle>> forumDataProvider(
    QStringLiteral("forumDataProvider"), [](Ref& ref) -> QCoro::Task<std::optional<ForumDataBundle>> {
        if (ref.watch(activeCatalogDataSourceProvider) == CatalogDataSource::fossic)
            co_return ForumDataBundle{QDateTime::currentDateTime(), {}};
        const CachedJsonFetcher fetcher = ref.watch(forumDataFetcherProvider);
        // Started before the fetch, so the logged time covers fetching as well as parsing.
        QElapsedTimer started;
        started.start();
        QString text;
        try {
            auto fetching = fetcher.fetch();
            text = co_await fetching;
        } catch (const std::exception& error) {
            Fimber::w(QStringLiteral("Failed to fetch forum data bundle"), error);
            co_return std::nullopt;
        }
        std::optional<ForumDataBundle> decoded;
        try {
            // The whole bundle, posts included, is parsed: off the UI thread.
            auto decoding = runInBackground([text] { return forumDataBundleFromText(text); });
            decoded = co_await decoding;
        } catch (const std::exception& error) {
            Fimber::w(QStringLiteral("Failed to parse forum data bundle"), error);
            co_return std::nullopt;
        }
        try {
            ForumDataBundle bundle = std::move(*decoded);
            ForumLlmDataHook::flushDroppedBlocks();
            Fimber::i(
                QStringLiteral("Parsed %1 forum mod entries in %2ms").arg(bundle.index.size()).arg(started.elapsed()));
            co_return bundle;
        } catch (const std::exception& error) {
            Fimber::w(QStringLiteral("Failed to parse forum data bundle"), error);
            co_return std::nullopt;
        }
    });

const Provider<ForumIndexByTopicId> forumDataByTopicId(QStringLiteral("forumDataByTopicId"), [](Ref& ref) {
    ForumIndexByTopicId byTopicId;
    const auto& bundle = ref.watch(forumDataProvider);
    // Two levels can be empty: the provider may have no value yet, and its value may itself be
    // none after a failure.
    if (!bundle.hasValue() || !*bundle.valueOrNull()) return byTopicId;
    const ForumDataBundle& value = **bundle.valueOrNull();
    byTopicId.reserve(value.index.size());
    for (const ForumModIndex& entry : value.index) byTopicId.insert(entry.topicId, entry);
    return byTopicId;
});

// Emptying the source matters: its destructor would otherwise report a second release for one
// lease and bring the count down too early.
ForumPostsLease::ForumPostsLease(ForumPostsLease&& other) noexcept
    : notifier_(std::exchange(other.notifier_, nullptr)), token_(std::exchange(other.token_, std::nullopt)) {}

ForumPostsLease& ForumPostsLease::operator=(ForumPostsLease&& other) noexcept {
    if (this != &other) {
        // The lease held so far is given back before the new one is taken over, or its count would
        // never drop.
        release();
        notifier_ = std::exchange(other.notifier_, nullptr);
        token_ = std::exchange(other.token_, std::nullopt);
    }
    return *this;
}

ForumPostsLease::~ForumPostsLease() { release(); }

void ForumPostsLease::release() {
    // Clearing the pointer first makes a repeated call do nothing, so each lease is counted down
    // once. With an expired token the pointer is not followed.
    ForumPostsNotifier* notifier = std::exchange(notifier_, nullptr);
    if (notifier != nullptr && token_ && !token_->expired()) notifier->released();
    token_.reset();
}

ForumPostsNotifier::ForumPostsNotifier() {
    holdTimer_.setSingleShot(true);
    holdTimer_.setInterval(std::chrono::seconds(120));
    QObject::connect(&holdTimer_, &QTimer::timeout, [this] {
        // Makes a load still running in the background outdated, so it cannot bring back the posts
        // dropped here.
        ++generation_;
        setState({});
    });
}

ForumPostsState ForumPostsNotifier::build(Ref& ref) {
    ref.watch(activeCatalogDataSourceProvider);
    ref.watch(forumDataFetcherProvider);
    // A new source or address: what was parsed belongs to the old one.
    ++generation_;
    if (leases_ > 0) {
        // Views that still hold leases will not ask again, so the reload is started for them. It
        // waits for the event loop because this build has yet to return its empty state, and
        // checks again since the leases may have ended or a load may have begun by then.
        QTimer::singleShot(0, [this, token = lifetimeToken()] {
            if (!token.expired() && leases_ > 0 && !state().posts && !state().loading) startLoading();
        });
    }
    return {};
}

// The caller has to keep the returned lease; discarding it releases it at once. Posts still held
// from earlier, or a load under way, are reused.
ForumPostsLease ForumPostsNotifier::lease() {
    ++leases_;
    holdTimer_.stop();
    if (!state().posts && !state().loading) startLoading();
    return ForumPostsLease(this, lifetimeToken());
}

void ForumPostsNotifier::released() {
    // With two leases the first release leaves one and does nothing; the second reaches zero and
    // starts the countdown, which a new lease stops.
    if (--leases_ == 0) holdTimer_.start();
}

void ForumPostsNotifier::startLoading() {
    // Set before the load starts, because the load runs at once up to its first wait and may even
    // finish there; the other order would overwrite its result with "loading".
    setState({nullptr, true});
    load(generation_);
}

// Publishes a map even when the fetch or parse fails or the source has no bundle. That map is
// empty but not null, so further leases do not retry until the posts are dropped.
QCoro::Task<> ForumPostsNotifier::load(quint64 generation) {
    const LifetimeToken token = lifetimeToken();
    const auto hold = container().holdWhileRunning();
    auto posts = std::make_shared<ForumDetailsByTopicId>();
    // Values are only read here; the build method watches them and starts over when they change.
    if (container().read(activeCatalogDataSourceProvider) == CatalogDataSource::oxle) {
        const CachedJsonFetcher fetcher = container().read(forumDataFetcherProvider);
        QElapsedTimer started;
        started.start();
        std::optional<QString> text;
        try {
            auto fetching = fetcher.fetch();
            text = co_await fetching;
        } catch (const std::exception& error) {
            Fimber::w(QStringLiteral("Failed to fetch forum data bundle for details"), error);
        }
        // The notifier may be gone after a wait, so this check comes before any member is used.
        if (token.expired()) co_return;
        if (text) {
            try {
                auto parsing = runInBackground([bundle = *text] { return parseForumDetails(bundle); });
                *posts = co_await parsing;
                if (token.expired()) co_return;
                ++parseCount_;
                Fimber::i(
                    QStringLiteral("Parsed %1 forum detail entries in %2ms").arg(posts->size()).arg(started.elapsed()));
            } catch (const std::exception& error) {
                if (token.expired()) co_return;
                Fimber::w(QStringLiteral("Failed to parse forum data bundle details"), error);
                posts->clear();
            }
        }
    }
    // A load begun in generation 1 that ends after a source change made it 2 stops here and leaves
    // the state to the newer load.
    if (token.expired() || generation != generation_) co_return;
    setState({posts, false});
}

const NotifierProvider<ForumPostsNotifier> forumDetailsByTopicId(QStringLiteral("forumDetailsByTopicId"));

// None can mean still loading, never requested or no such post; the state's loading flag tells the
// first case apart.
std::optional<ForumModDetails> forumDetailsForTopic(const ForumPostsState& state, qint64 topicId) {
    if (!state.posts) return std::nullopt;
    const auto found = state.posts->constFind(topicId);
    if (found == state.posts->cend()) return std::nullopt;
    return *found;
}
