#pragma once

// The application's state container: named providers whose values are computed from the
// providers they watch, recomputed only when one of those actually changed.
//
// Kinds of provider:
//  - Provider<T>: a value computed synchronously from a Ref.
//  - AsyncProvider<T>: a QCoro::Task<T> computation; its value is an AsyncValue<T>.
//  - NotifierProvider<N> / AsyncNotifierProvider<N>: an object holding state and offering
//    operations; its build() gives the value and it may replace it with setState().
//  - StateProvider<T>: a value that anyone may set, starting from an initial value.
//  - ProviderFamily<Arg, P>: one provider per argument, created on first use.
//  - selector<source, part>(): a field or projection of another provider's value, news only
//    when that part changes.
//
// Providers are plain descriptors (usually static); the values live in a ProviderContainer
// that creates each member lazily and keeps it for the whole run. Everything runs on the
// thread that owns the container (the UI thread). A computation that throws puts its provider
// in an error state: readers see the exception rethrown, listeners get their error callback;
// nothing escapes into the Qt event loop.

#include "utils/state/async_value.h"
#include "utils/logging.h"

#include <QDebug>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <vector>

class ProviderContainer;
class ProviderNode;

// Held by work that runs on a container's nodes or notifiers across a suspension (the
// computations of async providers, notifier operations): a retired container, with its
// nodes and notifiers, lives until the last hold ends.
class ProviderComputationHold {
public:
    explicit ProviderComputationHold(ProviderContainer& container);
    ProviderComputationHold(ProviderComputationHold&& other) noexcept;
    ProviderComputationHold& operator=(ProviderComputationHold&&) = delete;
    ProviderComputationHold(const ProviderComputationHold&) = delete;
    ~ProviderComputationHold();

private:
    QPointer<ProviderContainer> container_;
};

class ProviderBase {
public:
    explicit ProviderBase(QString name) : name_(std::move(name)) {}
    virtual ~ProviderBase() = default;
    ProviderBase(const ProviderBase&) = delete;
    ProviderBase& operator=(const ProviderBase&) = delete;

    const QString& name() const { return name_; }
    virtual std::shared_ptr<ProviderNode> createNode(ProviderContainer& container) const = 0;

private:
    QString name_;
};

// Thrown when a provider (directly or through others) watches itself.
class ProviderCycleException : public HalyxException {
public:
    using HalyxException::HalyxException;
};

// One provider's live state inside a container: its dependency links and freshness.
// Freshness follows the clean / check / dirty scheme: a changed value marks its direct
// dependents dirty and their dependents "check"; a "check" node recomputes only when, after
// bringing its own sources up to date, one of them turned out to have changed.
class ProviderNode : public std::enable_shared_from_this<ProviderNode> {
public:
    enum class Status { clean, check, dirty };

    ProviderNode(ProviderContainer& container, const ProviderBase& provider)
        : container_(container), provider_(provider) {}
    virtual ~ProviderNode();

    const ProviderBase& provider() const { return provider_; }
    ProviderContainer& container() const { return container_; }

    // Brings the value up to date, recomputing only when a source changed.
    void ensureFresh();
    // Forces a recomputation at the next read (or now, when someone listens).
    void invalidate();
    // Records that `source` was read by the computation of the given generation.
    void addSource(ProviderNode* source, quint64 generation);
    quint64 generation() const { return generation_; }

protected:
    // Recomputes the value; returns whether it changed.
    virtual bool recompute() = 0;
    // Tells listeners of the current value (only those that have not seen it).
    virtual void deliverToListeners() = 0;
    virtual bool hasListeners() const = 0;
    // The value as text, for the update observer (debugging).
    virtual QString describeValue() const = 0;
    // The container was retired: drop the listeners, stop what would act later.
    virtual void retire() {}
    // describeValue() when an update observer is installed, else nothing (it costs).
    QString describeForObserver() const;

    // A value changed outside a recomputation (a notifier's setState, an async result):
    // dependents go stale and listeners are told once the container settles.
    void valueChangedFromOutside(const QString& previousText);
    // Called at the start of a recomputation: forgets the old sources.
    void startComputation();

private:
    friend class ProviderContainer;
    void markStale(Status status);

    ProviderContainer& container_;
    const ProviderBase& provider_;
    std::vector<ProviderNode*> sources_;
    std::vector<ProviderNode*> observers_;
    Status status_ = Status::dirty;
    bool computing_ = false;
    quint64 generation_ = 0;
};

