/*
 * Turns one weapon record into a card styled like an in-game tooltip. WeaponCodexCard keeps its
 * own copy of the weapon, listens for its description and, on each rebuild, has buildWeaponContent
 * lay out a fresh content widget. That function takes its figures from weaponPrimaryRows and
 * weaponAncillaryRows, which sort the weapon through WeaponFlags and ask small cell helpers for
 * the finished text. An optional result from a helper means "no such row", so the row builders
 * append only what the weapon has. Number-to-word tables supply the speed, tracking, accuracy and
 * turn rate words.
 */
#include "widgets/game_data/weapon_codex_card.h"

#include "descriptions/descriptions_manager.h"
#include "l10n/app_localizations.h"
#include "utils/number_utils.h"
#include "utils/string_utils.h"
#include "widgets/game_data/game_data_card_parts.h"
#include "widgets/game_data/weapon_image_cell.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Shared by both stats grids, so the primary and ancillary values get the same column width.
constexpr int weaponValueColumn = 160;

QString fmt(std::optional<double> value) { return tooltipFmt(value); }

// A text that is present but empty counts as missing, so the card adds no blank paragraph and no
// spacing for it.
bool weaponCardHasText(const std::optional<QString>& text) { return text && !text->isEmpty(); }
// Above 0, or no number at all (the game's own tests let a NaN through).
bool aboveZeroOrNaN(const std::optional<double>& value) { return value && (*value > 0 || std::isnan(*value)); }
// Stricter than the test above: a missing value, zero, a negative number and NaN all fail. Code
// behind this test may therefore dereference the value and divide by it.
bool aboveZero(const std::optional<double>& value) { return value && *value > 0; }

// Upper-casing makes the type comparisons below ignore the case used in the data. A missing text
// becomes an empty string, which matches none of the type names.
QString upper(const std::optional<QString>& text) { return text ? text->toUpper() : QString(); }

// Classifies a weapon once, so the two row builders agree on what it is. It holds plain results
// and keeps no reference to the weapon, but the values are a snapshot and don't follow later
// changes to it.
struct WeaponFlags {
    QString mount;
    bool missileLike = false;
    bool softFlux = false;
    bool standardData = true;
    bool noDps = false;
    bool limitedOnly = false;
    bool regenerating = false;
    bool ammoCharges = false;
    bool limitedCharges = false;

    explicit WeaponFlags(const Weapon& w) {
        // The override wins over the weapon's own type. This must come first, because missileLike
        // below tests the mount.
        mount = upper(w.mountTypeOverride ? w.mountTypeOverride : w.weaponType);
        // One sign is enough: a missile mount, a spec class containing "missile", or a ready-made
        // speed or tracking text. The ancillary rows then add hitpoints and leave out the computed
        // accuracy and turn rate words.
        missileLike = mount == QLatin1String("MISSILE") ||
                      (w.specClass && w.specClass->toLower().contains(QLatin1String("missile"))) || w.speedStr ||
                      w.trackingStr;
        softFlux = w.isBeam() || w.tagsAsSet().contains(QStringLiteral("damage_soft_flux"));
        standardData = !w.tagsAsSet().contains(QStringLiteral("no_standard_data"));
        noDps = w.noDPSInTooltip.value_or(false);
        // Missing, zero or negative ammo means no limit, leaving both flags below false. With ammo
        // 20 and 0.5 per second the weapon is regenerating; with ammo 20 and no rate it is
        // limitedOnly. The two are never true together.
        const bool limited = aboveZero(w.ammo);
        regenerating = limited && aboveZero(w.ammoPerSec);
        limitedOnly = limited && !regenerating;
        // Picks "charges" or "ammo" wording for the regeneration rows, by beam or the weapon's own
        // type. The limitedCharges flag below serves the notes on finite ammunition and goes by
        // damage type instead, so a kinetic beam has ammoCharges set but not limitedCharges.
        ammoCharges = w.isBeam() || upper(w.weaponType) == QLatin1String("ENERGY");
        limitedCharges =
            upper(w.damageType) == QLatin1String("ENERGY") && upper(w.weaponType) != QLatin1String("MISSILE");
    }
};

