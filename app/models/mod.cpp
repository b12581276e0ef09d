/*
 * Holds a mod's variants and answers which of them is first enabled, first disabled or highest.
 * The public finders go through derived(), which scans the variants once, stores the picks as
 * indexes, and lets copies of the mod share them. The indexes are only right for the list they
 * were computed from, so a change has to go through the constructor, as copyWith does, and never
 * alter modVariants_ once a pick has been asked for.
 */
#include "models/mod.h"

#include "utils/json/record_mapping.h"

#include <mutex>

// A friend of Mod, so it reaches the private fields directly. Reading through it bypasses the
// constructor and must happen before derived() is first called.
struct ModFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("id", &Mod::id_, RequiredTextCodec{});
        visit("isEnabledInGame", &Mod::isEnabledInGame_, Required<BoolCodec>{});
        visit("modVariants", &Mod::modVariants_, Required<RecordListCodec<ModVariant>>{});
    }
};

// The picks are places in the mod's own list of variants, which its copies share: a thousand
// mods keep one copy of each variant, not one per pick.
struct Mod::Derived {
    std::once_flag once;
    QList<ModVariant> enabledVariants;
    // An index of -1 means there is no such variant; variantAt turns it into nullopt.
    qsizetype firstEnabled = -1;
    qsizetype firstDisabled = -1;
    qsizetype highestVersion = -1;
    qsizetype highestEnabledVersion = -1;
};

Mod::Mod(QString id, bool isEnabledInGame, QList<ModVariant> modVariants)
    : id_(std::move(id)), isEnabledInGame_(isEnabledInGame), modVariants_(std::move(modVariants)),
      derived_(std::make_shared<Derived>()) {}

// Say the mod is enabled and has three variants that compareTo ranks in rising order, with a
// descriptor in place for the middle one only. Then firstEnabled is 1, firstDisabled 0,
// highestVersion 2 and highestEnabledVersion 1.
const Mod::Derived& Mod::derived() const {
    // A moved-from Mod has no Derived left; it gets a new one so that its finders still work.
    if (!derived_) derived_ = std::make_shared<Derived>();
    Derived& derived = *derived_;
    // Copies share the Derived, so the first call on any of them does the work, and calls from
    // other threads meanwhile wait for it to finish.
    std::call_once(derived.once, [&] {
        // The greatest by ModVariant::compareTo, of equal ones the earliest.
        const auto higher = [this](qsizetype candidate, qsizetype best) {
            // Strictly greater, so a later variant that compares equal does not displace the
            // earlier one.
            return best < 0 || modVariants_.at(candidate).compareTo(modVariants_.at(best)) > 0;
        };
        qsizetype enabledCount = 0;
        for (qsizetype i = 0; i < modVariants_.size(); ++i) {
            const ModVariant& variant = modVariants_.at(i);
            if (isEnabled(variant)) {
                ++enabledCount;
                if (derived.firstEnabled < 0) derived.firstEnabled = i;
            } else if (derived.firstDisabled < 0) {
                derived.firstDisabled = i;
            }
            if (higher(i, derived.highestVersion)) derived.highestVersion = i;
            // Asks for the descriptor alone, not isEnabled, so a mod that is disabled in the game
            // can have this pick while firstEnabled stays -1.
            if (variant.hasNonBrickedModInfo && higher(i, derived.highestEnabledVersion)) {
                derived.highestEnabledVersion = i;
            }
        }
        // Usually every variant is enabled (or none is): the list then shares the variants
        // instead of holding a second copy of each.
        if (enabledCount == modVariants_.size()) {
            // QList shares its data until one side is changed, so this assignment copies no
            // variants.
            derived.enabledVariants = modVariants_;
        } else if (enabledCount > 0) {
            derived.enabledVariants.reserve(enabledCount);
            for (const ModVariant& variant : modVariants_) {
                if (isEnabled(variant)) derived.enabledVariants.append(variant);
            }
        }
    });
    return derived;
}

bool Mod::isEnabled(const ModVariant& variant) const { return isEnabledInGame_ && variant.hasNonBrickedModInfo; }

std::optional<ModVariant> Mod::variantAt(qsizetype index) const {
    if (index < 0) return std::nullopt;
    return modVariants_.at(index);
}

const QList<ModVariant>& Mod::enabledVariants() const { return derived().enabledVariants; }

std::optional<ModVariant> Mod::findFirstEnabled() const { return variantAt(derived().firstEnabled); }

std::optional<ModVariant> Mod::findFirstDisabled() const { return variantAt(derived().firstDisabled); }

std::optional<ModVariant> Mod::findHighestVersion() const { return variantAt(derived().highestVersion); }

std::optional<ModVariant> Mod::findHighestEnabledVersion() const { return variantAt(derived().highestEnabledVersion); }

std::optional<ModVariant> Mod::findFirstEnabledOrHighestVersion() const {
    const ModVariant* variant = firstEnabledOrHighestVersion();
    return variant != nullptr ? std::optional<ModVariant>(*variant) : std::nullopt;
}

// The pointer leads into modVariants_, so it must not be kept beyond the life of this Mod or past
// an assignment to it. Callers that need to hold on to the variant use
// findFirstEnabledOrHighestVersion, which copies it.
const ModVariant* Mod::firstEnabledOrHighestVersion() const {
    const Derived& picked = derived();
    const qsizetype index = picked.firstEnabled >= 0 ? picked.firstEnabled : picked.highestVersion;
    return index >= 0 ? &modVariants_.at(index) : nullptr;
}

// Goes by the first variant in the list, not the one that stands for the mod, so it can differ
// from the name compareTo sorts by when variants carry different names.
QString Mod::name() const {
    if (modVariants_.isEmpty()) return id_;
    const ModInfo& info = modVariants_.first().modInfo;
    return info.name.value_or(info.id);
}

int Mod::compareTo(const Mod& other) const {
    const std::optional<ModVariant> standing = findFirstEnabledOrHighestVersion();
    if (!standing) return 0;
    const QString name = standing->modInfo.name.value_or(standing->modInfo.id);
    const std::optional<ModVariant> otherStanding = other.findFirstEnabledOrHighestVersion();
    // Another mod without a standing variant counts as having an empty name, so any named mod
    // sorts after it.
    const QString otherName =
        otherStanding ? otherStanding->modInfo.name.value_or(otherStanding->modInfo.id) : QString();
    const int result = QString::compare(name, otherName, Qt::CaseSensitive);
    // Reduces the result to -1, 0 or 1, because QString::compare promises only its sign.
    return (result > 0) - (result < 0);
}

QString Mod::toString() const { return QStringLiteral("Mod(") + fieldsText<ModFields>(*this) + QLatin1Char(')'); }

// Goes through the constructor so that the new mod gets its own empty Derived; sharing this one
// would keep picks that belong to the old list or enabled state.
Mod Mod::copyWith(const Changes& changes) const {
    return Mod(changes.id.value_or(id_), changes.isEnabledInGame.value_or(isEnabledInGame_),
               changes.modVariants.value_or(modVariants_));
}

Mod Mod::fromJson(const Json& json) {
    // A new Mod, so its derived picks are worked out from the fields read.
    Mod mod;
    readFields<ModFields>(JsonRecordReader(json, "mod"), mod);
    return mod;
}

// Leaves derived_ out, as it follows from these three fields: a mod whose picks are already worked
// out equals one whose picks are not.
bool Mod::operator==(const Mod& other) const {
    return id_ == other.id_ && isEnabledInGame_ == other.isEnabledInGame_ && modVariants_ == other.modVariants_;
}

Json toJson(const Mod& mod) { return writeFields<ModFields>(mod); }
