/*
 * Converts a hull mod between its record form and the Hullmod object. One field table drives
 * decoding, encoding, text, equality and hashing, so a field added there joins them all. The csv
 * path and the mod stand outside the table and are handled by hand. fromMap fills neither: the
 * path has to be set and the mod assigned afterwards, before modVariant() or qHash is called.
 */
#include "hullmod_viewer/models/hullmod.h"

#include "utils/json/record_mapping.h"

#include <algorithm>
#include <stdexcept>

// Passes visit a key, a member and a codec for each field. A key must match the lower-cased column
// name, and `id` alone has a required codec.
struct HullmodFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("id", &Hullmod::id, RequiredTextCodec{});
        visit("name", &Hullmod::name, Optional<TextCodec>{});
        visit("tier", &Hullmod::tier, Optional<IntCodec>{});
        visit("rarity", &Hullmod::rarity, Optional<DoubleCodec>{});
        visit("tech/manufacturer", &Hullmod::techManufacturer, Optional<TextCodec>{});
        visit("tags", &Hullmod::tags, Optional<TextCodec>{});
        visit("uitags", &Hullmod::uiTags, Optional<TextCodec>{});
        visit("base value", &Hullmod::baseValue, Optional<DoubleCodec>{});
        visit("unlocked", &Hullmod::unlocked, Optional<BoolCodec>{});
        visit("hidden", &Hullmod::hidden, Optional<BoolCodec>{});
        visit("hiddeneverywhere", &Hullmod::hiddenEverywhere, Optional<BoolCodec>{});
        visit("cost_frigate", &Hullmod::costFrigate, Optional<IntCodec>{});
        visit("cost_dest", &Hullmod::costDest, Optional<IntCodec>{});
        visit("cost_cruiser", &Hullmod::costCruiser, Optional<IntCodec>{});
        visit("cost_capital", &Hullmod::costCapital, Optional<IntCodec>{});
        visit("script", &Hullmod::script, Optional<TextCodec>{});
        visit("desc", &Hullmod::desc, Optional<TextCodec>{});
        visit("short", &Hullmod::shortDescription, Optional<TextCodec>{});
        visit("smoddesc", &Hullmod::sModDesc, Optional<TextCodec>{});
        visit("sprite", &Hullmod::sprite, Optional<TextCodec>{});
    }
};

namespace {

// A QSet has no dependable order, so sorting makes equal sets give equal lists.
QStringList sortedHullmodTags(const QSet<QString>& tags) {
    QStringList sorted(tags.cbegin(), tags.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

Json hullmodTagList(const QSet<QString>& tags) {
    Json list = Json::array();
    for (const QString& tag : sortedHullmodTags(tags)) list.push_back(toStd(tag));
    return list;
}

}  // namespace

// Duplicates collapse after the trimming and lower-casing: "Armor, armor,Shields" gives "armor"
// and "shields".
QSet<QString> hullmodTagSet(const std::optional<QString>& tags) {
    QSet<QString> set;
    if (!tags) return set;
    for (const QString& piece : tags->split(QLatin1Char(','))) set.insert(piece.trimmed().toLower());
    return set;
}

// The outer optional says whether the list has assigned anything, the inner one whether that was a
// mod. A hull mod of the core therefore returns an empty inner value and does not throw.
const std::optional<ModVariant>& Hullmod::modVariant() const {
    if (!modVariant_) throw std::logic_error("Hullmod.modVariant was read before the list assigned it");
    return *modVariant_;
}

const QSet<QString>& Hullmod::tagsAsSet() const { return tagsAsSet_; }
const QSet<QString>& Hullmod::uiTagsAsSet() const { return uiTagsAsSet_; }

Hullmod Hullmod::fromMap(const Json& map) {
    Hullmod hullmod;
    readFields<HullmodFields>(JsonRecordReader(map, "Hullmod"), hullmod);
    // The record is not changed after decoding, so the sets are made once here.
    hullmod.tagsAsSet_ = hullmodTagSet(hullmod.tags);
    hullmod.uiTagsAsSet_ = hullmodTagSet(hullmod.uiTags);
    return hullmod;
}

Json Hullmod::toMap() const {
    Json map = writeFields<HullmodFields>(*this);
    // The mod is not written out, so a hull mod read back from this map needs setModVariant again.
    map["modvariant"] = nullptr;
    map["csvfile"] = optionalTextToJson(csvFile);
    return map;
}

Json Hullmod::toMapWithTagSets() const {
    Json map = toMap();
    map["tagsasset"] = hullmodTagList(tagsAsSet_);
    map["uitagsasset"] = hullmodTagList(uiTagsAsSet_);
    return map;
}

QString Hullmod::toString() const {
    // Tests both optionals itself instead of calling modVariant(), so an unassigned hull mod can
    // still be printed.
    const QString variant = modVariant_ && *modVariant_ ? (*modVariant_)->zuliId() : QStringLiteral("null");
    return QStringLiteral("Hullmod(") + fieldsText<HullmodFields>(*this) + QStringLiteral(", modvariant: ") + variant +
           QStringLiteral(", csvfile: ") + csvFile.value_or(QStringLiteral("null")) + QLatin1Char(')');
}

bool Hullmod::operator==(const Hullmod& other) const {
    bool same = true;
    // The tag sets are not compared, as they derive from the two tag texts.
    HullmodFields::forEach([&](const char*, auto member, auto) { same = same && this->*member == other.*member; });
    return same && csvFile == other.csvFile && modVariant_ == other.modVariant_;
}

size_t qHash(const Hullmod& hullmod, size_t seed) {
    seed = hashFields<HullmodFields>(hullmod, seed);
    seed = qHash(hullmod.csvFile.value_or(QString()), seed);
    // Throws std::logic_error while the mod is unassigned, so assign it before using a hull mod as
    // a hash key.
    const auto& variant = hullmod.modVariant();
    return qHash(variant ? variant->zuliId() : QString(), seed);
}
