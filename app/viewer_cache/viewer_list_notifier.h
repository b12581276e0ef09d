#pragma once

// The merged list of one viewer domain (ships, weapons) for one onlyEnabled key, built from
// the domain's per-source payloads. What every such list shares lives here: the sources (each
// mod's first enabled, else highest, variant; with the key, only mods with an enabled
// variant; then the game core), the memo that hands back the very same list while the payload
// list, the source ids and the game file resolver are the same, and the fallback to the last
// list (or an empty one) when a build fails. A domain gives only its build.
//
// The build runs on the background worker: at a thousand mods it takes longer than a frame.
// The worker is one thread, so every build shares its string pools; it gets a resolver of its
// own over the same sources, since a resolver is the user-interface thread's.

#include "halyx/state/ordered_sources.h"
#include "models/merge_source.h"
#include "starsector_json/merge/game_file_resolver.h"
#include "utils/logging.h"
#include "utils/state/app_worker.h"
#include "utils/state/provider_container.h"

#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// A list that is replaced, never changed: watchers compare it by identity.
template <class T>
using SharedItems = std::shared_ptr<const QList<T>>;

// The memo's key: the sources' ids, one per line.
QString viewerSourcesKey(const QList<MergeSource>& sources);

template <class T, class P>
class ViewerListNotifier final : public Notifier<AsyncValue<SharedItems<T>>> {
public:
    // What a build reads; no payloads while the domain has none yet.
    struct Inputs {
        std::optional<QList<P>> payloads;
        OrderedSources sources;
        std::shared_ptr<GameFileResolver> resolver;
    };
    using Watch = std::function<Inputs(Ref&)>;
    // Runs on the background worker; throws to fail the whole build.
    using Build = std::function<QList<T>(const QList<P>& payloads, const QList<MergeSource>& sources,
                                         GameFileResolver& resolver)>;

    ViewerListNotifier(Watch watch, Build build, QString failureMessage)
        : watch_(std::move(watch)), build_(std::move(build)), failureMessage_(std::move(failureMessage)) {}

    AsyncValue<SharedItems<T>> build(Ref& ref) override {
        Inputs inputs = watch_(ref);
        const int generation = ++generation_;
        latest_->store(generation);
        if (!inputs.payloads) {
            if (memo_) return AsyncValue<SharedItems<T>>::data(memo_->items);
            return AsyncValue<SharedItems<T>>::loading();
        }
        const OrderedSources sources = inputs.sources ? inputs.sources : std::make_shared<const QList<MergeSource>>();
        QString key = viewerSourcesKey(*sources);
        if (memo_ && memo_->payloads.isSharedWith(*inputs.payloads) && memo_->key == key &&
            memo_->resolver == inputs.resolver) {
            return AsyncValue<SharedItems<T>>::data(memo_->items);
        }
        // From the event loop: the result must not replace the state inside this computation.
        QMetaObject::invokeMethod(
            &this->container(),
            [this, token = this->lifetimeToken(), generation, inputs = std::move(inputs), sources,
             key = std::move(key)]() mutable {
                if (!token.expired() && generation == generation_) {
                    runBuild(generation, std::move(*inputs.payloads), sources, std::move(inputs.resolver),
                             std::move(key));
                }
            },
            Qt::QueuedConnection);
        return AsyncValue<SharedItems<T>>::loading(memo_ ? std::optional(memo_->items) : std::nullopt);
    }

private:
    struct Memo {
        QString key;
        QList<P> payloads;
        std::shared_ptr<GameFileResolver> resolver;
        SharedItems<T> items;
    };
    // What crosses to the worker: plain values only.
    struct Job {
        QList<P> payloads;
        OrderedSources sources;
        QList<GameFileSource> roots;
        int generation = 0;
    };

