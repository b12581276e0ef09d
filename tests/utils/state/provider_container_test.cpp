/*
 * Checks the reactive state container: values are computed when first read or listened to, cached,
 * and recomputed when a watched value has changed. Providers describe the computations, while the
 * values, notifiers and listeners belong to a container, so a new container starts from fresh
 * state even with static providers. Writes go in through a notifier, pass along the watched
 * dependencies and reach listeners if the result counts as news. Later tests cover coroutine
 * providers, whose result arrives after a suspension, selectors on part of a value, and notifiers
 * that leave work running when they are destroyed.
 */
#include "utils/state/provider_container.h"

#include "utils/state/completer.h"

#include <QCoreApplication>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Providers are normally static; tests make their own graph per test.
struct CountingGraph {
    // The counters tell whether a node was really recomputed or answered from its cached value.
    int doubledRuns = 0;
    int parityRuns = 0;
    int labelRuns = 0;
    StateProvider<int> number{QStringLiteral("number"), 1};
    Provider<int> doubled{QStringLiteral("doubled"), [this](Ref& ref) {
                              ++doubledRuns;
                              return ref.watch(number) * 2;
                          }};
    // Stands between `number` and `label`: it reruns when the number changes, but `label` has to
    // be rebuilt only when the parity flips.
    Provider<bool> isEven{QStringLiteral("isEven"), [this](Ref& ref) {
                              ++parityRuns;
                              return ref.watch(number) % 2 == 0;
                          }};
    Provider<QString> label{QStringLiteral("label"), [this](Ref& ref) {
                                ++labelRuns;
                                return ref.watch(isEven) ? QStringLiteral("even") : QStringLiteral("odd");
                            }};
};

}  // namespace

TEST(ProviderContainer, ComputesLazilyAndOnlyOnce) {
    ProviderContainer container;
    CountingGraph graph;
    EXPECT_EQ(graph.doubledRuns, 0);
    EXPECT_EQ(container.read(graph.doubled), 2);
    EXPECT_EQ(container.read(graph.doubled), 2);
    EXPECT_EQ(graph.doubledRuns, 1);
}

TEST(ProviderContainer, RecomputesOnlyWhenAWatchedValueActuallyChanged) {
    ProviderContainer container;
    CountingGraph graph;
    EXPECT_EQ(container.read(graph.label), QStringLiteral("odd"));

    container.notifier(graph.number).set(3);  // parity unchanged: the label must not recompute
    EXPECT_EQ(container.read(graph.label), QStringLiteral("odd"));
    // Going from 1 to 3 runs the parity check a second time. Both results are false, so the change
    // stops there and the label keeps its first run.
    EXPECT_EQ(graph.parityRuns, 2);
    EXPECT_EQ(graph.labelRuns, 1);

    container.notifier(graph.number).set(3);  // same value: nothing recomputes
    EXPECT_EQ(container.read(graph.label), QStringLiteral("odd"));
    EXPECT_EQ(graph.parityRuns, 2);

    container.notifier(graph.number).set(4);
    EXPECT_EQ(container.read(graph.label), QStringLiteral("even"));
    EXPECT_EQ(graph.labelRuns, 2);
}

TEST(ProviderContainer, DiamondRecomputesEachNodeOnceAndListenersSeeConsistentValues) {
    ProviderContainer container;
    StateProvider<int> base(QStringLiteral("base"), 1);
    Provider<int> left(QStringLiteral("left"), [&](Ref& ref) { return ref.watch(base) + 1; });
    Provider<int> right(QStringLiteral("right"), [&](Ref& ref) { return ref.watch(base) * 10; });
    int sumRuns = 0;
    // Joins both branches in one text, so a sum computed when only one of them was up to date
    // would show up as a mixture such as 3/10.
    Provider<QString> sum(QStringLiteral("sum"), [&](Ref& ref) {
        ++sumRuns;
        return QString::number(ref.watch(left)) + QLatin1Char('/') + QString::number(ref.watch(right));
    });

    QStringList seen;
    // Without fireImmediately the starting value, 2/10, is computed but not reported, so `seen`
    // begins with the first change.
    auto subscription = container.listen(sum, [&](const QString& next) { seen << next; });
    container.notifier(base).set(2);
    container.notifier(base).set(5);

    EXPECT_EQ(seen, (QStringList{QStringLiteral("3/20"), QStringLiteral("6/50")}));
    // One run when the listener is attached and one for each of the two writes, although both
    // branches change each time.
    EXPECT_EQ(sumRuns, 3);
}

