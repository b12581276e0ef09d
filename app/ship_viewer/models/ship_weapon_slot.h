#pragma once

#include "starsector_json/string_pool.h"
#include "utils/json.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// One slot of a hull's "weaponSlots": a weapon mount, or a built-in, decorative, launch bay,
// station module or other slot. Texts are interned and number lists packed, since thousands
// of hulls repeat the same few words.
class ShipWeaponSlot {
public:
    ShipWeaponSlot();
    ShipWeaponSlot(double angle, const QString& id, double arc, PackedNumbers locations, PackedNumbers position,
                   const QString& mount, const QString& size, const QString& type,
                   std::optional<double> renderOrderMod);

    // Keys are the field names; absent keys keep their defaults. Throws RecordMappingException
    // when a number field holds text that is no number.
    static ShipWeaponSlot fromJson(const Json& json);
    // The slots of a MessagePack list of slot maps, read straight from the bytes; none when
    // any slot is in a form left to the JSON reading, for the caller to decode the list and
    // read it by fromJson (which then decides, with its messages).
    static std::optional<QList<ShipWeaponSlot>> listFromMsgpack(const std::vector<std::uint8_t>& bytes);

    double angle = 0.0;
    QString id;
    double arc = 0.0;
    PackedNumbers locations;
    PackedNumbers position;
    QString mount;
    QString size;
    QString type;
    std::optional<double> renderOrderMod;

    const QString& typeUppercase() const { return typeUppercase_; }
    const QString& sizeUppercase() const { return sizeUppercase_; }
    // A slot a weapon can be fitted into.
    bool isMountable() const { return isMountable_; }
    bool isStationModule() const { return isStationModule_; }

    // The slot's line in a ship's search text: its fields joined with single spaces.
    QString searchText() const;
    QString toString() const;

    bool operator==(const ShipWeaponSlot& other) const;

private:
    friend struct ShipWeaponSlotFields;
    // For the readers, which set the number lists or leave them to share(): hundreds of
    // thousands of slots then never touch the one shared empty list's count in passing.
    struct Unread {};
    explicit ShipWeaponSlot(Unread) {}
    // Interns the texts and fills in the upper-cased forms; they are cheap and every list
    // build reads them for the mount counts, so they are kept from the start.
    void share();

    QString typeUppercase_;
    QString sizeUppercase_;
    bool isMountable_ = false;
    bool isStationModule_ = false;
};

Json toJson(const ShipWeaponSlot& slot);
size_t qHash(const ShipWeaponSlot& slot, size_t seed = 0);
