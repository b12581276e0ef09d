/*
 * Builds weapon slots from JSON, from MessagePack or from given values, and compares, prints and
 * hashes them. Both readers fill an unfinished slot through the same field table and then call
 * share(), which pools the texts and works out the upper-case forms and the two flags. Those
 * derived members are not in the table, so they are neither stored nor read and have to be renewed
 * whenever type or size changes.
 */
#include "ship_viewer/models/ship_weapon_slot.h"

#include "models/game_data_codecs.h"
#include "models/msgpack_fields.h"
#include "utils/json/record_mapping.h"

#include <algorithm>
#include <array>

// The key, member and codec of each stored field, used alike for JSON, MessagePack and text. Only
// renderOrderMod may be absent. A field added here also needs a place in the constructor,
// equality, hash and search text, which list their fields by hand.
struct ShipWeaponSlotFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("angle", &ShipWeaponSlot::angle, DoubleCodec{});
        visit("id", &ShipWeaponSlot::id, TextCodec{});
        visit("arc", &ShipWeaponSlot::arc, DoubleCodec{});
        visit("locations", &ShipWeaponSlot::locations, PackedNumbersCodec{});
        visit("position", &ShipWeaponSlot::position, PackedNumbersCodec{});
        visit("mount", &ShipWeaponSlot::mount, TextCodec{});
        visit("size", &ShipWeaponSlot::size, TextCodec{});
        visit("type", &ShipWeaponSlot::type, TextCodec{});
        visit("renderOrderMod", &ShipWeaponSlot::renderOrderMod, Optional<DoubleCodec>{});
    }
};

namespace {

// Expects the word in capitals already, because the comparison is exact. Words outside the list,
// STATION_MODULE among them, count as not mountable.
bool isMountableSlotType(const QString& typeUppercase) {
    static const std::array<QString, 7> mountable = {
        QStringLiteral("BALLISTIC"), QStringLiteral("ENERGY"), QStringLiteral("MISSILE"),
        QStringLiteral("COMPOSITE"), QStringLiteral("HYBRID"), QStringLiteral("SYNERGY"),
        QStringLiteral("UNIVERSAL"),
    };
    for (const QString& word : mountable) {
        if (typeUppercase == word) return true;
    }
    return false;
}

// Slot words are written in capitals nearly always: the pooled text itself then serves.
QString upperCaseInterned(const QString& pooled) {
    // Only plain ASCII without a to z passes as unchanged; other characters go through toUpper,
    // since this range test cannot tell their case. "BALLISTIC" comes back as the same pooled
    // string, while "Ballistic" is converted and the result pooled.
    const bool unchanged = std::all_of(pooled.cbegin(), pooled.cend(), [](QChar c) {
        return c.unicode() < 0x80 && !(c >= QLatin1Char('a') && c <= QLatin1Char('z'));
    });
    return unchanged ? pooled : internString(pooled.toUpper());
}

}  // namespace

// Both lists point at the empty list instead of null, the same state share() would leave them in.
ShipWeaponSlot::ShipWeaponSlot() : locations(emptyPackedNumbers()), position(emptyPackedNumbers()) {}

ShipWeaponSlot::ShipWeaponSlot(double angle, const QString& id, double arc, PackedNumbers locations,
                               PackedNumbers position, const QString& mount, const QString& size, const QString& type,
                               std::optional<double> renderOrderMod)
    : angle(angle), id(id), arc(arc), locations(std::move(locations)), position(std::move(position)), mount(mount),
      size(size), type(type), renderOrderMod(renderOrderMod) {
    share();
}

// Finishes a slot and must run after its fields are filled. The order matters: type and size are
// pooled first because upperCaseInterned may hand its argument straight back, and the flags are
// worked out last because they test the upper-case type.
void ShipWeaponSlot::share() {
    id = internString(id);
    mount = internString(mount);
    size = internString(size);
    type = internString(type);
    // Replaces a list that was left null, so later code finds a list to read in either case.
    if (!locations) locations = emptyPackedNumbers();
    if (!position) position = emptyPackedNumbers();
    typeUppercase_ = upperCaseInterned(type);
    sizeUppercase_ = upperCaseInterned(size);
    isMountable_ = isMountableSlotType(typeUppercase_);
    isStationModule_ = typeUppercase_ == QLatin1String("STATION_MODULE");
}