// Handed to computations and notifiers: reads other providers and records the dependency.
class Ref {
public:
    Ref(ProviderContainer& container, ProviderNode* node, quint64 generation)
        : container_(&container), node_(node), generation_(generation) {}

    // Reads a provider and recomputes this one when it changes. Rethrows the provider's error.
    template <class P>
    decltype(auto) watch(const P& provider);
    // Reads a provider once, without depending on it.
    template <class P>
    decltype(auto) read(const P& provider) const;
    // The notifier object behind a notifier provider (read without depending on it).
    template <class P>
    typename P::NotifierType& notifier(const P& provider) const;
    // Waits for an asynchronous provider's data, depending on it.
    template <class P>
    QCoro::Task<typename P::DataType> watchFuture(const P& provider);

    ProviderContainer& container() const { return *container_; }
    // False once a newer computation of the same provider has started: results of this one
    // are discarded.
    bool isCurrent() const { return node_->generation() == generation_; }

private:
    ProviderContainer* container_;
    ProviderNode* node_;
    quint64 generation_;
};

// Keeps a listener registered while it lives.
class ProviderSubscription {
public:
    ProviderSubscription() = default;
    explicit ProviderSubscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    ProviderSubscription(ProviderSubscription&& other) noexcept : cancel_(std::exchange(other.cancel_, {})) {}
    ProviderSubscription& operator=(ProviderSubscription&& other) noexcept {
        if (this != &other) {
            close();
            cancel_ = std::exchange(other.cancel_, {});
        }
        return *this;
    }
    ~ProviderSubscription() { close(); }
    void close() {
        if (cancel_) std::exchange(cancel_, {})();
    }

private:
    std::function<void()> cancel_;
};

// Text of a value for debugging: what QDebug prints, where the type supports it.
template <class V>
QString describeProviderValue(const V& value) {
    if constexpr (requires(QDebug debug) { debug << value; }) {
        QString text;
        QDebug(&text).nospace() << value;
        return text;
    } else if constexpr (requires {
                             typename V::State;
                             value.valueOrNull();
                         }) {
        if (value.isLoading()) return QStringLiteral("AsyncValue(loading)");
        if (value.hasError()) return QStringLiteral("AsyncValue(error)");
        return QStringLiteral("AsyncValue(data: ") + describeProviderValue(*value.valueOrNull()) + QLatin1Char(')');
    } else {
        return QStringLiteral("(value)");
    }
}

// Storage, listeners and reading shared by every node that holds a value of type V. The
// members past get() are defined below the class, outside it: a value type that many units
// read declares `extern template class ValueNode<V>;` beside its provider and is instantiated
// once, in the provider's .cpp (or in provider_container.cpp for plain types).
template <class V>
class ValueNode : public ProviderNode {
public:
    using ProviderNode::ProviderNode;
    using ChangeCallback = std::function<void(const std::optional<V>& previous, const V& next)>;
    using ErrorCallback = std::function<void(std::exception_ptr)>;

    const V& get() {
        ensureFresh();
        if (error_) std::rethrow_exception(error_);
        return *value_;
    }

    ProviderSubscription addListener(ChangeCallback onChange, ErrorCallback onError, bool fireImmediately);

protected:
    bool assignValue(V value);
    bool assignError(std::exception_ptr error);
    const std::optional<V>& storedValue() const { return value_; }

    // Set by nodes whose notifier decides itself which new values its listeners hear of
    // (its updateShouldNotify); otherwise a value equal to the previous one is not news.
    std::function<bool(const V& previous, const V& next)> shouldNotify_;

    void deliverToListeners() override;
    bool hasListeners() const override { return !listeners_.empty(); }
    void retire() override;
    QString describeValue() const override;

private:
    struct Listener {
        int id;
        ChangeCallback onChange;
        ErrorCallback onError;
        std::optional<V> seen;
        std::exception_ptr seenError;
        quint64 seenRevision;
    };

    void deliverTo(Listener& listener);
    void removeListener(int id);

    template <class F>
    void guarded(F&& call) {
        try {
            call();
        } catch (...) {
            Fimber::e(QStringLiteral("A listener of ") + provider().name() + QStringLiteral(" failed."),
                      std::current_exception());
        }
    }

    std::optional<V> value_;
    std::exception_ptr error_;
    quint64 revision_ = 0;  // counts the values that were news
    std::deque<Listener> listeners_;
    int lastListenerId_ = 0;
};