TEST(ProviderContainer, ListenersGetPreviousAndNextAndStopWithTheirSubscription) {
    ProviderContainer container;
    CountingGraph graph;
    std::vector<std::pair<std::optional<int>, int>> changes;
    {
        // Scoped so that the subscription is destroyed before 6 is written, which must then go
        // unheard.
        auto subscription = container.listen(
            graph.doubled,
            [&](const std::optional<int>& previous, const int& next) { changes.emplace_back(previous, next); }, {},
            /*fireImmediately=*/true);
        container.notifier(graph.number).set(5);
    }
    container.notifier(graph.number).set(6);

    ASSERT_EQ(changes.size(), 2u);
    // The immediate call has no earlier value to pass, hence nullopt; writing 5 then reports the
    // step from 2 to 10.
    EXPECT_EQ(changes[0], (std::pair<std::optional<int>, int>{std::nullopt, 2}));
    EXPECT_EQ(changes[1], (std::pair<std::optional<int>, int>{2, 10}));
}

// A recomputed value that is no news keeps the one held, so the container and its listeners
// share one copy; news replaces it.
TEST(ProviderContainer, AValueThatIsNoNewsKeepsTheCopyListenersHold) {
    ProviderContainer container;
    StateProvider<int> count(QStringLiteral("count"), 2);
    Provider<QStringList> names(
        QStringLiteral("names"),
        [&](Ref& ref) {
            // A new list is built in each run, so equal contents do not share storage unless the
            // container keeps the earlier list.
            QStringList list;
            // Half the count, rounded down, is the number of names: 2 and 3 both give one name, 4
            // gives two.
            for (int i = 0; i < ref.watch(count) / 2; ++i) list.append(QStringLiteral("mod %1").arg(i));
            return list;
        },
        [](const QStringList& previous, const QStringList& next) { return previous != next; });
    QStringList heard;
    int changes = 0;
    auto subscription = container.listen(
        names,
        [&](const std::optional<QStringList>&, const QStringList& next) {
            heard = next;
            ++changes;
        },
        {}, /*fireImmediately=*/true);
    ASSERT_EQ(changes, 1);

    container.notifier(count).set(3);  // the same single name, computed again
    EXPECT_EQ(changes, 1);
    // `heard` still shares its storage with the held list, so the equal list from the second run
    // was discarded and not swapped in.
    EXPECT_TRUE(container.read(names).isSharedWith(heard));

    container.notifier(count).set(4);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(container.read(names), (QStringList{QStringLiteral("mod 0"), QStringLiteral("mod 1")}));
    EXPECT_TRUE(container.read(names).isSharedWith(heard));
}

TEST(ProviderContainer, QObjectListenerEndsWithItsObject) {
    ProviderContainer container;
    CountingGraph graph;
    int calls = 0;
    auto* page = new QObject();
    // The result of listen() is not kept here: with a QObject given, the registration lasts until
    // that object is destroyed.
    container.listen(graph.doubled, page, [&](const int&) { ++calls; });
    container.notifier(graph.number).set(2);
    delete page;
    container.notifier(graph.number).set(3);
    EXPECT_EQ(calls, 1);
}

TEST(ProviderContainer, AThrowingComputationBecomesAnErrorStateAndRecovers) {
    ProviderContainer container;
    StateProvider<int> input(QStringLiteral("input"), -1);
    Provider<int> checked(QStringLiteral("checked"), [&](Ref& ref) {
        const int value = ref.watch(input);
        if (value < 0) throw std::runtime_error("negative");
        return value;
    });
    // Watching a failed provider throws its error here, so the dependent fails too without
    // handling anything itself.
    Provider<int> dependent(QStringLiteral("dependent"), [&](Ref& ref) { return ref.watch(checked) + 1; });

    int errors = 0;
    std::vector<int> values;
    auto subscription = container.listen(
        dependent, [&](const int& next) { values.push_back(next); }, [&](std::exception_ptr) { ++errors; }, true);

    EXPECT_THROW(container.read(checked), std::runtime_error);
    EXPECT_THROW(container.read(dependent), std::runtime_error);
    // Both reads throw, yet the listener has heard of the error just once.
    EXPECT_EQ(errors, 1);

    container.notifier(input).set(4);
    EXPECT_EQ(container.read(dependent), 5);
    // The input 4 passes the check and gives 4 + 1 = 5. The listener survived the error and needs
    // no new subscription to hear the value.
    EXPECT_EQ(values, std::vector<int>{5});
}

