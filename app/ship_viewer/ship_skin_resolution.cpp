/*
 * Builds complete ships from skin files laid over base hulls. resolveSkins first reads each skin's
 * JSON, then works in passes: a skin whose base id is in the index is resolved and joins the index
 * itself, and the others wait for the next pass. Large batches are computed on the background
 * pool, but results are taken over on the calling thread in list order, so threading does not
 * alter the outcome. resolveSkin merges one skin with one base field by field, with helpers for
 * the lists and slots that the skin edits rather than replaces.
 */
#include "ship_viewer/ship_skin_resolution.h"

#include "starsector_json/game_csv.h"
#include "starsector_json/string_pool.h"
#include "utils/background_pool.h"
#include "utils/json/record_mapping.h"

#include <QHash>
#include <QtConcurrent/QtConcurrentMap>

#include <vector>

namespace {

// Fewer skins than this are quicker read and resolved on the calling thread.
constexpr std::size_t skinsSideBySide = 256;

// Presence decides, not the value: a skin that gives 0 replaces the base's number with 0.
std::optional<double> skinNumberOr(const std::optional<SkinNumber>& skin, const std::optional<double>& base) {
    return skin ? std::optional(skinNumberValue(*skin)) : base;
}

// Removal comes first, so an entry that is both removed and added ends up in the list, at its end.
// With base [A, B, C], removed [B] and added [C, B], the steps give [A, C] and then [A, C, B]; C
// is not doubled.
QStringList withoutThenAdded(const SharedStringList& base, const std::optional<QStringList>& removed,
                             const std::optional<QStringList>& added) {
    QStringList list = base ? *base : QStringList();
    if (removed) list.removeIf([&](const QString& entry) { return removed->contains(entry); });
    if (added) {
        for (const QString& entry : *added) {
            if (!list.contains(entry)) list.append(entry);
        }
    }
    return list;
}

// An absent or null value keeps the slot's own text. Any other value that is no text throws, and
// in resolveSkins that fails the whole skin rather than the one slot.
QString slotChangeText(const Json& change, const char* key, const QString& own) {
    const auto found = change.find(key);
    if (found == change.end() || found->is_null()) return own;
    if (!found->is_string()) {
        throw RecordMappingException(QStringLiteral("weaponSlotChanges: \"") + QString::fromLatin1(key) +
                                     QStringLiteral("\" is no text: ") + jsonTextForm(*found));
    }
    return fromStd(found->get_ref<const std::string&>());
}

double slotChangeNumber(const Json& change, const char* key, double own) {
    const auto found = change.find(key);
    if (found == change.end()) return own;
    // A value that yields no number keeps the slot's own one, where slotChangeText would throw.
    return doubleFromGameJson(*found).value_or(own);
}

std::optional<QList<ShipWeaponSlot>> skinWeaponSlots(const ShipSkin& skin, const Ship& base) {
    if (!base.weaponSlots) return std::nullopt;
    QList<ShipWeaponSlot> skinSlots = *base.weaponSlots;
    if (skin.removeWeaponSlots && !skin.removeWeaponSlots->isEmpty()) {
        // Removal runs before the changes, so a change for a removed slot finds nothing to act on.
        // Changes are matched by id to slots that exist and cannot add new ones.
        skinSlots.removeIf([&](const ShipWeaponSlot& slot) { return skin.removeWeaponSlots->contains(slot.id); });
    }
    if (skin.weaponSlotChanges && !skin.weaponSlotChanges->isEmpty()) {
        for (ShipWeaponSlot& slot : skinSlots) {
            const auto change = skin.weaponSlotChanges->constFind(slot.id);
            if (change == skin.weaponSlotChanges->cend() || !change->is_object()) continue;
            // Only angle, arc, mount, size and type can change. The id, locations, position and
            // render order are passed on from the slot, whatever else the change object holds.
            slot =
                ShipWeaponSlot(slotChangeNumber(*change, "angle", slot.angle), slot.id,
                               slotChangeNumber(*change, "arc", slot.arc), slot.locations, slot.position,
                               slotChangeText(*change, "mount", slot.mount), slotChangeText(*change, "size", slot.size),
                               slotChangeText(*change, "type", slot.type), slot.renderOrderMod);
        }
    }
    return skinSlots;
}

std::optional<Json> skinEngineSlots(const ShipSkin& skin, const Ship& base) {
    // Engine slots that are absent or no array are handed on as they are, and the skin's engine
    // edits are then not applied.
    if (!base.engineSlots || !base.engineSlots->is_array()) return base.engineSlots;
    Json engines = *base.engineSlots;
    if (skin.removeEngineSlots && !skin.removeEngineSlots->isEmpty()) {
        // The kept engines go into a new array so that every removal index refers to the base's
        // numbering. With engines [E0, E1, E2], removing 1 leaves [E0, E2], and a change keyed "1"
        // then edits E2.
        Json kept = Json::array();
        const auto count = static_cast<qint64>(engines.size());
        for (qint64 index = 0; index < count; ++index) {
            // Indices outside the list are simply not matched.
            if (!skin.removeEngineSlots->contains(index)) kept.push_back(std::move(engines[index]));
        }
        engines = std::move(kept);
    }
    if (skin.engineSlotChanges && !skin.engineSlotChanges->isEmpty()) {
        for (auto it = skin.engineSlotChanges->cbegin(); it != skin.engineSlotChanges->cend(); ++it) {
            bool isIndex = false;
            const qint64 index = it.key().trimmed().toLongLong(&isIndex);
            // The indices count after the removals: they refer to the shortened list.
            if (!isIndex || index < 0 || index >= static_cast<qint64>(engines.size())) continue;
            Json& engine = engines[static_cast<std::size_t>(index)];
            if (!it.value().is_object() || !engine.is_object()) continue;
            // The change is merged key by key: keys it does not name keep the engine's value, and
            // a nested value is replaced as a whole.
            for (const auto& [key, value] : it.value().items()) engine[key] = value;
        }
    }
    return engines;
}

}  // namespace