// Writes a per-warhead value with its multipliers: shots per activation first, then warheads per
// shot. A value of 100 with 2 shots and 5 warheads reads 100x2x5. Returns nothing for a weapon
// that is not a MIRV, or when the value or warhead count is missing, so callers can fall back to
// the plain figure.
std::optional<QString> mirvTimes(const Weapon& w, const std::optional<double>& value) {
    if (!w.isMirv() || !value || !w.mirvNumShots) return std::nullopt;
    const qint64 n = w.tooltipDisplay().shotCount;
    const qint64 m = *w.mirvNumShots;
    if (n > 1 && m > 1)
        return fmt(value) + QLatin1Char('x') + QString::number(n) + QLatin1Char('x') + QString::number(m);
    // At most one count is above 1 here, so the larger is the one worth showing: 1 shot with 5
    // warheads gives 100x5. A factor of 1 is never written.
    if (n > 1 || m > 1) return fmt(value) + QLatin1Char('x') + QString::number(std::max(n, m));
    return fmt(value);
}

// Adds the shot count only when the weapon's display data asks for it; a value of 50 with 3 shots
// then reads 50x3.
QString times(const Weapon& w, const QString& value) {
    return w.tooltipDisplay().showShotMultiplier
               ? value + QLatin1Char('x') + QString::number(w.tooltipDisplay().shotCount)
               : value;
}

// The order of the tests matters: beams are settled first, then the special tag hides the number,
// then MIRV warhead damage takes precedence over damage per shot. Nothing returned means no damage
// row.
std::optional<QString> damageCell(const Weapon& w) {
    const bool special = w.tagsAsSet().contains(QStringLiteral("damage_special"));
    if (w.isBeam()) {
        // A beam gets a damage row only when burst damage is to be shown and exists. The special
        // tag changes the text of that row but doesn't create one for other beams.
        if (w.tooltipDisplay().showBurstDamage && w.burstDamage()) {
            return special ? appText("weapons.card.special"_msg) : fmt(w.burstDamage());
        }
        return std::nullopt;
    }
    if (special) return appText("weapons.card.special"_msg);
    if (const auto mirv = mirvTimes(w, w.mirvDamage)) return mirv;
    if (w.damagePerShot) return times(w, fmt(w.damagePerShot));
    return std::nullopt;
}

// Returns label and value together because a beam without burst display shows EMP per second under
// a different label. weaponPrimaryRows also uses the mere presence of a result to word its flux
// efficiency row.
std::optional<std::pair<QString, QString>> empCell(const Weapon& w) {
    const QString damage = appText("weapons.card.empDamage"_msg);
    if (w.isBeam()) {
        if (w.tooltipDisplay().showBurstDamage) {
            if (aboveZeroOrNaN(w.empPerActivation())) return std::pair(damage, fmt(w.empPerActivation()));
            return std::nullopt;
        }
        if (aboveZeroOrNaN(w.emp)) return std::pair(appText("weapons.card.empDps"_msg), fmt(w.emp));
        return std::nullopt;
    }
    if (w.isMirv() && w.mirvNumShots && w.mirvEmp) {
        // A MIRV whose warheads carry zero EMP stops here; it doesn't fall through to the weapon's
        // own emp value.
        if (!aboveZero(w.mirvEmp)) return std::nullopt;
        return std::pair(damage, mirvTimes(w, w.mirvEmp).value_or(fmt(w.mirvEmp)));
    }
    if (aboveZero(w.emp)) return std::pair(damage, times(w, fmt(w.emp)));
    return std::nullopt;
}

// Shows the projectile's hitpoints, the warheads' or both. With 500 for the projectile, 100 per
// warhead and 5 warheads, the cell reads 500, 100x5. With a single warhead, it reads 500, 100 if
// several shots are fired and the figures differ, otherwise just 100.
std::optional<QString> hitpointsCell(const Weapon& w) {
    // Without projectile hitpoints there is no cell, even if the warheads have some of their own.
    if (!aboveZeroOrNaN(w.projHitpoints)) return std::nullopt;
    const QString p = fmt(w.projHitpoints);
    if (!w.isMirv() || !aboveZero(w.mirvHitpoints)) return p;
    const QString h = fmt(w.mirvHitpoints);
    const qint64 m = w.mirvNumShots.value_or(0);
    if (m > 1) return p + QStringLiteral(", ") + h + QLatin1Char('x') + QString::number(m);
    if (w.tooltipDisplay().shotCount > 1 && w.mirvHitpoints != w.projHitpoints) return p + QStringLiteral(", ") + h;
    return h;
}

