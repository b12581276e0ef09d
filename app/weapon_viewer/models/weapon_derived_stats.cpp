/*
 * Turns a weapon's raw figures into combat figures with one of three formulas: projectile,
 * continuous beam or burst beam. Each formula works out damage per second and flux per damage
 * where the inputs allow, then passes both to one shared last step for flux per second. A figure
 * whose inputs are missing or not positive is mostly left unset instead of shown as zero. The
 * tooltip display is worked out separately, from the shot count, ammunition and weapon kind.
 */
#include "weapon_viewer/models/weapon_derived_stats.h"

#include "weapon_viewer/models/weapon.h"

#include <algorithm>
#include <cmath>

namespace {

// "Above 0" fails for a not-a-number value too.
bool above0(const std::optional<double>& value) { return value && *value > 0; }

}  // namespace

int weaponShotsPerBurst(const Weapon& weapon) {
    if (!weapon.burstSize || !std::isfinite(*weapon.burstSize)) return 1;
    // The fraction goes before the clamp, so 2.9 gives 2 and 0.4 gives 0, then 1. The upper bound
    // also keeps the cast within the range of int.
    return static_cast<int>(std::clamp(std::trunc(*weapon.burstSize), 1.0, 99999.0));
}

WeaponDerivedStats WeaponDerivedStats::of(const Weapon& weapon) {
    // The burst test comes first, so a weapon that passes both tests gets the burst formula.
    if (weapon.isBurstBeam()) return burstBeam(weapon);
    if (weapon.isBeam()) return continuousBeam(weapon);
    return projectile(weapon);
}

std::optional<double> WeaponDerivedStats::fluxPerSecondOf(const Weapon& weapon, std::optional<double> effectiveDps,
                                                          std::optional<double> fluxPerDamage) {
    if (effectiveDps && fluxPerDamage) return *effectiveDps * *fluxPerDamage;
    // Reached when either factor is unset, as for a beam that deals no damage but still costs
    // flux.
    if (weapon.isBeam() && above0(weapon.energyPerSecond)) return weapon.energyPerSecond;
    return std::nullopt;
}

WeaponDerivedStats WeaponDerivedStats::projectile(const Weapon& weapon) {
    WeaponDerivedStats stats;
    const int n = weaponShotsPerBurst(weapon);
    const double cu = weapon.chargeup.value_or(0.0);
    const double cd = weapon.chargedown.value_or(0.0);
    const double bd = weapon.burstDelay.value_or(0.0);
    const double barrels = weapon.barrelCount();
    // A MIRV missile counts all its submunitions.
    const std::optional<double> perShot = weapon.mirvTotalDamage() ? weapon.mirvTotalDamage() : weapon.damagePerShot;
    const double e = perShot.value_or(0.0);
    // A burst of n shots has n - 1 pauses. With 3 shots, a delay of 0.1, charge-up 0.5 and
    // charge-down 1, the cycle is 0.2 + 1.5 = 1.7 seconds.
    const double cycle = bd * (n >= 2 ? n - 1 : 0) + cu + cd;
    // Only the refire delay depends on this choice; the damage per second below divides by the
    // full cycle in all three cases.
    if (weapon.interruptibleBurst.value_or(false)) {
        stats.refireDelay = cd;
    } else if (n > 100) {
        stats.refireDelay = cu + cd;
    } else {
        stats.refireDelay = cycle;
    }
    const double damagePerCycle = n * e * barrels;
    if (e * barrels > 0 && cycle > 0) stats.effectiveDps = damagePerCycle / cycle;
    if (stats.effectiveDps && weapon.ammo && above0(weapon.ammoPerSec) && perShot) {
        // With 100 damage per shot and 0.5 rounds regained per second this is 50. A value equal to
        // the effective figure is not repeated as a sustained one.
        const double regained = *perShot * *weapon.ammoPerSec;
        if (regained != *stats.effectiveDps) stats.sustainedDps = regained;
    }
    const double fluxPerCycle =
        cu * weapon.energyPerSecond.value_or(0.0) + weapon.energyPerShot.value_or(0.0) * n * barrels;
    if (fluxPerCycle > 0) {
        // Damage under 1 counts as 1, so 40 flux for no damage gives 40 and nothing divides by
        // zero. Not-a-number is passed on explicitly, because std::max(1.0, NaN) would return 1.0
        // and hide it.
        stats.fluxPerDamage =
            std::isnan(damagePerCycle) ? damagePerCycle : fluxPerCycle / std::max(1.0, damagePerCycle);
    }
    stats.fluxPerSecond = fluxPerSecondOf(weapon, stats.effectiveDps, stats.fluxPerDamage);
    if (stats.sustainedDps && stats.fluxPerDamage) {
        stats.sustainedFluxPerSecond = *stats.sustainedDps * *stats.fluxPerDamage;
    }
    stats.empPerActivation = weapon.emp;
    return stats;
}

