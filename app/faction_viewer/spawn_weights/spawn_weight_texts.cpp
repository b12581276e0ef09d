/*
 * Turns computed spawn weights into the texts, groups and slices that the table and the share bar
 * draw. Nothing is kept between calls: each function works from its arguments and the current
 * translations. For the table, a role is first resolved along its fallbacks to one with entries,
 * and those entries are then grouped by hull, filtered, summed and scaled against the largest
 * group. For the bar, a faction's summary is cut into slices in a fixed order, and a total of zero
 * is turned away before anything is divided by it.
 */
#include "faction_viewer/spawn_weights/spawn_weight_texts.h"

#include "l10n/app_localizations.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <tuple>

QString prettyRoleName(const QString& role) {
    // Both halves are look-arounds, so the match is an empty position and the replacement inserts
    // a space without eating a letter. A run of capitals has no lower-case letter or digit before
    // each one and stays together.
    static const QRegularExpression beforeCapital(QStringLiteral("(?<=[a-z0-9])(?=[A-Z])"));
    QString spaced = role;
    spaced.replace(beforeCapital, QStringLiteral(" "));
    spaced.replace(QLatin1Char('_'), QLatin1Char(' '));
    QStringList words = spaced.split(QLatin1Char(' '));
    for (QString& word : words) {
        // A doubled or leading underscore leaves empty words, which have no first character to
        // raise.
        if (!word.isEmpty()) word[0] = word.at(0).toUpper();
    }
    return words.join(QLatin1Char(' '));
}

QStringList sortRoles(QStringList roles) {
    static const QStringList sizes{QStringLiteral("small"), QStringLiteral("medium"), QStringLiteral("large"),
                                   QStringLiteral("capital")};
    // The key is the stem and the size's place: "combatMedium" gives ("combat", 1). A role without
    // a size word gets -1 and so comes before the sized roles of the same stem.
    const auto keyOf = [](const QString& role) {
        const QString lower = role.toLower();
        for (int index = 0; index < sizes.size(); ++index) {
            if (lower.endsWith(sizes.at(index))) return std::make_pair(lower.chopped(sizes.at(index).size()), index);
        }
        return std::make_pair(lower, -1);
    };
    // Keys are lower-cased, so roles that differ only in case compare equal; the stable sort keeps
    // them in the order given.
    std::stable_sort(roles.begin(), roles.end(),
                     [&](const QString& a, const QString& b) { return keyOf(a) < keyOf(b); });
    return roles;
}

QString formatSharePercent(double share) {
    // Without this, 0.0004 would round to "0.0%" and look like no share at all. A true zero does
    // read "0.0%".
    if (share > 0 && share < 0.001) return QStringLiteral("<0.1%");
    return QString::number(share * 100, 'f', 1) + QLatin1Char('%');
}

QString trimZeros(double weight) {
    QString text = QString::number(weight, 'f', 2);
    // The check follows the rounding, so 6.999 becomes "7.00" and then "7", while 12.5 keeps both
    // decimals as "12.50".
    if (text.endsWith(QLatin1String(".00"))) text.chop(3);
    return text;
}

QString prettySize(const std::optional<QString>& hullSize) {
    if (!hullSize) return {};
    const QString upper = hullSize->toUpper();
    if (upper == QLatin1String("FRIGATE")) return appText("factions.spawn.frigate"_msg);
    if (upper == QLatin1String("DESTROYER")) return appText("factions.spawn.destroyer"_msg);
    if (upper == QLatin1String("CRUISER")) return appText("factions.spawn.cruiser"_msg);
    if (upper == QLatin1String("CAPITAL_SHIP")) return appText("factions.spawn.capital"_msg);
    if (upper == QLatin1String("FIGHTER")) return appText("factions.spawn.fighter"_msg);
    // A size word not listed above is shown as it was written, not in upper case.
    return *hullSize;
}

QString resolveDisplayRole(const QString& requested, const FactionSpawnWeights& weights) {
    QSet<QString> visited;
    std::optional<QString> role = requested;
    // The visited set ends a circle of fallbacks: with A to B and B to A, the third step finds A
    // again and the requested role is returned. A role without a fallback yields an empty
    // optional, which ends the walk too.
    while (role && !visited.contains(*role)) {
        visited.insert(*role);
        const QList<SpawnWeightEntry>* entries = weights.role(*role);
        if (entries && !entries->isEmpty()) return *role;
        role = weights.fallbacks.value(*role);
    }
    return requested;
}

double spawnWeightSum(const QList<SpawnWeightEntry>& entries) {
    double sum = 0;
    for (const SpawnWeightEntry& entry : entries) sum += entry.weight;
    return sum;
}

