/*
 * Builds one set of mod profile records, from single variants up to whole lists, and compares each
 * with its exact JSON and, where one is given, its exact printed text. The small records are
 * reused inside the larger ones, so a change to a variant's form also shows in the rows for the
 * profile and the profile list. Sparse records sit beside filled ones to fix how missing values
 * are written. All rows go to expectRecordTexts in a single call.
 */
#include "mod_profiles/mod_profile.h"
#include "mod_profiles/profile_activation_journal.h"
#include "mod_profiles/shared_mod_list.h"

#include "support/record_text_check.h"

#include <gtest/gtest.h>

namespace {

// Each profile record as written to the profiles file and as printed, so that a changed key,
// order, null or text form shows.
TEST(ModProfileJsonTextTest, ProfileRecordsKeepTheirWrittenAndPrintedForms) {
    // The version ends in a letter so that the text form must give back 1.2.3a in full and not
    // just the numeric parts.
    const ShallowModVariant variant{.modId = QStringLiteral("alpha"),
                                    .modName = QStringLiteral("Alpha"),
                                    .zuliVariantId = QStringLiteral("alpha-1.2-99"),
                                    .version = Version::parse(QStringLiteral("1.2.3a"))};
    // The name and version are left out of the initializer and so stay empty; the expected JSON
    // still has both keys, with null as their value, instead of dropping them.
    const ShallowModVariant bare{.modId = QStringLiteral("beta"), .zuliVariantId = QStringLiteral("beta-null-1")};
    ModProfile profile;
    profile.id = QStringLiteral("6f1c5c43-9a4e-4c2a-8d0e-1f2b3c4d5e6f");
    profile.name = QStringLiteral("Main");
    profile.description = QStringLiteral("about Main");
    profile.sortOrder = 3;
    // The order matters: both expected forms list alpha before beta, so reordering the variants on
    // output would fail the row.
    profile.enabledModVariants = {variant, bare};
    // This is 2024-03-01T10:20:30.456Z. The milliseconds are not zero, so cutting them off would
    // show, and the modified date is left unset to cover a null date in the same record.
    profile.dateCreated = QDateTime::fromMSecsSinceEpoch(1709288430456LL, Qt::UTC);
    // A default profile is written with empty strings for id, name and description, 0 for the sort
    // order and an empty array, while its two dates are null.
    ModProfile empty;
    const ModProfiles profiles{{profile, empty}};
    // The shared form names its keys differently: the JSON uses variantId and versionName, while
    // the printed text says zuliVariantId and versionName. Making the two agree would break one of
    // the expected texts.
    const SharedModVariant shared{QStringLiteral("alpha"), std::nullopt, QStringLiteral("alpha-1.2-99"),
                                  Version::parse(QStringLiteral("1.2"))};
    // The last argument ends up as dateModified and the one before it as dateCreated, as the
    // expected text shows with a null creation date and a filled modified date. Swapping them
    // would fail the row.
    const SharedModList list = SharedModList::create(QStringLiteral("l"), QStringLiteral("List"), std::nullopt,
                                                     {shared}, std::nullopt, profile.dateCreated);
    // previousProfileId is not set and must appear as null in the JSON, as must the step's empty
    // toVariantId; fromVariantId is filled, so a step shows both cases.
    const ProfileActivationJournal journal{.profileId = QStringLiteral("p"),
                                           .profileName = QStringLiteral("Main"),
                                           .steps = {ProfileActivationStep{.modId = QStringLiteral("alpha"),
                                                                           .changeType = QStringLiteral("swap"),
                                                                           .fromVariantId = QStringLiteral("alpha-1"),
                                                                           .toVariantId = std::nullopt}}};

    // Each row holds a label, the actual JSON, the actual printed text, then the expected JSON and
    // the expected printed text. The journal row passes an empty string on both printed sides, so
    // only its JSON is really compared. When a record gains a key, its own row and the rows of the
    // records that contain it need the new text.
    expectRecordTexts({
        {"variant", toJson(variant), variant.toString(),
         R"({"modId":"alpha","modName":"Alpha","zuliVariantId":"alpha-1.2-99","version":"1.2.3a"})",
         R"(ShallowModVariant{modId: alpha, modName: Alpha, zuliVariantId: alpha-1.2-99, version: 1.2.3a})"},
        {"bare variant", toJson(bare), bare.toString(),
         R"({"modId":"beta","modName":null,"zuliVariantId":"beta-null-1","version":null})",
         R"(ShallowModVariant{modId: beta, modName: null, zuliVariantId: beta-null-1, version: null})"},
        {"profile", toJson(profile), profile.toString(),
         R"({"id":"6f1c5c43-9a4e-4c2a-8d0e-1f2b3c4d5e6f","name":"Main","description":"about Main","sortOrder":3,"enabledModVariants":[{"modId":"alpha","modName":"Alpha","zuliVariantId":"alpha-1.2-99","version":"1.2.3a"},{"modId":"beta","modName":null,"zuliVariantId":"beta-null-1","version":null}],"dateCreated":"2024-03-01T10:20:30.456Z","dateModified":null})",
         R"(ModProfile{id: 6f1c5c43-9a4e-4c2a-8d0e-1f2b3c4d5e6f, name: Main, description: about Main, sortOrder: 3, enabledModVariants: [ShallowModVariant{modId: alpha, modName: Alpha, zuliVariantId: alpha-1.2-99, version: 1.2.3a}, ShallowModVariant{modId: beta, modName: null, zuliVariantId: beta-null-1, version: null}], dateCreated: 2024-03-01T10:20:30.456Z, dateModified: null})"},
        {"shared variant", toJson(shared), shared.toString(),
         R"({"modId":"alpha","modName":null,"variantId":"alpha-1.2-99","versionName":"1.2"})",
         R"(SharedModVariant{modId: alpha, modName: null, zuliVariantId: alpha-1.2-99, versionName: 1.2})"},
        {"shared list", toJson(list), list.toString(),
         R"({"id":"l","name":"List","description":null,"mods":[{"modId":"alpha","modName":null,"variantId":"alpha-1.2-99","versionName":"1.2"}],"dateCreated":null,"dateModified":"2024-03-01T10:20:30.456Z"})",
         R"(SharedModList{id: l, name: List, description: null, mods: [SharedModVariant{modId: alpha, modName: null, zuliVariantId: alpha-1.2-99, versionName: 1.2}], dateCreated: null, dateModified: 2024-03-01T10:20:30.456Z})"},
        {"empty shared list", toJson(SharedModList{}), SharedModList{}.toString(),
         R"({"id":null,"name":null,"description":null,"mods":[],"dateCreated":null,"dateModified":null})",
         R"(SharedModList{id: null, name: null, description: null, mods: [], dateCreated: null, dateModified: null})"},
        {"activation journal", toJson(journal), QString(),
         R"({"profileId":"p","profileName":"Main","previousProfileId":null,"steps":[{"modId":"alpha","changeType":"swap","fromVariantId":"alpha-1","toVariantId":null}]})",
         ""},
        {"profiles", toJson(profiles), profiles.toString(),
         R"({"modProfiles":[{"id":"6f1c5c43-9a4e-4c2a-8d0e-1f2b3c4d5e6f","name":"Main","description":"about Main","sortOrder":3,"enabledModVariants":[{"modId":"alpha","modName":"Alpha","zuliVariantId":"alpha-1.2-99","version":"1.2.3a"},{"modId":"beta","modName":null,"zuliVariantId":"beta-null-1","version":null}],"dateCreated":"2024-03-01T10:20:30.456Z","dateModified":null},{"id":"","name":"","description":"","sortOrder":0,"enabledModVariants":[],"dateCreated":null,"dateModified":null}]})", R"(ModProfiles{modProfiles: [ModProfile{id: 6f1c5c43-9a4e-4c2a-8d0e-1f2b3c4d5e6f, name: Main, description: about Main, sortOrder: 3, enabledModVariants: [ShallowModVariant{modId: alpha, modName: Alpha, zuliVariantId: alpha-1.2-99, version: 1.2.3a}, ShallowModVariant{modId: beta, modName: null, zuliVariantId: beta-null-1, version: null}], dateCreated: 2024-03-01T10:20:30.456Z, dateModified: null}, ModProfile{id: , name: , description: , sortOrder: 0, enabledModVariants: [], dateCreated: null, dateModified: null}]})"},
    });
}

}  // namespace
