/*
 * Keeps the dependency graph of provider nodes fresh and tells listeners of changes. A change
 * pushes only stale marks to the observers and queues the nodes that have listeners; values are
 * then pulled by ensureFresh(), which recomputes a node after its sources. settle() empties the
 * queue once no computation is running, which computeDepth_ tells. Holds count the running work in
 * inFlight_, so that a retired container goes only after the last of it. runFinishedSteps()
 * delivers chosen posted events early, in rounds.
 */
#include "utils/state/provider_container.h"

#include "utils/state/finished_steps.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScopeGuard>

#include <algorithm>

template class ValueNode<bool>;
template class ValueNode<QString>;
template class ValueNode<std::optional<QString>>;
template class ValueNode<AsyncValue<bool>>;
template class ValueNode<AsyncValue<std::optional<QString>>>;

ProviderNode::~ProviderNode() = default;

void ProviderNode::ensureFresh() {
    if (computing_) {
        throw ProviderCycleException(QStringLiteral("Provider ") + provider_.name() +
                                     QStringLiteral(" depends on itself."));
    }
    if (status_ == Status::clean) return;

    if (status_ == Status::check) {
        // Copy: bringing a source up to date can relink this node's sources.
        const auto sources = sources_;
        // A source whose value changed marks this node dirty from inside its own ensureFresh(). If
        // none does, the status is still check after the loop and the node becomes clean without
        // recomputing.
        for (ProviderNode* source : sources) {
            source->ensureFresh();
            // The recomputation reads its sources anew and may no longer need the remaining ones.
            if (status_ == Status::dirty) break;
        }
    }
    if (status_ == Status::dirty) {
        const QString before = describeForObserver();
        computing_ = true;
        // While the depth is above zero no listener runs, so none sees a half-updated graph; the
        // outermost ensureFresh() settles at its end.
        ++container_.computeDepth_;
        // The overrides turn an exception of the computation into an error value. One that escaped
        // would leave computing_ set, and each later read would report a cycle.
        const bool changed = recompute();
        --container_.computeDepth_;
        computing_ = false;
        if (changed) {
            for (ProviderNode* observer : std::vector(observers_)) observer->markStale(Status::dirty);
            container_.reportUpdate(provider_, before, describeForObserver());
        }
    }
    status_ = Status::clean;
    if (container_.computeDepth_ == 0) container_.settle();
}

void ProviderNode::markStale(Status status) {
    // Relies on the order clean < check < dirty: a mark only ever raises the status. Where B and C
    // both watch A and D watches both, D is marked check through B, and the mark through C stops
    // here.
    if (status_ >= status) return;
    // Queued only on leaving clean, so raising check to dirty adds no second entry.
    if (status_ == Status::clean && hasListeners()) container_.enqueueForListeners(this);
    status_ = status;
    for (ProviderNode* observer : std::vector(observers_)) observer->markStale(Status::check);
}

void ProviderNode::invalidate() { markStale(Status::dirty); }

QString ProviderNode::describeForObserver() const {
    return container_.hasUpdateObserver() ? describeValue() : QString();
}

void ProviderNode::valueChangedFromOutside(const QString& previousText) {
    // The new value is already stored, so direct observers are known to be out of date and go
    // straight to dirty, while this node keeps its own status.
    for (ProviderNode* observer : std::vector(observers_)) observer->markStale(Status::dirty);
    if (hasListeners()) container_.enqueueForListeners(this);
    container_.reportUpdate(provider_, previousText, describeForObserver());
    if (container_.computeDepth_ == 0) container_.settle();
}

void ProviderNode::startComputation() {
    // A computation suspended since an earlier generation can no longer add sources or deliver its
    // result.
    ++generation_;
    for (ProviderNode* source : sources_) {
        std::erase(source->observers_, this);
    }
    sources_.clear();
}

void ProviderNode::addSource(ProviderNode* source, quint64 generation) {
    // A Ref can outlive its computation across a suspension; its late reads must not link to the
    // newer one. A node linked to itself would make ensureFresh() recurse without end.
    if (generation != generation_ || source == this) return;
    if (std::find(sources_.begin(), sources_.end(), source) != sources_.end()) return;
    sources_.push_back(source);
    source->observers_.push_back(this);
}

ProviderContainer::ProviderContainer(QObject* parent) : QObject(parent) {}

ProviderComputationHold::ProviderComputationHold(ProviderContainer& container) : container_(&container) {
    ++container.inFlight_;
}

ProviderComputationHold::ProviderComputationHold(ProviderComputationHold&& other) noexcept
    : container_(std::exchange(other.container_, nullptr)) {}

