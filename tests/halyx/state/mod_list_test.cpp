/*
 * Checks how the installed variants and the enabled mods file are turned into mods, enabled
 * variants and compatibility results. The fixture tests load a game folder into a container,
 * change one input (the file, the game version or a descriptor's name) and read the derived
 * providers again. They begin with loadAll, because most of those reads do not wait. The plain
 * tests call the functions on variants made in memory and look at grouping, order, comparison by
 * field and shared data.
 */
#include "halyx/state/mod_list.h"

#include "mod_state_test_support.h"

#include <QFileInfo>

namespace {

class ModListTest : public ModStateFixture {
protected:
    // The game is configured before the scan and the enabled ids are asked for. Both inputs are in
    // place afterwards, so a test can read the derived providers without waiting.
    void loadAll() {
        configureGame();
        scannedVariants();
        loadedEnabledIds();
    }
    // Keeps the provider's order, so comparing with a list checks the sorting as well as the
    // selection.
    QStringList enabledFolderNames() {
        QStringList names;
        for (const ModVariant& variant : container->read(enabledModVariants)) {
            names.append(QFileInfo(variant.modFolder).fileName());
        }
        return names;
    }
    // Looks up by folder, because two versions of a mod share its id. The folder leads to the
    // variant, and the variant's zuliId is the key in the compatibility map. The result refers to
    // the map's own entry, so use it before an input changes.
    const DependencyCheck& checkOf(const QString& folderName) {
        for (const ModVariant& variant : currentVariants()) {
            if (QFileInfo(variant.modFolder).fileName() == folderName) {
                const auto& checks = container->read(modCompatibility);
                const auto found = checks.constFind(variant.zuliId());
                if (found != checks.cend()) return found.value();
            }
        }
        ADD_FAILURE() << "no compatibility for " << folderName.toStdString();
        // Static because a reference to it is returned. The caller can go on with an empty check
        // after the failure has been recorded.
        static const DependencyCheck none;
        return none;
    }
    // One kind for each dependency, in the order of the checks; a mod without dependencies gives
    // an empty list.
    QList<ModDependencySatisfiedState::Kind> dependencyKinds(const QString& folderName) {
        QList<ModDependencySatisfiedState::Kind> kinds;
        for (const ModDependencyCheckResult& result : checkOf(folderName).dependencyChecks) {
            kinds.append(result.satisfiedAmount.kind);
        }
        return kinds;
    }
    static QString folderOf(const std::optional<ModVariant>& variant) {
        return variant ? QFileInfo(variant->modFolder).fileName() : QStringLiteral("(none)");
    }
};

using DependencyKind = ModDependencySatisfiedState::Kind;

// Makes a variant in memory; the folder is only a text and need not exist. With active false it
// stands for an installed version whose descriptor is switched off.
ModVariant variant(const char* id, const char* version, const char* folder, bool active = true) {
    ModVariant made;
    made.modInfo.id = QLatin1String(id);
    made.modInfo.version = Version::parse(QLatin1String(version));
    made.modFolder = QStringLiteral("/mods/") + QLatin1String(folder);
    made.hasNonBrickedModInfo = active;
    return made;
}

}  // namespace

TEST_F(ModListTest, TheDerivedValuesFollowTheEnabledModsFileAndTheInstalledVariants) {
    loadAll();

    // Read leniently: a comment and an unquoted id.
    EXPECT_EQ(waitForTask(container->future(enabledModIds)),
              (QStringList{QStringLiteral("lw_lazylib"), QStringLiteral("MagicLib"), QStringLiteral("zeta"),
                           QStringLiteral("yuzu"), QStringLiteral("missing_mod")}));

    // The this-> is needed: the new local mods is already in scope inside its own initializer and
    // would hide the fixture's provider.
    const QList<Mod> mods = container->read(this->mods);
    QStringList ids;
    QList<bool> enabledInGame;
    for (const Mod& mod : mods) {
        ids.append(mod.id());
        enabledInGame.append(mod.isEnabledInGame());
    }
    // There is no record for missing_mod: the file enables it, but records are made from installed
    // variants only.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("lw_lazylib"), QStringLiteral("MagicLib"), QStringLiteral("nexerelin"),
                                QStringLiteral("vic"), QStringLiteral("yuzu"), QStringLiteral("zeta")}));
    // nexerelin and vic, at positions 2 and 3, are not among the enabled ids above.
    EXPECT_EQ(enabledInGame, (QList<bool>{true, true, false, false, true, true}));
    // Both versions of a mod in one record, in scan order; a mod enabled in the game whose
    // only variant is disabled has no enabled variant.
    ASSERT_EQ(mods[5].modVariants().size(), 2);
    EXPECT_EQ(folderOf(mods[5].modVariants()[0]), QStringLiteral("Zeta-1.0"));
    EXPECT_EQ(folderOf(mods[5].findFirstEnabled()), QStringLiteral("Zeta-1.0"));
    EXPECT_FALSE(mods[4].findFirstEnabled().has_value());

    // In the variants' natural order: by version.
    EXPECT_EQ(enabledFolderNames(),
              (QStringList{QStringLiteral("Zeta-1.0"), QStringLiteral("MagicLib"), QStringLiteral("LazyLib")}));
    EXPECT_TRUE(container->notifier(modVariants).hasLoaded());
}

