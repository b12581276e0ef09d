#pragma once

// The viewer pages' search work that takes too long for the user-interface thread once a list
// holds thousands of items: the search texts of a new list, and the search pass a keystroke
// asks for. Both read an implicitly shared list through positions and ids, so no item is
// copied to build them, and both can run on our pool while the page stays responsive.

#include "utils/background_pool.h"
#include "utils/state/provider_container.h"
#include "widgets/filter_engine/search_field.h"
#include "widgets/filter_engine/viewer_filter_pipeline.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QTimer>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// From this many items on, the search texts and the search pass run on our pool and their
// results are applied when they arrive; shorter lists are handled at once.
inline constexpr qsizetype viewerBackgroundSearchFrom = 2048;

// Per item id, its lower-cased search text, and where in `list` the item it was built from
// sits: an unchanged item of the next list keeps its text without building it again.
template <class T>
struct ViewerSearchTexts {
    QList<T> list;
    QHash<QString, qsizetype> positions;
    QHash<QString, QString> texts;
};

// The search texts of `list`: an item equal to the one `previous` indexed under its id keeps
// that text, others get `textOf`. When several items share an id, the last is indexed.
template <class T, class IdOf, class TextOf>
ViewerSearchTexts<T> buildViewerSearchTexts(const QList<T>& list, const ViewerSearchTexts<T>& previous,
                                            const IdOf& idOf, const TextOf& textOf) {
    ViewerSearchTexts<T> built;
    built.list = list;
    built.positions.reserve(list.size());
    for (qsizetype position = 0; position < list.size(); ++position) {
        built.positions.insert(idOf(list.at(position)), position);
    }
    std::vector<QString> texts(size_t(list.size()));
    std::vector<char> indexed(size_t(list.size()), 0);
    forEachViewerPosition(list.size(), [&](qsizetype position) {
        const T& item = list.at(position);
        const QString id = idOf(item);
        if (built.positions.value(id, -1) != position) return;
        indexed[size_t(position)] = 1;
        const auto before = previous.positions.constFind(id);
        if (before != previous.positions.cend() && previous.list.at(*before) == item) {
            texts[size_t(position)] = previous.texts.value(id);
        } else {
            texts[size_t(position)] = textOf(item);
        }
    });
    built.texts.reserve(built.positions.size());
    for (qsizetype position = 0; position < list.size(); ++position) {
        if (indexed[size_t(position)]) built.texts.insert(idOf(list.at(position)), std::move(texts[size_t(position)]));
    }
    return built;
}

// What one search pass reads: its own copies of everything the query's test looks at, so the
// pass can run while the page changes its filters.
template <class T>
struct ViewerSearchPass {
    QList<T> items;
    // Positions into `items` that passed every stage before the query.
    QList<qsizetype> candidates;
    // The positions before the chips and the query, and those the grid shows now: a result
    // equal to one of them hands the page the list it already holds.
    QList<qsizetype> beforeGridFilter;
    QList<qsizetype> shownPositions;
    QString query;
    QHash<QString, SearchField<T>> fields;
    QHash<QString, QString> texts;
    std::function<QString(const T&)> idOf;
};

template <class T>
struct ViewerSearchOutcome {
    QList<qsizetype> positions;
    // The items at `positions`; none when the page already holds them.
    std::optional<QList<T>> items;
};

template <class T>
ViewerSearchOutcome<T> runViewerSearchPass(const ViewerSearchPass<T>& pass) {
    ViewerSearchOutcome<T> outcome;
    outcome.positions = viewerPositionsPassing(pass.items, pass.candidates,
                                               queryPredicate(pass.query, pass.fields, pass.texts, pass.idOf));
    if (outcome.positions != pass.beforeGridFilter && outcome.positions != pass.shownPositions) {
        outcome.items = viewerItemsAt(pass.items, outcome.positions);
    }
    return outcome;
}

