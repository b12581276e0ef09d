/*
 * Converts a wing between its JSON record, its debug text and its hash, all driven by the single
 * field list in WingFields. The hull and the mod variant are outside that list, so fromMap leaves
 * them empty, toMap omits them, and the text and hash add them by hand.
 */
#include "fighter_viewer/models/wing.h"

#include "utils/json/record_mapping.h"

namespace {

struct WingFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        // A column added to Wing needs its line here, or it is neither read, written, printed nor
        // hashed. Only the id is required; the other fields may be absent.
        visit("id", &Wing::id, RequiredTextCodec{});
        visit("variant", &Wing::variant, Optional<TextCodec>{});
        visit("tags", &Wing::tags, Optional<TextCodec>{});
        visit("tier", &Wing::tier, Optional<IntCodec>{});
        visit("rarity", &Wing::rarity, Optional<DoubleCodec>{});
        visit("fleet pts", &Wing::fleetPts, Optional<IntCodec>{});
        visit("op cost", &Wing::opCost, Optional<IntCodec>{});
        visit("formation", &Wing::formation, Optional<TextCodec>{});
        visit("range", &Wing::range, Optional<DoubleCodec>{});
        visit("num", &Wing::numCraft, Optional<IntCodec>{});
        visit("role", &Wing::role, Optional<TextCodec>{});
        visit("role desc", &Wing::roleDesc, Optional<TextCodec>{});
        visit("refit", &Wing::refit, Optional<IntCodec>{});
        visit("base value", &Wing::baseValue, Optional<DoubleCodec>{});
    }
};

}  // namespace

Wing Wing::fromMap(const Json& map) {
    Wing wing;
    readFields<WingFields>(JsonRecordReader(map, "Wing"), wing);
    return wing;
}

Json Wing::toMap() const { return writeFields<WingFields>(*this); }

QString Wing::toString() const {
    return QStringLiteral("Wing(") + fieldsText<WingFields>(*this) + QStringLiteral(", hullId: ") +
           hullId.value_or(QStringLiteral("null")) + QStringLiteral(", modVariant: ") +
           (modVariant ? modVariant->zuliId() : QStringLiteral("null")) + QLatin1Char(')');
}

size_t qHash(const Wing& wing, size_t seed) {
    seed = hashFields<WingFields>(wing, seed);
    // A missing hull hashes like an empty one; that is only a collision, as operator== still tells
    // them apart.
    seed = qHash(wing.hullId.value_or(QString()), seed);
    return qHash(wing.modVariant ? wing.modVariant->zuliId() : QString(), seed);
}