WeaponDerivedStats WeaponDerivedStats::continuousBeam(const Weapon& weapon) {
    WeaponDerivedStats stats;
    if (above0(weapon.damagePerSecond)) stats.effectiveDps = weapon.damagePerSecond;
    // A set effectiveDps proves that damagePerSecond is above 0, so the division needs no check of
    // its own.
    if (stats.effectiveDps && above0(weapon.energyPerSecond)) {
        stats.fluxPerDamage = *weapon.energyPerSecond / *weapon.damagePerSecond;
    }
    stats.fluxPerSecond = fluxPerSecondOf(weapon, stats.effectiveDps, stats.fluxPerDamage);
    stats.empPerActivation = weapon.emp;
    return stats;
}

WeaponDerivedStats WeaponDerivedStats::burstBeam(const Weapon& weapon) {
    WeaponDerivedStats stats;
    const double cu = weapon.chargeup.value_or(0.0);
    const double cd = weapon.chargedown.value_or(0.0);
    const double bs = weapon.burstSize.value_or(0.0);
    const double bd = weapon.burstDelay.value_or(0.0);
    const double dps = weapon.damagePerSecond.value_or(0.0);
    // The game's own factor: 0.333, not a third.
    const double fullPower = ((weapon.beamFireOnlyOnFullCharge.value_or(false) ? 0.0 : cu) + cd) * 0.333 + bs;
    // With 1 second each of charge-up and charge-down and a burst of 2, full power is 2 * 0.333 +
    // 2 = 2.666 seconds; at 100 damage per second the burst deals 266.6.
    const double burst = dps * fullPower;
    stats.burstDamage = burst;
    stats.refireDelay = cd + cu + bs + bd;
    if (burst > 0 && *stats.refireDelay > 0) stats.effectiveDps = burst / *stats.refireDelay;
    // Flux is counted over charge-up and burst only, while the damage also includes part of the
    // charge-down.
    if (burst > 0) stats.fluxPerDamage = weapon.energyPerSecond.value_or(0.0) * (cu + bs) / burst;
    if (stats.effectiveDps && weapon.ammo && above0(weapon.ammoPerSec)) {
        const double regained = *weapon.ammoPerSec * burst;
        if (regained != *stats.effectiveDps) stats.sustainedDps = regained;
    }
    stats.fluxPerSecond = fluxPerSecondOf(weapon, stats.effectiveDps, stats.fluxPerDamage);
    if (stats.sustainedDps && stats.fluxPerDamage) {
        stats.sustainedFluxPerSecond = *stats.sustainedDps * *stats.fluxPerDamage;
    }
    // EMP is scaled by the same full-power time as damage; an absent or zero value passes through
    // unchanged.
    stats.empPerActivation = above0(weapon.emp) ? std::optional(*weapon.emp * fullPower) : weapon.emp;
    return stats;
}

WeaponTooltipDisplay WeaponTooltipDisplay::of(const Weapon& weapon) {
    WeaponTooltipDisplay display;
    const bool beam = weapon.isBeam();
    display.shotCount =
        beam ? 1 : weapon.barrelCount() * (weapon.interruptibleBurst.value_or(false) ? 1 : weaponShotsPerBurst(weapon));
    display.isMultiShot = !beam && display.shotCount > 1;
    // Missiles show the multiplier whenever they are multi-shot. Other weapons need fewer than
    // 1000 shots and more ammunition than one firing uses: 4 rounds with 4 shots shows none.
    display.showShotMultiplier =
        display.isMultiShot && (weapon.missileType.has_value() ||
                                (display.shotCount < 1000 && (!weapon.ammo || *weapon.ammo > display.shotCount)));
    display.showBurstDamage = weapon.isBurstBeam() && !weapon.skipIdleFrameIfZeroBurstDelay.value_or(false);
    return display;
}