template <class V>
ProviderSubscription ValueNode<V>::addListener(ChangeCallback onChange, ErrorCallback onError, bool fireImmediately) {
    const int id = ++lastListenerId_;
    listeners_.push_back(Listener{id, std::move(onChange), std::move(onError), std::nullopt, nullptr, 0});
    ensureFresh();
    Listener& added = listeners_.back();
    if (fireImmediately) {
        deliverTo(added);
    } else {
        added.seen = value_;
        added.seenError = error_;
        added.seenRevision = revision_;
    }
    std::weak_ptr<ProviderNode> weak = weak_from_this();
    return ProviderSubscription([weak, id] {
        if (auto node = std::static_pointer_cast<ValueNode>(weak.lock())) node->removeListener(id);
    });
}

template <class V>
bool ValueNode<V>::assignValue(V value) {
    const bool changed =
        error_ || !value_ || (shouldNotify_ ? shouldNotify_(*value_, value) : !providerValuesEqual(*value_, value));
    value_ = std::move(value);
    error_ = nullptr;
    if (changed) ++revision_;
    return changed;
}

template <class V>
bool ValueNode<V>::assignError(std::exception_ptr error) {
    value_.reset();
    error_ = std::move(error);
    return true;
}

template <class V>
void ValueNode<V>::deliverToListeners() {
    // Listeners may unsubscribe (or add others) while being told: walk by id.
    std::vector<int> ids;
    for (const auto& listener : listeners_) ids.push_back(listener.id);
    for (int id : ids) {
        for (auto& listener : listeners_) {
            if (listener.id == id) {
                deliverTo(listener);
                break;
            }
        }
    }
}

template <class V>
void ValueNode<V>::retire() {
    listeners_.clear();
}

template <class V>
QString ValueNode<V>::describeValue() const {
    if (error_) return QStringLiteral("error: ") + LoggedError(error_).text();
    if (!value_) return QStringLiteral("(none)");
    return describeProviderValue(*value_);
}

template <class V>
void ValueNode<V>::deliverTo(Listener& listener) {
    if (error_) {
        if (listener.seenError == error_) return;
        listener.seenError = error_;
        listener.seen.reset();
        auto onError = listener.onError;
        guarded([&] { onError(error_); });
        return;
    }
    if (!value_) return;
    if (!listener.seenError && listener.seen &&
        (shouldNotify_ ? listener.seenRevision == revision_ : providerValuesEqual(*listener.seen, *value_))) {
        return;
    }
    std::optional<V> previous = std::exchange(listener.seen, value_);
    listener.seenRevision = revision_;
    listener.seenError = nullptr;
    auto onChange = listener.onChange;
    const V current = *value_;
    guarded([&] { onChange(previous, current); });
}

template <class V>
void ValueNode<V>::removeListener(int id) {
    std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

// The plain value types that many units read, instantiated in provider_container.cpp.
extern template class ValueNode<bool>;
extern template class ValueNode<QString>;
extern template class ValueNode<std::optional<QString>>;
extern template class ValueNode<AsyncValue<bool>>;
extern template class ValueNode<AsyncValue<std::optional<QString>>>;

class SubscriptionHolder final : public QObject {
public:
    using QObject::QObject;
    ProviderSubscription subscription;
};

class ProviderContainer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProviderContainer)

