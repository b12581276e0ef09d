#pragma once

// The merge-order sources that the viewers read, as a provider family keyed by the
// only-enabled-mods flag, over the application's list of mods.
//
// Readers watch the application's one instance, orderedSourcesProvider(onlyEnabledMods),
// declared at the end over ModState::mods; tests may make their own over their own mods.

#include "models/merge_source.h"
#include "utils/state/provider_container.h"
#include "halyx/state/mod_state.h"

#include <QList>
#include <QString>

#include <map>
#include <memory>

// The list last returned per flag, kept per container so a recomputation that finds the same
// sources can hand back the very same list object.
struct LastOrderedSources {
    std::map<bool, OrderedSources> byFlag;
};

class OrderedSourcesProviderFamily final {
    Q_DISABLE_COPY_MOVE(OrderedSourcesProviderFamily)

public:
    // `mods` is any provider whose value is the list of Mod; it must outlive this family.
    template <class ModsProvider>
    explicit OrderedSourcesProviderFamily(const ModsProvider& mods);

    const Provider<OrderedSources>& operator()(bool onlyEnabledMods) const { return family_(onlyEnabledMods); }

    // Holds the last lists; read without watching (its value never changes, only its content).
    const Provider<std::shared_ptr<LastOrderedSources>>& lastSources() const { return lastSources_; }

private:
    Provider<std::shared_ptr<LastOrderedSources>> lastSources_;
    ProviderFamily<bool, Provider<OrderedSources>> family_;
};

template <class ModsProvider>
OrderedSourcesProviderFamily::OrderedSourcesProviderFamily(const ModsProvider& mods)
    : lastSources_(QStringLiteral("_lastSources"), [](Ref&) { return std::make_shared<LastOrderedSources>(); }),
      family_([this, &mods](const bool& onlyEnabledMods) {
          const QString name = QStringLiteral("orderedSourcesProvider(") +
                               (onlyEnabledMods ? QStringLiteral("true") : QStringLiteral("false")) +
                               QLatin1Char(')');
          return std::make_unique<Provider<OrderedSources>>(name, [this, &mods, onlyEnabledMods](Ref& ref) {
              const QList<Mod>& modList = ref.watch(mods);
              OrderedSources& last = ref.read(lastSources_)->byFlag[onlyEnabledMods];
              last = computeOrderedSources(modList, onlyEnabledMods, last);
              return last;
          });
      }) {}

// The application's sources, over ModState::mods.
extern const OrderedSourcesProviderFamily orderedSourcesProvider;
