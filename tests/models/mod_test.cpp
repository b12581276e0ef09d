/*
 * Covers the lookups a Mod offers over its variants, then the smaller models for the enabled mod
 * list, download progress and results. Mods are built from in-memory variants, with no files on
 * disk, and a helper gives each variant a folder that serves as its label in the expectations. A
 * variant counts as enabled when its mod is enabled in the game and its own mod info is in place,
 * and many of the cases vary these two conditions independently.
 */
#include "models/enabled_mods.h"
#include "models/halyx_download_progress.h"
#include "models/mod.h"
#include "utils/json/record_mapping.h"
#include "models/result.h"
#include "models/standing_variant.h"

#include "models_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A null version leaves the variant without one. Passing false for inPlace sets
// hasNonBrickedModInfo to false, which keeps the variant out of the enabled list even when its mod
// is enabled.
ModVariant folderVariant(const QString& id, const char* version, const QString& folder, bool inPlace = true,
                   std::optional<QString> name = std::nullopt) {
    ModInfo info;
    info.id = id;
    info.name = std::move(name);
    if (version) info.version = Version::parse(QString::fromUtf8(version));
    return ModVariant{info, std::nullopt, folder, inPlace, QStringLiteral("/core")};
}

// Tests compare folders instead of variants because variant equality does not look at the folder,
// so a wrong pick with the same id and version would go unnoticed.
QStringList folders(const QList<ModVariant>& variants) {
    QStringList result;
    for (const ModVariant& v : variants) result.append(v.modFolder);
    return result;
}

std::optional<QString> folderOf(const std::optional<ModVariant>& v) {
    return v ? std::optional<QString>(v->modFolder) : std::nullopt;
}

TEST(ModTest, DerivedVariantsOfAnEnabledMod) {
    // The versions are arranged so that the lookups disagree: 1.0 is first among the enabled, 1.5
    // is the highest enabled, and 2.0 is the highest overall but not enabled.
    const Mod mod(QStringLiteral("m"), true,
                  {folderVariant("m", "1.0", "/old"), folderVariant("m", "2.0", "/bricked", false), folderVariant("m", "1.5", "/mid")});
    EXPECT_EQ(folders(mod.enabledVariants()), (QStringList{"/old", "/mid"}));
    EXPECT_EQ(folderOf(mod.findFirstEnabled()), QStringLiteral("/old"));
    EXPECT_EQ(folderOf(mod.findFirstDisabled()), QStringLiteral("/bricked"));
    EXPECT_EQ(folderOf(mod.findHighestVersion()), QStringLiteral("/bricked"));
    EXPECT_EQ(folderOf(mod.findHighestEnabledVersion()), QStringLiteral("/mid"));
    // An enabled variant wins over a higher disabled one, so the result is 1.0 and not 2.0.
    EXPECT_EQ(folderOf(mod.findFirstEnabledOrHighestVersion()), QStringLiteral("/old"));
    EXPECT_TRUE(mod.isEnabledOnUi());
    EXPECT_TRUE(mod.modVariants()[0].isEnabled({mod}));
    EXPECT_FALSE(mod.modVariants()[1].isEnabled({mod}));
}

// Most mods have every variant enabled: their enabled list is the variant list itself, not a
// second copy of each variant.
TEST(ModTest, AModWhoseVariantsAreAllEnabledSharesThemAsItsEnabledOnes) {
    const Mod all(QStringLiteral("m"), true, {folderVariant("m", "1.0", "/a"), folderVariant("m", "2.0", "/b")});
    EXPECT_EQ(folders(all.enabledVariants()), (QStringList{"/a", "/b"}));
    // Equal data addresses show that both lists use one buffer. constData() reads the address
    // without detaching, so the check itself cannot cause a copy.
    EXPECT_EQ(all.enabledVariants().constData(), all.modVariants().constData());
    const Mod some(QStringLiteral("m"), true,
                   {folderVariant("m", "1.0", "/a", false), folderVariant("m", "2.0", "/b")});
    EXPECT_EQ(folders(some.enabledVariants()), (QStringList{"/b"}));
    // With one variant filtered out the lists differ, so the enabled one needs storage of its own.
    EXPECT_NE(some.enabledVariants().constData(), some.modVariants().constData());
}