public:
    explicit ProviderContainer(QObject* parent = nullptr);
    ~ProviderContainer() override;

    template <class P>
    decltype(auto) read(const P& provider) {
        return nodeFor(provider).get();
    }

    template <class P>
    typename P::NotifierType& notifier(const P& provider) {
        auto& node = nodeFor(provider);
        node.ensureFresh();
        return node.notifierObject();
    }

    // Waits until an asynchronous provider has data; rethrows its error.
    template <class P>
    QCoro::Task<typename P::DataType> future(const P& provider);

    // Calls onChange(previous, next) whenever the provider's value changes (compared with
    // operator== where the type has one); onError when its computation fails (logged when
    // no callback is given).
    template <class P, class OnChange>
    // An object there is the context of the overload below, never a callback.
    requires(!std::is_convertible_v<OnChange, const QObject*>) ProviderSubscription
        listen(const P& provider, OnChange onChange, std::function<void(std::exception_ptr)> onError = {},
               bool fireImmediately = false) {
        using V = typename P::ValueType;
        auto& node = nodeFor(provider);
        typename ValueNode<V>::ChangeCallback change;
        if constexpr (std::is_invocable_v<OnChange, const std::optional<V>&, const V&>) {
            change = std::move(onChange);
        } else {
            change = [f = std::move(onChange)](const std::optional<V>&, const V& next) { f(next); };
        }
        if (!onError) {
            const QString name = provider.name();
            onError = [name](std::exception_ptr error) {
                Fimber::w(QStringLiteral("Provider ") + name + QStringLiteral(" failed."), error);
            };
        }
        return node.addListener(std::move(change), std::move(onError), fireImmediately);
    }

    // The same, tied to a QObject: the listener ends when the object is destroyed.
    template <class P, class OnChange>
    void listen(const P& provider, QObject* context, OnChange onChange, bool fireImmediately = false) {
        // A child object of the context holds the subscription, so both end together.
        auto* holder = new SubscriptionHolder(context);
        holder->subscription = listen(provider, std::move(onChange), {}, fireImmediately);
    }

    // Forces the provider to recompute (its notifier object, if any, is kept).
    template <class P>
    void invalidate(const P& provider) {
        nodeFor(provider).invalidate();
        settle();
    }

    template <class P>
    typename P::NodeType& nodeFor(const P& provider) {
        return static_cast<typename P::NodeType&>(node(provider));
    }
    ProviderNode& node(const ProviderBase& provider);

    // Observes every change of a provider value (for debugging): name, previous and new text.
    using UpdateObserver = std::function<void(const QString& provider, const QString& previous, const QString& next)>;
    void setUpdateObserver(UpdateObserver observer) { updateObserver_ = std::move(observer); }
    bool hasUpdateObserver() const { return static_cast<bool>(updateObserver_); }

    // Runs the listeners of every node that went stale; called after each change from outside.
    void settle();

    // Gives the container up while computations may still run on it: every listener is
    // dropped at once (none is called again) and the container is deleted when the last
    // computation or notifier operation holding it ends, at once when none runs.
    static void retire(std::unique_ptr<ProviderContainer> container);
    bool isRetired() const { return retired_; }
    // For a notifier operation that suspends: keeps a retired container alive until it ends.
    ProviderComputationHold holdWhileRunning() { return ProviderComputationHold(*this); }
    // Computations and operations now holding the container.
    int computationsInFlight() const { return inFlight_; }

private:
    friend class ProviderNode;
    friend class ProviderComputationHold;
    void enqueueForListeners(ProviderNode* node);
    void reportUpdate(const ProviderBase& provider, const QString& previous, const QString& next);

    std::unordered_map<const ProviderBase*, std::shared_ptr<ProviderNode>> nodes_;
    std::deque<std::weak_ptr<ProviderNode>> pending_;
    UpdateObserver updateObserver_;
    bool settling_ = false;
    bool retired_ = false;
    int computeDepth_ = 0;
    int inFlight_ = 0;
};

// ---- Synchronous provider -------------------------------------------------------------

template <class T>
class Provider;

template <class T>
class ComputedNode final : public ValueNode<T> {
public:
    ComputedNode(ProviderContainer& container, const Provider<T>& provider)
        : ValueNode<T>(container, provider), compute_(provider.compute()) {
        if (provider.shouldNotify()) this->shouldNotify_ = provider.shouldNotify();
    }

protected:
    bool recompute() override {
        this->startComputation();
        Ref ref(this->container(), this, this->generation());
        try {
            T next = compute_(ref);
            // The provider's own test of news is finer than its type's ==: a value that is no
            // news equals the one held, which is kept, so that it and the copies its listeners
            // were given stay one copy instead of two equal ones.
            const std::optional<T>& held = this->storedValue();
            if (this->shouldNotify_ && held && !this->shouldNotify_(*held, next)) return this->assignValue(*held);
            return this->assignValue(std::move(next));
        } catch (...) {
            return this->assignError(std::current_exception());
        }
    }

private:
    std::function<T(Ref&)> compute_;
};

template <class T>
class Provider final : public ProviderBase {
public:
    using ValueType = T;
    using NodeType = ComputedNode<T>;

    // `shouldNotify` decides whether a new value is news for watchers and listeners, for types
    // whose operator== is coarser than what they must notice; by default, inequality.
    using ShouldNotify = std::function<bool(const T& previous, const T& next)>;
    Provider(QString name, std::function<T(Ref&)> compute, ShouldNotify shouldNotify = {})
        : ProviderBase(std::move(name)), compute_(std::move(compute)), shouldNotify_(std::move(shouldNotify)) {}

    const std::function<T(Ref&)>& compute() const { return compute_; }
    const ShouldNotify& shouldNotify() const { return shouldNotify_; }
    std::shared_ptr<ProviderNode> createNode(ProviderContainer& container) const override {
        return std::make_shared<NodeType>(container, *this);
    }

private:
    std::function<T(Ref&)> compute_;
    ShouldNotify shouldNotify_;
};

