/*
 * Wraps profile and settings state in three callbacks for a selector. They read the container when
 * called, so a caller sees the current values and nothing is cached here.
 */
#include "mod_profiles/ui/mod_profile_selector_source.h"

#include "halyx/settings/app_settings_notifier.h"
#include "mod_profiles/mod_profile_manager.h"
#include "mod_profiles/ui/mod_profile_activation_dialog.h"

ToolbarProfileSource modProfileSelectorSource(ProviderContainer& container, QPointer<QWidget> context) {
    // The callbacks hold this bare pointer, so the container must outlive the returned source.
    ProviderContainer* owner = &container;
    return ToolbarProfileSource{
        .profiles = [owner]() -> std::optional<QList<ToolbarProfile>> {
            const AsyncValue<ModProfiles>& value = owner->read(modProfilesProvider);
            // No value means the profiles are not available yet, which differs from an empty list.
            if (!value.hasValue()) return std::nullopt;
            QList<ToolbarProfile> profiles;
            for (const ModProfile& profile : value.valueOrNull()->modProfiles) {
                profiles.append({profile.id, profile.name, int(profile.enabledModVariants.size())});
            }
            return profiles;
        },
        .activeProfileId = [owner] { return owner->read(appSettings).activeModProfileId; },
        .showActivateDialog =
            [owner, context](const QString& profileId) {
                const AsyncValue<ModProfiles>& value = owner->read(modProfilesProvider);
                if (!value.hasValue()) return;
                for (const ModProfile& profile : value.valueOrNull()->modProfiles) {
                    // An id that matches no stored profile opens nothing.
                    if (profile.id == profileId) showActivateDialog(*owner, profile, context.data());
                }
            },
    };
}
