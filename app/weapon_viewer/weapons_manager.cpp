/*
 * Connects the weapon parser to the viewer cache and publishes the results through providers.
 * WeaponsDomain parses the core or a mod into a payload and converts payloads to and from bytes;
 * WeaponListNotifier streams those payloads and keeps the loading flag in step with its builds.
 * The list provider merges the payloads with buildWeapons(), and the by-id provider indexes that
 * list for lookups.
 */
#include "weapon_viewer/weapons_manager.h"

#include "viewer_cache/graphics_index.h"
#include "weapon_viewer/weapon_list_building.h"
#include "weapon_viewer/weapon_source_parsing.h"

// These match the extern template declarations in the header, so the code of both nodes is
// generated in this one place.
template class ValueNode<AsyncValue<WeaponList>>;
template class ValueNode<WeaponsById>;

namespace {

std::optional<WeaponsCachePayload> parseWeaponSource(const QString& folder, const QString& sourceKey,
                                                     const ModVariant* variant, ParseRecorder& recorder,
                                                     ParseMessages& messages) {
    const QString label = viewerSourceLabel(variant);
    auto parsed = parseSourceOrWarn(QStringLiteral("Weapon"), label, [&] {
        WeaponScanResult result = scanWeaponsFolder(folder, sourceKey, label, recorder);
        for (const QString& error : result.errors) messages.addError(error);
        for (const QString& info : result.infos) messages.addInfo(info);
        // A member of a local is not moved implicitly on return; without std::move the payload
        // would be copied.
        return std::move(result.payload);
    });
    // Two levels of none fold into one here: the outer means that the parse failed, the inner that
    // the source has no weapon data.
    return parsed ? std::move(*parsed) : std::nullopt;
}

}  // namespace

std::optional<WeaponsCachePayload> WeaponsDomain::parseVanilla(const QString& gameCoreFolder, ParseRecorder& recorder,
                                                               ParseMessages& messages) const {
    // A null variant stands for the game core.
    return parseWeaponSource(gameCoreFolder, MergeSource::vanilla().key, nullptr, recorder, messages);
}

std::optional<WeaponsCachePayload> WeaponsDomain::parseVariant(const ModVariant& variant, ParseRecorder& recorder,
                                                               ParseMessages& messages) const {
    return parseWeaponSource(variant.modFolder, variant.zuliId(), &variant, recorder, messages);
}

QByteArray WeaponsDomain::encodePayload(const WeaponsCachePayload& payload) const {
    return encodeWeaponsPayload(payload);
}

WeaponsCachePayload WeaponsDomain::decodePayload(const QByteArray& bytes) const { return decodeWeaponsPayload(bytes); }

WeaponListNotifier::WeaponListNotifier(ViewerInputsWatcher inputs)
    : CachedStreamListNotifier(std::make_shared<const WeaponsDomain>(), std::move(inputs)) {}

void WeaponListNotifier::onBuildStart() { container().notifier(isLoadingWeaponsList).set(true); }

void WeaponListNotifier::onBuildComplete(bool complete) {
    // Cleared whatever `complete` says, so a build that ends early does not leave the flag on.
    container().notifier(isLoadingWeaponsList).set(false);
    CachedStreamListNotifier::onBuildComplete(complete);
}

const WeaponSourcesProvider weaponSourcesProvider(QStringLiteral("weaponSourcesProvider"));

const StateProvider<bool> isLoadingWeaponsList(QStringLiteral("isLoadingWeaponsList"), false);

const WeaponListProviderFamily weaponListNotifierProvider(
    QStringLiteral("weaponListNotifierProvider"), [](Ref& ref) { return payloadsOf(ref.watch(weaponSourcesProvider)); },
    watchAppViewerSources, [](Ref& ref, bool onlyEnabled) { return ref.watch(gameFileResolverProvider(onlyEnabled)); },
    buildWeapons, QStringLiteral("Building the weapons list failed."));

QList<Weapon> weaponsOf(const AsyncValue<WeaponList>& value) {
    const WeaponList* weapons = value.valueOrNull();
    // Two things can be missing: the value itself and the list it holds. Both give an empty list.
    return weapons && *weapons ? **weapons : QList<Weapon>();
}

WeaponsById indexWeaponsById(WeaponList list) {
    WeaponsById index;
    index.list = std::move(list);
    if (!index.list) return index;
    index.byId.reserve(index.list->size());
    // The map points at the list's own elements, which is why the index takes the list first and
    // has to hold it for as long as `byId` is used.
    for (const Weapon& weapon : *index.list) index.byId.insert(weapon.id, &weapon);
    return index;
}

const WeaponsByIdProviderFamily weaponsByIdProvider([](const bool& onlyEnabled) {
    const QString name = QStringLiteral("weaponsByIdProvider(") +
                         (onlyEnabled ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char(')');
    return std::make_unique<Provider<WeaponsById>>(name, [onlyEnabled](Ref& ref) {
        const WeaponList* list = ref.watch(weaponListNotifierProvider(onlyEnabled)).valueOrNull();
        // Without a value a null list goes in, which indexWeaponsById() turns into an empty index.
        return indexWeaponsById(list ? *list : nullptr);
    });
});
