/*
 * Gathers the default role tables of several sources into one typed table that remembers which
 * source set each weight. The provider waits for the ordered source list and the game core folder,
 * then hands both to readMergedShipRoles on the background pool. That function parses the role
 * files, has mergeShipRoles combine them and passes the result to buildMergedShipRoles, which
 * separates variant weights from role options. The finished table is shared as a pointer to const,
 * so readers on other threads need no lock.
 */
#include "faction_viewer/spawn_weights/ship_roles_manager.h"

#include "faction_viewer/models/faction.h"
#include "halyx/state/game_folder_chain.h"
#include "halyx/state/ordered_sources.h"
#include "starsector_json/starsector_json_reader.h"
#include "utils/background_pool.h"
#include "utils/files/file_helpers.h"
#include "utils/logging.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace {

// These keys sit beside the variant ids in a role object. A numeric value under one of them would
// pass shipRoleNumbers and become a weight if it were not filtered by name.
bool isRoleOption(const QString& key) {
    return key == QLatin1String("includeDefault") || key == QLatin1String("fallback") ||
           key == QLatin1String("fallback2");
}

}  // namespace

QList<QPair<QString, double>> shipRoleNumbers(const Json& object) {
    QList<QPair<QString, double>> numbers;
    if (!object.is_object()) return numbers;
    for (const auto& [key, value] : object.items()) {
        if (!value.is_number() && !value.is_string()) continue;
        if (const std::optional<double> number = faction_values::toDouble(value)) {
            numbers.append({fromStd(key), *number});
        }
    }
    return numbers;
}

// The pointer leads into `roles`, so it holds only while that list is unchanged; null means the
// role is absent.
const DefaultShipRole* MergedShipRoles::find(const QString& role) const {
    for (const DefaultShipRole& entry : roles) {
        if (entry.role == role) return &entry;
    }
    return nullptr;
}

MergedShipRoles buildMergedShipRoles(const DeepMergeResult& merged, QMap<QString, QString> files) {
    MergedShipRoles result;
    result.files = std::move(files);
    if (!merged.merged.is_object()) return result;
    for (const auto& [key, value] : merged.merged.items()) {
        if (!value.is_object()) continue;
        DefaultShipRole role;
        role.role = fromStd(key);
        for (const auto& [variant, weight] : shipRoleNumbers(value)) {
            if (!isRoleOption(variant)) role.weights.append({variant, weight});
        }
        // A role without recorded sources yields an empty hash here, and its weights then stay
        // without attribution.
        const QHash<QString, QString> sources = merged.valueSources.value(role.role);
        for (const auto& [variant, weight] : role.weights) {
            const auto found = sources.constFind(variant);
            if (found != sources.constEnd()) role.attribution.insert(variant, *found);
        }
        // Only the first key counts, and its value is ignored: {"combatSmall": 1} gives
        // "combatSmall". The emptiness test must come before begin() is read.
        const auto fallback = value.find("fallback");
        if (fallback != value.end() && fallback->is_object() && !fallback->empty()) {
            role.fallback = fromStd(fallback->begin().key());
        }
        result.roles.append(std::move(role));
    }
    return result;
}

MergedShipRoles readMergedShipRoles(const QList<MergeSource>& sources, const QString& gameCoreFolder) {
    QList<SourceJson> inputs;
    QMap<QString, QString> files;
    for (const MergeSource& source : sources) {
        const QString folder = source.modVariant ? source.modVariant->modFolder : gameCoreFolder;
        const QString file =
            QDir::cleanPath(QDir(folder).filePath(QStringLiteral("data/world/factions/default_ship_roles.json")));
        // A source without the file is passed over without a log entry.
        if (!QFileInfo(file).isFile()) continue;
        try {
            const Json json = parseStarsectorJson(readAsStringUtf8OrLatin1(file));
            // Thrown inside the try so that a file with another top-level value is logged and left
            // out like one that fails to parse. `files` is filled after this check and so lists
            // only sources that were merged.
            if (!json.is_object()) throw HalyxException(QStringLiteral("not a JSON object"));
            inputs.append(SourceJson{json, source});
            files.insert(source.name, file);
        } catch (const std::exception& error) {
            Fimber::w(
                QStringLiteral("[%1] Error parsing %2: %3").arg(source.name, file, QString::fromUtf8(error.what())),
                error, stackTraceOfException(std::current_exception()));
        }
    }
    return buildMergedShipRoles(mergeShipRoles(inputs), std::move(files));
}

MergedShipRolesProviderFamily::MergedShipRolesProviderFamily()
    : family_([](const bool& onlyEnabledMods) {
          const QString name = QStringLiteral("mergedShipRolesProvider(") +
                               (onlyEnabledMods ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char(')');
          return std::make_unique<AsyncProvider<SharedShipRoles>>(
              name, [onlyEnabledMods](Ref& ref) -> QCoro::Task<SharedShipRoles> {
                  const OrderedSources sources = ref.watch(orderedSourcesProvider(onlyEnabledMods));
                  auto coreTask = ref.watchFuture(GameFolderChain::gameCoreFolder);
                  const std::optional<QString> core = co_await coreTask;
                  if (!core || !sources) co_return std::make_shared<const MergedShipRoles>();
                  // Started apart from the co_await: GCC 12 destroys a temporary of a co_await's
                  // own expression (this lambda and its copied list) twice.
                  QFuture<MergedShipRoles> reading = QtConcurrent::run(
                      &backgroundPool(),
                      [list = *sources, folder = *core] { return readMergedShipRoles(list, folder); });
                  // The pool task owns copies of the list and the folder, so it does not depend on
                  // this coroutine's locals.
                  const MergedShipRoles roles = co_await reading;
                  co_return std::make_shared<const MergedShipRoles>(roles);
              });
      }) {}

const MergedShipRolesProviderFamily mergedShipRolesProvider;