TEST_F(ModListTest, CompatibilityJudgesGameVersionsAndDependencies) {
    loadAll();
    // One result for each variant, not for each mod: six mods, with zeta counted twice.
    EXPECT_EQ(container->read(modCompatibility).size(), 7);

    struct Expected {
        const char* folder;
        GameCompatibility game;
        QList<DependencyKind> dependencies;
    };
    const Expected table[] = {
        {"LazyLib", GameCompatibility::perfectMatch, {}},
        {"MagicLib", GameCompatibility::perfectMatch, {DependencyKind::satisfied}},
        {"Nexerelin", GameCompatibility::perfectMatch, {DependencyKind::satisfied, DependencyKind::satisfied}},
        // Made for 0.97a; GraphicsLib is not installed.
        {"VIC", GameCompatibility::incompatible, {DependencyKind::satisfied, DependencyKind::satisfied, DependencyKind::missing}},
        // Needs MagicLib 2.x; 1.5.1 is installed.
        {"Yuzu", GameCompatibility::incompatible, {DependencyKind::versionInvalid}},
        {"Zeta-1.0", GameCompatibility::perfectMatch, {DependencyKind::satisfied}},
        // Needs Nexerelin 0.13; 0.12.1e is installed (and not enabled: a lower minor wins).
        {"Zeta-2.0", GameCompatibility::perfectMatch, {DependencyKind::versionWarning}},
    };
    for (const Expected& row : table) {
        // Adds the folder to failures reported in this pass, including one recorded inside
        // checkOf.
        SCOPED_TRACE(row.folder);
        EXPECT_EQ(checkOf(QLatin1String(row.folder)).gameCompatibility, row.game);
        EXPECT_EQ(dependencyKinds(QLatin1String(row.folder)), row.dependencies);
    }
    // A check also carries the variant it was judged by. Index 1 is the second of VIC's three
    // dependencies.
    EXPECT_EQ(folderOf(checkOf(QStringLiteral("VIC")).dependencyChecks[1].satisfiedAmount.variant),
              QStringLiteral("MagicLib"));

    // Unknown game version: everything matches.
    container->notifier(gameVersion).set(std::nullopt);
    // The table above had VIC as incompatible. Only the game version has changed since, so this
    // read must see a newly computed result.
    EXPECT_EQ(checkOf(QStringLiteral("VIC")).gameCompatibility, GameCompatibility::perfectMatch);

    // A dependency that is installed but no longer enabled.
    waitForTask(container->notifier(enabledModsFile).disableMod(QStringLiteral("lw_lazylib")));
    // The same dependency was satisfied in the table. It becomes disabled and not missing, because
    // LazyLib's folder is still installed.
    EXPECT_EQ(dependencyKinds(QStringLiteral("MagicLib")), QList<DependencyKind>{DependencyKind::disabled});
    EXPECT_EQ(enabledFolderNames(), (QStringList{QStringLiteral("Zeta-1.0"), QStringLiteral("MagicLib")}));
}