TEST(ModTest, ModNotInEnabledModsHasNoEnabledVariants) {
    // With the mod itself off, no variant is enabled, and the fallback goes to the highest
    // version, 3.0 in /b. findHighestEnabledVersion still answers /c: it passes over /b, whose
    // info is not in place, and takes 2.0 over 1.0.
    const Mod mod(QStringLiteral("m"), false, {folderVariant("m", "1.0", "/a"), folderVariant("m", "3.0", "/b", false),
                                               folderVariant("m", "2.0", "/c")});
    EXPECT_TRUE(mod.enabledVariants().isEmpty());
    EXPECT_EQ(mod.findFirstEnabled(), std::nullopt);
    EXPECT_EQ(folderOf(mod.findFirstDisabled()), QStringLiteral("/a"));
    EXPECT_EQ(folderOf(mod.findFirstEnabledOrHighestVersion()), QStringLiteral("/b"));
    EXPECT_EQ(folderOf(mod.findHighestEnabledVersion()), QStringLiteral("/c"));
    EXPECT_FALSE(mod.isEnabledOnUi());
    EXPECT_FALSE(mod.modVariants()[0].isEnabled({mod}));
    // A variant finds its mod in the list it is handed, so an empty list means not enabled and no
    // mod.
    EXPECT_FALSE(mod.modVariants()[0].isEnabled({}));
    EXPECT_EQ(mod.modVariants()[0].mod({mod})->id(), QStringLiteral("m"));
    EXPECT_EQ(mod.modVariants()[0].mod({}), std::nullopt);
}

// On a tie the earlier variant is kept, which makes the result depend on list order. A mod without
// variants yields an empty optional.
TEST(ModTest, EqualVariantsPickTheEarliest) {
    const Mod mod(QStringLiteral("m"), false, {folderVariant("m", "1.0", "/first"), folderVariant("m", "1.0", "/second")});
    EXPECT_EQ(folderOf(mod.findHighestVersion()), QStringLiteral("/first"));
    EXPECT_EQ(Mod().findHighestVersion(), std::nullopt);
}

TEST(ModTest, TheStandingVariantIsTheFirstEnabledOrHighestWithoutACopy) {
    // The rows cover an enabled mod, a disabled one, a tie, a variant without a version, and a mod
    // with no variants, for which the pointer must be null.
    const Mod mods[] = {
        Mod(QStringLiteral("m"), true,
            {folderVariant("m", "1.0", "/old"), folderVariant("m", "2.0", "/bricked", false), folderVariant("m", "1.5", "/mid")}),
        Mod(QStringLiteral("m"), false,
            {folderVariant("m", "1.0", "/a"), folderVariant("m", "3.0", "/b", false), folderVariant("m", "2.0", "/c")}),
        Mod(QStringLiteral("m"), false, {folderVariant("m", "1.0", "/first"), folderVariant("m", "1.0", "/second")}),
        Mod(QStringLiteral("m"), false, {folderVariant("m", nullptr, "/none"), folderVariant("m", "0.1", "/some")}),
        Mod(),
    };
    for (const Mod& mod : mods) {
        const ModVariant* standing = standingVariant(mod);
        // The expected value comes from the copying lookup instead of being spelled out, so the
        // two functions have to agree on every row.
        const std::optional<ModVariant> expected = mod.findFirstEnabledOrHighestVersion();
        ASSERT_EQ(standing != nullptr, expected.has_value());
        if (standing) {
            EXPECT_EQ(standing->modFolder, expected->modFolder);
            // A pointer into the mod itself.
            const QList<ModVariant>& own = mod.enabledVariants().isEmpty() ? mod.modVariants() : mod.enabledVariants();
            // Addresses are compared because an equal variant held somewhere else would satisfy a
            // comparison by value.
            EXPECT_TRUE(std::any_of(own.begin(), own.end(), [&](const ModVariant& v) { return &v == standing; }));
        }
    }
}

// Names compare by character code, so "Beta" comes before "alpha". A mod whose variant has no name
// goes by its id, here "zed".
TEST(ModTest, NamesAndOrder) {
    const Mod named(QStringLiteral("b"), false, {folderVariant("b", "1", "/b", true, QStringLiteral("Beta"))});
    const Mod lowerNamed(QStringLiteral("a"), false, {folderVariant("a", "1", "/a", true, QStringLiteral("alpha"))});
    const Mod unnamed(QStringLiteral("zed"), false, {folderVariant("zed", "1", "/z")});
    EXPECT_EQ(named.name(), QStringLiteral("Beta"));
    EXPECT_EQ(unnamed.name(), QStringLiteral("zed"));
    EXPECT_EQ(named.compareTo(lowerNamed), -1);  // upper case sorts first
    EXPECT_EQ(lowerNamed.compareTo(unnamed), -1);
    EXPECT_EQ(named.compareTo(named), 0);
    EXPECT_EQ(named.compareTo(Mod()), 1);
    EXPECT_EQ(Mod().compareTo(named), 0);
}