// Joins size and mount type, skipping whichever is missing; a dash stands in only when both are.
// The override is preferred here as in WeaponFlags, so this text and the mount note describe the
// same mount.
QString mountTypeText(const Weapon& w) {
    QStringList parts;
    if (w.size) parts.append(toTitleCase(*w.size));
    if (const auto& type = w.mountTypeOverride ? w.mountTypeOverride : w.weaponType) parts.append(toTitleCase(*type));
    return parts.isEmpty() ? QStringLiteral("-") : parts.join(QStringLiteral(", "));
}

// Expects the upper-case name held in WeaponFlags::mount. Only these four mount types have a note;
// others yield nothing and no line is added.
std::optional<QString> mountNote(const QString& mount) {
    if (mount == QLatin1String("HYBRID")) return appText("weapons.card.mountHybrid"_msg);
    if (mount == QLatin1String("SYNERGY")) return appText("weapons.card.mountSynergy"_msg);
    if (mount == QLatin1String("COMPOSITE")) return appText("weapons.card.mountComposite"_msg);
    if (mount == QLatin1String("UNIVERSAL")) return appText("weapons.card.mountUniversal"_msg);
    return std::nullopt;
}

// Returns the damage type's name and its effect. An unlisted or missing type gets the general name
// and an empty effect, which tells weaponAncillaryRows to leave out the note.
std::pair<QString, QString> damageTypeTexts(const Weapon& w, bool softFlux) {
    const QString type = upper(w.damageType);
    QString name;
    QString effect;
    if (type == QLatin1String("KINETIC")) {
        name = appText("weapons.card.kinetic"_msg);
        effect = appText("weapons.card.kineticEffect"_msg);
    } else if (type == QLatin1String("HIGH_EXPLOSIVE")) {
        name = appText("weapons.card.highExplosive"_msg);
        effect = appText("weapons.card.highExplosiveEffect"_msg);
    } else if (type == QLatin1String("FRAGMENTATION")) {
        name = appText("weapons.card.fragmentation"_msg);
        effect = appText("weapons.card.fragmentationEffect"_msg);
    } else if (type == QLatin1String("ENERGY")) {
        name = appText("weapons.card.energy"_msg);
        effect = appText("weapons.card.energyEffect"_msg);
    } else {
        name = appText("weapons.card.otherDamage"_msg);
    }
    // Runs after the name is chosen because it appends to it. The hard flux remark only extends an
    // existing effect, so an unlisted type doesn't end up with a note made of that remark alone.
    if (softFlux) {
        name += appText("weapons.card.beamSuffix"_msg);
        if (!effect.isEmpty()) effect += appText("weapons.card.noHardFlux"_msg);
    }
    return {name, effect};
}

// The first row whose bound the value does not exceed; the last takes the rest and NaN.
QString wordFor(double value, const QList<std::pair<double, MessageId>>& bounds, MessageId last) {
    for (const auto& [bound, word] : bounds) {
        if (value <= bound) return appText(word);
    }
    return appText(last);
}

std::optional<QString> mirvSpeedWord(const Weapon& w) {
    if (!w.isMirv() || !w.projSpeed) return std::nullopt;
    return wordFor(*w.projSpeed,
                   {{125, "weapons.card.verySlow"_msg},
                    {175, "weapons.card.slow"_msg},
                    {225, "weapons.card.medium"_msg},
                    {275, "weapons.card.fast"_msg}},
                   "weapons.card.veryFast"_msg);
}

std::optional<QString> mirvTrackingWord(const Weapon& w) {
    // Acceleration and turn rate must not be zero, as both are divisors below. NaN is let through
    // and ends in the last word of the table.
    if (!w.isMirv() || !w.projSpeed || !aboveZeroOrNaN(w.missileAcceleration) ||
        !aboveZeroOrNaN(w.missileMaxTurnRate)) {
        return std::nullopt;
    }
    // Adds the time to reach full speed to the time for a half turn, so lower is better. Speed
    // 200, acceleration 100 and turn rate 90 give 2 + 2 = 4, which is still "good" because the
    // bound is inclusive.
    const double score = *w.projSpeed / *w.missileAcceleration + 180.0 / *w.missileMaxTurnRate;
    return wordFor(score,
                   {{0, "weapons.card.none"_msg},
                    {2, "weapons.card.excellent"_msg},
                    {4, "weapons.card.good"_msg},
                    {6, "weapons.card.medium"_msg},
                    {8, "weapons.card.poor"_msg}},
                   "weapons.card.veryPoor"_msg);
}

