#pragma once

// The values of the game folder chain as the mod state's notifiers take them: each notifier
// is given the providers it reads, so the registry binds them to its own members.

#include "utils/state/provider_container.h"

#include <QString>

#include <optional>

// A folder or file that may not be configured: none when it is not.
using OptionalPathProvider = AsyncProvider<std::optional<QString>>;
// A text that may be unknown, such as the game's version.
using OptionalTextProvider = AsyncProvider<std::optional<QString>>;

// Depending on a provider from inside an asynchronous computation, after it first waited:
// a source that is computed (or whose data arrives) only as it is watched would count that
// first value as a change and rebuild the caller at once. So the value is brought up to date
// (and, for an asynchronous source, waited for) first, and depended on afterwards.
template <class P>
QCoro::Task<typename P::DataType> watchSettled(Ref ref, const P& provider) {
    auto settling = ref.container().future(provider);
    co_await settling;
    auto watching = ref.watchFuture(provider);
    auto value = co_await watching;
    co_return value;
}

template <class P>
decltype(auto) watchSettledNow(Ref& ref, const P& provider) {
    ref.container().read(provider);
    return ref.watch(provider);
}
