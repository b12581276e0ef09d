#include "launcher/game_launch.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings.h"
#include "halyx/settings/settings_test_support.h"
#include "models/models_test_support.h"
#include "utils/platform/fake_platform.h"
#include "vmparams/vmparams_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

const char* const launcherLine =
    "java.exe -Xms1536m -Xmx1536m -classpath a.jar com.fs.starfarer.StarfarerLauncher";

// What the game's own launcher has stored: windowed, 1920x1080, with sound. The two empty
// optionals add no argument, so four launch entries result from these values.
StarsectorVanillaLaunchPreferences plainPreferences() {
    return StarsectorVanillaLaunchPreferences{false, QStringLiteral("1920x1080"), true, std::nullopt, std::nullopt};
}

// Takes the same steps as a direct launch, from file text to argument list. User settings are laid
// over the launcher's preferences, so a value in user wins and an unset one falls back. The file's
// arguments are used twice: the overrides are derived from them, since path entries depend on what
// the file says, and they are then merged with those overrides.
QStringList launchArguments(const QString& vmparamsText, const LaunchSettings& user = {},
                            const QString& coreFolder = QStringLiteral("/games/Starsector")) {
    const QStringList vmparams = vmparamsArgumentsFromText(QStringLiteral("vmparams"), vmparamsText);
    const LaunchSettings effective = plainPreferences().toLaunchSettings().overrideWith(user);
    return buildDirectLaunchArguments(generateVmparamOverrides(effective, coreFolder, vmparams), vmparams);
}

QStringList words(const char* text) { return QString::fromUtf8(text).split(QLatin1Char(' ')); }