// Options are taken by value: the caller's highlights and highlight colour are kept, while the
// three settings below are overwritten for every paragraph on the card.
void addDescription(QVBoxLayout* column, const HalyxThemeData& theme, const QString& text,
                    DescriptionWithSubstitutionsOptions options) {
    options.font = gameDataCardFont(theme);
    options.doubleNewlines = true;
    options.showPlaceholderNote = true;
    column->addWidget(descriptionWithSubstitutions(theme, text, options));
}

// The grid beside a picture 80 wide (the badge, or an empty box so both grids line up).
void addSpriteRow(QVBoxLayout* column, QWidget* picture, QWidget* grid) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // With no picture, no space is reserved and the grid takes the full width.
    if (picture) row->addWidget(picture, 0, Qt::AlignTop);
    row->addWidget(grid, 1);
    column->addLayout(row);
}

}  // namespace

// Zero or less means the weapon can't turn. Bounds are inclusive: 20 is medium, 50 is still very
// fast, and anything above 50 is excellent.
QString weaponTurnRateWord(double turnRate) {
    return wordFor(turnRate,
                   {{0, "weapons.card.cantTurn"_msg},
                    {5, "weapons.card.verySlow"_msg},
                    {15, "weapons.card.slow"_msg},
                    {25, "weapons.card.medium"_msg},
                    {35, "weapons.card.fast"_msg},
                    {50, "weapons.card.veryFast"_msg}},
                   "weapons.card.excellent"_msg);
}

// Smaller spread is better: 0 is perfect, 3 falls under the bound of 5 and is good, and anything
// above 20 is terrible.
QString weaponAccuracyWord(double maxSpread) {
    return wordFor(maxSpread,
                   {{0, "weapons.card.perfect"_msg},
                    {2, "weapons.card.excellent"_msg},
                    {5, "weapons.card.good"_msg},
                    {10, "weapons.card.medium"_msg},
                    {15, "weapons.card.poor"_msg},
                    {20, "weapons.card.veryPoor"_msg}},
                   "weapons.card.terrible"_msg);
}