TEST(ProviderContainer, ACycleIsAnErrorNotACrash) {
    ProviderContainer container;
    // The first lambda needs a provider that does not exist yet, so it goes through a pointer,
    // which must be set before anything is read.
    Provider<int>* second = nullptr;
    Provider<int> first(QStringLiteral("first"), [&](Ref& ref) { return ref.watch(*second); });
    Provider<int> secondProvider(QStringLiteral("second"), [&](Ref& ref) { return ref.watch(first); });
    second = &secondProvider;
    // Reading `first` watches `second`, which watches `first` again while that is still being
    // computed.
    EXPECT_THROW(container.read(first), ProviderCycleException);
}

TEST(ProviderContainer, AsyncProviderGoesFromLoadingToDataAndKeepsOldDataWhileReloading) {
    ProviderContainer container;
    StateProvider<int> input(QStringLiteral("input"), 1);
    AsyncProvider<int> slow(QStringLiteral("slow"), [&](Ref& ref) -> QCoro::Task<int> {
        const int value = ref.watch(input);
        co_await QCoro::sleepFor(5ms);
        co_return value * 100;
    });

    // The read starts the coroutine, which is now suspended in its sleep, so there is neither a
    // value nor an error yet.
    EXPECT_TRUE(container.read(slow).isLoading());
    EXPECT_EQ(waitForTask(container.future(slow)), 100);
    EXPECT_TRUE(container.read(slow).hasData());

    container.notifier(input).set(2);
    const AsyncValue<int>& reloading = container.read(slow);
    // During a reload the state is loading and still carries the 100 of the earlier run, so
    // whoever shows it can keep the old value on display until 200 arrives.
    EXPECT_TRUE(reloading.isLoading());
    ASSERT_TRUE(reloading.hasValue());
    EXPECT_EQ(*reloading.valueOrNull(), 100);
    EXPECT_EQ(waitForTask(container.future(slow)), 200);
}

TEST(ProviderContainer, AsyncErrorBecomesErrorStateAndStaleResultsAreDropped) {
    ProviderContainer container;
    StateProvider<int> input(QStringLiteral("input"), 1);
    AsyncProvider<int> failing(QStringLiteral("failing"), [&](Ref& ref) -> QCoro::Task<int> {
        const int value = ref.watch(input);
        // The run for 1 sleeps 30ms and the others 1ms, so the first computation ends after the
        // one that replaced it.
        co_await QCoro::sleepFor(std::chrono::milliseconds(value == 1 ? 30 : 1));
        // An exception in the coroutine ends up in its task, so it becomes the provider's error
        // state and is thrown to whoever awaits the future.
        if (value == 3) throw std::runtime_error("three");
        co_return value;
    });

    container.read(failing);
    container.notifier(input).set(2);  // the first computation finishes later and must be ignored
    EXPECT_EQ(waitForTask(container.future(failing)), 2);
    // Outlasts the 30ms sleep, so the outdated result 1 has had time to arrive before the value is
    // checked again.
    waitForTask(QCoro::sleepFor(40ms));
    EXPECT_EQ(*container.read(failing).valueOrNull(), 2);

    container.notifier(input).set(3);
    EXPECT_THROW(waitForTask(container.future(failing)), std::runtime_error);
    EXPECT_TRUE(container.read(failing).hasError());
}

TEST(ProviderContainer, AsyncProviderCanAwaitAnother) {
    ProviderContainer container;
    StateProvider<int> input(QStringLiteral("input"), 2);
    AsyncProvider<int> first(QStringLiteral("first"), [&](Ref& ref) -> QCoro::Task<int> {
        const int value = ref.watch(input);
        co_await QCoro::sleepFor(1ms);
        co_return value + 1;
    });
    AsyncProvider<QString> second(QStringLiteral("second"), [&](Ref& ref) -> QCoro::Task<QString> {
        // watchFuture gives the other provider's result to await and also records the dependency,
        // which is why writing 9 later makes this one run again and give 10.
        const int value = co_await ref.watchFuture(first);
        co_return QString::number(value);
    });
    EXPECT_EQ(waitForTask(container.future(second)), QStringLiteral("3"));
    container.notifier(input).set(9);
    EXPECT_EQ(waitForTask(container.future(second)), QStringLiteral("10"));
}