// ---- Asynchronous values ----------------------------------------------------------------

// Shared by async providers and async notifiers: runs a task, keeps the latest result,
// and wakes coroutines that wait for data.
template <class T>
class AsyncNodeBase : public ValueNode<AsyncValue<T>> {
public:
    using ValueNode<AsyncValue<T>>::ValueNode;

    // Waits until the value is data (or error) and not loading.
    QCoro::Task<T> waitForData() {
        auto self = std::static_pointer_cast<AsyncNodeBase>(this->shared_from_this());
        while (true) {
            const AsyncValue<T>& current = self->get();
            if (current.hasData()) co_return *current.valueOrNull();
            if (current.hasError()) std::rethrow_exception(current.errorPointer());
            // A named awaiter: GCC 12 destroys a temporary awaiter twice.
            DataAwaiter awaiter{self.get()};
            co_await awaiter;
        }
    }

protected:
    // Starts `task` as the current computation; a result that arrives after a newer
    // computation started is dropped. Returns whether the value changed right away.
    bool start(std::function<QCoro::Task<T>()> makeTask) {
        const quint64 generation = this->generation();
        std::optional<T> previous;
        if (const auto& stored = this->storedValue()) previous = stored->optionalValue();
        completedDuringStart_ = false;
        startingGeneration_ = generation;
        run(std::weak_ptr<ProviderNode>(this->shared_from_this()), generation, std::move(makeTask),
            ProviderComputationHold(this->container()));
        if (completedDuringStart_) return startChanged_;
        return this->assignValue(AsyncValue<T>::loading(std::move(previous)));
    }

    // The result of the current computation has just become the value.
    virtual void computationTaken(bool /*hasData*/) {}

    // Replaces the value from outside a computation (a notifier's setState).
    void replace(AsyncValue<T> value) {
        const QString before = this->describeForObserver();
        if (this->assignValue(std::move(value))) this->valueChangedFromOutside(before);
        wakeWaiters();
    }

private:
    struct DataAwaiter {
        AsyncNodeBase* node;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { node->waiters_.push_back(handle); }
        void await_resume() const noexcept {}
    };

    // `hold` keeps a retired container, and with it the node and the notifier that the
    // suspended task refers to, alive until the task ended.
    static QCoro::Task<> run(std::weak_ptr<ProviderNode> weak, quint64 generation,
                             std::function<QCoro::Task<T>()> makeTask, ProviderComputationHold hold) {
        std::optional<AsyncValue<T>> result;
        try {
            result = AsyncValue<T>::data(co_await makeTask());
        } catch (...) {
            result = AsyncValue<T>::error(std::current_exception());
        }
        auto node = std::static_pointer_cast<AsyncNodeBase>(weak.lock());
        if (!node || node->generation() != generation) co_return;
        node->finish(generation, std::move(*result));
    }

    void finish(quint64 generation, AsyncValue<T> result) {
        const bool hasData = result.hasData();
        if (result.hasError()) {
            if (const auto& stored = this->storedValue(); stored && stored->hasValue()) {
                result = AsyncValue<T>::error(result.errorPointer(), stored->optionalValue());
            }
        }
        if (startingGeneration_ == generation && !completedDuringStart_ && inStart_) {
            completedDuringStart_ = true;
            startChanged_ = this->assignValue(std::move(result));
            wakeWaiters();
        } else {
            replace(std::move(result));
        }
        computationTaken(hasData);
    }

    // Waiters resume from the event loop, never inside a computation or a notification.
    void wakeWaiters() {
        if (waiters_.empty()) return;
        std::weak_ptr<ProviderNode> weak = this->weak_from_this();
        QMetaObject::invokeMethod(
            &this->container(),
            [weak] {
                auto node = std::static_pointer_cast<AsyncNodeBase>(weak.lock());
                if (!node) return;
                auto waiters = std::exchange(node->waiters_, {});
                for (auto handle : waiters) handle.resume();
            },
            Qt::QueuedConnection);
    }

    friend class ProviderContainer;
    std::vector<std::coroutine_handle<>> waiters_;
    quint64 startingGeneration_ = 0;
    bool completedDuringStart_ = false;
    bool startChanged_ = false;

protected:
    bool inStart_ = false;
};

template <class T>
class AsyncProvider;