TEST_F(ModListTest, SwitchingAModsVersionReachesTheEnabledVariants) {
    loadAll();
    // A version is switched off by renaming its descriptor, and on by the reverse. A failed rename
    // ends the test, as the later checks would say nothing without it.
    ASSERT_TRUE(QFile::rename(modPath(QStringLiteral("Zeta-1.0/mod_info.json")),
                              modPath(QStringLiteral("Zeta-1.0/mod_info.json.disabled"))));
    ASSERT_TRUE(QFile::rename(modPath(QStringLiteral("Zeta-2.0/mod_info.json.disabled")),
                              modPath(QStringLiteral("Zeta-2.0/mod_info.json"))));
    // These copies still carry the state from before the renames; they tell the reload which
    // variants to look at again.
    QList<ModVariant> zeta;
    for (const ModVariant& variant : currentVariants()) {
        if (variant.modInfo.id == QLatin1String("zeta")) zeta.append(variant);
    }
    // Same zuliIds as before: only the descriptors' names changed.
    waitForTask(container->notifier(modVariants).reloadModVariants(zeta));
    // The switch also moves zeta in the list: its 1.0 sorted before MagicLib's 1.5.1, and its 2.0
    // sorts after it.
    EXPECT_EQ(enabledFolderNames(),
              (QStringList{QStringLiteral("MagicLib"), QStringLiteral("Zeta-2.0"), QStringLiteral("LazyLib")}));
}

TEST(ModListFunctions, ModsGroupVariantsByIdInOrderOfFirstAppearance) {
    const QList<ModVariant> variants = {variant("b", "1.0", "B1"), variant("a", "2.0", "A2"),
                                        variant("b", "2.0", "B2", false), variant("c", "1.0", "C")};
    // The ids first appear as b, a, c, and that is the order of the mods. The second b joins the
    // first record although a stands between them and B2 is switched off.
    const QList<Mod> mods = getModsFromVariants(variants, {QStringLiteral("b"), QStringLiteral("c")});
    ASSERT_EQ(mods.size(), 3);
    EXPECT_EQ(mods[0].id(), QStringLiteral("b"));
    EXPECT_EQ(mods[0].modVariants().size(), 2);
    EXPECT_EQ(mods[0].modVariants()[1].modFolder, QStringLiteral("/mods/B2"));
    EXPECT_EQ(mods[1].id(), QStringLiteral("a"));
    EXPECT_FALSE(mods[1].isEnabledInGame());
    EXPECT_TRUE(mods[2].isEnabledInGame());

    // A field change that keeps the zuliId is still a different list.
    QList<ModVariant> switched = variants;
    // The two versions of b exchange their flags. Writing to the copied list detaches it, so
    // variants keeps the old flags for the comparison.
    switched[0].hasNonBrickedModInfo = false;
    switched[2].hasNonBrickedModInfo = true;
    // Equality does not see the flags, so a change test built on == would miss a switch of
    // versions. The two functions below do see it.
    EXPECT_EQ(switched, variants);
    EXPECT_FALSE(sameVariantsInEveryField(switched, variants));
    EXPECT_FALSE(sameModsInEveryField(getModsFromVariants(switched, {}), getModsFromVariants(variants, {})));
    EXPECT_TRUE(sameModsInEveryField(getModsFromVariants(variants, {}), getModsFromVariants(variants, {})));
}

// A new scan that finds what is already held keeps the held copies: the same list when every
// variant agrees, else the held copy of each variant that agrees in every field.
TEST(ModListFunctions, AListSharesTheHeldCopiesOfTheVariantsThatAgreeInEveryField) {
    const QList<ModVariant> held = {variant("a", "1.0", "A"), variant("b", "1.0", "B"), variant("c", "1.0", "C")};
    // Built apart from held, so the contents are equal but the storage is not. Equal data pointers
    // after the call show that the held list itself came back.
    QList<ModVariant> same = {variant("a", "1.0", "A"), variant("b", "1.0", "B"), variant("c", "1.0", "C")};
    EXPECT_EQ(sharingHeldVariants(held, same).constData(), held.constData());

    // The order differs from held, so a match by position would fail. Against held, c gets another
    // flag below, b has a new version, a is unchanged and d is new.
    QList<ModVariant> changed = {variant("c", "1.0", "C"), variant("b", "2.0", "B"), variant("a", "1.0", "A"),
                                 variant("d", "1.0", "D")};
    changed[0].hasNonBrickedModInfo = false;
    const QList<ModVariant> shared = sharingHeldVariants(held, changed);
    // Sharing may change only where the data is stored: contents and order must be those of the
    // new scan.
    ASSERT_TRUE(sameVariantsInEveryField(shared, changed));
    // Only "A" agrees in every field: a moved descriptor, a new version or a new folder does not.
    EXPECT_EQ(shared[2].modFolder.constData(), held[0].modFolder.constData());
    EXPECT_EQ(shared[2].modInfo.id.constData(), held[0].modInfo.id.constData());
    // The folder text of c is the same in both lists, so only the storage can show that the held
    // copy was not used.
    EXPECT_NE(shared[0].modFolder.constData(), held[2].modFolder.constData());
    EXPECT_NE(shared[1].modFolder.constData(), held[1].modFolder.constData());
    EXPECT_EQ(shared[3].modFolder, QStringLiteral("/mods/D"));

    // With nothing held, there is nothing to share and the new variants must all come through.
    EXPECT_TRUE(sharingHeldVariants({}, changed).size() == changed.size());
}