TEST(DirectLaunchArguments, TheLaunchEntriesComeFirstThenTheFilesOwnArguments) {
    // The file's own words follow the four launch entries, and its leading "java.exe" is gone
    // because the program is not an argument.
    const QStringList plain = words(
        "-DlaunchDirect=true -DstartFS=false -DstartSound=true -DstartRes=1920x1080 -Xms1536m -Xmx1536m -classpath "
        "a.jar com.fs.starfarer.StarfarerLauncher");
    struct Case {
        const char* name;
        QString text;
        LaunchSettings user;
        QStringList expected;
    };
    LaunchSettings scaled;
    scaled.numAASamples = 4;
    scaled.screenScaling = 1.25;
    QStringList withScale = plain;
    // Indexes 0 to 3 are the four launch entries, so the samples go in at 4 and the scale at 5,
    // still ahead of the file's first argument -Xms1536m.
    withScale.insert(4, QStringLiteral("-DaaSamplesOverride=4"));
    withScale.insert(5, QStringLiteral("-DscreenScale=1.25"));
    LaunchSettings wholeScale;
    wholeScale.screenScaling = 1.0;
    QStringList withWholeScale = plain;
    withWholeScale.insert(4, QStringLiteral("-DscreenScale=1.0"));
    const QString base = QString::fromUtf8(launcherLine);
    // The rows change the file text or the user settings, one aspect at a time. In the last row
    // the file says -DstartFS=true, yet the result equals the plain list: the file's value
    // disappears instead of standing beside the launch entry.
    const QList<Case> cases{
        {"the launcher's text", base, {}, plain},
        {"ending in a line break", base + QStringLiteral("\r\n"), {}, plain},
        {"two spaces in a row", QString(base).replace(QStringLiteral(" -classpath"), QStringLiteral("  -classpath")), {}, plain},
        {"samples and scale", base, scaled, withScale},
        {"a whole scale keeps one decimal", base, wholeScale, withWholeScale},
        {"the file's own start property is replaced",
         QString(base).replace(QStringLiteral(" -classpath"), QStringLiteral(" -DstartFS=true -classpath")), {}, plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(launchArguments(c.text, c.user), c.expected);
    }
}

// Three kinds of path value are covered. An empty one becomes the core folder itself, "../mods"
// seen from /games/Starsector/starsector-core becomes /games/Starsector/mods, and the absolute
// /var/log/game stays as it is.
TEST(DirectLaunchArguments, PathEntriesBecomeAbsoluteAgainstTheCoreFolderAfterTheLaunchEntries) {
    const QStringList arguments = launchArguments(
        QStringLiteral("java.exe -Djava.library.path= -Xmx1g -Dcom.fs.starfarer.settings.paths.mods=../mods "
                       "-Dcom.fs.starfarer.settings.paths.logs=/var/log/game -classpath a.jar Main"),
        {}, QStringLiteral("/games/Starsector/starsector-core"));
    // Skips the four launch entries. The path entries then come together ahead of -Xmx1g, although
    // that option stood between them in the file.
    EXPECT_EQ(arguments.mid(4), (QStringList{
                                    QStringLiteral("-Djava.library.path=/games/Starsector/starsector-core"),
                                    QStringLiteral("-Dcom.fs.starfarer.settings.paths.mods=/games/Starsector/mods"),
                                    QStringLiteral("-Dcom.fs.starfarer.settings.paths.logs=/var/log/game"),
                                    QStringLiteral("-Xmx1g"),
                                    QStringLiteral("-classpath"),
                                    QStringLiteral("a.jar"),
                                    QStringLiteral("Main"),
                                }));
}

TEST(DirectLaunchArguments, AMissingResolutionPartTakesTheLaunchersDefault) {
    LaunchSettings noHeight;
    noHeight.resolutionWidth = 2560;
    const VmparamOverrides overrides = generateVmparamOverrides(noHeight, QStringLiteral("/g"), {});
    // Entry 3 is the resolution: the width 2560 is the user's, and the height 1080 is filled in.
    EXPECT_EQ(overrides.at(3).second, QStringLiteral("2560x1080"));
    EXPECT_EQ(overrides.at(4).second, std::nullopt);  // no samples: no argument
    // An override without a value still displaces the file's own entry: the 8 samples from the
    // file must not come through, which leaves four arguments.
    EXPECT_EQ(buildDirectLaunchArguments(overrides, {QStringLiteral("-DaaSamplesOverride=8")}).size(), 4);
}

// A file counts as a script by its .sh name or by a first line starting with "#!": "run.sh" has no
// such line and "launch" has no ending. From a script only the words after the java program are
// taken, so a commented-out java line, "$@" and a closing "&" leave nothing behind. A script
// without a java line gives an empty list, even though "-Xmx1g" appears in its echo.
TEST(VmparamsArguments, AShellScriptGivesTheWordsAfterItsJavaProgram) {
    struct Case {
        const char* name;
        const char* file;
        const char* text;
        QStringList expected;
    };
    const QList<Case> cases{
        {"the game's script", "starsector.sh",
         "#!/bin/sh\ncd \"$(dirname \"$0\")\" || exit 1\n# ./jre_linux/bin/java -Xmx1g\n"
         "./jre_linux/bin/java -server -Xms1536m -Xmx1536m -classpath a.jar Main \"$@\"\n",
         words("-server -Xms1536m -Xmx1536m -classpath a.jar Main")},
        {"a continued line, quotes and a background start", "run.sh",
         "exec \"./jre_linux/bin/java\" -Xmx2g \\\n  '-Dcom.fs.starfarer.settings.paths.mods=../mods' \\\n  Main $@ &\n"
         "echo done\n",
         words("-Xmx2g -Dcom.fs.starfarer.settings.paths.mods=../mods Main")},
        {"a script by its first line", "launch", "#!/bin/bash\r\n/opt/jre/bin/java -Xmx4g Main\r\n", words("-Xmx4g Main")},
        {"no java line", "other.sh", "#!/bin/sh\necho -Xmx1g\n", {}},
        {"a plain vmparams file", "vmparams", "java.exe -Xmx1g\n-classpath\ta.jar", words("-Xmx1g -classpath a.jar")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vmparamsArgumentsFromText(QString::fromUtf8(c.file), QString::fromUtf8(c.text)), c.expected);
    }
}

// The first word is dropped when its last path part is java or java.exe, whatever folder stands
// before it. The match is on the whole name: "javaagent" and "javaw" stay. Quotes hold a path with
// spaces together as one word, so "C:\Program Files\Java\bin\java.exe" is removed as a whole.
TEST(VmparamsArguments, APlainFileLosesAFirstWordThatNamesTheJavaProgram) {
    struct Case {
        const char* name;
        const char* text;
        QStringList expected;
    };
    const QList<Case> cases{
        {"the Windows launcher's form", "java.exe -Xms1g -Xmx1g Main", words("-Xms1g -Xmx1g Main")},
        {"Debian's game folder", "java -Xms1g -Xmx1g Main\n", words("-Xms1g -Xmx1g Main")},
        {"a relative path", "./jre_linux/bin/java -Xmx2g Main", words("-Xmx2g Main")},
        {"a quoted Windows path with a space", "\"C:\\Program Files\\Java\\bin\\java.exe\" -Xmx2g Main",
         words("-Xmx2g Main")},
        {"a quoted path in single quotes", "'/opt/my java/bin/java' -Xmx2g Main", words("-Xmx2g Main")},
        {"white space before the program", "  java\t-Xmx2g Main", words("-Xmx2g Main")},
        {"an option first is kept", "-Xms1g -Xmx1g Main", words("-Xms1g -Xmx1g Main")},
        {"a word that only begins with java is kept", "javaagent -Xmx1g", words("javaagent -Xmx1g")},
        {"another program is kept", "./jre_linux/bin/javaw -Xmx1g", words("./jre_linux/bin/javaw -Xmx1g")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vmparamsArgumentsFromText(QStringLiteral("vmparams"), QString::fromUtf8(c.text)), c.expected);
    }
}

// Gives planGameLaunch() a small game folder on disk. The plan is returned as a value and not
// started, so the files need to exist but are not run. The log recorder lets a test tell which
// reason stopped a plan.
class LaunchPlanTest : public TempFolderTest {
protected:
    // Inputs of an ordinary installation with direct launch left off; tests copy them and change
    // single fields. Call it after SetUp(), which fills vmparams. The preferences are passed as a
    // function, so a test can make reading them fail.
    LaunchInputs inputs() {
        LaunchInputs in;
        in.gameFolder = path(QStringLiteral("game"));
        in.gameCoreFolder = in.gameFolder;
        in.gameExecutable = path(QStringLiteral("game/starsector.sh"));
        in.vmparamsFile = vmparams;
        in.readLauncherPreferences = [] { return plainPreferences(); };
        return in;
    }
    void SetUp() override {
        vmparams = writeFile(QStringLiteral("game/vmparams"), launcherLine);
        writeFile(QStringLiteral("game/starsector.sh"), "#!/bin/sh\n");
        writeFile(QStringLiteral("game/jre_linux/bin/java"), "#!/bin/sh\n");
    }
    QString vmparams;
    LogRecorder log;
};

TEST_F(LaunchPlanTest, WithoutDirectLaunchTheGamesScriptStartsInItsFolderWithoutArguments) {
    const std::optional<LaunchRequest> request = planGameLaunch(inputs());
    ASSERT_TRUE(request);
    EXPECT_EQ(request->program, path(QStringLiteral("game/starsector.sh")));
    EXPECT_TRUE(request->arguments.isEmpty());
    EXPECT_EQ(request->workingFolder, path(QStringLiteral("game")));
}

// Both options are on at once, so the result shows which one has priority.
TEST_F(LaunchPlanTest, ACustomExecutableWinsOverDirectLaunch) {
    const QString custom = writeFile(QStringLiteral("elsewhere/my-launcher"), "#!/bin/sh\n");
    LaunchInputs in = inputs();
    in.useCustomGameExePath = true;
    in.gameExecutable = custom;
    in.enableDirectLaunch = true;
    const std::optional<LaunchRequest> request = planGameLaunch(in);
    ASSERT_TRUE(request);
    // The working folder follows the custom program to "elsewhere" and is not the game folder. The
    // arguments stay empty although direct launch would have added some.
    EXPECT_EQ(*request, (LaunchRequest{custom, {}, path(QStringLiteral("elsewhere"))}));
}

TEST_F(LaunchPlanTest, DirectLaunchStopsWithoutASelectionJavaOrTheLaunchersPreferences) {
    // This complete set of inputs has to give a plan first. Each later refusal then comes from the
    // single thing taken away.
    LaunchInputs direct = inputs();
    direct.enableDirectLaunch = true;
    const std::optional<LaunchRequest> request = planGameLaunch(direct);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->program, path(QStringLiteral("game/jre_linux/bin/java")));
    EXPECT_EQ(request->workingFolder, path(QStringLiteral("game")));

    LaunchInputs noSelection = direct;
    noSelection.vmparamsFile.reset();
    EXPECT_FALSE(planGameLaunch(noSelection));
    EXPECT_EQ(log.count(LogLevel::error, QStringLiteral("No vmparams file selected")), 1);

    LaunchInputs noPreferences = direct;
    noPreferences.readLauncherPreferences = []() -> StarsectorVanillaLaunchPreferences {
        // The exception must not leave planGameLaunch(): it is expected to end as an empty plan
        // and one error in the log.
        throw HalyxException(QStringLiteral("The preferences key does not exist"));
    };
    EXPECT_FALSE(planGameLaunch(noPreferences));
    EXPECT_EQ(log.count(LogLevel::error, QStringLiteral("Error launching game")), 1);

    // Removed after the other direct launch cases, because they need the Java program to exist to
    // reach their own reason for stopping.
    QFile::remove(path(QStringLiteral("game/jre_linux/bin/java")));
    EXPECT_FALSE(planGameLaunch(direct));
    EXPECT_EQ(log.count(LogLevel::warning, QStringLiteral("Java not found at")), 1);

    // Starts again from the plain inputs, so the missing folder stops a launch even without direct
    // launch.
    LaunchInputs noFolder = inputs();
    noFolder.gameFolder.reset();
    EXPECT_FALSE(planGameLaunch(noFolder));
    EXPECT_EQ(log.count(LogLevel::error, QStringLiteral("Game path or game core path not set")), 1);
}