namespace {
class CounterNotifier final : public Notifier<int> {
public:
    int build(Ref&) override { return 0; }
    // Goes through setState and not a plain field, so that providers watching the counter learn of
    // the change.
    void increment() { setState(state() + 1); }
};

class ListNotifier final : public AsyncNotifier<QStringList> {
public:
    int builds = 0;
    QCoro::Task<QStringList> build(Ref&) override {
        ++builds;
        co_await QCoro::sleepFor(1ms);
        co_return QStringList{QStringLiteral("a")};
    }
    // The item is taken by value because a reference could dangle once the coroutine is suspended.
    QCoro::Task<> add(QString item) {
        // Waits for the build first, so the item is appended to the loaded list and not to a state
        // that has no data yet.
        QStringList items = co_await future();
        items << item;
        setData(items);
    }
};
}  // namespace

TEST(ProviderContainer, NotifiersHoldStateAndOfferOperations) {
    ProviderContainer container;
    NotifierProvider<CounterNotifier> counter(QStringLiteral("counter"));
    Provider<int> squared(QStringLiteral("squared"), [&](Ref& ref) {
        const int value = ref.watch(counter);
        return value * value;
    });
    EXPECT_EQ(container.read(squared), 0);
    container.notifier(counter).increment();
    container.notifier(counter).increment();
    // The square is taken from the final count of 2, after both increments.
    EXPECT_EQ(container.read(squared), 4);

    AsyncNotifierProvider<ListNotifier> list(QStringLiteral("list"));
    // Nothing has read the list so far, so asking for its notifier and awaiting its future must
    // also get the build going.
    waitForTask(container.notifier(list).add(QStringLiteral("b")));
    EXPECT_EQ(container.read(list).requireValue(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // Neither the added item nor the later read caused a second build, which would have thrown
    // away the "b".
    EXPECT_EQ(container.notifier(list).builds, 1);
}

TEST(ProviderContainer, FamilyKeepsOneProviderPerArgument) {
    ProviderContainer container;
    ProviderFamily<int, Provider<int>> times([](const int& factor) {
        // The factor is captured by value, since the computation runs after this factory call has
        // returned.
        return std::make_unique<Provider<int>>(QStringLiteral("times"), [factor](Ref&) { return factor * 3; });
    });
    // The same argument must give the same provider object, not just an equal one, or a container
    // could not find the value it already holds for it.
    EXPECT_EQ(&times(2), &times(2));
    EXPECT_EQ(container.read(times(2)), 6);
    EXPECT_EQ(container.read(times(5)), 15);
}

namespace {

// A selector's source is a static provider, as the application's are.
struct SelectedRecord {
    int shown = 0;
    int other = 0;
    QString name;
    bool operator==(const SelectedRecord&) const = default;
};
// Used below as a template argument, which needs an object with static storage. The record itself
// is held by each container, so tests do not see each other's writes.
const StateProvider<SelectedRecord> selectedRecord(QStringLiteral("selectedRecord"), SelectedRecord{});
// Leaves out `other`, so a change to that field alone gives an equal pair and no news.
std::pair<int, QString> shownAndName(const SelectedRecord& record) { return {record.shown, record.name}; }

const StateProvider<bool> selectedSourceFails(QStringLiteral("selectedSourceFails"), false);
// Fails or recovers according to a second provider, so a test can switch the error on and off with
// a write.
const Provider<SelectedRecord> failingRecord(QStringLiteral("failingRecord"), [](Ref& ref) {
    if (ref.watch(selectedSourceFails)) throw std::runtime_error("unreadable");
    return SelectedRecord{};
});

}  // namespace

TEST(ProviderContainer, ASelectorIsNewsOnlyWhenItsPartOfTheValueChanged) {
    struct Case {
        const char* write;
        std::function<void(SelectedRecord&)> change;
        // The two flags are the expected outcome: whether the selector on `shown` reports the
        // write, and whether the one on both `shown` and `name` does.
        bool fieldNews;
        bool projectionNews;
    };
    const std::vector<Case> cases{
        {"another field", [](SelectedRecord& r) { r.other = 5; }, false, false},
        {"the selected field", [](SelectedRecord& r) { r.shown = 2; }, true, true},
        {"a field only the projection takes", [](SelectedRecord& r) { r.name = QStringLiteral("x"); }, false, true},
        {"the selected field and another",
         [](SelectedRecord& r) {
             r.shown = 3;
             r.other = 1;
         },
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.write);
        // A new container for each case brings the static provider back to its default record.
        ProviderContainer container;
        const auto& field = selector<selectedRecord, &SelectedRecord::shown>();
        const auto& projection = selector<selectedRecord, &shownAndName>();
        int dependentRuns = 0;
        Provider<int> dependent(QStringLiteral("dependent"), [&](Ref& ref) {
            ++dependentRuns;
            return ref.watch(field) + 1;
        });
        std::vector<int> fieldValues;
        int projectionNews = 0;
        auto fieldSubscription = container.listen(field, [&](int shown) { fieldValues.push_back(shown); });
        auto projectionSubscription =
            container.listen(projection, [&](const std::pair<int, QString>&) { ++projectionNews; });
        // Computes the dependent before the write, so that a rerun afterwards can be told from the
        // first run.
        EXPECT_EQ(container.read(dependent), 1);

        // A copy, so the change stays private until set() hands over the whole record.
        SelectedRecord next = container.read(selectedRecord);
        c.change(next);
        container.notifier(selectedRecord).set(next);

        EXPECT_EQ(fieldValues, c.fieldNews ? std::vector<int>{next.shown} : std::vector<int>{});
        EXPECT_EQ(projectionNews, c.projectionNews ? 1 : 0);
        EXPECT_EQ(container.read(dependent), next.shown + 1);
        // One run for the first read and a second only if `shown` changed. A write to another
        // field leaves the cached result in use, so the selector shields dependents as well as
        // listeners.
        EXPECT_EQ(dependentRuns, c.fieldNews ? 2 : 1);
    }
}

TEST(ProviderContainer, ASelectorPassesItsSourcesErrorOnAndRecoversWithIt) {
    ProviderContainer container;
    const auto& field = selector<failingRecord, &SelectedRecord::shown>();
    int errors = 0;
    std::vector<int> values;
    auto subscription = container.listen(
        field, [&](int shown) { values.push_back(shown); }, [&](std::exception_ptr) { ++errors; }, true);
    EXPECT_EQ(values, std::vector<int>{0});

    container.notifier(selectedSourceFails).set(true);
    EXPECT_THROW(container.read(field), std::runtime_error);
    EXPECT_EQ(errors, 1);

    container.notifier(selectedSourceFails).set(false);
    // The selected 0 is the same as before, yet it is reported again, because an error lay between
    // the two values.
    EXPECT_EQ(values, (std::vector<int>{0, 0}));
}

TEST(ProviderContainer, UpdateObserverSeesPreviousAndNewValueTexts) {
    ProviderContainer container;
    CountingGraph graph;
    QStringList lines;
    container.setUpdateObserver([&](const QString& name, const QString& previous, const QString& next) {
        lines << name + QLatin1Char(':') + previous + QStringLiteral("->") + next;
    });
    // Read once before the write, so that both `number` and `doubled` have an earlier value to
    // report.
    container.read(graph.doubled);
    container.notifier(graph.number).set(4);
    // No listener is attached, so this read makes sure that `doubled` has been recomputed before
    // the lines are checked.
    container.read(graph.doubled);
    // Looks for single lines and does not compare the whole list, so other updates and their order
    // do not matter.
    EXPECT_TRUE(lines.contains(QStringLiteral("number:1->4"))) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("doubled:2->8"))) << lines.join(QLatin1Char('|')).toStdString();
}