std::optional<double> resolveFleetPts(const std::optional<double>& baseFleetPts,
                                      const std::optional<SkinNumber>& skinFleetPoints,
                                      const std::optional<SkinNumber>& fpMod) {
    const std::optional<double> points = skinNumberOr(skinFleetPoints, baseFleetPts);
    if (!points) return std::nullopt;
    // The modifier is added to whichever points were chosen: with base 10 and fpMod 2 the result
    // is 12, and if the skin gives 8 itself it is 10.
    return fpMod ? *points + skinNumberValue(*fpMod) : *points;
}

Ship resolveSkin(const ShipSkin& skin, const Ship& base, const std::optional<QString>& resolvedSprite,
                 const std::optional<ModVariant>& skinVariant) {
    // Every field the skin does not touch is the base's; the source fields are set afresh.
    Ship ship = base;
    ship.id = skin.skinHullId;
    ship.baseHullId = skin.baseHullId;
    ship.isSkin = true;
    ship.name = skin.hullName ? skin.hullName : base.name;
    ship.designation = skin.hullDesignation ? skin.hullDesignation : base.designation;
    // The skin's manufacturer goes before its tech, and the base's value is used only when the
    // skin has neither.
    ship.techManufacturer = skin.manufacturer ? skin.manufacturer : skin.tech ? skin.tech : base.techManufacturer;
    ship.systemId = skin.systemId ? skin.systemId : base.systemId;
    ship.fleetPts = resolveFleetPts(base.fleetPts, skin.fleetPoints, skin.fpMod);
    ship.ordnancePoints = skinNumberOr(skin.ordnancePoints, base.ordnancePoints);
    ship.fighterBays = skinNumberOr(skin.fighterBays, base.fighterBays);
    ship.maxSpeed = skinNumberOr(skin.maxSpeed, base.maxSpeed);
    ship.shieldEfficiency = skinNumberOr(skin.shieldEfficiency, base.shieldEfficiency);
    ship.suppliesRec = skinNumberOr(skin.suppliesToRecover, base.suppliesRec);
    ship.suppliesMo = skinNumberOr(skin.suppliesPerMonth, base.suppliesMo);
    ship.baseValue = skinNumberOr(skin.baseValue, base.baseValue);
    // This must follow the choice of the value above, as the multiplier also scales a value given
    // by the skin. A base value of 20000 with a multiplier of 1.5 becomes 30000; with no value at
    // all it stays unset.
    if (ship.baseValue && skin.baseValueMult) *ship.baseValue *= *skin.baseValueMult;
    // Tags and built-in wings are replaced as a whole, so an empty list in the skin clears the
    // base's. Hints and built-in mods below are edited entry by entry instead.
    ship.tags = skin.tags ? shareStringList(*skin.tags) : base.tags;
    ship.builtInWings = skin.builtInWings ? shareStringList(*skin.builtInWings) : base.builtInWings;
    ship.hints = shareStringList(withoutThenAdded(base.hints, skin.removeHints, skin.addHints));
    ship.builtInMods = shareStringList(withoutThenAdded(base.builtInMods, skin.removeBuiltInMods, skin.builtInMods));
    QMap<QString, QString> weapons = base.builtInWeapons.value_or(QMap<QString, QString>());
    if (skin.removeBuiltInWeapons) {
        for (const QString& slotId : *skin.removeBuiltInWeapons) weapons.remove(slotId);
    }
    // Inserted after the removals, so a slot that is named in both carries the skin's weapon. The
    // skin's weapon also takes the place of the base's in the same slot.
    if (skin.builtInWeapons) weapons.insert(*skin.builtInWeapons);
    ship.builtInWeapons = weapons;
    ship.weaponSlots = skinWeaponSlots(skin, base);
    ship.engineSlots = skinEngineSlots(skin, base);
    ship.spriteName = skin.spriteName ? skin.spriteName : base.spriteName;
    ship.spriteFile = resolvedSprite ? resolvedSprite : base.spriteFile;
    ship.setModVariant(skinVariant ? skinVariant : base.modVariant());
    ship.spriteModVariant = skinVariant ? skinVariant : base.spriteModVariant;
    // The copy at the top brought the base's values here. Left in place, they would pass for the
    // skin's own source until the caller sets them.
    ship.color.reset();
    ship.modId.reset();
    ship.modName.reset();
    ship.modSources.reset();
    ship.csvFile = base.csvFile;
    ship.csvFiles = base.csvFiles;
    ship.dataFile.reset();
    ship.dataFiles.clear();
    return ship;
}

