/*
 * Tests a family of list providers, keyed by one bool, that turns per-source payloads into one
 * shared list through a build function. The fixture feeds it from providers in a single container:
 * the payloads, two lists of sources and a file resolver. A test sets new values on those, reads
 * the list back and compares shared pointers: an equal pointer means the list was kept, a
 * different one that it was built again. Builds end later than the change that starts them, so
 * tests wait for settled data before they look at the names.
 */
#include "viewer_cache/viewer_list_notifier.h"

#include "models/models_test_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

// One source's names; the list is every source's names in source order.
struct NamesPayload {
    QString sourceKey;
    QStringList names;
    bool operator==(const NamesPayload&) const = default;
};

// The outer loop runs over the sources, so their order decides the result whatever order the
// payloads come in. A payload whose key no source has is left out.
QList<QString> buildNamesList(const QList<NamesPayload>& payloads, const QList<MergeSource>& sources,
                              GameFileResolver& resolver) {
    QList<QString> names;
    for (const MergeSource& source : sources) {
        for (const NamesPayload& payload : payloads) {
            if (payload.sourceKey != source.key) continue;
            for (const QString& name : payload.names) {
                // This name makes a build fail on demand.
                if (name == QLatin1String("boom")) throw HalyxException(QStringLiteral("a broken name"));
                // The suffix tells from the result which resolver a build was given: "a1" with an
                // empty one, "a1@" with one that has a source.
                names.append(name + (resolver.sources().isEmpty() ? QString() : QStringLiteral("@")));
            }
        }
    }
    return names;
}

MergeSource namesSource(const QString& key) { return MergeSource{key, key, std::nullopt, false}; }

// Vanilla goes last, so even an empty key list gives one source. Two calls with the same keys
// return equal sources behind different pointers, which the memo test relies on.
OrderedSources namesSources(const QStringList& keys) {
    QList<MergeSource> sources;
    for (const QString& key : keys) sources.append(namesSource(key));
    sources.append(MergeSource::vanilla());
    return std::make_shared<const QList<MergeSource>>(sources);
}

using NamesValue = AsyncValue<QList<NamesPayload>>;

// As a stream notifier, every value it is given is news, an equal one too.
class NamesPayloadsNotifier final : public Notifier<NamesValue> {
public:
    // The payloads stay loading until a test calls set().
    NamesValue build(Ref&) override { return NamesValue::loading(); }
    void set(NamesValue value) { setState(std::move(value)); }
    bool updateShouldNotify(const NamesValue&, const NamesValue&) const { return true; }
};

class ViewerListNotifierTest : public ::testing::Test {
protected:
    // Gives the container away, so nothing may use the reference `container` after this.
    void TearDown() override { retireDrained(std::move(owned)); }

    void setPayloads(NamesValue value) { container.notifier(payloads).set(std::move(value)); }
    const AsyncValue<SharedItems<QString>>& listOf(bool onlyEnabled) { return container.read(lists(onlyEnabled)); }
    // Waits for the key's list to settle as data.
    SharedItems<QString> settledList(bool onlyEnabled) {
        // While a list is being rebuilt it still has its old value but hasData() is false, so this
        // waits past the stale list. A timeout fails the test without stopping it, and the result
        // is then null if there is no value at all.
        EXPECT_TRUE(runUntil([&] { return listOf(onlyEnabled).hasData(); }, std::chrono::seconds(30)));
        const SharedItems<QString>* list = listOf(onlyEnabled).valueOrNull();
        return list ? *list : nullptr;
    }

    LogRecorder log;
    std::unique_ptr<ProviderContainer> owned = std::make_unique<ProviderContainer>();
    // Bound to the object in `owned`, so it has to be declared after it: members are initialised
    // in the order of their declaration.
    ProviderContainer& container = *owned;
    NotifierProvider<NamesPayloadsNotifier> payloads{QStringLiteral("namesPayloads")};
    StateProvider<OrderedSources> allSources{QStringLiteral("allSources"), namesSources({"a", "b"})};
    StateProvider<OrderedSources> enabledSources{QStringLiteral("enabledSources"), namesSources({"a"})};
    StateProvider<std::shared_ptr<GameFileResolver>> resolver{
        QStringLiteral("namesResolver"), std::make_shared<GameFileResolver>(QList<GameFileSource>{})};
    // Each watch makes its provider a dependency of the key that reads it. Key true watches
    // enabledSources and key false allSources, while both watch the payloads and the resolver.
    ViewerListProviderFamily<QString, NamesPayload> lists{
        QStringLiteral("namesList"),
        [this](Ref& ref) { return payloadsOf(ref.watch(payloads)); },
        [this](Ref& ref, bool onlyEnabled) { return ref.watch(onlyEnabled ? enabledSources : allSources); },
        [this](Ref& ref, bool) { return ref.watch(resolver); },
        buildNamesList,
        QStringLiteral("Building the names list failed.")};
    // The order b, vanilla, a differs from the source order a, b, vanilla on purpose: the expected
    // a1, a2, b1, core can come only from following the sources.
    const QList<NamesPayload> threeSources{{"b", {"b1"}}, {"__vanilla__", {"core"}}, {"a", {"a1", "a2"}}};
};

}  // namespace

