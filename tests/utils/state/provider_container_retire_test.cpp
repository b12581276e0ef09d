/*
 * Checks what happens to a container that is retired while computations inside it are still
 * suspended. A case parks its computations on one shared completer, retires their container, sets
 * up a second container on the same providers, then completes or fails the completer. The old
 * container has to stay alive until its suspended computations have ended and must not call its
 * listeners, while the second one reaches the ordinary result.
 */
#include "utils/state/completer.h"
#include "utils/state/provider_container.h"

#include <QPointer>

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>

namespace {

// Computations that stay suspended until the test opens the gate, then touch their notifier,
// their Ref and the container: what a build awaiting a background file read does.
struct GatedGraph {
    Completer<int> gate;
    int resumedBuilds = 0;
    StateProvider<int> offset{QStringLiteral("offset"), 10};

    class GatedNotifier final : public AsyncNotifier<int> {
    public:
        explicit GatedNotifier(GatedGraph& graph) : graph_(graph) {}
        QCoro::Task<int> build(Ref& ref) override {
            // The completer and its future are held in locals, so they live in the coroutine frame
            // for as long as the build is suspended.
            const Completer<int> gate = graph_.gate;
            auto waiting = gate.future();
            const int value = co_await waiting;
            ++resumed_;
            ++graph_.resumedBuilds;
            // `resumed_` belongs to this notifier object, so a first build gives 5 + 10 + 1 - 1 =
            // 15. A notifier shared with the retired container would be resumed twice and could
            // give 16.
            co_return value + ref.watch(graph_.offset) + resumed_ - 1;
        }

    private:
        GatedGraph& graph_;
        int resumed_ = 0;
    };

    AsyncNotifierProvider<GatedNotifier> notifier{QStringLiteral("gatedNotifier"),
                                                  [this] { return std::make_unique<GatedNotifier>(*this); }};
    AsyncProvider<int> computed{QStringLiteral("gatedComputed"), [this](Ref& ref) -> QCoro::Task<int> {
                                    const Completer<int> opened = gate;
                                    auto waiting = opened.future();
                                    const int value = co_await waiting;
                                    ++resumedBuilds;
                                    co_return value * 2 + ref.watch(offset);
                                }};
};

struct RetireCase {
    const char* name;
    bool suspendNotifier;
    bool suspendComputed;
    bool gateFails;
};

// By name: gtest would otherwise print the row's bytes, padding included.
void PrintTo(const RetireCase& row, std::ostream* out) { *out << row.name; }

class ProviderContainerRetireTest : public ::testing::TestWithParam<RetireCase> {};

TEST_P(ProviderContainerRetireTest, RetiredContainerOutlivesItsSuspendedComputationsAndTellsNobody) {
    const RetireCase& row = GetParam();
    // Declared before the containers, so the providers and counters that the builds refer to
    // outlive them.
    GatedGraph graph;
    int oldCalls = 0;
    int freshCalls = 0;
    auto container = std::make_unique<ProviderContainer>();
    std::vector<ProviderSubscription> subscriptions;
    const auto countOld = [&oldCalls](const AsyncValue<int>&) { ++oldCalls; };
    const auto countOldError = [&oldCalls](std::exception_ptr) { ++oldCalls; };
    if (row.suspendNotifier) subscriptions.push_back(container->listen(graph.notifier, countOld, countOldError));
    if (row.suspendComputed) subscriptions.push_back(container->listen(graph.computed, countOld, countOldError));
    const int suspended = int(row.suspendNotifier) + int(row.suspendComputed);
    EXPECT_EQ(container->computationsInFlight(), suspended);

    // The QPointer turns null when the container is destroyed, which keeps the deletion visible
    // after ownership has been given away.
    QPointer<ProviderContainer> retired(container.get());
    ProviderContainer::retire(std::move(container));
    EXPECT_EQ(retired.isNull(), suspended == 0) << "deleted at once only when nothing runs";

    // The state built anew beside it, as the soft restart does.
    ProviderContainer fresh;
    // This build waits on the same gate, so it too is still pending when the gate is completed or
    // failed.
    auto freshSubscription = fresh.listen(
        graph.notifier, [&freshCalls](const AsyncValue<int>&) { ++freshCalls; },
        [&freshCalls](std::exception_ptr) { ++freshCalls; });

    if (row.gateFails) {
        graph.gate.completeError(std::make_exception_ptr(std::runtime_error("read failed")));
    } else {
        graph.gate.complete(5);
    }
    EXPECT_TRUE(runUntil([&] { return retired.isNull() && freshCalls > 0; }));
    EXPECT_EQ(oldCalls, 0);
    // A failed gate throws at the co_await, before the counters are raised. Otherwise the old
    // builds and the fresh notifier's build count once each: 2 + 1 = 3 when both were suspended.
    EXPECT_EQ(graph.resumedBuilds, row.gateFails ? 0 : suspended + 1);
    const AsyncValue<int>& freshValue = fresh.read(graph.notifier);
    if (row.gateFails) {
        EXPECT_TRUE(freshValue.hasError());
    } else {
        ASSERT_TRUE(freshValue.hasData());
        EXPECT_EQ(*freshValue.valueOrNull(), 15);
    }
    subscriptions.clear();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProviderContainerRetireTest,
    ::testing::Values(RetireCase{"notifierAndComputedSuspended", true, true, false},
                      RetireCase{"notifierSuspendedGateFails", true, false, true},
                      RetireCase{"computedSuspended", false, true, false},
                      RetireCase{"nothingRunning", false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