// The order of the appends is the order on the card. Spacers separate identity, damage and flux,
// and rows with missing data are skipped instead of being shown empty.
QList<TooltipStatEntry> weaponPrimaryRows(const Weapon& w, const std::optional<DescriptionEntry>& description) {
    const WeaponFlags f(w);
    QList<TooltipStatEntry> rows;
    // The weapon's own role text takes precedence; the description's second text is only a
    // fallback, and with neither the row is dropped.
    const std::optional<QString> role =
        w.primaryRoleStr ? w.primaryRoleStr : (description ? description->text2 : std::nullopt);
    if (role) rows.append(tooltipRow(appText("weapons.card.primaryRole"_msg), *role));
    rows.append(tooltipRow(appText("weapons.card.mountType"_msg), mountTypeText(w)));
    if (const auto note = mountNote(f.mount)) rows.append(tooltipNote(*note, true));
    // Needed only when the override differs from the real type. A weapon of type ENERGY with a
    // HYBRID override is listed as hybrid and noted as counting as energy; a difference in case
    // alone adds no note.
    if (w.weaponType && w.mountTypeOverride && w.weaponType->compare(*w.mountTypeOverride, Qt::CaseInsensitive) != 0) {
        rows.append(tooltipNote(appText("weapons.card.countsAs"_msg).arg(toTitleCase(*w.weaponType)), true));
    }
    // The missing value is tested first, which keeps the dereferences here and in the next
    // statement valid. System weapons read n/a even when they have a cost.
    const bool noOps = !w.ops || *w.ops < 1 || upper(w.weaponType) == QLatin1String("SYSTEM");
    rows.append(tooltipRow(appText("weapons.card.ops"_msg), noOps ? QStringLiteral("n/a") : QString::number(*w.ops)));
    rows.append(tooltipSpacer());
    // Both results are worked out before the standardData test because the flux rows further down
    // use them too, even when the range and damage rows are suppressed.
    const bool sustained = w.hasSustainedDps();
    const auto emp = empCell(w);
    if (f.standardData) {
        if (w.range) rows.append(tooltipRow(appText("weapons.card.range"_msg), fmt(w.range)));
        if (const auto damage = damageCell(w)) rows.append(tooltipRow(appText("weapons.card.damage"_msg), *damage));
        if (!f.noDps && w.effectiveDps()) {
            rows.append(sustained ? tooltipRow(appText("weapons.card.dpsSustained"_msg),
                                               fmt(w.effectiveDps()) + QStringLiteral(" (") + fmt(w.sustainedDps()) +
                                                   QLatin1Char(')'))
                                  : tooltipRow(appText("weapons.card.dps"_msg), fmt(w.effectiveDps())));
        }
        if (emp) rows.append(tooltipRow(emp->first, emp->second));
        rows.append(tooltipSpacer());
    }
    // Missing, zero and NaN flux all count as no cost and lead to the notes at the end instead of
    // the flux rows.
    const bool fluxCost = aboveZero(w.fluxPerSecond());
    const QString ammo = fmt(w.ammo);
    if (fluxCost) {
        // Hides only the per-second figure; flux per shot and per damage below still appear for a
        // weapon that suppresses DPS.
        if (!f.noDps) {
            // The sustained label can apply while the sustained flux figure is missing; then the
            // plain figure stands alone, without brackets.
            const bool both = sustained && w.sustainedFluxPerSecond();
            rows.append(sustained ? tooltipRow(appText("weapons.card.fluxPerSecondSustained"_msg),
                                               both ? fmt(w.fluxPerSecond()) + QStringLiteral(" (") +
                                                          fmt(w.sustainedFluxPerSecond()) + QLatin1Char(')')
                                                    : fmt(w.fluxPerSecond()))
                                  : tooltipRow(appText("weapons.card.fluxPerSecond"_msg), fmt(w.fluxPerSecond())));
        }
        if (!w.isBeam() && aboveZero(w.energyPerShot)) {
            rows.append(tooltipRow(appText("weapons.card.fluxPerShot"_msg), fmt(w.energyPerShot)));
        }
        if (w.fluxPerDamage()) {
            // When the weapon has an EMP row, the label makes clear that the ratio leaves EMP
            // damage out.
            rows.append(tooltipRow(
                emp ? appText("weapons.card.fluxPerNonEmpDamage"_msg) : appText("weapons.card.fluxPerDamage"_msg),
                tooltipFmt(w.fluxPerDamage(), true)));
        }
        // Regenerating weapons get no note here; their ammunition is covered by rows in
        // weaponAncillaryRows.
        if (f.limitedOnly) {
            rows.append(tooltipSpacer());
            rows.append(tooltipNote((f.limitedCharges ? appText("weapons.card.limitedCharges"_msg)
                                                      : appText("weapons.card.limitedAmmo"_msg))
                                        .arg(ammo),
                                    true));
        }
    } else if (f.limitedOnly) {
        // One sentence covers both facts, no flux cost and a finite supply, so no separate
        // ammunition note follows.
        rows.append(tooltipNote((f.limitedCharges ? appText("weapons.card.noFluxLimitedCharges"_msg)
                                                  : appText("weapons.card.noFluxLimitedAmmo"_msg))
                                    .arg(ammo),
                                true));
    } else {
        rows.append(tooltipNote(appText("weapons.card.noFlux"_msg)));
    }
    return rows;
}