TEST_F(ViewerListNotifierTest, LoadingUntilThePayloadsComeThenTheSameListWhileNothingChanged) {
    ProviderSubscription listening = container.listen(lists(false), [](const auto&) {});
    EXPECT_TRUE(listOf(false).isLoading());
    EXPECT_FALSE(listOf(false).hasValue());

    setPayloads(NamesValue::data(threeSources));
    const SharedItems<QString> first = settledList(false);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, (QList<QString>{"a1", "a2", "b1", "core"}));

    // The payloads reloading, with or without their previous list, and the very same list
    // again: the very same ships.
    setPayloads(NamesValue::loading(threeSources));
    EXPECT_EQ(*listOf(false).valueOrNull(), first);
    setPayloads(NamesValue::loading());
    EXPECT_TRUE(listOf(false).hasData());
    EXPECT_EQ(*listOf(false).valueOrNull(), first);
    setPayloads(NamesValue::data(threeSources));
    EXPECT_EQ(*listOf(false).valueOrNull(), first);

    // Equal sources in a new list object have the same ids: still the same list.
    container.notifier(allSources).set(namesSources({"a", "b"}));
    EXPECT_EQ(*listOf(false).valueOrNull(), first);

    // Equal payloads in a new list object are built again, and so with a new resolver; the
    // old list shows meanwhile.
    setPayloads(NamesValue::data(QList<NamesPayload>(threeSources.cbegin(), threeSources.cend())));
    EXPECT_TRUE(listOf(false).isLoading());
    EXPECT_EQ(*listOf(false).valueOrNull(), first);
    const SharedItems<QString> rebuilt = settledList(false);
    EXPECT_NE(rebuilt, first);
    EXPECT_EQ(*rebuilt, *first);
    container.notifier(resolver).set(std::make_shared<GameFileResolver>(QList<GameFileSource>{{"/game", {}}}));
    // Waiting for data alone would not do if the old list still showed, so the pointer must have
    // changed too.
    EXPECT_TRUE(runUntil([&] { return listOf(false).hasData() && *listOf(false).valueOrNull() != rebuilt; }));
    EXPECT_EQ(**listOf(false).valueOrNull(), (QList<QString>{"a1@", "a2@", "b1@", "core@"}));
}

TEST_F(ViewerListNotifierTest, EachKeyHasItsSourcesAndItsOwnMemo) {
    ProviderSubscription all = container.listen(lists(false), [](const auto&) {});
    ProviderSubscription enabled = container.listen(lists(true), [](const auto&) {});
    setPayloads(NamesValue::data(threeSources));
    const SharedItems<QString> allList = settledList(false);
    const SharedItems<QString> enabledList = settledList(true);
    ASSERT_TRUE(allList && enabledList);
    EXPECT_EQ(*enabledList, (QList<QString>{"a1", "a2", "core"}));

    // A change of the enabled sources builds that key alone again.
    container.notifier(enabledSources).set(namesSources({"b"}));
    // Key false does not watch enabledSources, so its pointer holds with no waiting.
    EXPECT_EQ(*listOf(false).valueOrNull(), allList);
    EXPECT_TRUE(runUntil([&] { return listOf(true).hasData() && *listOf(true).valueOrNull() != enabledList; }));
    EXPECT_EQ(**listOf(true).valueOrNull(), (QList<QString>{"b1", "core"}));
}

TEST_F(ViewerListNotifierTest, AFailedBuildIsLoggedAndKeepsTheLastListOrShowsAnEmptyOne) {
    ProviderSubscription listening = container.listen(lists(false), [](const auto&) {});
    // There is no earlier list to fall back on, so the failure settles as data with an empty list
    // and not as an error.
    setPayloads(NamesValue::data({{"a", {"boom"}}}));
    const SharedItems<QString> empty = settledList(false);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_EQ(log.count(LogLevel::error, QStringLiteral("Building the names list failed.")), 1);

    setPayloads(NamesValue::data(threeSources));
    const SharedItems<QString> built = settledList(false);
    setPayloads(NamesValue::data({{"a", {"boom"}}}));
    // The shown list does not change here, so the second log entry is the sign that the build has
    // failed.
    EXPECT_TRUE(runUntil([&] { return log.count(LogLevel::error, QStringLiteral("Building the names list")) == 2; }));
    EXPECT_TRUE(listOf(false).hasData());
    EXPECT_EQ(*listOf(false).valueOrNull(), built);
}

TEST_F(ViewerListNotifierTest, OnlyTheNewestOfQuickChangesIsShown) {
    ProviderSubscription listening = container.listen(lists(false), [](const auto&) {});
    // Nothing waits between the rounds, so a later change arrives while earlier builds may still
    // be pending.
    for (int round = 0; round < 5; ++round) {
        setPayloads(NamesValue::data({{"a", {QStringLiteral("a%1").arg(round)}}}));
    }
    // Takes the first list that settles: had the build of an earlier round been published, this
    // would hold a0 to a3 in place of a4.
    const SharedItems<QString> shown = settledList(false);
    ASSERT_TRUE(shown);
    EXPECT_EQ(*shown, QList<QString>{"a4"});
}