ShipWeaponSlot ShipWeaponSlot::fromJson(const Json& json) {
    // A slot made with Unread is not ready for use until share() has run. If reading throws, it is
    // discarded here.
    ShipWeaponSlot slot{Unread{}};
    readFields<ShipWeaponSlotFields>(JsonRecordReader(json, "ShipWeaponSlot"), slot);
    slot.share();
    return slot;
}

// All or nothing: the result is none when the data is not an array, when a slot has a form the
// direct reader does not handle, when a MsgpackException is thrown, or when bytes are left over.
// An empty array gives an empty list, which is different from none.
std::optional<QList<ShipWeaponSlot>> ShipWeaponSlot::listFromMsgpack(const std::vector<std::uint8_t>& bytes) {
    // The view does not copy, so `bytes` has to stay alive and unchanged while the reader works on
    // it.
    const QByteArray view =
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    try {
        MsgpackReader reader(view);
        if (!reader.nextIsArray()) return std::nullopt;
        const std::size_t count = reader.arrayHeader();
        QList<ShipWeaponSlot> slotList;
        // The count comes from the data and may be far too high in a damaged blob. Each entry
        // takes at least one byte, so the byte count is a sure upper limit: a header claiming
        // 4000000000 entries in 20 bytes reserves room for 20.
        slotList.reserve(static_cast<qsizetype>(std::min(count, bytes.size())));
        for (std::size_t i = 0; i < count; ++i) {
            ShipWeaponSlot slot{Unread{}};
            if (!readFieldsFromMsgpack<ShipWeaponSlotFields>(reader, slot)) return std::nullopt;
            slot.share();
            slotList.append(std::move(slot));
        }
        // Bytes after the last slot mean the data is not just this one array, so the slots read so
        // far are not returned.
        if (!reader.atEnd()) return std::nullopt;
        return slotList;
    } catch (const MsgpackException&) {
        return std::nullopt;
    }
}

Json toJson(const ShipWeaponSlot& slot) { return writeFields<ShipWeaponSlotFields>(slot); }

// Joins the stored values with spaces. The derived forms are left out, and an absent
// renderOrderMod appears as the word "null".
QString ShipWeaponSlot::searchText() const {
    return QStringList{id,
                       mount,
                       size,
                       type,
                       doubleTextForm(angle),
                       doubleTextForm(arc),
                       packedNumbersText(locations),
                       packedNumbersText(position),
                       renderOrderMod ? doubleTextForm(*renderOrderMod) : QStringLiteral("null")}
        .join(QLatin1Char(' '));
}

// The table covers only stored fields, so the derived ones are appended by hand.
QString ShipWeaponSlot::toString() const {
    return QStringLiteral("ShipWeaponSlot(") + fieldsText<ShipWeaponSlotFields>(*this) +
           QStringLiteral(", typeUppercase: ") + typeUppercase_ + QStringLiteral(", sizeUppercase: ") + sizeUppercase_ +
           QStringLiteral(", isMountable: ") + BoolCodec::text(isMountable_) + QStringLiteral(", isStationModule: ") +
           BoolCodec::text(isStationModule_) + QLatin1Char(')');
}

bool ShipWeaponSlot::operator==(const ShipWeaponSlot& other) const {
    // The upper-cased forms and flags follow from the type and size, so the fields decide.
    return angle == other.angle && id == other.id && arc == other.arc &&
           samePackedNumbers(locations, other.locations) && samePackedNumbers(position, other.position) &&
           mount == other.mount && size == other.size && type == other.type && renderOrderMod == other.renderOrderMod;
}

// Covers the same fields as operator==, and the two must stay in step: hashing something equality
// ignores could give equal slots different hashes.
size_t qHash(const ShipWeaponSlot& slot, size_t seed) {
    seed = qHash(slot.angle, seed);
    seed = qHash(slot.id, seed);
    seed = qHash(slot.arc, seed);
    seed = hashPackedNumbers(slot.locations, seed);
    seed = hashPackedNumbers(slot.position, seed);
    seed = qHash(slot.mount, seed);
    seed = qHash(slot.size, seed);
    seed = qHash(slot.type, seed);
    return slot.renderOrderMod ? qHash(*slot.renderOrderMod, seed) : qHash(0, seed);
}