TEST(ModListFunctions, EnabledVariantsComeInTheOrderTheVariantsThemselvesCompareIn) {
    // Version checker versions first where both have one, then the descriptors' versions (a
    // missing one last), then the texts; equal ones keep their order.
    struct Case {
        // A null version stands for a descriptor without one, and a null checker for a variant
        // without version checker information.
        const char* id;
        const char* version;
        const char* checker;
    };
    // c and d both have a checker version and are compared as 2.0 and 1.5; b has none, so b and c
    // are compared as 1.9 and 1.9. The rule depends on the pair, so pairs can form a ring: k is
    // before j by checker, j before b by version, and b before k because k has no version. The
    // outcome can then depend on the starting order, so both lists must be filled in the same
    // order.
    const Case cases[] = {{"a", "1.10", nullptr},  {"b", "1.9", nullptr},      {"c", "1.9", "2.0"},
                          {"d", "1.0", "1.5"},     {"e", nullptr, nullptr},    {"f", "1.0a", nullptr},
                          {"g", "1.0-RC2", "3"},   {"h", "1.0-rc10", nullptr}, {"i", "1.9", nullptr},
                          {"j", "0.9.1", "0.9.1"}, {"k", nullptr, "0.1"},      {"l", "v2", nullptr}};
    QList<Mod> mods;
    std::vector<ModVariant> expected;
    for (const Case& c : cases) {
        ModVariant made = variant(c.id, "1.0", c.id);
        made.modInfo.version = c.version ? std::optional(Version::parse(QLatin1String(c.version))) : std::nullopt;
        if (c.checker) {
            VersionCheckerInfo checker;
            // The whole version text goes into the first part; the other two stay null.
            checker.modVersion = VersionObject{Json(c.checker), Json(), Json()};
            made.versionCheckerInfo = checker;
        }
        // Each case is an enabled mod of its own with one active variant, so none is filtered out
        // and only the order can differ.
        mods.append(Mod(made.modInfo.id, true, {made}));
        expected.push_back(made);
    }
    // The wanted order comes from compareTo itself, so the check is that enabledModVariantsOf
    // agrees with it, whatever way it sorts.
    stableSortByComparison(expected, [](const ModVariant& a, const ModVariant& b) { return a.compareTo(b); });
    QStringList wanted;
    for (const ModVariant& made : expected) wanted.append(made.modInfo.id);
    QStringList got;
    for (const ModVariant& made : enabledModVariantsOf(mods)) got.append(made.modInfo.id);
    EXPECT_EQ(got, wanted);
}

TEST(ModListFunctions, ZuliIdsAreSortedAndTheSameListWhileTheSetStaysTheSame) {
    // Remembers its last list between updates, so the calls below depend on one another.
    ZuliIdList zuliIds;
    const QList<ModVariant> variants = {variant("b", "1.0", "B"), variant("a", "1.0", "A")};
    const QStringList first = zuliIds.update(variants);
    // Sorted, so a comes first although b was given first.
    EXPECT_EQ(first, (QStringList{variants[1].zuliId(), variants[0].zuliId()}));

    // Another order of the same variants: the very same list (shared data).
    const QStringList second = zuliIds.update({variants[1], variants[0]});
    // An equality check would also pass for an equal new list; only shared storage shows that the
    // old one was reused.
    EXPECT_TRUE(second.isSharedWith(first));
    const QStringList third = zuliIds.update({variants[0]});
    EXPECT_FALSE(third.isSharedWith(first));
    EXPECT_EQ(third.size(), 1);
}

TEST(ModListFunctions, NoCompatibilityIsKnownWhileTheEnabledModsAreNot) {
    // Without a value the enabled mods are not known yet, and no variant is judged. An empty
    // EnabledMods is a known state in which nothing is enabled, so the one variant gets its
    // result.
    EXPECT_TRUE(computeModCompatibility({variant("a", "1.0", "A")}, std::nullopt, QStringLiteral("0.98a")).isEmpty());
    EXPECT_EQ(computeModCompatibility({variant("a", "1.0", "A")}, EnabledMods{}, QStringLiteral("0.98a")).size(), 1);
}
