/*
 * Checks that checkModDataIssues reports a mod whose Version Checker data and mod_info.json
 * disagree about the version. Each test builds a variant with both versions through one helper and
 * looks at the list of issues that comes back, which is empty when the two agree or when one of
 * them is absent.
 */
#include "mod_manager/mod_data_issues.h"

#include "version_checker_test_support.h"

#include <gtest/gtest.h>

namespace {

// Without a checker version the variant gets no Version Checker info at all, which is the case of
// a mod that has no .version file.
ModVariant variantWithChecker(const QString& modInfoVersion, const std::optional<VersionObject>& checkerVersion) {
    std::optional<VersionCheckerInfo> checker;
    if (checkerVersion) {
        checker = VersionCheckerInfo{};
        checker->modVersion = checkerVersion;
    }
    return makeVariant(QStringLiteral("issues"), modInfoVersion, checker);
}

}  // namespace

TEST(ModDataIssuesTest, VersionCheckerAndModInfoAreComparedByMeaning) {
    struct Case {
        const char* name;
        QString modInfo;
        std::optional<VersionObject> checker;
        bool issue;
    };
    // The versions are compared part by part and not as text: a patch of 0 and a missing patch,
    // Json(), both equal the "1.2" of mod_info.json, while a minor of 3 against 2 is an issue.
    const Case cases[] = {
        {"1.2.0 against 1.2", QStringLiteral("1.2"), VersionObject{Json(1), Json(2), Json(0)}, false},
        {"same text", QStringLiteral("1.2"), VersionObject{Json(1), Json(2), Json()}, false},
        {"1.3 against 1.2", QStringLiteral("1.2"), VersionObject{Json(1), Json(3), Json()}, true},
        {"no .version file", QStringLiteral("1.2"), std::nullopt, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkModDataIssues(variantWithChecker(c.modInfo, c.checker)).size(), c.issue ? 1 : 0) << c.name;
    }
}

TEST(ModDataIssuesTest, TheIssueNamesBothVersionsAndTheOneInUse) {
    const QList<ModDataIssue> issues =
        checkModDataIssues(variantWithChecker(QStringLiteral("1.2"), VersionObject{Json(1), Json(3), Json()}));
    ASSERT_EQ(issues.size(), 1);
    EXPECT_EQ(issues[0].title, QStringLiteral("This mod's Version Checker says 1.3 but its mod_info.json says 1.2"));
    EXPECT_TRUE(issues[0].description.contains(QStringLiteral("Version Checker version (1.3)")))
        << issues[0].description.toStdString();
}

TEST(ModDataIssuesTest, AVariantWithoutAModInfoVersionHasNoIssue) {
    ModVariant variant = variantWithChecker(QStringLiteral("1.2"), VersionObject{Json(2), Json(0), Json()});
    // Cleared afterwards because the helper takes a version text. The checker's 2.0 then has
    // nothing to be compared with.
    variant.modInfo.version.reset();
    EXPECT_TRUE(checkModDataIssues(variant).isEmpty());
}