// Runs `work` on our pool and hands its result to `apply` on this thread, unless the owner
// (`token`) is gone or the container was given up meanwhile. The container is held until then.
template <class Work, class Apply>
QCoro::Task<> runViewerBackgroundWork(ProviderContainer& container, LifetimeToken token, Work work, Apply apply) {
    if (container.isRetired()) co_return;
    const ProviderComputationHold hold = container.holdWhileRunning();
    auto result = co_await QtConcurrent::run(&backgroundPool(), std::move(work));
    if (token.expired() || container.isRetired()) co_return;
    apply(std::move(result));
}

// Lets go of `items` on our pool once this turn of the event loop is over, by when the page has
// handed its grids the newer rows: freeing thousands of records that a newer pass replaced
// takes milliseconds the user-interface thread need not spend. Holders that remain keep them.
template <class T>
void releaseViewerItemsLater(QList<T> items) {
    if (items.size() < viewerBackgroundSearchFrom) return;
    auto held = std::make_shared<QList<T>>(std::move(items));
    // Nothing waits for the release.
    QTimer::singleShot(
        0, [held] { static_cast<void>(QtConcurrent::run(&backgroundPool(), [list = std::move(*held)] {})); });
}

// A page controller's search texts and the passes it runs on our pool, each result handed back
// only while it is the newest of its kind: a newer list's texts, or a newer query or full pass,
// makes an older one that arrives later count for nothing.
template <class T>
class ViewerBackgroundSearch {
public:
    using Read = QString (*)(const T&);
    ViewerBackgroundSearch(Read idOf, Read textOf) : idOf_(idOf), textOf_(textOf) {}

    // Item id to search text of the list last indexed.
    const QHash<QString, QString>& texts() const { return texts_.texts; }

    // The texts of `list`: at once for a short list; for a long one on our pool, and then
    // `arrived` is called.
    void index(ProviderContainer& container, LifetimeToken token, const QList<T>& list, std::function<void()> arrived) {
        const int generation = ++indexGeneration_;
        if (list.size() < viewerBackgroundSearchFrom) {
            texts_ = buildViewerSearchTexts(list, texts_, idOf_, textOf_);
            return;
        }
        runViewerBackgroundWork(
            container, token,
            [list, previous = texts_, idOf = idOf_, textOf = textOf_] {
                return buildViewerSearchTexts(list, previous, idOf, textOf);
            },
            [this, generation, arrived = std::move(arrived)](ViewerSearchTexts<T> texts) {
                if (generation != indexGeneration_) return;
                texts_ = std::move(texts);
                arrived();
            });
    }

    // A pass on this thread shows the current query: one on its way is out of date.
    void supersede() { ++searchGeneration_; }

    // Runs `pass` (its texts and ids are the ones indexed) on our pool; `arrived` gets its
    // outcome unless a newer pass was asked for meanwhile.
    void search(ProviderContainer& container, LifetimeToken token, ViewerSearchPass<T> pass,
                std::function<void(ViewerSearchOutcome<T>)> arrived) {
        const int generation = ++searchGeneration_;
        pass.texts = texts_.texts;
        pass.idOf = idOf_;
        runViewerBackgroundWork(
            container, token, [pass = std::move(pass)] { return runViewerSearchPass(pass); },
            [this, generation, arrived = std::move(arrived)](ViewerSearchOutcome<T> outcome) {
                if (generation == searchGeneration_) arrived(std::move(outcome));
            });
    }

private:
    Read idOf_;
    Read textOf_;
    ViewerSearchTexts<T> texts_;
    int indexGeneration_ = 0;
    int searchGeneration_ = 0;
};

// The lists of a viewer page's state, by member: all of its items, those before the chips and
// the query, and those the grid shows.
template <class State, class T>
struct ViewerStateLists {
    QList<T> State::*all;
    QList<T> State::*beforeGridFilter;
    QList<T> State::*filtered;
};

// What a page's passes picked out of its list, so that a pass that keeps the same items hands
// out the same list again: no record is copied twice, and the page sees its rows unchanged.
template <class State, class T>
class ViewerPicks {
public:
    explicit ViewerPicks(ViewerStateLists<State, T> lists) : lists_(lists) {}