TEST(ProviderContainer, AnAsyncComputationIsNotRebuiltByTheArrivalOfWhatItWaitsFor) {
    ProviderContainer container;
    StateProvider<int> input(QStringLiteral("input"), 1);
    AsyncProvider<int> slow(QStringLiteral("slow"), [&](Ref& ref) -> QCoro::Task<int> {
        const int value = ref.watch(input);
        co_await QCoro::sleepFor(2ms);
        co_return value;
    });
    int secondRuns = 0;
    Provider<int> late(QStringLiteral("late"), [&](Ref& ref) { return ref.watch(input) * 10; });
    AsyncProvider<int> second(QStringLiteral("second"), [&](Ref& ref) -> QCoro::Task<int> {
        // Counts starts of the coroutine, not its resumptions, so the arrival of the awaited
        // result must leave it at 1.
        ++secondRuns;
        auto waiting = ref.watchFuture(slow);
        const int value = co_await waiting;
        co_return value + ref.watch(late);  // first computed only now, after a suspension
    });
    // 1 from `slow` plus 1 * 10 from `late`.
    EXPECT_EQ(waitForTask(container.future(second)), 11);
    // Gives an unwanted rebuild time to show itself before the runs are counted.
    waitForTask(QCoro::sleepFor(10ms));
    EXPECT_EQ(waitForTask(container.future(second)), 11);
    EXPECT_EQ(secondRuns, 1);

    container.notifier(input).set(2);  // a real change still rebuilds it
    // 2 + 2 * 10: both parts come from the new input, none from the earlier run.
    EXPECT_EQ(waitForTask(container.future(second)), 22);
}

