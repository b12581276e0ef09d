#include "mod_profiles/mod_profile.h"

#include <gtest/gtest.h>

namespace {

// Each profile record as written to the profiles file and as printed, so that a changed key,
// order, null or text form shows.
TEST(ModProfileJsonTextTest, ProfileRecordsKeepTheirWrittenAndPrintedForms) {
    const ShallowModVariant variant{.modId = QStringLiteral("alpha"),
                                    .modName = QStringLiteral("Alpha"),
                                    .zuliVariantId = QStringLiteral("alpha-1.2-99"),
                                    .version = Version::parse(QStringLiteral("1.2.3a"))};
    const ShallowModVariant bare{.modId = QStringLiteral("beta"), .zuliVariantId = QStringLiteral("beta-null-1")};
    ModProfile profile;
    profile.id = QStringLiteral("6f1c5c43-9a4e-4c2a-8d0e-1f2b3c4d5e6f");
    profile.name = QStringLiteral("Main");
    profile.description = QStringLiteral("about Main");
    profile.sortOrder = 3;
    profile.enabledModVariants = {variant, bare};
    profile.dateCreated = QDateTime::fromMSecsSinceEpoch(1709288430456LL, Qt::UTC);
    ModProfile empty;
    const ModProfiles profiles{{profile, empty}};

    const struct {
        const char* record;
        Json json;
        QString text;
        const char* jsonText;
        const char* printed;
    } cases[] = {
        {"variant", toJson(variant), variant.toString(),
         R"({"modId":"alpha","modName":"Alpha","zuliVariantId":"alpha-1.2-99","version":"1.2.3a"})",
         R"(ShallowModVariant{modId: alpha, modName: Alpha, zuliVariantId: alpha-1.2-99, version: 1.2.3a})"},
        {"bare variant", toJson(bare), bare.toString(),
         R"({"modId":"beta","modName":null,"zuliVariantId":"beta-null-1","version":null})",
         R"(ShallowModVariant{modId: beta, modName: null, zuliVariantId: beta-null-1, version: null})"},
        {"profile", toJson(profile), profile.toString(),
         R"({"id":"6f1c5c43-9a4e-4c2a-8d0e-1f2b3c4d5e6f","name":"Main","description":"about Main","sortOrder":3,"enabledModVariants":[{"modId":"alpha","modName":"Alpha","zuliVariantId":"alpha-1.2-99","version":"1.2.3a"},{"modId":"beta","modName":null,"zuliVariantId":"beta-null-1","version":null}],"dateCreated":"2024-03-01T10:20:30.456Z","dateModified":null})",
         R"(ModProfile{id: 6f1c5c43-9a4e-4c2a-8d0e-1f2b3c4d5e6f, name: Main, description: about Main, sortOrder: 3, enabledModVariants: [ShallowModVariant{modId: alpha, modName: Alpha, zuliVariantId: alpha-1.2-99, version: 1.2.3a}, ShallowModVariant{modId: beta, modName: null, zuliVariantId: beta-null-1, version: null}], dateCreated: 2024-03-01T10:20:30.456Z, dateModified: null})"},
        {"profiles", toJson(profiles), profiles.toString(),
         R"({"modProfiles":[{"id":"6f1c5c43-9a4e-4c2a-8d0e-1f2b3c4d5e6f","name":"Main","description":"about Main","sortOrder":3,"enabledModVariants":[{"modId":"alpha","modName":"Alpha","zuliVariantId":"alpha-1.2-99","version":"1.2.3a"},{"modId":"beta","modName":null,"zuliVariantId":"beta-null-1","version":null}],"dateCreated":"2024-03-01T10:20:30.456Z","dateModified":null},{"id":"","name":"","description":"","sortOrder":0,"enabledModVariants":[],"dateCreated":null,"dateModified":null}]})",
         R"(ModProfiles{modProfiles: [ModProfile{id: 6f1c5c43-9a4e-4c2a-8d0e-1f2b3c4d5e6f, name: Main, description: about Main, sortOrder: 3, enabledModVariants: [ShallowModVariant{modId: alpha, modName: Alpha, zuliVariantId: alpha-1.2-99, version: 1.2.3a}, ShallowModVariant{modId: beta, modName: null, zuliVariantId: beta-null-1, version: null}], dateCreated: 2024-03-01T10:20:30.456Z, dateModified: null}, ModProfile{id: , name: , description: , sortOrder: 0, enabledModVariants: [], dateCreated: null, dateModified: null}]})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.json.dump(), c.jsonText) << c.record;
        EXPECT_EQ(c.text.toStdString(), c.printed) << c.record;
    }
}

}  // namespace