template <class T>
class AsyncComputedNode final : public AsyncNodeBase<T> {
public:
    AsyncComputedNode(ProviderContainer& container, const AsyncProvider<T>& provider)
        : AsyncNodeBase<T>(container, provider), compute_(provider.compute()) {}

protected:
    bool recompute() override {
        this->startComputation();
        auto ref = std::make_shared<Ref>(this->container(), this, this->generation());
        this->inStart_ = true;
        const bool changed = this->start([compute = compute_, ref]() { return compute(*ref); });
        this->inStart_ = false;
        return changed;
    }

private:
    std::function<QCoro::Task<T>(Ref&)> compute_;
};

template <class T>
class AsyncProvider final : public ProviderBase {
public:
    using ValueType = AsyncValue<T>;
    using DataType = T;
    using NodeType = AsyncComputedNode<T>;

    AsyncProvider(QString name, std::function<QCoro::Task<T>(Ref&)> compute)
        : ProviderBase(std::move(name)), compute_(std::move(compute)) {}

    const std::function<QCoro::Task<T>(Ref&)>& compute() const { return compute_; }
    std::shared_ptr<ProviderNode> createNode(ProviderContainer& container) const override {
        return std::make_shared<NodeType>(container, *this);
    }

private:
    std::function<QCoro::Task<T>(Ref&)> compute_;
};

// ---- Notifiers ----------------------------------------------------------------------------

// Base of synchronous notifiers: build() gives the value from what it watches; operations
// replace it with setState(). One object per container, kept for the whole run.
// Tells work that may outlive its notifier (a detached coroutine, a timer, a listener) whether
// the notifier is still there: such work keeps a copy and asks before it touches the notifier
// again. A copy never keeps the notifier alive.
class LifetimeToken {
public:
    bool expired() const { return token_.expired(); }

private:
    template <class T>
    friend class Notifier;
    template <class T>
    friend class AsyncNotifier;
    explicit LifetimeToken(std::weak_ptr<const void> token) : token_(std::move(token)) {}
    std::weak_ptr<const void> token_;
};

template <class T>
class Notifier {
public:
    using StateType = T;
    virtual ~Notifier() = default;
    virtual T build(Ref& ref) = 0;

    // The current value (brought up to date first).
    const T& state() const { return node_->get(); }
    void setState(T value) { setter_(std::move(value)); }

protected:
    ProviderContainer& container() const { return node_->container(); }
    // Expires before any part of this notifier goes, its own members included.
    LifetimeToken lifetimeToken() const { return LifetimeToken(alive_); }

private:
    template <class N>
    friend class NotifierNode;
    std::shared_ptr<const char> alive_ = std::make_shared<char>(0);
    ValueNode<T>* node_ = nullptr;
    std::function<void(T)> setter_;
};

template <class N>
class NotifierProvider;

template <class N>
class NotifierNode final : public ValueNode<typename N::StateType> {
    using T = typename N::StateType;

public:
    NotifierNode(ProviderContainer& container, const ProviderBase& provider, std::unique_ptr<N> notifier)
        : ValueNode<T>(container, provider), notifier_(std::move(notifier)) {
        notifier_->node_ = this;
        notifier_->setter_ = [this](T value) {
            const QString before = this->describeForObserver();
            if (this->assignValue(std::move(value))) this->valueChangedFromOutside(before);
        };
        if constexpr (requires(const N& n, const T& value) {
                          { n.updateShouldNotify(value, value) } -> std::convertible_to<bool>;
                      }) {
            this->shouldNotify_ = [n = notifier_.get()](const T& previous, const T& next) {
                return n->updateShouldNotify(previous, next);
            };
        }
    }
    // Work the notifier left running sees it gone before any of its members goes.
    ~NotifierNode() override { static_cast<Notifier<T>&>(*notifier_).alive_.reset(); }
    N& notifierObject() { return *notifier_; }

protected:
    void retire() override {
        ValueNode<T>::retire();
        if constexpr (requires(N & n) { n.onContainerRetired(); }) notifier_->onContainerRetired();
    }
    bool recompute() override {
        this->startComputation();
        Ref ref(this->container(), this, this->generation());
        bool changed;
        try {
            changed = this->assignValue(notifier_->build(ref));
        } catch (...) {
            changed = this->assignError(std::current_exception());
        }
        return changed;
    }

private:
    std::unique_ptr<N> notifier_;
};

// What both kinds of notifier providers share: a factory for the notifier and a node over it.
template <class N, class Node, class Value>
class NotifierProviderOf : public ProviderBase {
public:
    using NotifierType = N;
    using ValueType = Value;
    using NodeType = Node;