TEST(ProviderContainer, ACustomNewsRuleSeesChangesThatEqualityMisses) {
    struct Item {
        int id;
        int detail;
        bool operator==(const Item& other) const { return id == other.id; }  // coarse on purpose
    };
    ProviderContainer container;
    StateProvider<int> detail(QStringLiteral("detail"), 1);
    Provider<Item> item(
        QStringLiteral("item"),
        [&](Ref& ref) {
            return Item{7, ref.watch(detail)};
        },
        [](const Item& previous, const Item& next) { return previous.detail != next.detail; });
    std::vector<int> seen;
    auto subscription = container.listen(item, [&](const Item& next) { seen.push_back(next.detail); });
    container.notifier(detail).set(2);
    container.notifier(detail).set(3);
    // The items share the id 7, so == would find them equal and the listener would hear nothing.
    // The rule given to the provider compares `detail` and takes precedence.
    EXPECT_EQ(seen, (std::vector<int>{2, 3}));
}

namespace {

// What a notifier left behind saw: its builds wait for the test, and it starts work that may
// outlive it, as the stores do.
struct LifetimeRecord {
    // The record belongs to the test and not to the container, so it can still be written and
    // inspected when the notifier is gone. A test may replace this completer between builds; a
    // running build keeps its own copy.
    Completer<int> buildGate;
    // The state's data each time afterFirstBuild ran (-1: it had none).
    std::vector<int> hookSaw;
    int lateWorkRan = 0;
    int lateWorkDropped = 0;
    // Stays empty until the notifier's witness is destroyed, which keeps "not destroyed yet" apart
    // from "destroyed while the token was still valid".
    std::optional<bool> tokenExpiredWhileAMemberWent;
};

class LifetimeNotifier final : public AsyncNotifier<int> {
public:
    explicit LifetimeNotifier(LifetimeRecord& record) : record_(record), witness_{lifetimeToken(), record} {}

    QCoro::Task<int> build(Ref&) override {
        const Completer<int> gate = record_.buildGate;
        auto waiting = gate.future();
        const int value = co_await waiting;
        co_return value;
    }

    // Detached, as a store's follow-up work is: runs once `gate` opens.
    void startLateWork(Completer<> gate) { lateWork(lifetimeToken(), this, std::move(gate), record_); }

protected:
    void afterFirstBuild() override {
        // Notes -1 when there is no data, so a hook that ran before the value was in place would
        // show up in the record.
        const int* value = state().valueOrNull();
        record_.hookSaw.push_back(state().hasData() && value ? *value : -1);
    }

private:
    // Static, with what it needs passed as parameters: the coroutine may resume when the notifier
    // no longer exists, so `self` must not be touched before the token has been checked.
    static QCoro::Task<> lateWork(LifetimeToken alive, LifetimeNotifier* self, Completer<> gate,
                                  LifetimeRecord& record) {
        auto waiting = gate.future();
        co_await waiting;
        // Checked after the suspension, as the notifier can go during it. There is no further
        // suspension between this check and the use of `self` below.
        if (alive.expired()) {
            ++record.lateWorkDropped;
            co_return;
        }
        ++self->lateWorkDone_;
        ++record.lateWorkRan;
    }

