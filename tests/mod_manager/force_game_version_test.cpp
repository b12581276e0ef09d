/*
 * Checks the path from a list of mods to rewritten info files: picking the variants made for
 * another game version, wording the question put to the user, and writing the game's version into
 * the chosen files. The fixture tests build mod folders, start the manager and compare the files
 * before and after, while the prompt test works on variants made by hand. Targets are picked from
 * the loaded list, so a test creates its folders before start() and asks for the mods again after
 * forcing.
 */
#include "mod_manager/force_game_version.h"

#include "mod_manager_test_support.h"
#include "starsector_json/starsector_json_reader.h"

namespace {

const QString forceGame = QStringLiteral("0.98a-RC8");

// Drops the bold flags and joins the runs, so a test can compare the wording without caring where
// one run ends.
QString forcePlainText(const ForceGameVersionPrompt& prompt) {
    QString text;
    for (const ForceTextRun& run : prompt.body) text += run.text;
    return text;
}

class ForceGameVersionTest : public ModManagerFixture {
protected:
    // Three mods: "old1" and "old2" made for 0.95a, "fits" for the game's own version.
    void addThreeMods() {
        // Folder names start with a capital and ids do not: paths on disk use "Old1", lookups in
        // the list use "old1".
        addVariant(QStringLiteral("Old1"), QStringLiteral("mod_info.json"),
                   modInfo(QStringLiteral("old1"), QStringLiteral("1.0"), QStringLiteral("[]"), QStringLiteral("0.95a")));
        addVariant(QStringLiteral("Fits"), QStringLiteral("mod_info.json"),
                   modInfo(QStringLiteral("fits"), QStringLiteral("2.0"), QStringLiteral("[]"), forceGame));
        addVariant(QStringLiteral("Old2"), QStringLiteral("mod_info.json"),
                   modInfo(QStringLiteral("old2"), QStringLiteral("3.0"), QStringLiteral("[]"), QStringLiteral("0.95a")));
        writeEnabledMods({QStringLiteral("old1"), QStringLiteral("fits"), QStringLiteral("old2")});
    }
    QList<Mod> threeMods() {
        // "fits" stands between the other two, so the targets show both that it is left out and
        // that the order of the list is kept.
        return {modById(QStringLiteral("old1")), modById(QStringLiteral("fits")), modById(QStringLiteral("old2"))};
    }
    // Reads the file itself, not the loaded list, so it shows what was really written. A file
    // without the key gives nullopt, which equals no version.
    std::optional<QString> declaredOnDisk(const QString& folder) {
        const Json json = parseStarsectorJson(QString::fromUtf8(readAllBytes(mods + QLatin1Char('/') + folder + QStringLiteral("/mod_info.json"))));
        return json.contains("gameVersion") ? std::optional<QString>(QString::fromStdString(json["gameVersion"].get<std::string>()))
                                            : std::nullopt;
    }
};

TEST_F(ForceGameVersionTest, AListAsksOnlyForTheModsMadeForAnotherVersionAndForcesThose) {
    addThreeMods();
    start();
    // The last argument says whether the game is running.
    const QList<ModVariant> targets = forceGameVersionTargets(threeMods(), forceGame, false);
    ASSERT_EQ(targets.size(), 2);
    EXPECT_EQ(targets[0].modInfo.id, QStringLiteral("old1"));
    EXPECT_EQ(targets[1].modInfo.id, QStringLiteral("old2"));

    const ForceGameVersionPrompt prompt = forceGameVersionPrompt(targets, forceGame);
    EXPECT_TRUE(prompt.canForce);
    EXPECT_EQ(prompt.title, QStringLiteral("Force 2 mods to 0.98a-RC8?"));
    EXPECT_EQ(forcePlainText(prompt),
              QStringLiteral("Simple mods like portrait packs should be fine. Game updates usually don't break mods, but "
                             "it depends on the mod and the game version.\n\n"
                             "- old1 (1.0) is meant for Starsector '0.95a'.\n"
                             "- old2 (3.0) is meant for Starsector '0.95a'.\n\n"
                             "Are you sure you want to modify 2 mod_info.json files to run on 0.98a-RC8?"));
    // The closing question is the last run and the one that has to stand out.
    EXPECT_TRUE(prompt.body.last().bold);

    // The whole content is kept, so that even a rewrite with the same version but other formatting
    // would show.
    const QByteArray fitsBefore = readAllBytes(mods + QStringLiteral("/Fits/mod_info.json"));
    bool after = false;
    // The captured reference lives in the closure and not in the coroutine's frame, so the closure
    // needs a name and must outlive the task. waitForTask finishes before it goes out of scope.
    std::function<QCoro::Task<>()> afterForcing = [&after]() -> QCoro::Task<> {
        after = true;
        co_return;
    };
    waitForTask(forceGameVersions(*container, targets, forceGame, afterForcing));
    EXPECT_EQ(declaredOnDisk(QStringLiteral("Old1")), forceGame);
    EXPECT_EQ(declaredOnDisk(QStringLiteral("Old2")), forceGame);
    EXPECT_EQ(readAllBytes(mods + QStringLiteral("/Fits/mod_info.json")), fitsBefore);
    EXPECT_TRUE(after);
    // threeMods() is called again because the old targets hold the old versions. An empty result
    // shows that the loaded list has the new versions as well as the files.
    EXPECT_TRUE(forceGameVersionTargets(threeMods(), forceGame, false).isEmpty());
}

TEST_F(ForceGameVersionTest, TheChosenVariantIsTheEnabledOneElseTheHighestAndNoneWhileTheGameRuns) {
    addVariant(QStringLiteral("A1"), QStringLiteral("mod_info.json"),
               modInfo(QStringLiteral("amod"), QStringLiteral("1.0"), QStringLiteral("[]"), QStringLiteral("0.95a")));
    // This 2.0 already fits the game. If the highest version were taken for an enabled mod too,
    // amod would drop out of the targets.
    addVariant(QStringLiteral("A2"), QStringLiteral("mod_info.json.disabled"),
               modInfo(QStringLiteral("amod"), QStringLiteral("2.0"), QStringLiteral("[]"), forceGame));
    addVariant(QStringLiteral("B1"), QStringLiteral("mod_info.json"),
               modInfo(QStringLiteral("bmod"), QStringLiteral("1.0"), QStringLiteral("[]"), forceGame));
    // The reverse of amod: the highest version is the one that does not fit, so picking B1 would
    // leave bmod out.
    addVariant(QStringLiteral("B2"), QStringLiteral("mod_info.json"),
               modInfo(QStringLiteral("bmod"), QStringLiteral("2.0"), QStringLiteral("[]"), QStringLiteral("0.95a")));
    // bmod is left out of the enabled list, and that makes it disabled although both of its info
    // files have the active name.
    writeEnabledMods({QStringLiteral("amod")});
    start();
    const QList<Mod> list{modById(QStringLiteral("amod")), modById(QStringLiteral("bmod"))};
    const QList<ModVariant> targets = forceGameVersionTargets(list, forceGame, false);
    ASSERT_EQ(targets.size(), 2);
    // amod's enabled 1.0, though its 2.0 fits; bmod is disabled, so its highest version.
    EXPECT_EQ(targets[0].modFolder, mods + QStringLiteral("/A1"));
    EXPECT_EQ(targets[1].modFolder, mods + QStringLiteral("/B2"));
    // A running game, or a game version that is not known, gives no targets at all.
    EXPECT_TRUE(forceGameVersionTargets(list, forceGame, true).isEmpty());
    EXPECT_TRUE(forceGameVersionTargets(list, std::nullopt, false).isEmpty());
}

TEST(ForceGameVersionPromptText, OneTargetWithoutNamesAndVersionsAndTheErrorWithoutAGameVersion) {
    ModVariant bare;
    // Only the id is set. With no name the id is shown instead, and the missing versions leave
    // gaps in the sentences: "Starsector ," and "()". The angle brackets are there for the HTML
    // check.
    bare.modInfo.id = QStringLiteral("bare<id>");
    const ForceGameVersionPrompt one = forceGameVersionPrompt({bare}, forceGame);
    EXPECT_EQ(one.title, QStringLiteral("Force to 0.98a-RC8?"));
    // One target gives four runs, with the mod's name first and the question last, both bold.
    ASSERT_EQ(one.body.size(), 4);
    EXPECT_EQ(one.body[0], (ForceTextRun{QStringLiteral("bare<id>"), true}));
    EXPECT_EQ(one.body[1].text, QStringLiteral(" was made for Starsector , but you can try running it in 0.98a-RC8.\n"));
    EXPECT_EQ(one.body[3], (ForceTextRun{QStringLiteral("Are you sure you want to modify the 'bare<id>' mod_info.json "
                                                        "file to run on 0.98a-RC8?"),
                                         true}));
    // A name is text, never markup.
    EXPECT_TRUE(forceTextToHtml(one.body).startsWith(QStringLiteral("<b>bare&lt;id&gt;</b> was made")));

    ModVariant second = bare;
    second.modInfo.id = QStringLiteral("other");
    second.modInfo.name = QStringLiteral("Other");
    const ForceGameVersionPrompt many = forceGameVersionPrompt({bare, second}, forceGame);
    // With several targets the lines of all mods share the run after the introduction. The second
    // mod has a name, so "Other" is shown and not its id "other".
    EXPECT_EQ(many.body[1].text, QStringLiteral("- bare<id> () is meant for Starsector ''.\n"
                                                "- Other () is meant for Starsector ''.\n\n"));

    // Without a game version there is nothing to force to, so the prompt turns into an error
    // message that offers no forcing, even though a target was passed.
    const ForceGameVersionPrompt error = forceGameVersionPrompt({bare}, std::nullopt);
    EXPECT_FALSE(error.canForce);
    EXPECT_EQ(error.title, QStringLiteral("Error"));
    EXPECT_EQ(forcePlainText(error), QStringLiteral("Could not determine current Starsector version."));
}

TEST_F(ForceGameVersionTest, AFailureStopsAtItsModReloadsTheListAndSkipsTheRest) {
    addThreeMods();
    // Comes after the failing old2 in the targets, to show that the loop does not go on to it.
    addVariant(QStringLiteral("Old3"), QStringLiteral("mod_info.json"),
               modInfo(QStringLiteral("old3"), QStringLiteral("1.0"), QStringLiteral("[]"), QStringLiteral("0.95a")));
    start();
    // With the automatic reload off, the reload checked at the end can only come from
    // forceGameVersions itself.
    container->notifier(ModState::modVariants).shouldAutomaticallyReloadOnFilesChanged = false;
    // The variants are taken while all three files can still be read, as they would be when the
    // user is shown the question.
    const QList<ModVariant> targets{variantOf(QStringLiteral("old1"), QStringLiteral("1.0")),
                                    variantOf(QStringLiteral("old2"), QStringLiteral("3.0")),
                                    variantOf(QStringLiteral("old3"), QStringLiteral("1.0"))};
    // The second file changed under the list into something that cannot be read.
    const QByteArray broken = "{ \"id\": \"old2\", ";
    // An object that is never closed, so parsing must fail. The bytes are compared later to show
    // that the failed file was left as it was.
    writeFile(QStringLiteral("Starsector/mods/Old2/mod_info.json"), broken);
    const QByteArray thirdBefore = readAllBytes(mods + QStringLiteral("/Old3/mod_info.json"));
    // Only a reload of the whole list finds this one.
    addVariant(QStringLiteral("Late"), QStringLiteral("mod_info.json"), modInfo(QStringLiteral("late"), QStringLiteral("1.0")));

    bool after = false;
    std::function<QCoro::Task<>()> afterForcing = [&after]() -> QCoro::Task<> {
        after = true;
        co_return;
    };
    // The failure reaches the caller through the task. The checks below then cover the three
    // states: done before it, failed, and not reached.
    EXPECT_ANY_THROW(waitForTask(forceGameVersions(*container, targets, forceGame, afterForcing)));
    // What was written before the failure is kept; nothing is rolled back.
    EXPECT_EQ(declaredOnDisk(QStringLiteral("Old1")), forceGame);
    EXPECT_EQ(readAllBytes(mods + QStringLiteral("/Old2/mod_info.json")), broken);
    EXPECT_EQ(readAllBytes(mods + QStringLiteral("/Old3/mod_info.json")), thirdBefore);
    EXPECT_FALSE(after);
    bool reloaded = false;
    for (const ModVariant& variant : variants()) reloaded = reloaded || variant.modInfo.id == QStringLiteral("late");
    EXPECT_TRUE(reloaded);
    // The loaded list agrees with the file that was changed before the failure, not just with the
    // state from start().
    EXPECT_EQ(variantOf(QStringLiteral("old1"), QStringLiteral("1.0")).modInfo.gameVersion, forceGame);
}

}  // namespace
