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