    explicit NotifierProviderOf(
        QString name, std::function<std::unique_ptr<N>()> create = [] { return std::make_unique<N>(); })
        : ProviderBase(std::move(name)), create_(std::move(create)) {}

    std::unique_ptr<N> create() const { return create_(); }
    std::shared_ptr<ProviderNode> createNode(ProviderContainer& container) const override {
        return std::make_shared<NodeType>(container, *this, create());
    }

private:
    std::function<std::unique_ptr<N>()> create_;
};

template <class N>
class NotifierProvider final : public NotifierProviderOf<N, NotifierNode<N>, typename N::StateType> {
public:
    using NotifierProviderOf<N, NotifierNode<N>, typename N::StateType>::NotifierProviderOf;
};

// Base of asynchronous notifiers: build() is a task; the value is an AsyncValue.
template <class T>
class AsyncNotifier {
public:
    using DataType = T;
    virtual ~AsyncNotifier() = default;
    virtual QCoro::Task<T> build(Ref& ref) = 0;

    const AsyncValue<T>& state() const;
    // Replaces the value (data, loading or error), for example after an operation.
    void setState(AsyncValue<T> value) { replace_(std::move(value)); }
    void setData(T value) { setState(AsyncValue<T>::data(std::move(value))); }
    // Waits for the current build to finish.
    QCoro::Task<T> future() const { return waitForData_(); }

protected:
    ProviderContainer& container() const { return *container_; }

    // Expires before any part of this notifier goes, its own members included.
    LifetimeToken lifetimeToken() const { return LifetimeToken(alive_); }

    // Runs once, from the event loop, when the value of a build has first become the state (a
    // failed build does not count; later builds do not run it again), and never after the
    // notifier went. What must start from the loaded state goes here: an update made inside
    // the build would be replaced by the build's own value.
    virtual void afterFirstBuild() {}

private:
    template <class N>
    friend class AsyncNotifierNode;
    std::shared_ptr<const char> alive_ = std::make_shared<char>(0);
    ProviderContainer* container_ = nullptr;
    std::function<const AsyncValue<T>&()> read_;
    std::function<void(AsyncValue<T>)> replace_;
    std::function<QCoro::Task<T>()> waitForData_;
};

template <class T>
const AsyncValue<T>& AsyncNotifier<T>::state() const {
    return read_();
}

template <class N>
class AsyncNotifierProvider;

template <class N>
class AsyncNotifierNode final : public AsyncNodeBase<typename N::DataType> {
    using T = typename N::DataType;

public:
    AsyncNotifierNode(ProviderContainer& container, const ProviderBase& provider, std::unique_ptr<N> notifier)
        : AsyncNodeBase<T>(container, provider), notifier_(std::move(notifier)) {
        notifier_->container_ = &container;
        notifier_->read_ = [this]() -> const AsyncValue<T>& { return this->get(); };
        notifier_->replace_ = [this](AsyncValue<T> value) { this->replace(std::move(value)); };
        notifier_->waitForData_ = [this]() { return this->waitForData(); };
        if constexpr (requires(const N& n, const AsyncValue<T>& value) {
                          { n.updateShouldNotify(value, value) } -> std::convertible_to<bool>;
                      }) {
            this->shouldNotify_ = [n = notifier_.get()](const AsyncValue<T>& previous, const AsyncValue<T>& next) {
                return n->updateShouldNotify(previous, next);
            };
        }
    }
    // Work the notifier left running sees it gone before any of its members goes.
    ~AsyncNotifierNode() override { baseOfNotifier().alive_.reset(); }
    N& notifierObject() { return *notifier_; }

protected:
    void retire() override {
        AsyncNodeBase<T>::retire();
        if constexpr (requires(N & n) { n.onContainerRetired(); }) notifier_->onContainerRetired();
    }
    bool recompute() override {
        this->startComputation();
        auto ref = std::make_shared<Ref>(this->container(), this, this->generation());
        this->inStart_ = true;
        N* notifier = notifier_.get();
        const bool changed = this->start([notifier, ref]() { return notifier->build(*ref); });
        this->inStart_ = false;
        return changed;
    }
    void computationTaken(bool hasData) override {
        if (!hasData || firstBuildTaken_) return;
        firstBuildTaken_ = true;
        // From the event loop, as waiters resume: the value may have been taken inside a
        // computation or a notification.
        std::weak_ptr<ProviderNode> weak = this->weak_from_this();
        QMetaObject::invokeMethod(
            &this->container(),
            [weak] {
                if (auto node = std::static_pointer_cast<AsyncNotifierNode>(weak.lock())) {
                    node->baseOfNotifier().afterFirstBuild();
                }
            },
            Qt::QueuedConnection);
    }

private:
    AsyncNotifier<T>& baseOfNotifier() { return *notifier_; }

