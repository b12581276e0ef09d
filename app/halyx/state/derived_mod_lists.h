#pragma once

#include "halyx/state/mod_list.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The mods, their enabled variants and their compatibility, derived on a worker thread for a
// list of variants about to be published, from the inputs the providers of the mods and of the
// compatibility last derived them from. Those providers take them instead of deriving the same
// values on the event loop when their inputs still agree; otherwise they derive as always. Used
// on the event loop only.
class DerivedModLists {
public:
    struct Inputs {
        std::optional<QStringList> enabledModIds;
        // Known once the compatibility was first derived: its file content and game version.
        bool compatibilityInputsKnown = false;
        std::optional<EnabledMods> enabledModsFile;
        std::optional<QString> starsectorVersion;
        bool any() const { return enabledModIds || compatibilityInputsKnown; }
    };
    struct Lists {
        QList<ModVariant> variants;
        Inputs inputs;
        QList<Mod> mods;
        // The enabled variants of `mods`, in load order.
        QList<ModVariant> enabledVariants;
        QHash<QString, DependencyCheck> compatibility;
    };

    // What the providers last derived from.
    const Inputs& lastInputs() const { return inputs_; }
    void rememberModsInputs(const QStringList& enabledModIds) { inputs_.enabledModIds = enabledModIds; }
    void rememberCompatibilityInputs(const std::optional<EnabledMods>& enabledModsFile,
                                     const std::optional<QString>& starsectorVersion) {
        inputs_.compatibilityInputsKnown = true;
        inputs_.enabledModsFile = enabledModsFile;
        inputs_.starsectorVersion = starsectorVersion;
    }

    // The lists derived for these very variants (the same data, not only equal ones), or none.
    void offer(Lists lists) { lists_ = std::move(lists); }
    void withdraw() { lists_.reset(); }
    const Lists* offered() const { return lists_ ? &*lists_ : nullptr; }

    std::optional<QList<Mod>> modsFor(const QList<ModVariant>& variants, const QStringList& enabledModIds) const;
    // The enabled variants of these very mods (the list offered, as the mods' provider gave it).
    std::optional<QList<ModVariant>> enabledVariantsFor(const QList<Mod>& mods) const;
    std::optional<QHash<QString, DependencyCheck>> compatibilityFor(
        const QList<ModVariant>& variants, const std::optional<EnabledMods>& enabledModsFile,
        const std::optional<QString>& starsectorVersion) const;

private:
    bool offeredFor(const QList<ModVariant>& variants) const {
        return lists_ && !variants.isEmpty() && lists_->variants.constData() == variants.constData() &&
               lists_->variants.size() == variants.size();
    }

    Inputs inputs_;
    std::optional<Lists> lists_;
};

// Derives what the inputs allow, on the calling (worker) thread.
DerivedModLists::Lists deriveModLists(QList<ModVariant> variants, DerivedModLists::Inputs inputs);
