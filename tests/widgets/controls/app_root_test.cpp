/*
 * Checks how an object finds the AppRoot it belongs to: up through its parents first, then
 * elsewhere in its window, with null when neither has one. The container lookup and the restart
 * are held to the same choice of root. Nested roots that count their restarts show which of them
 * was picked.
 */
#include "widgets/controls/app_root.h"

#include "utils/state/provider_container.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

class CountingAppRoot final : public AppRoot {
public:
    using AppRoot::AppRoot;
    ProviderContainer& container() const override { return container_; }
    // A QCoro task runs eagerly up to its first suspension, so the count has risen by the time the
    // call returns and the test needs no event loop.
    QCoro::Task<> softRestart() override {
        ++restarts;
        co_return;
    }
    int restarts = 0;

private:
    // Mutable because the const container() hands out a reference that can be modified.
    mutable ProviderContainer container_;
};

TEST(AppRootLookup, AWidgetFindsTheNearestRootAboveItElseTheOneInItsWindow) {
    QWidget window;
    auto* outer = new CountingAppRoot(&window);
    auto* inOuter = new QWidget(outer);
    auto* inner = new CountingAppRoot(inOuter);
    auto* inInner = new QWidget(inner);
    auto* besideTheRoot = new QWidget(&window);
    // Not a widget itself, so the search has to climb through QObject parents to reach the widgets
    // above it.
    auto* plainObject = new QObject(inInner);
    QWidget lone;
    const struct {
        const char* what;
        QObject* context;
        AppRoot* found;
    } cases[] = {
        {"inside the outer root", inOuter, outer},
        {"inside a root inside it", inInner, inner},
        {"an object that is no widget", plainObject, inner},
        {"the root itself", inner, inner},
        {"beside the root in its window", besideTheRoot, outer},
        {"the window", &window, outer},
        {"a widget of no root", &lone, nullptr},
        {"nothing", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AppRoot::find(c.context), c.found);
        // Each root owns a container of its own, so equal addresses also prove that the right root
        // was asked.
        EXPECT_EQ(AppRoot::containerOf(c.context), c.found ? &c.found->container() : nullptr);
    }
}

TEST(AppRootLookup, ARestartFromInsideRestartsTheNearestRootAndWithoutOneNothing) {
    QWidget window;
    auto* outer = new CountingAppRoot(&window);
    auto* inner = new CountingAppRoot(outer);
    auto* button = new QWidget(inner);
    QWidget lone;

    AppRoot::softRestartApp(button);
    // With no root to be found, the call has to return quietly and leave both counts alone.
    AppRoot::softRestartApp(&lone);

    EXPECT_EQ(inner->restarts, 1);
    EXPECT_EQ(outer->restarts, 0);
}

}  // namespace
