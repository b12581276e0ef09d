#pragma once

#include <optional>

class Weapon;

// What a weapon's raw figures amount to in a fight, worked out once per weapon (Weapon keeps
// it). None: the figure does not apply to the weapon.
struct WeaponDerivedStats {
    std::optional<double> burstDamage;  // one burst of a burst beam
    std::optional<double> refireDelay;  // seconds from one firing to the next
    std::optional<double> effectiveDps;
    std::optional<double> sustainedDps;  // once ammunition regeneration is the limit
    std::optional<double> fluxPerDamage;
    std::optional<double> fluxPerSecond;
    std::optional<double> sustainedFluxPerSecond;
    std::optional<double> empPerActivation;  // per shot, per second of a beam, per burst

    static WeaponDerivedStats of(const Weapon& weapon);

private:
    static WeaponDerivedStats projectile(const Weapon& weapon);
    static WeaponDerivedStats continuousBeam(const Weapon& weapon);
    static WeaponDerivedStats burstBeam(const Weapon& weapon);
    // The last step of all three: the product when both are set; else a beam's own flux per
    // second when above 0.
    static std::optional<double> fluxPerSecondOf(const Weapon& weapon, std::optional<double> effectiveDps,
                                                 std::optional<double> fluxPerDamage);
};

// How cards show one firing of the weapon.
struct WeaponTooltipDisplay {
    int shotCount = 1;  // projectiles released by one firing
    bool isMultiShot = false;
    // Damage and EMP per shot followed by "x" and the shot count.
    bool showShotMultiplier = false;
    // A burst beam's cards show its burst damage instead of its damage per second.
    bool showBurstDamage = false;

    static WeaponTooltipDisplay of(const Weapon& weapon);
};

// `burstSize` without its fraction, clamped to 1 through 99999; 1 without a finite value.
int weaponShotsPerBurst(const Weapon& weapon);