// The standardData flag suppresses only the first block. Regeneration, burst size and refire delay
// are still listed for weapons tagged no_standard_data.
QList<TooltipStatEntry> weaponAncillaryRows(const Weapon& w) {
    const WeaponFlags f(w);
    QList<TooltipStatEntry> rows;
    if (f.standardData) {
        const auto [name, effect] = damageTypeTexts(w, f.softFlux);
        rows.append(tooltipRow(appText("weapons.card.damageType"_msg), name));
        if (!effect.isEmpty()) rows.append(tooltipNote(effect, true));
        rows.append(tooltipSpacer());
        // A text from the weapon data wins over the computed word. Only MIRVs have a computed one,
        // so other weapons without a text get no row; tracking below works the same way.
        if (const auto speed = w.speedStr ? w.speedStr : mirvSpeedWord(w)) {
            rows.append(tooltipRow(appText("weapons.card.speed"_msg), *speed));
        }
        if (const auto tracking = w.trackingStr ? w.trackingStr : mirvTrackingWord(w)) {
            rows.append(tooltipRow(appText("weapons.card.tracking"_msg), *tracking));
        }
        if (f.missileLike) {
            if (const auto hp = hitpointsCell(w)) rows.append(tooltipRow(appText("weapons.card.hitpoints"_msg), *hp));
        }
        if (w.accuracyStr) {
            // A given text is shown for any weapon, but the computed word is kept from
            // missile-like ones. Beams are always perfect, and a missing spread counts as 0, which
            // also reads as perfect.
            rows.append(tooltipRow(appText("weapons.card.accuracy"_msg), *w.accuracyStr));
        } else if (!f.missileLike) {
            rows.append(tooltipRow(
                appText("weapons.card.accuracy"_msg),
                w.isBeam() ? appText("weapons.card.perfect"_msg) : weaponAccuracyWord(w.maxSpread.value_or(0.0))));
        }
        if (w.turnRateStr) {
            rows.append(tooltipRow(appText("weapons.card.turnRate"_msg), *w.turnRateStr));
        } else if (!f.missileLike && w.turnRate) {
            rows.append(tooltipRow(appText("weapons.card.turnRate"_msg), weaponTurnRateWord(*w.turnRate)));
        }
    }
    if (f.regenerating) {
        // A missing reload size means one round at a time. Seconds per reload is size divided by
        // rate: 5 rounds at 0.5 per second take 10 seconds. The regenerating flag guarantees a
        // rate above zero.
        const double reload = w.reloadSize.value_or(1.0);
        rows.append(tooltipSpacer());
        rows.append(tooltipRow(
            f.ammoCharges ? appText("weapons.card.maxCharges"_msg) : appText("weapons.card.maxAmmo"_msg), fmt(w.ammo)));
        rows.append(tooltipRow(f.ammoCharges ? appText("weapons.card.secondsPerRecharge"_msg)
                                             : appText("weapons.card.secondsPerReload"_msg),
                               fmt(std::optional<double>(reload / *w.ammoPerSec))));
        rows.append(tooltipRow(
            f.ammoCharges ? appText("weapons.card.chargesGained"_msg) : appText("weapons.card.reloadSize"_msg),
            fmt(std::optional<double>(reload))));
    }
    const WeaponTooltipDisplay& display = w.tooltipDisplay();
    // Added only if at least one row follows, so the grid doesn't end on an empty gap.
    if (display.isMultiShot || w.refireDelay()) rows.append(tooltipSpacer());
    if (display.isMultiShot) {
        rows.append(tooltipRow(appText("weapons.card.burstSize"_msg), QString::number(display.shotCount)));
    }
    if (w.refireDelay()) rows.append(tooltipRow(appText("weapons.card.refireDelay"_msg), fmt(w.refireDelay())));
    return rows;
}