QList<SpawnShipGroup> spawnShipGroups(const QList<SpawnWeightEntry>& entries, const QString& query) {
    QList<SpawnShipGroup> groups;
    // Hull id to index in the group list. The indexes hold only while groups are appended, so the
    // grouping has to finish before the filter and the sort move anything.
    QHash<QString, qsizetype> places;
    for (const SpawnWeightEntry& entry : entries) {
        const auto place = places.constFind(entry.hullId);
        if (place == places.constEnd()) {
            places.insert(entry.hullId, groups.size());
            groups.append(SpawnShipGroup{{entry}});
        } else {
            groups[*place].entries.append(entry);
        }
    }
    const QString wanted = query.trimmed().toLower();
    if (!wanted.isEmpty()) {
        // Whole groups are kept or dropped: one matching variant keeps its hull's other variants,
        // so the sum still covers the full hull. Taking the first entry is sound because a group
        // is created with one.
        groups.erase(std::remove_if(groups.begin(), groups.end(),
                                    [&](const SpawnShipGroup& group) {
                                        const SpawnWeightEntry& first = group.entries.first();
                                        if (first.displayName.toLower().contains(wanted) ||
                                            first.hullId.toLower().contains(wanted)) {
                                            return false;
                                        }
                                        return std::none_of(group.entries.cbegin(), group.entries.cend(),
                                                            [&](const SpawnWeightEntry& entry) {
                                                                return entry.variantId.toLower().contains(wanted);
                                                            });
                                    }),
                     groups.end());
    }
    for (SpawnShipGroup& group : groups) {
        group.sum = spawnWeightSum(group.entries);
        QStringList sources;
        for (const SpawnWeightEntry& entry : group.entries) {
            const QString source = entry.attribution.value_or(appText("factions.spawn.unknown"_msg));
            if (!sources.contains(source)) sources.append(source);
        }
        std::sort(sources.begin(), sources.end());
        group.setBy = sources.join(QStringLiteral(", "));
    }
    // Groups of equal weight stay in order of first appearance.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const SpawnShipGroup& a, const SpawnShipGroup& b) { return a.sum > b.sum; });
    // Taken after the filter, so the longest bar belongs to the heaviest group still shown: sums
    // of 30 and 15 give 1 and 0.5. If all weights are zero the bars are 0 instead of a division by
    // zero.
    const double largest = groups.isEmpty() ? 0 : groups.first().sum;
    for (SpawnShipGroup& group : groups) group.barFraction = largest > 0 ? group.sum / largest : 0;
    return groups;
}

QString formatShare(double fraction) { return QString::number(qint64(std::round(fraction * 100))) + QLatin1Char('%'); }

QString vanillaShareTooltip(const FactionSpawnSummary& summary) {
    // Has to come before the share is asked for: a missing share also results from having no
    // weight, and would then be reported as still being read.
    if (summary.total <= 0) return appText("factions.share.noWarships"_msg);
    const std::optional<double> share = summary.vanillaShare();
    if (!share) return appText("factions.share.stillReading"_msg);
    const qsizetype mods = summary.topMods().size();
    if (mods == 1) return appText("factions.share.tooltipOneMod"_msg).arg(formatShare(*share));
    return appText("factions.share.tooltipMods"_msg).arg(formatShare(*share)).arg(mods);
}

QColor modShade(const QColor& colour, int index, int count) {
    float hue = 0;
    float saturation = 0;
    float lightness = 0;
    float alpha = 0;
    colour.getHslF(&hue, &saturation, &lightness, &alpha);
    // Three mods get 0.66, 0.47 and 0.28. A single mod takes the other branch, as count - 1 would
    // be a zero divisor.
    if (count > 1) {
        lightness = float(std::clamp(0.66 - (double(index) / double(count - 1)) * 0.38, 0.0, 1.0));
    } else {
        lightness = std::clamp(lightness, 0.4f, 0.65f);
    }
    return QColor::fromHslF(hue, saturation, lightness, alpha);
}

QList<ShareBarSegment> shareBarSegments(const FactionSpawnSummary& summary, const QColor& factionColor,
                                        const QString& factionName) {
    QList<ShareBarSegment> segments;
    if (summary.total <= 0) return segments;
    // A fraction of 0.25 gives 2500; one of 0.00003 rounds to 0 and is raised to 1, so that a tiny
    // source still gets a slice.
    const auto flexOf = [](double fraction) { return std::max(1, int(std::lround(fraction * 10000))); };
    const auto tooltipFor = [&](const QString& name, double fraction) {
        // The three texts go into one arg call, so a percent sign and digit inside a mod or
        // faction name is not taken for a placeholder.
        return appText("factions.share.slice"_msg).arg(name, formatShare(fraction), factionName);
    };
    if (summary.vanillaWeight() > 0) {
        const double fraction = summary.vanillaWeight() / summary.total;
        segments.append({ShareBarSegment::Kind::vanilla,
                         QStringLiteral("Vanilla"),
                         fraction,
                         flexOf(fraction),
                         {},
                         tooltipFor(appText("factions.share.vanilla"_msg), fraction)});
    }
    const QList<QPair<QString, double>> mods = summary.topMods();
    // The mods arrive heaviest first, so the index doubles as the rank that picks the shade.
    for (int index = 0; index < mods.size(); ++index) {
        const double fraction = mods.at(index).second / summary.total;
        segments.append({ShareBarSegment::Kind::mod, mods.at(index).first, fraction, flexOf(fraction),
                         modShade(factionColor, index, int(mods.size())), tooltipFor(mods.at(index).first, fraction)});
    }
    if (summary.unattributed > 0) {
        const double fraction = summary.unattributed / summary.total;
        segments.append({ShareBarSegment::Kind::unattributed,
                         {},
                         fraction,
                         flexOf(fraction),
                         {},
                         appText("factions.share.unattributed"_msg)});
    }
    return segments;
}
