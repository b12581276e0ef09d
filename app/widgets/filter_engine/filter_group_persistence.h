#pragma once

// The saved states of filter groups, kept in Settings.persistedFilterGroups under
// FilterScope::keyFor. A group is saved only once the user switched saving on for it (its save
// toggle writes the first entry); from then on its page saves every change.

#include "utils/state/provider_container.h"
#include "widgets/filter_engine/filter_scope.h"

#include <QHash>
#include <QPointer>

#include <memory>
#include <optional>

class FilterGroupPersistence final {
public:
    explicit FilterGroupPersistence(ProviderContainer& container);

    // The entry under the group's key in the current settings; none when there is none or it
    // cannot be read.
    std::optional<PersistedFilterGroup> read(const FilterScope& scope, const QString& groupId) const;
    // Every entry of the scope by group id (the rest of the key after the scope's prefix).
    QHash<QString, PersistedFilterGroup> allForScope(const FilterScope& scope) const;
    // Saves `selections` under the group's key unless an equal state is saved already. The
    // settings change at once; the file follows with the settings' next write.
    void write(const FilterScope& scope, const QString& groupId, const Json& selections);
    // Removes the group's entry: its saving is switched off.
    void clear(const FilterScope& scope, const QString& groupId);

private:
    QPointer<ProviderContainer> container_;
};

// One for the whole application, made on first use.
extern const Provider<std::shared_ptr<FilterGroupPersistence>> filterGroupPersistenceProvider;
