/*
 * Runs the game paths controller against real folders in a per-test directory. Most tests first
 * store a settings file, then call a toggle, update or submit method, and compare the derived
 * state a panel would show with the settings that were saved. The store has to come before the
 * first read through the container, because that first build is what reads the file. Two tests
 * replace the folder check with promises they answer themselves, so they decide the order of the
 * answers. The tests at the end need no container: they cover the text-field helper and the JSON
 * and printed forms of the state records.
 */
#include "halyx/settings/game_paths_setup_controller.h"

#include "halyx/settings/game_paths_test_support.h"
#include "support/record_text_check.h"

#include <QDir>
#include <QPromise>

#include <gtest/gtest.h>

#include <map>

using namespace std::chrono_literals;

// Failure messages show the state by its text form.
inline void PrintTo(const GamePathsSetupState& state, std::ostream* out) { *out << state.toString().toStdString(); }
// GoogleTest finds these printers by argument-dependent lookup, so they stand at global scope
// beside the state types and not in the unnamed namespace below.
inline void PrintTo(const CustomPathFieldState& state, std::ostream* out) { *out << state.toString().toStdString(); }

namespace {

// Both accessors use the fixture's one container, so a state read after a controller call sees
// what that call changed. Tests that need a second build or another controller make a container of
// their own.
class GamePathsSetupControllerTest : public GamePathsTestBase {
protected:
    // Makes an empty folder with no launcher and no core data, so it exists but does not pass as a
    // game folder. The result is path() as it is, not normalised as in pathsGameFolder. Calling it
    // again for an existing folder is harmless.
    QString pathsFolder(const QString& name) {
        QDir().mkpath(path(name));
        return path(name);
    }
    GamePathsSetupController& controller() { return container.notifier(gamePathsControllerProvider); }
    GamePathsSetupState state() { return container.read(gamePathsControllerProvider); }
};

TEST_F(GamePathsSetupControllerTest, TheStateIsDerivedFromTheSettings) {
    const QString game = pathsGameFolder(QStringLiteral("game"));
    pathsStore([&](Settings& s) {
        // The extra "/./" has to vanish: the text expected below is the plain folder, so a stored
        // game folder is shown in normalised form.
        s.gameDir = game + QStringLiteral("/./");
        s.modsDir = game + QStringLiteral("/mods");
        s.customSavesPath = path(QStringLiteral("nowhere"));  // stored while its override is off
    });

    const GamePathsSetupState paths = state();
    EXPECT_EQ(paths.gamePathText, game);
    EXPECT_TRUE(paths.gamePathExists);
    // The four values are the switch, the path derived from the game folder, the stored custom
    // path and the existence flag. Here no launcher was stored, so the third is empty while the
    // second still names the script in the game folder.
    EXPECT_EQ(paths.customExecutablePathState,
              (CustomPathFieldState{false, game + QStringLiteral("/starsector.sh"), std::nullopt, true}));
    // The mods field has no separate custom setting: its custom path is modsDir itself, which is
    // why both paths are filled in although the override is off.
    EXPECT_EQ(paths.customModsPathState,
              (CustomPathFieldState{false, game + QStringLiteral("/mods"), game + QStringLiteral("/mods"), true}));
    // An override that is off reports its path as existing, whatever lies on the disk.
    EXPECT_EQ(paths.customSavesPathState,
              (CustomPathFieldState{false, game + QStringLiteral("/saves"), path(QStringLiteral("nowhere")), true}));
    // In the Linux layout the core data lies directly in the game folder, so the derived core path
    // is that folder with nothing appended.
    EXPECT_EQ(paths.customCorePathState, (CustomPathFieldState{false, game, std::nullopt, true}));
}

TEST_F(GamePathsSetupControllerTest, WithNoGameFolderStoredTheDefaultOneIsShownAndValidated) {
    const QString game = pathsGameFolder(QStringLiteral("registry game"));
    // Has to be set before the first build, when the settings take their default game folder from
    // the fake platform.
    platform->registryValue = game;
    pathsStore([](Settings&) {});
    // The settings fill the game folder in from the same default; clearing it shows the default.
    waitForTask(container.notifier(appSettings).update([](const Settings& s) {
        // Only the game folder is cleared. The enclosing wait lets the asynchronous update finish
        // before the state is read.
        return s.copyWith([](Settings& next) { next.gameDir.reset(); });
    }));
    EXPECT_EQ(state().gamePathText, game);
    EXPECT_TRUE(state().gamePathExists);
}

TEST_F(GamePathsSetupControllerTest, AnOverrideThatIsOnChecksItsPathOrElseTheDerivedOne) {
    const QString game = pathsGameFolder(QStringLiteral("game"));
    struct Case {
        const char* name;
        std::optional<QString> customSaves;
        bool exists;
    };
    // pathsGameFolder creates no saves folder, so the first row fails on the derived path. The
    // last row names something that exists but is a file, which shows that the check asks for a
    // folder and not just for an entry on the disk.
    const std::vector<Case> cases = {
        {"no custom path, the derived saves folder is missing", std::nullopt, false},
        {"an existing custom folder", pathsFolder(QStringLiteral("my saves")), true},
        {"a missing custom folder", path(QStringLiteral("gone")), false},
        {"a file is not a folder", writeFile(QStringLiteral("file"), "x"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows run in one container, so from the second row on only the custom path changes,
        // and that alone has to cause a new check.
        waitForTask(container.notifier(appSettings).update([&](const Settings& s) {
            return s.copyWith([&](Settings& next) {
                next.gameDir = game;
                next.useCustomSavesPath = true;
                next.customSavesPath = c.customSaves;
            });
        }));
        EXPECT_EQ(state().customSavesPathState.pathExists, c.exists);
    }
    // Creating the derived folder counts once a watched setting changes: here the custom path
    // goes (an empty text names no folder), so the derived one is checked again.
    QDir().mkpath(game + QStringLiteral("/saves"));
    controller().submitCustomSavesPath(QString());
    EXPECT_FALSE(settings().customSavesPath.has_value());
    // The last row left this flag false, so true can only come from a fresh check of the derived
    // saves folder.
    EXPECT_TRUE(state().customSavesPathState.pathExists);
}

TEST_F(GamePathsSetupControllerTest, AnEmptyGameFolderTextAppliesTheDefaultOne) {
    const QString gameA = pathsGameFolder(QStringLiteral("gameA"));
    const QString gameB = pathsGameFolder(QStringLiteral("gameB"));
    // The default differs from the stored folder, so falling back to it cannot be mistaken for
    // keeping the old value.
    platform->registryValue = gameB;
    pathsStore([&](Settings& s) { s.gameDir = gameA; });
    EXPECT_EQ(state().gamePathText, gameA);

    // The empty text is not kept as typed: the default folder replaces it in the shown text and in
    // the saved settings alike.
    controller().updateGameRootFolderPath(QString());
    EXPECT_EQ(state().gamePathText, gameB);
    EXPECT_TRUE(state().gamePathExists);
    EXPECT_EQ(settings().gameDir, gameB);
}

TEST_F(GamePathsSetupControllerTest, ANewGameFolderMovesTheModsFolderUnlessItsOverrideIsOn) {
    for (const bool customMods : {false, true}) {
        SCOPED_TRACE(customMods ? "mods override on" : "mods override off");
        // Each round needs its own container, since the fixture's would keep what it built from
        // the first round's file and never read the second one.
        ProviderContainer local;
        const QString gameA = pathsGameFolder(QStringLiteral("gameA"));
        const QString gameB = pathsGameFolder(QStringLiteral("gameB"));
        const QString ownMods = pathsFolder(QStringLiteral("own mods"));
        pathsStore([&](Settings& s) {
            s.gameDir = gameA;
            // The detour through the parent folder names the same place. With the override on, the
            // folder is kept but comes back without the detour, so keeping a value does not mean
            // keeping its spelling.
            s.modsDir = ownMods + QStringLiteral("/../own mods");
            s.hasCustomModsDir = customMods;
        });
        auto& paths = local.notifier(gamePathsControllerProvider);
        // The trailing slash tells the two results apart: the shown text keeps it, as the user is
        // still typing, while the stored game folder is normalised and loses it.
        paths.updateGameRootFolderPath(gameB + QStringLiteral("/"));

        const Settings stored = local.read(appSettings);
        EXPECT_EQ(stored.gameDir, gameB);
        // Override off: modsDir becomes gameB/mods, and the user's own folder is dropped. Override
        // on: the own folder survives the change of game.
        EXPECT_EQ(stored.modsDir, customMods ? normalizePath(ownMods) : gameB + QStringLiteral("/mods"));
        EXPECT_EQ(local.read(gamePathsControllerProvider).gamePathText, gameB + QStringLiteral("/"));
        EXPECT_TRUE(local.read(gamePathsControllerProvider).gamePathExists);
    }
}

TEST_F(GamePathsSetupControllerTest, AnInvalidGameFolderIsShownButNeverSaved) {
    const QString game = pathsGameFolder(QStringLiteral("game"));
    pathsStore([&](Settings& s) { s.gameDir = game; });
    // The folder exists, so the check can only fail because it holds no game. A path that was
    // merely missing would not show that.
    const QString noGame = pathsFolder(QStringLiteral("no game here"));

    controller().updateGameRootFolderPath(noGame);
    EXPECT_EQ(state().gamePathText, noGame);
    EXPECT_FALSE(state().gamePathExists);
    // The last valid folder stays stored, so text and settings differ until a valid folder is
    // entered.
    EXPECT_EQ(settings().gameDir, game);
}

TEST_F(GamePathsSetupControllerTest, TheLauncherIsCheckedAsAFileAtOnce) {
    const QString game = pathsGameFolder(QStringLiteral("game"));
    pathsStore([&](Settings& s) { s.gameDir = game; });
    controller().toggleUseCustomExecutable(true);
    EXPECT_TRUE(settings().useCustomGameExePath);
    EXPECT_TRUE(state().customExecutablePathState.useCustomPath);
    EXPECT_TRUE(state().customExecutablePathState.pathExists);  // the derived launcher exists

    // The flag is read straight after the call, with no waiting. Unlike the folder checks further
    // down, the launcher check has to be done by the time the update method returns.
    controller().updateCustomExecutablePath(game);  // a folder, not a launcher
    EXPECT_FALSE(state().customExecutablePathState.pathExists);
    controller().updateCustomExecutablePath(game + QStringLiteral("/starsector.sh"));
    EXPECT_TRUE(state().customExecutablePathState.pathExists);
    EXPECT_FALSE(settings().customGameExePath.has_value());  // typing saves nothing

    // A stored launcher that names a folder fails the check as well.
    controller().submitCustomExecutablePath(game);
    EXPECT_FALSE(state().customExecutablePathState.pathExists);
}

TEST_F(GamePathsSetupControllerTest, SubmittingStoresTheLauncherNormalisedAndFoldersAsTyped) {
    const QString game = pathsGameFolder(QStringLiteral("game"));
    pathsStore([&](Settings& s) { s.gameDir = game; });
    // Normalised, this would read <game>/y. Neither x nor y exists, so storing it also shows that
    // submitting does not require the folder to be there.
    const QString typed = game + QStringLiteral("/./x/../y/");

    // There is no bin folder, so the ".." has to be resolved in the text alone to arrive at the
    // launcher beside it.
    controller().submitCustomExecutablePath(game + QStringLiteral("/bin/../starsector.sh"));
    controller().submitCustomModsPath(typed);
    controller().submitCustomSavesPath(typed);
    controller().submitCustomCorePath(typed);

    const Settings stored = settings();
    EXPECT_EQ(stored.customGameExePath, game + QStringLiteral("/starsector.sh"));
    EXPECT_EQ(stored.modsDir, typed);
    EXPECT_EQ(stored.customSavesPath, typed);
    EXPECT_EQ(stored.customCoreFolderPath, typed);
    // Submitting saves only the path, not the switch.
    EXPECT_FALSE(stored.hasCustomModsDir);
    EXPECT_FALSE(stored.useCustomSavesPath);
}

TEST_F(GamePathsSetupControllerTest, AFolderCheckRunsOffTheUiThreadAndSetsTheFlag) {
    const QString game = pathsGameFolder(QStringLiteral("game"));
    pathsStore([&](Settings& s) {
        s.gameDir = game;
        s.modsDir = game + QStringLiteral("/mods");
        // The override has to be on, because one that is off reports its path as existing and the
        // waits below would have nothing to observe.
        s.hasCustomModsDir = true;
    });
    // Starting from true is what makes the first wait meaningful: the flag can then turn false
    // only through the answer for the missing folder.
    ASSERT_TRUE(state().customModsPathState.pathExists);

    controller().updateCustomModsPath(path(QStringLiteral("missing")));
    // The answer arrives later, so the state is polled. Reading the flag right after the update
    // could still give the old value.
    EXPECT_TRUE(waitUntil([&] { return !state().customModsPathState.pathExists; }));
    controller().updateCustomModsPath(game);
    EXPECT_TRUE(waitUntil([&] { return state().customModsPathState.pathExists; }));
    EXPECT_EQ(settings().modsDir, game + QStringLiteral("/mods"));  // typing saves nothing
}

// Folder checks that a test answers, in the order it chooses.
struct PathsHeldChecks {
    // Keyed by the checked path, so a second check of the same path replaces the first promise.
    // The tests therefore type a different path for each check.
    std::map<QString, std::shared_ptr<QPromise<bool>>> promises;

    // The returned function points into this object, so the object has to outlive any controller
    // that was given it.
    GamePathsSetupController::FolderCheck check() {
        return [this](const QString& path) {
            auto promise = std::make_shared<QPromise<bool>>();
            // Started but not finished: the controller's wait on the future stays open until
            // answer() is called for this path.
            promise->start();
            promises[path] = promise;
            return promise->future();
        };
    }
    void answer(const QString& path, bool exists) {
        // at() throws if no check was asked for this exact path, so answering also proves that the
        // controller started one. The result has to go in before finish(), as a finished future
        // takes no more results.
        promises.at(path)->addResult(exists);
        promises.at(path)->finish();
    }
};

TEST_F(GamePathsSetupControllerTest, ChecksFinishingOutOfOrderLeaveTheFlagOfTheCurrentText) {
    const QString game = pathsGameFolder(QStringLiteral("game"));
    pathsStore([&](Settings& s) {
        s.gameDir = game;
        // With the override on and no custom path stored, the flag follows the derived saves
        // folder, which does not exist. Both rounds therefore start from false.
        s.useCustomSavesPath = true;
    });
    for (const bool newerFirst : {true, false}) {
        SCOPED_TRACE(newerFirst ? "the newer check finishes first" : "the older check finishes first");
        // Declared before the container and so destroyed after it, because the controller's check
        // refers to this object.
        PathsHeldChecks held;
        const NotifierProvider<GamePathsSetupController> heldController(
            "heldGamePathsController", [&held] { return std::make_unique<GamePathsSetupController>(held.check()); });
        ProviderContainer local;
        auto& paths = local.notifier(heldController);
        ASSERT_FALSE(local.read(heldController).customSavesPathState.pathExists);  // no saves folder yet

        paths.updateCustomSavesPath(QStringLiteral("/old"));
        paths.updateCustomSavesPath(QStringLiteral("/current"));
        if (newerFirst) {
            held.answer(QStringLiteral("/current"), true);
            EXPECT_TRUE(waitUntil([&] { return local.read(heldController).customSavesPathState.pathExists; }));
            // The late answer belongs to text that is no longer in the field. If it were applied,
            // the flag would fall back to false although /current exists.
            held.answer(QStringLiteral("/old"), false);
        } else {
            held.answer(QStringLiteral("/old"), true);
            // That nothing happens cannot be waited for by condition, so this gives a wrongly
            // applied answer time to show itself before the flag is checked.
            pump(50ms);
            EXPECT_FALSE(local.read(heldController).customSavesPathState.pathExists);
            held.answer(QStringLiteral("/current"), true);
            EXPECT_TRUE(waitUntil([&] { return local.read(heldController).customSavesPathState.pathExists; }));
        }
        pump(50ms);
        EXPECT_TRUE(local.read(heldController).customSavesPathState.pathExists);
    }
}

TEST_F(GamePathsSetupControllerTest, ACheckAnsweredAfterTheOverrideWentOffChangesNothing) {
    const QString game = pathsGameFolder(QStringLiteral("game"));
    pathsStore([&](Settings& s) {
        s.gameDir = game;
        s.useCustomCoreFolderPath = true;
    });
    PathsHeldChecks held;
    const NotifierProvider<GamePathsSetupController> heldController(
        "heldGamePathsController", [&held] { return std::make_unique<GamePathsSetupController>(held.check()); });
    ProviderContainer local;
    auto& paths = local.notifier(heldController);
    paths.updateCustomCorePath(QStringLiteral("/typed"));
    // Switched off while the check of /typed is still open, so its answer arrives for an override
    // that no longer applies.
    paths.toggleUseCustomCorePath(false);
    held.answer(QStringLiteral("/typed"), false);
    pump(50ms);
    // An override that is off reports true. Applying the late false would mark a path as missing
    // that is not in use.
    EXPECT_TRUE(local.read(heldController).customCorePathState.pathExists);
}

TEST(CustomPathFieldTextTest, SwitchingTheOverrideSwapsTheText) {
    const CustomPathFieldState off{false, QStringLiteral("/game/mods"), QStringLiteral("/saved"), true};
    const CustomPathFieldState on = off.copyWith({.useCustomPath = true});
    // Passing an empty optional clears the saved path, while leaving the member out, as the line
    // above does, keeps it.
    const CustomPathFieldState onNothingSaved = on.copyWith({.customPath = std::optional<QString>()});

    EXPECT_EQ(CustomPathFieldText::initialText(off), QStringLiteral("/game/mods"));
    EXPECT_EQ(CustomPathFieldText::initialText(on), QStringLiteral("/saved"));
    EXPECT_EQ(CustomPathFieldText::initialText(onNothingSaved), QString());

    CustomPathFieldText field;
    // The first argument is the switch before the change, the state is the one after it. No value
    // means that the text should be left alone, which keeps the user's typing when something else
    // in the state changes.
    EXPECT_EQ(field.textAfterChange(false, off), std::nullopt);  // the same switch leaves the text
    EXPECT_EQ(field.textAfterChange(false, on), QStringLiteral("/saved"));
    // With nothing saved or typed, switching on keeps the derived path as a starting point,
    // whereas initialText gives an empty text for the same state.
    EXPECT_EQ(field.textAfterChange(false, onNothingSaved), QStringLiteral("/game/mods"));
    EXPECT_EQ(field.textAfterChange(true, off), QStringLiteral("/game/mods"));

    field.typed(QStringLiteral("/ignored"), false);  // typed while off: not remembered
    EXPECT_EQ(field.textAfterChange(false, on), QStringLiteral("/saved"));
    field.typed(QStringLiteral("/typed"), true);
    EXPECT_EQ(field.textAfterChange(true, off), QStringLiteral("/game/mods"));
    // Off and on again: the last typed text, not the saved one.
    EXPECT_EQ(field.textAfterChange(false, on), QStringLiteral("/typed"));
}

TEST(GamePathsSetupStateTest, JsonKeepsEveryFieldAndDefaultsMissingOnes) {
    GamePathsSetupState state;
    state.gamePathText = QStringLiteral("/game");
    state.gamePathExists = true;
    state.customModsPathState = {true, QStringLiteral("/game/mods"), QStringLiteral("/mine"), false};
    state.customCorePathState = {false, QStringLiteral("/game"), std::nullopt, true};
    const Json json = toJson(state);
    EXPECT_EQ(json["customModsPathState"]["customPath"], "/mine");
    // A custom path that is not set is written as null and not left out, so the reader has to
    // accept null for this one field.
    EXPECT_TRUE(json["customCorePathState"]["customPath"].is_null());
    EXPECT_EQ(gamePathsSetupStateFromJson(json), state);
    EXPECT_EQ(gamePathsSetupStateFromJson(Json::object()), GamePathsSetupState{});
    EXPECT_EQ(customPathFieldStateFromJson(Json::parse(R"({"useCustomPath": true})")),
              (CustomPathFieldState{true, QString(), std::nullopt, false}));
}

// The written and printed forms, and the strict reading: a value of the wrong type, null too,
// fails with the JSON library's error, while an absent key keeps its default.
TEST(GamePathsSetupStateTest, StatesKeepTheirFormsAndReadStrictly) {
    GamePathsSetupState state;
    state.gamePathText = QStringLiteral("/game");
    state.gamePathExists = true;
    state.customModsPathState = {true, QStringLiteral("/game/mods"), QStringLiteral("/mine"), false};
    // Each row gives a name, the JSON, the printed text and then the expected form of both. The
    // expected strings also pin the order of the members.
    expectRecordTexts({
        {"field", toJson(state.customModsPathState), state.customModsPathState.toString(),
         R"({"useCustomPath":true,"defaultPath":"/game/mods","customPath":"/mine","pathExists":false})",
         R"(CustomPathFieldState(useCustomPath: true, defaultPath: "/game/mods", customPath: "/mine", pathExists: false))"},
        {"state", toJson(state), state.toString(),
         R"({"gamePathText":"/game","gamePathExists":true,"customExecutablePathState":{"useCustomPath":false,"defaultPath":"","customPath":null,"pathExists":false},"customModsPathState":{"useCustomPath":true,"defaultPath":"/game/mods","customPath":"/mine","pathExists":false},"customSavesPathState":{"useCustomPath":false,"defaultPath":"","customPath":null,"pathExists":false},"customCorePathState":{"useCustomPath":false,"defaultPath":"","customPath":null,"pathExists":false}})",
         R"(GamePathsSetupState(gamePathText: "/game", gamePathExists: true, customExecutablePathState: CustomPathFieldState(useCustomPath: false, defaultPath: "", customPath: none, pathExists: false), customModsPathState: CustomPathFieldState(useCustomPath: true, defaultPath: "/game/mods", customPath: "/mine", pathExists: false), customSavesPathState: CustomPathFieldState(useCustomPath: false, defaultPath: "", customPath: none, pathExists: false), customCorePathState: CustomPathFieldState(useCustomPath: false, defaultPath: "", customPath: none, pathExists: false)))"},
    });

    // Anything that is not an object reads as an empty one, which leaves every field at its
    // default instead of failing.
    EXPECT_EQ(gamePathsSetupStateFromJson(Json::array()), GamePathsSetupState{});
    EXPECT_EQ(customPathFieldStateFromJson(Json(nullptr)), CustomPathFieldState{});
    GamePathsSetupState typed;
    typed.gamePathText = QStringLiteral("/g");
    // A nested state that is null is not refused: it reads as the defaults, just as the direct
    // call with null above does. Null is an error only for plain fields, such as gamePathExists
    // below.
    EXPECT_EQ(gamePathsSetupStateFromJson(Json::parse(R"({"gamePathText": "/g", "customModsPathState": null})")),
              typed);
    EXPECT_EQ(customPathFieldStateFromJson(Json::parse(R"({"customPath": null, "pathExists": true})")),
              (CustomPathFieldState{false, QString(), std::nullopt, true}));
    // The refusals go through the outer reader, so errors inside a nested field state have to
    // reach the caller and must not be turned into defaults.
    expectRefusals<Json::type_error>(
        {
        {R"({"gamePathText": 5})", "[json.exception.type_error.302] type must be string, but is number"},
        {R"({"gamePathExists": null})", "[json.exception.type_error.302] type must be boolean, but is null"},
        {R"({"customCorePathState": {"useCustomPath": "yes"}})",
         "[json.exception.type_error.302] type must be boolean, but is string"},
        {R"({"customSavesPathState": {"defaultPath": null}})",
         "[json.exception.type_error.302] type must be string, but is null"},
        {R"({"customExecutablePathState": {"customPath": []}})",
         "[json.exception.type_error.302] type must be string, but is array"},
        },
        [](const Json& json) { gamePathsSetupStateFromJson(json); });
}

}  // namespace
