/*
 * Keeps the saved state of filter groups in one JSON map within the application settings, under
 * keys made from scope and group id. Reads take the settings' current value, while changes hand
 * the notifier a function that copies the settings it receives and alters one key, leaving the
 * others as they were. Without a container, reads come back empty but write and clear throw.
 */
#include "widgets/filter_engine/filter_group_persistence.h"

#include "halyx/settings/app_settings_notifier.h"
#include "utils/logging.h"

namespace {

// An entry that fails to parse counts as not saved, so it cannot stop allForScope from returning
// the others.
std::optional<PersistedFilterGroup> readPersistedEntry(const Json& entry) {
    try {
        return PersistedFilterGroup::fromJson(entry);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

FilterGroupPersistence::FilterGroupPersistence(ProviderContainer& container) : container_(&container) {}

std::optional<PersistedFilterGroup> FilterGroupPersistence::read(const FilterScope& scope,
                                                                 const QString& groupId) const {
    if (!container_) return std::nullopt;
    // Read, not watched: a page asks when it loads or saves, never on every settings change.
    const Json& groups = container_->read(appSettings).persistedFilterGroups;
    const auto found = groups.find(toStd(scope.keyFor(groupId)));
    if (found == groups.end()) return std::nullopt;
    return readPersistedEntry(*found);
}

QHash<QString, PersistedFilterGroup> FilterGroupPersistence::allForScope(const FilterScope& scope) const {
    QHash<QString, PersistedFilterGroup> entries;
    if (!container_) return entries;
    const std::string prefix = toStd(scope.prefix());
    for (const auto& [key, entry] : container_->read(appSettings).persistedFilterGroups.items()) {
        // The length test also drops a key equal to the prefix, which would give an empty group
        // id. With prefix "a/", the key "a/tags" yields "tags".
        if (key.size() <= prefix.size() || key.compare(0, prefix.size(), prefix) != 0) continue;
        if (std::optional<PersistedFilterGroup> group = readPersistedEntry(entry)) {
            entries.insert(fromStd(key.substr(prefix.size())), std::move(*group));
        }
    }
    return entries;
}

void FilterGroupPersistence::write(const FilterScope& scope, const QString& groupId, const Json& selections) {
    if (!container_) throw HalyxException(QStringLiteral("The application's state is gone."));
    // Equal selections request no settings update; an unreadable entry reads as none and is
    // overwritten.
    if (const std::optional<PersistedFilterGroup> saved = read(scope, groupId);
        saved && sameFilterSelections(saved->selections, selections)) {
        return;
    }
    const std::string key = toStd(scope.keyFor(groupId));
    PersistedFilterGroup group;
    group.selections = selections.is_object() ? selections : Json::object();
    // Key and entry are captured by value, so the function needs none of this call's locals
    // whenever it runs.
    container_->notifier(appSettings).updateUnawaited([key, entry = toJson(group)](const Settings& settings) {
        Settings next = settings;
        next.persistedFilterGroups[key] = entry;
        return next;
    });
}

void FilterGroupPersistence::clear(const FilterScope& scope, const QString& groupId) {
    if (!container_) throw HalyxException(QStringLiteral("The application's state is gone."));
    const std::string key = toStd(scope.keyFor(groupId));
    container_->notifier(appSettings).updateUnawaited([key](const Settings& settings) {
        // Checked against the settings being updated rather than an earlier read; without the key
        // they are returned unchanged.
        if (!settings.persistedFilterGroups.contains(key)) return settings;
        Settings next = settings;
        next.persistedFilterGroups.erase(key);
        return next;
    });
}

const Provider<std::shared_ptr<FilterGroupPersistence>> filterGroupPersistenceProvider(
    QStringLiteral("filterGroupPersistenceProvider"),
    [](Ref& ref) { return std::make_shared<FilterGroupPersistence>(ref.container()); });