// Builds the whole card body as a parentless widget, so the caller must take ownership of it. The
// container may be null and is only handed on to the mount badge.
QWidget* buildWeaponContent(const HalyxThemeData& theme, const Weapon& weapon,
                            const std::optional<DescriptionEntry>& description, bool showTitle,
                            ProviderContainer* container) {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("weaponCardContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    // Layout spacing is zero because each gap is added by hand together with the section it
    // belongs to; a skipped section leaves no gap behind.
    column->setSpacing(0);
    if (showTitle) {
        column->addWidget(tooltipTitleWithDesignType(theme, weapon.displayName(), weapon.techManufacturer, true));
        if (weaponCardHasText(weapon.forWeaponTooltip)) {
            column->addSpacing(4);
            column->addWidget(gameDataCardItalicLine(theme, *weapon.forWeaponTooltip));
        }
        column->addSpacing(8);
    }
    column->addWidget(tooltipSectionHeader(theme, appText("weapons.card.primaryData"_msg)));
    column->addSpacing(4);
    QWidget* picture = nullptr;
    // Without a sprite or any type there is nothing to draw, so picture stays null and
    // addSpriteRow leaves it out.
    if (weapon.turretSprite || weapon.mountTypeOverride || weapon.weaponType) {
        picture = new WeaponMountIndicator(weapon, nullptr, container);
    }
    addSpriteRow(column, picture, tooltipStatsGrid(theme, weaponPrimaryRows(weapon, description), weaponValueColumn));
    if (weaponCardHasText(weapon.customPrimary)) {
        column->addSpacing(4);
        addDescription(column, theme, *weapon.customPrimary,
                       {.highlights = weapon.customPrimaryHL, .highlightColor = tooltipValueGold});
    }
    column->addSpacing(8);
    column->addWidget(tooltipSectionHeader(theme, appText("weapons.card.ancillaryData"_msg)));
    column->addSpacing(4);
    // An empty box as wide as the badge, which indents the ancillary grid to match the primary
    // one.
    auto* spacer = new QWidget;
    spacer->setFixedWidth(80);
    addSpriteRow(column, spacer, tooltipStatsGrid(theme, weaponAncillaryRows(weapon), weaponValueColumn));
    if (weaponCardHasText(weapon.customAncillary)) {
        column->addSpacing(4);
        addDescription(column, theme, *weapon.customAncillary,
                       {.highlights = weapon.customAncillaryHL, .highlightColor = theme.colorScheme.primary});
    }
    // The base value belongs to this section, so a weapon without a description text shows neither
    // the separator line nor its price.
    if (description && description->text1) {
        column->addSpacing(8);
        column->addWidget(tooltipHairline(theme));
        if (weapon.baseValue) {
            column->addSpacing(4);
            auto* value = new QLabel;
            // QLabel otherwise guesses the format from the content and could render markup.
            value->setTextFormat(Qt::PlainText);
            value->setFont(gameDataCardFont(theme));
            value->setText(appText("weapons.card.baseValue"_msg) + asCredits(weapon.baseValue));
            value->setStyleSheet(QStringLiteral("color: %1;").arg(tooltipValueGold.name()));
            column->addWidget(value);
        }
        column->addSpacing(6);
        addDescription(column, theme, *description->text1, {});
    }
    return content;
}

// Sets up an empty shell only; content arrives with rebuild(), which create() calls. The container
// is held by reference and must outlive the card, while the weapon is the card's own copy.
WeaponCodexCard::WeaponCodexCard(ProviderContainer& container, Weapon weapon, bool showTitle, QWidget* parent)
    : QWidget(parent), container_(container), weapon_(std::move(weapon)), showTitle_(showTitle) {
    setObjectName(QStringLiteral("weaponCodexCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

WeaponCodexCard* WeaponCodexCard::create(ProviderContainer& container, const Weapon& weapon, bool showTitle,
                                         QWidget* parent) {
    auto* card = new WeaponCodexCard(container, weapon, showTitle, parent);
    // Must match the key that rebuild() reads, or the card would watch one description and show
    // another.
    const DescriptionKey key(weapon.id, QStringLiteral("WEAPON"));
    container.listen(descriptionProvider(key), card, [card](const auto&) { card->rebuild(); });
    // Fills the card right away instead of relying on the listener to fire first.
    card->rebuild();
    return card;
}

void WeaponCodexCard::tooltip(QWidget* target, ProviderContainer& container, const Weapon& weapon) {
    MovingTooltip::starsector(
        target,
        [&container, weapon]() -> QWidget* {
            auto* scroll = new QScrollArea;
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            // Lets the card follow the viewport's width. With the horizontal bar off and the width
            // capped, long text has to wrap instead of scrolling sideways.
            scroll->setWidgetResizable(true);
            scroll->setMaximumWidth(400);
            // The scroll area takes ownership of the card, which is why create() is given no
            // parent.
            scroll->setWidget(create(container, weapon, true));
            return scroll;
        },
        &container);
}

// Reads theme and description anew and replaces the entire content, so no label needs updating in
// place. A description that is absent is fine: the card is built without that section and gains it
// on a later rebuild.
void WeaponCodexCard::rebuild() {
    const HalyxThemeData theme = gameDataCardTheme(container_);
    const std::optional<DescriptionEntry> description =
        container_.read(descriptionProvider(DescriptionKey(weapon_.id, QStringLiteral("WEAPON"))));
    replaceGameDataCardContent(this, content_,
                               buildWeaponContent(theme, weapon_, description, showTitle_, &container_));
}

#include "moc_weapon_codex_card.cpp"