    std::unique_ptr<N> notifier_;
    bool firstBuildTaken_ = false;
};

template <class N>
class AsyncNotifierProvider final
    : public NotifierProviderOf<N, AsyncNotifierNode<N>, AsyncValue<typename N::DataType>> {
public:
    using DataType = typename N::DataType;
    using NotifierProviderOf<N, AsyncNotifierNode<N>, AsyncValue<typename N::DataType>>::NotifierProviderOf;
};

// ---- State providers ----------------------------------------------------------------------

template <class T>
class StateNotifier final : public Notifier<T> {
public:
    explicit StateNotifier(T initial) : initial_(std::move(initial)) {}
    T build(Ref&) override { return initial_; }
    void set(T value) { this->setState(std::move(value)); }

private:
    T initial_;
};

// A value that anyone may replace: container.notifier(p).set(value).
template <class T>
class StateProvider final : public ProviderBase {
public:
    using NotifierType = StateNotifier<T>;
    using ValueType = T;
    using NodeType = NotifierNode<StateNotifier<T>>;

    StateProvider(QString name, T initial) : ProviderBase(std::move(name)), initial_(std::move(initial)) {}

    std::shared_ptr<ProviderNode> createNode(ProviderContainer& container) const override {
        return std::make_shared<NodeType>(container, *this, std::make_unique<StateNotifier<T>>(initial_));
    }

private:
    T initial_;
};

// ---- Families ------------------------------------------------------------------------------

// One provider per argument, created on first use and kept.
template <class Arg, class P>
class ProviderFamily {
public:
    using Factory = std::function<std::unique_ptr<P>(const Arg&)>;
    explicit ProviderFamily(Factory factory) : factory_(std::move(factory)) {}

    const P& operator()(const Arg& argument) const {
        auto& slot = members_[argument];
        if (!slot) slot = factory_(argument);
        return *slot;
    }

private:
    Factory factory_;
    mutable std::map<Arg, std::unique_ptr<P>> members_;
};

// ---- Selectors -----------------------------------------------------------------------------

// A part of another provider's value as a provider of its own: `selector<source, &V::field>()`
// for one field, `selector<source, projection>()` for a small projection (a function of the
// value, whose result has operator==). It watches the source and is news only when the part
// changes, so its listeners and dependents stay quiet when the rest of the value changes.
// One per source and part, created on first use and kept for the whole run, like a family's
// members; its nodes live in the containers as any provider's.
template <const auto& source, auto part>
const auto& selector() {
    using Value = typename std::remove_cvref_t<decltype(source)>::ValueType;
    using Part = std::remove_cvref_t<std::invoke_result_t<decltype(part), const Value&>>;
    static const Provider<Part> selected(source.name() + QStringLiteral(" (selected)"),
                                         [](Ref& ref) -> Part { return std::invoke(part, ref.watch(source)); });
    return selected;
}

// ---- Ref and container templates -----------------------------------------------------------

template <class P>
decltype(auto) Ref::watch(const P& provider) {
    auto& source = container_->nodeFor(provider);
    // Up to date before depending on it: its first computation is not a change to this one.
    source.ensureFresh();
    node_->addSource(&source, generation_);
    return source.get();
}

template <class P>
decltype(auto) Ref::read(const P& provider) const {
    return container_->nodeFor(provider).get();
}

template <class P>
typename P::NotifierType& Ref::notifier(const P& provider) const {
    return container_->notifier(provider);
}

template <class P>
QCoro::Task<typename P::DataType> Ref::watchFuture(const P& provider) {
    auto& source = container_->nodeFor(provider);
    // Depend on the settled value, not on its way from loading to data: otherwise the arrival
    // of the awaited data would rebuild this computation at once.
    std::exception_ptr failure;
    std::optional<typename P::DataType> value;
    try {
        auto waiting = source.waitForData();
        value = co_await waiting;
    } catch (...) {
        failure = std::current_exception();
    }
    node_->addSource(&source, generation_);
    if (failure) std::rethrow_exception(failure);
    co_return std::move(*value);
}

template <class P>
QCoro::Task<typename P::DataType> ProviderContainer::future(const P& provider) {
    auto task = nodeFor(provider).waitForData();
    auto value = co_await task;
    co_return value;
}