    // A member that tells, as it goes, whether work left running could already see the end.
    struct Witness {
        LifetimeToken token;
        LifetimeRecord& record;
        // Runs in the middle of the notifier's destruction. The token must have expired by then,
        // or late work could take a half-destroyed notifier for a living one.
        ~Witness() { record.tokenExpiredWhileAMemberWent = token.expired(); }
    };

    LifetimeRecord& record_;
    int lateWorkDone_ = 0;
    // Declared last, so it is destroyed before the other members here and looks at the token at
    // the earliest point of their teardown.
    Witness witness_;
};

}  // namespace

TEST(ProviderContainer, AfterFirstBuildRunsOnceWhenTheFirstGoodBuildIsTheState) {
    ProviderContainer container;
    LifetimeRecord record;
    AsyncNotifierProvider<LifetimeNotifier> notifier(QStringLiteral("lifetime"),
                                                     [&record] { return std::make_unique<LifetimeNotifier>(record); });
    // The wait on `hookSaw` further down reads nothing from the container, so the listener is
    // there to keep the notifier in use and have it rebuilt.
    auto subscription = container.listen(
        notifier, [](const AsyncValue<int>&) {}, [](std::exception_ptr) {});

    // A failed build is no first build.
    record.buildGate.completeError(std::make_exception_ptr(std::runtime_error("unreadable")));
    ASSERT_TRUE(runUntil([&] { return container.read(notifier).hasError(); }));

    // The used completer already carries its failure. The new one has to be in place before the
    // next build starts, since a build picks up its gate at the start.
    record.buildGate = Completer<int>();
    container.invalidate(notifier);
    record.buildGate.complete(5);
    ASSERT_TRUE(runUntil([&] { return !record.hookSaw.empty(); }));
    EXPECT_EQ(record.hookSaw, std::vector<int>{5});

    // Later builds do not run it again: a marker queued once the next value is there comes
    // after where the hook would have been queued.
    record.buildGate = Completer<int>();
    container.invalidate(notifier);
    record.buildGate.complete(7);
    ASSERT_TRUE(runUntil([&] {
        const int* value = container.read(notifier).valueOrNull();
        return container.read(notifier).hasData() && value && *value == 7;
    }));
    bool marker = false;
    QMetaObject::invokeMethod(
        &container, [&marker] { marker = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(runUntil([&] { return marker; }));
    // Still the single entry 5: the rebuild to 7 added nothing.
    EXPECT_EQ(record.hookSaw, std::vector<int>{5});
}

TEST(ProviderContainer, WorkANotifierLeftRunningSeesItGoneBeforeAnyOfItsMembersGoes) {
    // Declared before the container because the notifier's witness still writes to it while being
    // destroyed.
    LifetimeRecord record;
    AsyncNotifierProvider<LifetimeNotifier> notifier(QStringLiteral("lifetime"),
                                                     [&record] { return std::make_unique<LifetimeNotifier>(record); });
    auto container = std::make_unique<ProviderContainer>();
    // Completed before the build starts, so the build finds its value waiting.
    record.buildGate.complete(1);
    EXPECT_EQ(waitForTask(container->future(notifier)), 1);

    Completer<> whileThere;
    Completer<> afterItWent;
    // Two pieces of work are left suspended: one is released while the notifier lives, the other
    // after it is gone, so both outcomes of the token check occur.
    container->notifier(notifier).startLateWork(whileThere);
    container->notifier(notifier).startLateWork(afterItWent);
    whileThere.complete();
    ASSERT_TRUE(runUntil([&] { return record.lateWorkRan == 1; }));

    // Destroys the notifier while the second piece of work is still suspended.
    container.reset();
    EXPECT_EQ(record.tokenExpiredWhileAMemberWent, std::optional<bool>(true));
    afterItWent.complete();
    ASSERT_TRUE(runUntil([&] { return record.lateWorkDropped == 1; }));
    // The released work ended by the dropped path, so the count from before the destruction is
    // unchanged.
    EXPECT_EQ(record.lateWorkRan, 1);
}