    QCoro::Task<> runBuild(int generation, QList<P> payloads, OrderedSources sources,
                           std::shared_ptr<GameFileResolver> resolver, QString key) {
        const LifetimeToken token = this->lifetimeToken();
        // A container given up starts no worker of its own for a list nobody sees.
        if (this->container().isRetired()) co_return;
        const ProviderComputationHold hold = this->container().holdWhileRunning();
        const std::shared_ptr<AppWorker> worker = this->container().read(appWorkerProvider);
        Job job{payloads, sources, resolver ? resolver->sources() : QList<GameFileSource>(), generation};
        SharedItems<T> built;
        std::exception_ptr failure;
        try {
            auto running = worker->run(
                [build = build_, latest = latest_](const Job& work) -> SharedItems<T> {
                    // A newer build is queued behind this one: leave the worker to it.
                    if (latest->load() != work.generation) return nullptr;
                    GameFileResolver own(work.roots);
                    return std::make_shared<const QList<T>>(build(work.payloads, *work.sources, own));
                },
                std::move(job));
            built = co_await running;
        } catch (...) {
            failure = std::current_exception();
        }
        if (token.expired() || this->container().isRetired() || generation != generation_) {
            releaseOnWorker(worker, std::move(built));
            co_return;
        }
        if (failure) {
            Fimber::e(failureMessage_, failure);
            this->setState(AsyncValue<SharedItems<T>>::data(memo_ ? memo_->items : emptyItems()));
            co_return;
        }
        if (!built) co_return;
        std::optional<Memo> previous = std::exchange(memo_, Memo{std::move(key), std::move(payloads), resolver, built});
        resolver.reset();
        this->setState(AsyncValue<SharedItems<T>>::data(built));
        if (previous) releaseOnWorker(worker, std::move(previous->items));
    }

    // Thousands of records take a good part of a second to free: the worker drops the last
    // reference, unless a view still holds the list.
    static QCoro::Task<> releaseOnWorker(std::shared_ptr<AppWorker> worker, SharedItems<T> items) {
        if (!items || worker->isDisposed()) co_return;
        try {
            auto releasing = worker->run([](SharedItems<T> released) { released.reset(); }, std::move(items));
            co_await releasing;
        } catch (...) {
            // The worker went first: the list went with the frame that held it.
        }
    }

    static SharedItems<T> emptyItems() { return std::make_shared<const QList<T>>(); }

    Watch watch_;
    Build build_;
    QString failureMessage_;
    std::optional<Memo> memo_;
    int generation_ = 0;
    // The newest build's generation, read by the worker to skip builds already replaced.
    std::shared_ptr<std::atomic<int>> latest_ = std::make_shared<std::atomic<int>>(0);
};

// The list providers of one domain, one per onlyEnabled key, each with a memo of its own.
template <class T, class P>
class ViewerListProviderFamily final {
    Q_DISABLE_COPY_MOVE(ViewerListProviderFamily)

public:
    using NotifierType = ViewerListNotifier<T, P>;
    using ListProvider = NotifierProvider<NotifierType>;
    // The domain's payloads, none while it has none.
    using WatchPayloads = std::function<std::optional<QList<P>>(Ref&)>;
    using WatchSources = std::function<OrderedSources(Ref&, bool onlyEnabled)>;
    using WatchResolver = std::function<std::shared_ptr<GameFileResolver>(Ref&, bool onlyEnabled)>;

    // `name` names the members ("shipListNotifierProvider(true)").
    ViewerListProviderFamily(QString name, WatchPayloads payloads, WatchSources sources, WatchResolver resolver,
                             typename NotifierType::Build build, QString failureMessage)
        : family_([name = std::move(name), payloads = std::move(payloads), sources = std::move(sources),
                   resolver = std::move(resolver), build = std::move(build),
                   failureMessage = std::move(failureMessage)](const bool& onlyEnabled) {
              const QString memberName = name + QLatin1Char('(') +
                                         (onlyEnabled ? QStringLiteral("true") : QStringLiteral("false")) +
                                         QLatin1Char(')');
              auto watch = [payloads, sources, resolver, onlyEnabled](Ref& ref) {
                  typename NotifierType::Inputs inputs;
                  inputs.payloads = payloads(ref);
                  inputs.sources = sources(ref, onlyEnabled);
                  inputs.resolver = resolver(ref, onlyEnabled);
                  return inputs;
              };
              return std::make_unique<ListProvider>(memberName, [watch, build, failureMessage] {
                  return std::make_unique<NotifierType>(watch, build, failureMessage);
              });
          }) {}

    const ListProvider& operator()(bool onlyEnabled) const { return family_(onlyEnabled); }

private:
    ProviderFamily<bool, ListProvider> family_;
};

// The payloads of a stream notifier's value: its list, also while it reloads.
template <class P>
std::optional<QList<P>> payloadsOf(const AsyncValue<QList<P>>& value) {
    if (const QList<P>* payloads = value.valueOrNull()) return *payloads;
    return std::nullopt;
}

// The application's sources of the key.
inline OrderedSources watchAppViewerSources(Ref& ref, bool onlyEnabled) {
    return ref.watch(orderedSourcesProvider(onlyEnabled));
}
