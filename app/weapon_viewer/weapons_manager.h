#pragma once

// The weapon domain of the viewer cache and the weapon list the pages read.
//  - weaponSourcesProvider: one WeaponsCachePayload per source that has weapon data (the mods
//    in load order, then the game core), first from the cache, then as the changed sources
//    are parsed again.
//  - isLoadingWeaponsList: true while a build of the payloads runs.
//  - weaponListNotifierProvider(onlyEnabled): the merged Weapon list of those sources.
//  - weaponsByIdProvider(onlyEnabled): that list by weapon id.
// A full parse again: requestFullParse() on the notifier, then invalidate weaponSourcesProvider.

#include "viewer_cache/cached_stream_list_notifier.h"
#include "viewer_cache/viewer_list_notifier.h"
#include "weapon_viewer/models/weapon.h"
#include "weapon_viewer/models/weapons_cache_payload.h"

#include <QHash>
#include <QList>
#include <QString>

// The parsing half: domain "weapons", schema 7.
class WeaponsDomain final : public CachedDomain<WeaponsCachePayload> {
public:
    QString domain() const override { return QStringLiteral("weapons"); }
    int schemaVersion() const override { return 7; }
    std::optional<WeaponsCachePayload> parseVanilla(const QString& gameCoreFolder, ParseRecorder& recorder,
                                                    ParseMessages& messages) const override;
    std::optional<WeaponsCachePayload> parseVariant(const ModVariant& variant, ParseRecorder& recorder,
                                                    ParseMessages& messages) const override;
    QByteArray encodePayload(const WeaponsCachePayload& payload) const override;
    WeaponsCachePayload decodePayload(const QByteArray& bytes) const override;
};

class WeaponListNotifier final : public CachedStreamListNotifier<WeaponsCachePayload, WeaponsCachePayload> {
public:
    explicit WeaponListNotifier(ViewerInputsWatcher inputs = watchAppViewerInputs);

protected:
    QList<WeaponsCachePayload> itemsFromPayload(const WeaponsCachePayload& payload) const override { return {payload}; }
    QString itemId(const WeaponsCachePayload& payload) const override { return payload.sourceKey; }
    void onBuildStart() override;
    void onBuildComplete(bool complete) override;
};

using WeaponSourcesProvider = NotifierProvider<WeaponListNotifier>;
extern const WeaponSourcesProvider weaponSourcesProvider;

extern const StateProvider<bool> isLoadingWeaponsList;

using WeaponList = SharedItems<Weapon>;
using WeaponListProviderFamily = ViewerListProviderFamily<Weapon, WeaponsCachePayload>;
// Loading until the payloads first arrive; then the list, built off the user-interface thread.
extern const WeaponListProviderFamily weaponListNotifierProvider;

// The weapons of a list value: its data, also while it reloads; empty while there is none.
QList<Weapon> weaponsOf(const AsyncValue<WeaponList>& value);

// A weapon list by id, a later weapon of an id taking an earlier one's place. The weapons stay
// in the list it holds.
struct WeaponsById {
    WeaponList list;
    QHash<QString, const Weapon*> byId;

    const Weapon* find(const QString& id) const { return byId.value(id, nullptr); }
    bool isEmpty() const { return byId.isEmpty(); }
    // The same list gives the same map.
    bool operator==(const WeaponsById& other) const { return list == other.list; }
};

WeaponsById indexWeaponsById(WeaponList list);

using WeaponsByIdProviderFamily = ProviderFamily<bool, Provider<WeaponsById>>;
// Empty while the list of the key has no value.
extern const WeaponsByIdProviderFamily weaponsByIdProvider;

extern template class ValueNode<AsyncValue<WeaponList>>;
extern template class ValueNode<WeaponsById>;