    // A full pass's positions, into `state`'s lists.
    void takeFiltered(State& state, const ViewerFilterPositions& positions) {
        const QList<T>& all = state.*lists_.all;
        state.*lists_.beforeGridFilter = picked(beforeGridFilter_, all, positions.beforeGridFilter);
        state.*lists_.filtered = positions.filtered == positions.beforeGridFilter
                                     ? state.*lists_.beforeGridFilter
                                     : picked(shown_, all, positions.filtered);
    }

    // Whether the last full pass ran over `state`'s list: a query alone may then run over what
    // that pass kept before the chips.
    bool heldFor(const State& state) const { return beforeGridFilter_.source.isSharedWith(state.*lists_.all); }
    // What the last full pass kept before the chips and the query.
    const QList<qsizetype>& beforeGridFilterPositions() const { return beforeGridFilter_.positions; }
    // Whether a query over `state`'s list is long enough to run on our pool.
    bool searchesInBackground(const State& state) const {
        return beforeGridFilter_.positions.size() >= viewerBackgroundSearchFrom && heldFor(state);
    }

    // A query pass's positions (over the last full pass's), into `state`'s grid list.
    void takeSearched(State& state, const QList<qsizetype>& positions) {
        state.*lists_.filtered = positions == beforeGridFilter_.positions
                                     ? state.*lists_.beforeGridFilter
                                     : picked(shown_, state.*lists_.all, positions);
    }

    // Lets go of the lists of `shown` that `next` no longer holds, on our pool.
    void releaseReplaced(const State& shown, const State& next) const {
        const QList<T>& filtered = shown.*lists_.filtered;
        if (!filtered.isSharedWith(next.*lists_.filtered) && !filtered.isSharedWith(next.*lists_.beforeGridFilter)) {
            releaseViewerItemsLater(filtered);
        }
        if (!(shown.*lists_.beforeGridFilter).isSharedWith(next.*lists_.beforeGridFilter)) {
            releaseViewerItemsLater(shown.*lists_.beforeGridFilter);
        }
    }

    // The query of `next` over its long list on our pool: `publish` shows `next` at once, and
    // the grid's rows when they arrive, unless the list changed or a newer pass was asked for
    // meanwhile; `current` gives the state shown by then.
    template <class Current, class Publish>
    void searchInBackground(ViewerBackgroundSearch<T>& search, ProviderContainer& container, LifetimeToken token,
                            const FilterScopeController<T>& filters, QHash<QString, SearchField<T>> fields, State next,
                            Current current, Publish publish) {
        ViewerSearchPass<T> pass;
        const QList<T>& all = next.*lists_.all;
        pass.items = all;
        pass.candidates = filters.chipFilterPositions(all, beforeGridFilter_.positions);
        pass.beforeGridFilter = beforeGridFilter_.positions;
        if (shown_.source.isSharedWith(all)) pass.shownPositions = shown_.positions;
        pass.query = next.currentSearchQuery;
        pass.fields = std::move(fields);
        publish(std::move(next));
        search.search(container, std::move(token), std::move(pass),
                      [this, current, publish](ViewerSearchOutcome<T> outcome) {
                          State shown = current();
                          if (!heldFor(shown)) return;
                          if (outcome.items && outcome.positions != beforeGridFilter_.positions) {
                              shown_ = Picked{shown.*lists_.all, outcome.positions, std::move(*outcome.items)};
                          }
                          takeSearched(shown, outcome.positions);
                          publish(std::move(shown));
                      });
    }

private:
    struct Picked {
        QList<T> source;
        QList<qsizetype> positions;
        QList<T> items;
    };
    static QList<T> picked(Picked& last, const QList<T>& source, const QList<qsizetype>& positions) {
        if (!last.source.isSharedWith(source) || last.positions != positions) {
            last = Picked{source, positions, viewerItemsAt(source, positions)};
        }
        return last.items;
    }

    ViewerStateLists<State, T> lists_;
    Picked beforeGridFilter_;
    Picked shown_;
};