ProviderComputationHold::~ProviderComputationHold() {
    // The pointer is null after a move, so each hold is counted down once, and also when the
    // container has already gone.
    if (!container_) return;
    // Later, from the event loop: the caller may still be inside the container's nodes.
    if (--container_->inFlight_ > 0 || !container_->retired_) return;
    ProviderContainer* container = container_.data();
    QMetaObject::invokeMethod(
        container,
        [container] {
            // Work started since keeps it.
            if (container->inFlight_ == 0) delete container;
        },
        Qt::QueuedConnection);
}

ProviderContainer::~ProviderContainer() {
    if (inFlight_ > 0 && !retired_) {
        Fimber::w(QStringLiteral("A provider container was destroyed with ") + QString::number(inFlight_) +
                  QStringLiteral(" computations running; retire it instead."));
    }
    // Unlink first: nodes are destroyed in no particular order.
    for (auto& [provider, node] : nodes_) {
        node->sources_.clear();
        node->observers_.clear();
    }
    pending_.clear();
    nodes_.clear();
}

ProviderNode& ProviderContainer::node(const ProviderBase& provider) {
    // The key is the descriptor's address, not its name, and the node keeps a reference to it, so
    // a provider must outlive the containers that use it.
    auto& slot = nodes_[&provider];
    if (!slot) slot = provider.createNode(*this);
    return *slot;
}

void ProviderContainer::enqueueForListeners(ProviderNode* node) { pending_.push_back(node->weak_from_this()); }

void ProviderContainer::reportUpdate(const ProviderBase& provider, const QString& previous, const QString& next) {
    if (updateObserver_) updateObserver_(provider.name(), previous, next);
}

void ProviderContainer::retire(std::unique_ptr<ProviderContainer> container) {
    if (!container) return;
    ProviderContainer* retiring = container.release();
    // Set before the nodes retire, so that a change made meanwhile reaches no listener through
    // settle().
    retiring->retired_ = true;
    retiring->pending_.clear();
    retiring->updateObserver_ = {};
    std::vector<std::shared_ptr<ProviderNode>> nodes;
    // A notifier told of the retirement may read a provider for the first time, which inserts into
    // nodes_ and could break a loop over the map itself.
    for (const auto& [provider, node] : retiring->nodes_) nodes.push_back(node);
    for (const auto& node : nodes) node->retire();
    if (retiring->inFlight_ == 0) {
        delete retiring;
    } else {
        Fimber::i(QStringLiteral("Retired a provider container; it goes when its ") +
                  QString::number(retiring->inFlight_) + QStringLiteral(" running computations end."));
    }
}

void ProviderContainer::settle() {
    // A retired container tells nobody: its listeners are gone and so is its user interface.
    if (retired_) {
        pending_.clear();
        return;
    }
    if (settling_) return;  // the running loop picks up what was added
    settling_ = true;
    while (!pending_.empty()) {
        auto node = pending_.front().lock();
        pending_.pop_front();
        if (!node) continue;
        // Refreshing comes first, so listeners get a value built from up-to-date sources. If it
        // turns out unchanged, or the node was queued twice, delivery finds it already seen and
        // stays quiet.
        node->ensureFresh();
        node->deliverToListeners();
    }
    settling_ = false;
}

namespace {

bool runningFinishedSteps = false;

// Counts the steps that runFinishedSteps hands out, to tell when a round handed out none.
class FinishedStepCounter final : public QObject {
public:
    explicit FinishedStepCounter(const QObject* container) : container_(container) {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter sees the events of other objects too. Of the queued calls only the
        // container's count, as waiting coroutines are resumed through those.
        if (event->type() == QEvent::FutureCallOut || (event->type() == QEvent::MetaCall && watched == container_)) {
            ++count;
        }
        // False lets the event go on to its receiver; the filter only counts.
        return false;
    }

    int count = 0;

private:
    const QObject* container_;
};

}  // namespace

void runFinishedSteps(ProviderContainer& container) {
    // A step that calls this again returns here, and the running rounds pick up what it posted.
    if (container.isRetired() || runningFinishedSteps || QCoreApplication::instance() == nullptr) return;
    runningFinishedSteps = true;
    const auto done = qScopeGuard([] { runningFinishedSteps = false; });
    FinishedStepCounter counter(&container);
    // Each step may hand over to the next (a scan's result to its publication): rounds go on
    // until one hands out nothing.
    int before = -1;
    // Starting at -1 forces a first round. If that hands out 3 steps, count is 3 against 0 and a
    // second follows; if it hands out none, 3 equals 3 and the loop ends.
    while (counter.count != before) {
        before = counter.count;
        // A worker's result reaches the coroutine waiting for it through its future's watcher.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::FutureCallOut);
        // Comes second so that a waiter woken by a result delivered just above resumes in the same
        // round.
        QCoreApplication::sendPostedEvents(&container, QEvent::MetaCall);
    }
}

bool isRunningFinishedSteps() { return runningFinishedSteps; }

#include "moc_provider_container.cpp"