TEST(ModTest, CopyWithAndJson) {
    const Mod mod(QStringLiteral("m"), false, {folderVariant("m", "1.0", "/a")});
    // The enabled variants must follow the changed flag in the copy, while the mod it was copied
    // from keeps none.
    const Mod enabled = mod.copyWith({.isEnabledInGame = true});
    EXPECT_EQ(mod.findFirstEnabled(), std::nullopt);
    EXPECT_EQ(folderOf(enabled.findFirstEnabled()), QStringLiteral("/a"));
    EXPECT_NE(mod, enabled);
    EXPECT_EQ(enabled.copyWith({.isEnabledInGame = false}), mod);

    const Json json = toJson(enabled);
    EXPECT_EQ(json.at("id"), Json("m"));
    EXPECT_EQ(json.at("isEnabledInGame"), Json(true));
    const Mod back = Mod::fromJson(json);
    EXPECT_EQ(back, enabled);
    // Checked separately, since equality of the mods would not reveal a lost folder.
    EXPECT_EQ(back.modVariants()[0].modFolder, QStringLiteral("/a"));
}

TEST(EnabledModsTest, ReadWriteAndFilter) {
    // The second "a" is dropped and the first occurrences keep their order on writing. Equality
    // ignores order, so c, b, a matches.
    const EnabledMods enabled = EnabledMods::fromJson(Json::parse(R"({"enabledMods": ["a", "b", "a", "c"]})"));
    EXPECT_EQ(enabled.enabledMods, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(toJson(enabled).dump(), R"({"enabledMods":["a","b","c"]})");
    EXPECT_EQ(enabled, (EnabledMods{{"c", "b", "a"}}));
    EXPECT_NE(enabled, (EnabledMods{{"a", "b"}}));

    const Mod b(QStringLiteral("b"), true, {folderVariant("b", "1", "/b")});
    // Ids with no matching mod are removed: "a" has none and goes, "b" stays.
    EXPECT_EQ((EnabledMods{{"a", "b"}}.filterOutMissingMods({b}).enabledMods), QStringList{"b"});
    // Duplicates are removed on this route as well, not just when reading JSON.
    EXPECT_EQ(enabled.copyWith({.enabledMods = QStringList{"x", "x"}}).enabledMods, QStringList{"x"});
    EXPECT_THROW(EnabledMods::fromJson(Json::object()), MissingParameterException);
}

TEST(HalyxDownloadProgressTest, ProgressPercent) {
    // The result is a fraction from 0 to 1, not a number up to 100: 50 of 200 gives 0.25. More
    // bytes than expected are capped at 1.0, and a total of zero gives 1.0 instead of a division
    // by zero.
    const struct {
        qint64 received;
        qint64 total;
        double percent;
    } cases[] = {{50, 200, 0.25}, {300, 200, 1.0}, {0, 0, 1.0}, {10, 0, 1.0}, {0, 10, 0.0}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ((HalyxDownloadProgress{c.received, c.total, false, std::nullopt}).progressPercent(), c.percent)
            << c.received << "/" << c.total;
    }
}

TEST(HalyxDownloadProgressTest, Json) {
    const HalyxDownloadProgress progress{5, 10, true, QStringLiteral("Extracting")};
    EXPECT_EQ(HalyxDownloadProgress::fromJson(toJson(progress)), progress);
    // Byte counts may arrive as text or as a floating number, and the two left-out fields take
    // false and no text.
    const HalyxDownloadProgress loose = HalyxDownloadProgress::fromJson(Json{{"bytesReceived", "7"}, {"bytesTotal", 9.0}});
    EXPECT_EQ(loose, (HalyxDownloadProgress{7, 9, false, std::nullopt}));
    try {
        // bytesReceived has no default, so leaving it out must throw and name it.
        HalyxDownloadProgress::fromJson(Json{{"bytesTotal", 1}});
        FAIL();
    } catch (const MissingParameterException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Parameter bytesReceived is missing."));
    }
}

TEST(ResultTest, NamedConstructors) {
    EXPECT_TRUE(Result::unmitigatedSuccess().isSuccess());
    EXPECT_TRUE(Result::unmitigatedSuccess().exceptions().isEmpty());
    const Result failure = Result::unmitigatedFailure({std::make_exception_ptr(std::runtime_error("no java"))});
    EXPECT_FALSE(failure.isSuccess());
    EXPECT_EQ(failure.exceptions().size(), 1);
    // A failure without exceptions is still a failure: success is not inferred from an empty
    // exception list.
    EXPECT_FALSE(Result::unmitigatedFailure({}).isSuccess());
}

}  // namespace