// `hulls` must stay unchanged during the call because the index points into it. Both callbacks run
// on the calling thread only, so they need no locking against the pool.
QList<ResolvedSkin> resolveSkins(
    const QList<PendingSkin>& skins, const QList<Ship>& hulls,
    const std::function<std::optional<QString>(const std::optional<QString>&)>& resolveSprite,
    const std::function<void(const QString&)>& failed) {
    // The bases by id, pointing into `hulls` and `resolved`, never copied.
    QHash<QString, const Ship*> byId;
    byId.reserve(hulls.size() + skins.size());
    for (const Ship& hull : hulls) byId.insert(hull.id, &hull);
    const auto failure = [](const QString& path, const QString& error) {
        return QStringLiteral("skin \"") + path + QStringLiteral("\": ") + error;
    };

    struct Entry {
        qsizetype index;
        ShipSkin skin;
        std::optional<QString> dataFile;
    };
    // Each file is read on its own, thousands side by side; the failures are told in file order.
    struct Read {
        std::optional<Entry> entry;
        QString error;
    };
    // Sized in advance, so each worker writes only the element of its own index and no lock or
    // reallocation is involved.
    std::vector<Read> reads(static_cast<std::size_t>(skins.size()));
    const auto read = [&skins, &reads](qsizetype index) {
        // A copy, because "_dataFile" is taken out before the mapping while the caller's JSON is
        // const. The path is read before the erase, which invalidates the iterator.
        Json object = skins[index].json;
        std::optional<QString> dataFile;
        if (object.is_object()) {
            if (const auto found = object.find("_dataFile"); found != object.end()) {
                if (found->is_string()) dataFile = fromStd(found->get_ref<const std::string&>());
                object.erase(found);
            }
        }
        Read& own = reads[static_cast<std::size_t>(index)];
        // The exception is kept as text, so a bad skin costs only itself and is reported in file
        // order by the loop further down.
        try {
            own.entry = Entry{index, ShipSkin::fromJson(object), std::move(dataFile)};
        } catch (const std::exception& error) {
            own.error = QString::fromUtf8(error.what());
        }
    };
    // Exactly 256 skins are still read here in turn; 257 go to the pool.
    if (static_cast<std::size_t>(skins.size()) > skinsSideBySide) {
        std::vector<qsizetype> indices(reads.size());
        for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<qsizetype>(i);
        QtConcurrent::blockingMap(&backgroundPool(), indices, read);
    } else {
        for (qsizetype index = 0; index < skins.size(); ++index) read(index);
    }
    QList<Entry> pending;
    pending.reserve(skins.size());
    for (std::size_t i = 0; i < reads.size(); ++i) {
        if (reads[i].entry) {
            pending.append(std::move(*reads[i].entry));
        } else {
            failed(failure(skins[static_cast<qsizetype>(i)].path, reads[i].error));
        }
    }
    reads.clear();

    QList<ResolvedSkin> resolved;
    // Never past this size, so the pointers into it stay valid.
    resolved.reserve(skins.size());
    // A skin whose base is known when its pass begins, resolved ahead of the pass.
    struct Ahead {
        qsizetype place;
        const Ship* base;
        std::optional<Ship> ship;
        QString error;
    };
    const auto resolveEntry = [&](const Entry& entry, const Ship& base, const std::optional<QString>& sprite,
                                  std::optional<Ship>& ship, QString& error) {
        try {
            ship = resolveSkin(entry.skin, base, sprite, skins[entry.index].skinVariant);
            ship->dataFile = entry.dataFile;
        } catch (const std::exception& exception) {
            error = QString::fromUtf8(exception.what());
        }
    };
    // For skins C (on B) and B (on hull A) in that order, the first pass sets C aside and resolves
    // B, and the second resolves C. In the order B, C one pass does both. Each pass shortens the
    // list or ends the loop, so a cycle cannot keep it running.
    while (!pending.isEmpty()) {
        // Thousands of skins are resolved side by side ahead of the pass; the pass then takes
        // them in order, and resolves here whatever found its base only within the pass, or a
        // base that a skin of the pass replaced.
        std::vector<Ahead> ahead;
        for (qsizetype place = 0; place < pending.size(); ++place) {
            const auto base = byId.constFind(pending.at(place).skin.baseHullId);
            if (base != byId.cend()) ahead.push_back(Ahead{place, *base, std::nullopt, {}});
        }
        if (ahead.size() > skinsSideBySide) {
            // The sprite lookups are the caller's, on this thread.
            std::vector<std::optional<QString>> sprites;
            sprites.reserve(ahead.size());
            for (const Ahead& one : ahead) sprites.push_back(resolveSprite(pending.at(one.place).skin.spriteName));
            std::vector<std::size_t> indices(ahead.size());
            for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = i;
            // The workers read through a const pointer, since the non-const access operator of the
            // list may detach it.
            const Entry* const entries = pending.constData();
            QtConcurrent::blockingMap(&backgroundPool(), indices, [&](std::size_t i) {
                Ahead& one = ahead[i];
                resolveEntry(entries[one.place], *one.base, sprites[i], one.ship, one.error);
            });
        } else {
            ahead.clear();
        }
        QList<Entry> next;
        bool progressed = false;
        std::size_t nextAhead = 0;
        for (qsizetype place = 0; place < pending.size(); ++place) {
            Entry& entry = pending[place];
            // `ahead` was filled by rising place, so one cursor moving along with the pass finds
            // each early result.
            Ahead* early = nextAhead < ahead.size() && ahead[nextAhead].place == place ? &ahead[nextAhead++] : nullptr;
            const auto base = byId.constFind(entry.skin.baseHullId);
            if (base == byId.cend()) {
                next.append(std::move(entry));
                continue;
            }
            const PendingSkin& source = skins[entry.index];
            // Set even if the skin then fails to resolve: it has left the pending list either way,
            // and that is what counts as progress.
            progressed = true;
            std::optional<Ship> ship;
            QString error;
            // Comparing addresses is enough: if an earlier skin of this pass took over the base's
            // id, the index now points to another ship, and the early result was built on the old
            // one.
            if (early && early->base == *base) {
                ship = std::move(early->ship);
                error = std::move(early->error);
            } else {
                resolveEntry(entry, **base, resolveSprite(entry.skin.spriteName), ship, error);
            }
            if (ship) {
                resolved.append({std::move(*ship), entry.index});
                // The pointer is taken from the stored element after the append, not from the
                // local that was moved out. A skin with the id of a known ship replaces it as a
                // base for the skins still to come.
                byId.insert(resolved.constLast().ship.id, &resolved.constLast().ship);
            } else {
                failed(failure(source.path, error));
            }
        }
        // Without progress the index has not changed either, so another pass would find the same.
        // What remains waits for a hull that does not exist or for one another.
        if (!progressed) {
            for (const Entry& entry : next) {
                failed(QStringLiteral("skin \"") + skins[entry.index].path + QStringLiteral("\": base hull \"") +
                       entry.skin.baseHullId + QStringLiteral("\" not found in any mod."));
            }
            break;
        }
        pending = std::move(next);
    }
    return resolved;
}