// A Linux game folder whose Java runtime is a script that records how it was started.
class FakeGameLaunchTest : public SettingsFolderTest {
protected:
    // Builds the game folder, then points the settings at it. HOME leads into the test's folder,
    // so the launcher preferences come from the file written here and not from those of the user
    // running the tests. The recent launch is forgotten so that one made by an earlier test does
    // not block this one.
    void SetUp() override {
        SettingsFolderTest::SetUp();
        forgetRecentLaunchForTests();
        previousHome_ = qgetenv("HOME");
        qputenv("HOME", path(QStringLiteral("home")).toUtf8());
        // These three values turn into -DstartFS=false, -DstartRes=1920x1080 and -DstartSound=true
        // in the recorded arguments.
        writeFile(QStringLiteral("home/.java/.userPrefs/com/fs/starfarer/prefs.xml"),
                  R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<!DOCTYPE map SYSTEM "http://java.sun.com/dtd/preferences.dtd">
<map MAP_XML_VERSION="1.0">
  <entry key="fullscreen" value="false"/>
  <entry key="resolution" value="1920x1080"/>
  <entry key="sound" value="true"/>
</map>
)");
        game = path(QStringLiteral("game"));
        // Writes the physical working folder first and then one argument per line. The record goes
        // two levels above jre_linux/bin, into the game folder, where recordFile() looks for it.
        executable(QStringLiteral("game/jre_linux/bin/java"),
                   "#!/bin/sh\nrecord=\"$(dirname \"$0\")/../../launch-record.txt\"\n"
                   "{ pwd -P; for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done; } > \"$record.tmp\"\n"
                   "mv \"$record.tmp\" \"$record\"\n");
        // Serves two purposes: it is the program of a plain launch, and the file that a direct
        // launch takes its arguments from. Its relative paths show the difference, since a direct
        // launch makes them absolute.
        executable(QStringLiteral("game/starsector.sh"),
                   "#!/bin/sh\ncd \"$(dirname \"$0\")\" || exit 1\n"
                   "./jre_linux/bin/java -server -Djava.library.path=./native/linux -Xms1536m -Xmx1536m "
                   "-classpath a.jar -Dcom.fs.starfarer.settings.paths.mods=./mods "
                   "com.fs.starfarer.StarfarerLauncher \"$@\"\n");
        QDir().mkpath(game + QStringLiteral("/mods"));
        // Comes after the files are written, because change() waits for the vmparams manager,
        // which has to find them in the game folder.
        change([this](Settings& s) { s.gameDir = game; });
    }
    void TearDown() override {
        // The container goes first, while HOME and the test folder are still in place for work
        // that is finishing. The reference named container must not be used after this move.
        retireDrained(std::move(owned));
        qputenv("HOME", previousHome_);
        forgetRecentLaunchForTests();
        SettingsFolderTest::TearDown();
    }
    // Adds the execute bits to the permissions the file already has; without them the system would
    // refuse to start it.
    void executable(const QString& relative, const QByteArray& text) {
        const QString file = writeFile(relative, text);
        QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }
    // Applies the edit to a copy of the settings and waits until it is stored. It then waits for
    // the vmparams manager too, so a launch that follows sees the selection belonging to the new
    // settings and not the previous one.
    void change(const std::function<void(Settings&)>& edit) {
        waitForTask(container.notifier(appSettings).update([edit](const Settings& settings) {
            Settings changed = settings;
            edit(changed);
            return changed;
        }));
        (void)waitForTask(container.future(vmparamsManagerProvider));
    }
    QString recordFile() const { return game + QStringLiteral("/launch-record.txt"); }
    // The recorded working folder and arguments, once the program has run.
    QStringList launchRecord() {
        // The program runs as a separate process, so its record may appear some time after
        // launch() returns. If it does not appear in time the list is empty, which is why tests
        // check for that before they take the first entry.
        if (!waitUntil([this] { return QFileInfo::exists(recordFile()); })) return {};
        QFile file(recordFile());
        if (!file.open(QIODevice::ReadOnly)) return {};
        // Dropping empty parts removes the one after the last line break.
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Can be called several times in a test. Forgetting the recent launch lets the next one
    // through, and removing the old record keeps launchRecord() from returning the result of the
    // launch before. The precheck is passed over, as these tests are about the start itself.
    void launch() {
        forgetRecentLaunchForTests();
        QFile::remove(recordFile());
        waitForTask(launchGameWithoutPrecheck(container));
    }

    QString game;
    // Must stay declared before container: members are initialised in this order, and the
    // reference is bound to what this pointer holds.
    std::unique_ptr<ProviderContainer> owned = std::make_unique<ProviderContainer>();
    ProviderContainer& container = *owned;

private:
    QByteArray previousHome_;
};

TEST_F(FakeGameLaunchTest, DirectLaunchStartsTheGamesJavaWithTheScriptsArgumentsAndTheDisplaySettings) {
    change([](Settings& s) { s.enableDirectLaunch = true; });
    // No file was chosen in the settings, so the game's script is expected to be selected by
    // itself.
    ASSERT_EQ(container.read(vmparamsManagerProvider).valueOrNull()->selectedVmparamsFiles,
              QStringList{game + QStringLiteral("/starsector.sh")});
    launch();
    // The fake Java prints its folder with "pwd -P", which resolves symbolic links. The expected
    // folder must be resolved as well, or the test would fail under a linked temporary folder. The
    // path arguments below are built from game as it is, without resolving.
    const QString canonical = QFileInfo(game).canonicalFilePath();
    EXPECT_EQ(launchRecord(), (QStringList{
                                  canonical,
                                  QStringLiteral("-DlaunchDirect=true"),
                                  QStringLiteral("-DstartFS=false"),
                                  QStringLiteral("-DstartSound=true"),
                                  QStringLiteral("-DstartRes=1920x1080"),
                                  QStringLiteral("-Djava.library.path=") + game + QStringLiteral("/native/linux"),
                                  QStringLiteral("-Dcom.fs.starfarer.settings.paths.mods=") + game + QStringLiteral("/mods"),
                                  QStringLiteral("-server"),
                                  QStringLiteral("-Xms1536m"),
                                  QStringLiteral("-Xmx1536m"),
                                  QStringLiteral("-classpath"),
                                  QStringLiteral("a.jar"),
                                  QStringLiteral("com.fs.starfarer.StarfarerLauncher"),
                              }));
}

TEST_F(FakeGameLaunchTest, WithoutDirectLaunchTheScriptItselfRuns) {
    launch();
    const QStringList record = launchRecord();
    ASSERT_FALSE(record.isEmpty());
    EXPECT_EQ(record.first(), QFileInfo(game).canonicalFilePath());
    // The script hands its arguments on unchanged: the paths stay relative and no launch entry is
    // added.
    EXPECT_EQ(record.mid(1), words("-server -Djava.library.path=./native/linux -Xms1536m -Xmx1536m -classpath a.jar "
                                   "-Dcom.fs.starfarer.settings.paths.mods=./mods com.fs.starfarer.StarfarerLauncher"));
}

TEST_F(FakeGameLaunchTest, OnlyTheFirstOfTwoSelectedFilesGivesTheArguments) {
    // Both files exist and hold different arguments. Had the script been used as well, "-server"
    // would show up in the record.
    const QString other = writeFile(QStringLiteral("game/vmparams"), "java.exe -Xmx4g -Xms4g Other\n");
    change([](Settings& s) {
        s.enableDirectLaunch = true;
        s.vmparamsFilePaths = {QStringLiteral("vmparams"), QStringLiteral("starsector.sh")};
    });
    launch();
    const QStringList record = launchRecord();
    ASSERT_FALSE(record.isEmpty());
    // Entry 0 is the working folder and entries 1 to 4 are the launch entries, so the file's own
    // arguments begin at 5.
    EXPECT_EQ(record.mid(5), words("-Xmx4g -Xms4g Other"));
    Q_UNUSED(other);
}

TEST_F(FakeGameLaunchTest, DirectLaunchStartsFromAVmparamsFileOfEitherForm) {
    // The Windows launcher's file begins with "java.exe", the one of Debian's game folder with "java".
    for (const char* program : {"java.exe", "java"}) {
        SCOPED_TRACE(program);
        writeFile(QStringLiteral("game/vmparams"), QByteArray(program) + " -Xms2g -Xmx2g -classpath a.jar Main\n");
        change([](Settings& s) {
            s.enableDirectLaunch = true;
            s.vmparamsFilePaths = {QStringLiteral("vmparams")};
        });
        launch();
        const QStringList record = launchRecord();
        ASSERT_FALSE(record.isEmpty());
        EXPECT_EQ(record.mid(1, 4), words("-DlaunchDirect=true -DstartFS=false -DstartSound=true -DstartRes=1920x1080"));
        // Comparing the whole rest also shows that the program's name was removed in both forms;
        // left in, it would be the first word here.
        EXPECT_EQ(record.mid(5), words("-Xms2g -Xmx2g -classpath a.jar Main"));
    }
}

TEST_F(FakeGameLaunchTest, ACustomExecutableWinsAndNoSelectionOrNoJavaStartsNothing) {
    // Written beside and renamed, as the fake Java does: the test reads the record once it exists.
    executable(QStringLiteral("custom/run-game"),
               "#!/bin/sh\nrecord=\"$(dirname \"$0\")/../game/launch-record.txt\"\n"
               "pwd -P > \"$record.tmp\"\nmv \"$record.tmp\" \"$record\"\n");
    // Direct launch stays on, so that the custom program has something to win against.
    change([this](Settings& s) {
        s.enableDirectLaunch = true;
        s.useCustomGameExePath = true;
        s.customGameExePath = path(QStringLiteral("custom/run-game"));
    });
    launch();
    // The custom program writes just its folder, so the record has a single line: the program's
    // own folder, not the game's.
    EXPECT_EQ(launchRecord(), QStringList{QFileInfo(path(QStringLiteral("custom"))).canonicalFilePath()});

    // Set up only now, because the launch above had to start a real process. From here on starts
    // are collected in a list, and an empty list shows that nothing was started.
    FakePlatformScope platform;
    change([](Settings& s) {
        // The custom program is switched off so that direct launch applies again, with a selection
        // that names a file that was not created.
        s.useCustomGameExePath = false;
        s.vmparamsFilePaths = {QStringLiteral("gone.vmparams")};
    });
    launch();
    EXPECT_TRUE(platform->starts.empty());  // no selection

    change([](Settings& s) { s.vmparamsFilePaths = {}; });
    QFile::remove(game + QStringLiteral("/jre_linux/bin/java"));
    launch();
    EXPECT_TRUE(platform->starts.empty());  // no Java
}

}  // namespace
