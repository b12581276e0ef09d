/*
 * Checks the life of the user's theme file: created once with a starter text, read entry by entry,
 * and extended by pasting a theme that the program has written out. Reading returns the themes
 * that loaded and a translated problem text for what did not, while details go to the log. A
 * broken entry costs only itself, but a file that cannot be parsed gives one problem and no
 * themes. The fixture therefore watches three things: the result, the file on disk and a recording
 * log sink. The closing tests cover slugs and the pasteable form, and feed that form back into the
 * reader.
 */
#include "themes/user_themes.h"

#include "l10n/app_localizations.h"
#include "support/test_support.h"
#include "utils/logging.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Keeps the log entries in memory so that a test can look for them once the code under test is
// done.
class RecordingLogger final : public LogSink {
public:
    void log(const LogEntry& entry) override { entries.push_back(entry); }
    // Level and text must both match exactly; one matching entry is enough, however many others
    // there are.
    bool has(LogLevel level, const QString& message) const {
        return std::any_of(entries.begin(), entries.end(),
                           [&](const LogEntry& e) { return e.level == level && e.message == message; });
    }
    std::vector<LogEntry> entries;
};

class UserThemesTest : public TempFolderTest {
protected:
    // Language and logging are set through static calls and thus shared by the whole test program.
    // The sink is put in place before logging is marked as configured, so the entries of the test
    // reach it.
    void SetUp() override {
        AppLocalizationsSync::resetForTests();
        SyncAppLocalizationsDelegate::load(QLocale(QLocale::English));
        Fimber::setConsoleLogger(logger);
        Fimber::setLoggingConfigured(true);
    }
    // Undoes the setup in reverse order. Without it, later tests would go on logging into the sink
    // of a finished test.
    void TearDown() override {
        Fimber::setLoggingConfigured(false);
        Fimber::setConsoleLogger(nullptr);
        AppLocalizationsSync::resetForTests();
    }

    // The path has a subfolder that nothing creates beforehand, so making the starter file
    // includes making its folders.
    QString themesFile() const { return path(QStringLiteral("config/nested/halyx_themes-v1.json")); }

    // Replaces the file and reads it through the same entry point as the program. Since the file
    // exists, no starter text gets in the way, and a test can call this several times.
    UserThemesReadResult readText(const QString& text) {
        writeFile(QStringLiteral("config/nested/halyx_themes-v1.json"), text.toUtf8());
        return waitForTask(UserThemes::read(themesFile()));
    }

    static QString readAll(const QString& file) {
        QFile input(file);
        // An EXPECT is used because the ASSERT macros return without a value and so cannot stand
        // in a function that returns a QString.
        EXPECT_TRUE(input.open(QIODevice::ReadOnly));
        return QString::fromUtf8(input.readAll());
    }

    // The fixture keeps its own share of the logger, so the recorded entries can be read while the
    // logging code holds it too.
    std::shared_ptr<RecordingLogger> logger = std::make_shared<RecordingLogger>();
};

TEST_F(UserThemesTest, MissingFileGetsTheStarterFileOnceAndIsThenOnlyRead) {
    const UserThemesReadResult first = waitForTask(UserThemes::read(themesFile()));
    // Creating the file is not a problem for the user: the first read reports nothing and returns
    // no themes.
    EXPECT_EQ(first, UserThemesReadResult{});
    ASSERT_TRUE(QFileInfo::exists(themesFile()));
    EXPECT_EQ(readAll(themesFile()), UserThemes::starterText());
    EXPECT_TRUE(UserThemes::starterText().endsWith(QStringLiteral("  }\n}\n")));
    // No temporary file may be left beside the finished one.
    EXPECT_FALSE(QFileInfo::exists(themesFile() + QStringLiteral(".tmp")));
    EXPECT_TRUE(logger->has(LogLevel::info, QStringLiteral("Created halyx_themes-v1.json at %1.").arg(themesFile())));

    // The untouched starter file reads as no themes and no problems.
    EXPECT_EQ(waitForTask(UserThemes::read(themesFile())), UserThemesReadResult{});

    // The user's edits are never overwritten, not even when they break the file.
    writeFile(QStringLiteral("config/nested/halyx_themes-v1.json"), "{ this is mine");
    // The file exists, so it is read and not created again. The text is broken, which gives one
    // problem and leaves the content as the user wrote it.
    const UserThemesReadResult broken = waitForTask(UserThemes::read(themesFile()));
    EXPECT_EQ(broken.problems, QStringList{QStringLiteral("Couldn't read halyx_themes-v1.json. It isn't valid JSON.")});
    EXPECT_EQ(readAll(themesFile()), QStringLiteral("{ this is mine"));
    EXPECT_TRUE(logger->has(LogLevel::warning, QStringLiteral("Couldn't read halyx_themes-v1.json.")));
}

TEST_F(UserThemesTest, StarterFileNeverReplacesAFileThatExists) {
    writeFile(QStringLiteral("config/nested/halyx_themes-v1.json"), "{\"themes\": {}}");
    // Calls the writer directly, so it has to notice the existing file by itself and cannot rely
    // on read having looked first.
    waitForTask(UserThemes::writeStarterFile(themesFile()));
    EXPECT_EQ(readAll(themesFile()), QStringLiteral("{\"themes\": {}}"));
}

TEST_F(UserThemesTest, StarterFileThatCannotBeWrittenIsLoggedNotReported) {
    // The folder's place is taken by a file, so the folder cannot be made.
    writeFile(QStringLiteral("config"), "not a folder");
    const UserThemesReadResult result = waitForTask(UserThemes::read(themesFile()));
    // The user has done nothing wrong and has no themes to lose, so the result is empty and the
    // failure appears only as a warning in the log.
    EXPECT_EQ(result, UserThemesReadResult{});
    EXPECT_TRUE(logger->has(LogLevel::warning, QStringLiteral("Couldn't create halyx_themes-v1.json.")));
}

TEST_F(UserThemesTest, UncommentedSampleEntryIsOneDarkTheme) {
    QString text = UserThemes::starterText();
    // Does what a user would do to try the sample: the comment marker goes and the four spaces of
    // indentation stay. This breaks if the starter text indents its sample lines differently.
    text.replace(QStringLiteral("    // "), QStringLiteral("    "));
    const UserThemesReadResult result = readText(text);
    // The sample must load without a single change, otherwise the starter file would teach a form
    // that the reader rejects.
    EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join(u'\n').toStdString();
    ASSERT_EQ(result.themes.size(), 1);
    const HalyxTheme& theme = result.themes[0];
    EXPECT_EQ(theme.id, QStringLiteral("user:my-theme"));
    EXPECT_EQ(theme.displayName, QStringLiteral("My Theme"));
    EXPECT_TRUE(theme.isDark);
    EXPECT_TRUE(theme.isUserTheme);
    EXPECT_EQ(theme.primary, QColor(0x10, 0x80, 0xD6));
    EXPECT_EQ(theme.secondary, QColor(0x2B, 0xE3, 0x94));
    EXPECT_EQ(theme.surface, QColor(0x04, 0x21, 0x38));
    EXPECT_EQ(theme.surfaceContainer, QColor(0x28, 0x2C, 0x34));
    EXPECT_TRUE(logger->has(LogLevel::info, QStringLiteral("Loaded 1 user themes from halyx_themes-v1.json.")));
}

TEST_F(UserThemesTest, EntriesReadInFileOrderWithDefaults) {
    // Mixes forms that have to be accepted: a comment line, trailing commas, a colour without "#",
    // a colour with spaces around it, a null value and unknown members on both levels.
    const UserThemesReadResult result = readText(QStringLiteral(R"({
  // comment lines may sit anywhere
  "themes": {
    "zeta": {"primary": "#1080D6", "surfaceContainer": "282C34"},
    "alpha": {
      "displayName": "Alpha", "isDark": false, "primary": " 00FF00 ", "surfaceContainer": "#FFFFFF",
      "onPrimary": "#000000", "onSecondary": "#111111", "onSurface": "#222222", "fontFamily": "Inter",
      "rainbowAccent": true, "appNameOverride": "Mine", "successSeed": "#00AA00", "warningSeed": "#AAAA00",
      "infoSeed": "#0000AA", "neutralSeed": "#777777", "secondary": null,
      "error": "#FF0000", "onError": "#FFFFFF", "iconAsset": "x.png", "iconGradient": "bi", "unknown": 5
    },
  },
  "other": 1
})"));
    EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join(u'\n').toStdString();
    ASSERT_EQ(result.themes.size(), 2);
    // Gives only the two required colours, so everything else shows a default: the name is the key
    // without the "user:" prefix, and the theme is dark.
    const HalyxTheme& zeta = result.themes[0];
    EXPECT_EQ(zeta.id, QStringLiteral("user:zeta"));
    EXPECT_EQ(zeta.displayName, QStringLiteral("zeta"));
    EXPECT_TRUE(zeta.isDark);
    EXPECT_FALSE(zeta.rainbowAccent);
    EXPECT_EQ(zeta.secondary, std::nullopt);
    const HalyxTheme& alpha = result.themes[1];
    EXPECT_EQ(alpha.displayName, QStringLiteral("Alpha"));
    EXPECT_FALSE(alpha.isDark);
    // The text was " 00FF00 ": the spaces are trimmed and the missing "#" is accepted.
    EXPECT_EQ(alpha.primary, QColor(0, 0xFF, 0));
    EXPECT_EQ(alpha.onSurface, QColor(0x22, 0x22, 0x22));
    EXPECT_EQ(alpha.fontFamily, QStringLiteral("Inter"));
    EXPECT_TRUE(alpha.rainbowAccent);
    EXPECT_EQ(alpha.appNameOverride, QStringLiteral("Mine"));
    EXPECT_EQ(alpha.neutralSeed, QColor(0x77, 0x77, 0x77));
    // The entry says null, which reads as if the member were not there and is no problem.
    EXPECT_EQ(alpha.secondary, std::nullopt);
    // The built-in themes' extra members are not read from user entries.
    EXPECT_EQ(alpha.error, std::nullopt);
    EXPECT_EQ(alpha.onError, std::nullopt);
    EXPECT_EQ(alpha.iconAsset, std::nullopt);
    EXPECT_EQ(alpha.iconGradient, std::nullopt);
}

// The id comes from the key and the prefix alone. If an entry could call itself "Pride", it could
// take the place of the built-in theme with that id.
TEST_F(UserThemesTest, EntryCannotChooseItsIdOrPassAsBuiltIn) {
    const UserThemesReadResult result = readText(QStringLiteral(
        R"({"themes": {"mine": {"primary": "#101010", "surfaceContainer": "#202020", "id": "Pride", "isUserTheme": false}}})"));
    EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join(u'\n').toStdString();
    ASSERT_EQ(result.themes.size(), 1);
    EXPECT_EQ(result.themes[0].id, QStringLiteral("user:mine"));
    EXPECT_TRUE(result.themes[0].isUserTheme);
}

// The table holds two kinds of fault. A fault inside an entry names the entry and lets the next
// one load; a fault of the whole file gives one problem and no themes. A trailing comma is no
// fault at all, while a key used twice spoils the whole file, since it would be unclear which
// entry was meant.
TEST_F(UserThemesTest, ProblemsOfBrokenEntriesAndFiles) {
    const struct {
        const char* name;
        const char* text;
        // Both lists are compared in order, and that order follows the entries in the file. A null
        // colour counts as missing, and two missing colours share one sentence.
        QStringList problems;
        QStringList themeIds;
    } cases[] = {
        {"primary null, surfaceContainer absent",
         R"({"themes": {"a": {"primary": null}, "b": {"primary": "#000001", "surfaceContainer": "#000002"}}})",
         {QStringLiteral("Couldn't load \"a\": primary and surfaceContainer are missing.")},
         {QStringLiteral("user:b")}},
        {"one member missing",
         R"({"themes": {"a": {"primary": "#101010"}, "c": {"surfaceContainer": "#101010"}}})",
         {QStringLiteral("Couldn't load \"a\": surfaceContainer is missing."),
          QStringLiteral("Couldn't load \"c\": primary is missing.")},
         {}},
        {"isDark as text, next entry still loads",
         R"({"themes": {"a": {"primary": "#101010", "surfaceContainer": "#202020", "isDark": "true"},
                        "b": {"primary": "#101010", "surfaceContainer": "#202020"}}})",
         {QStringLiteral("Couldn't load \"a\": \"isDark\" must be true or false.")},
         {QStringLiteral("user:b")}},
        {"colour as number",
         R"({"themes": {"a": {"primary": 1080, "surfaceContainer": "#202020"}}})",
         {QStringLiteral("Couldn't load \"a\": \"primary\" must be a colour text such as \"#1080D6\".")},
         {}},
        {"colour that is not hex",
         R"({"themes": {"a": {"primary": "#101010", "surfaceContainer": "#2020ZZ"}}})",
         {QStringLiteral("Couldn't load \"a\": \"surfaceContainer\" isn't a hex colour: \"#2020ZZ\"")},
         {}},
        {"name as number",
         R"({"themes": {"a": {"primary": "#101010", "surfaceContainer": "#202020", "displayName": 7}}})",
         {QStringLiteral("Couldn't load \"a\": \"displayName\" must be a text in quotes.")},
         {}},
        {"entry not an object",
         R"({"themes": {"a": "#101010", "b": {"primary": "#101010", "surfaceContainer": "#202020"}}})",
         {QStringLiteral("Couldn't load \"a\": The entry isn't a JSON object.")},
         {QStringLiteral("user:b")}},
        {"themes is a list",
         R"({"themes": [{"primary": "#101010", "surfaceContainer": "#202020"}]})",
         {QStringLiteral("halyx_themes-v1.json has no \"themes\" section.")},
         {}},
        {"no themes member", R"({"theme": {}})", {QStringLiteral("halyx_themes-v1.json has no \"themes\" section.")}, {}},
        {"trailing comma",
         R"({"themes": {"a": {"primary": "#101010", "surfaceContainer": "#202020",},},})",
         {},
         {QStringLiteral("user:a")}},
        {"same key twice",
         R"({"themes": {"a": {"primary": "#101010", "surfaceContainer": "#202020"},
                        "a": {"primary": "#101010", "surfaceContainer": "#202020"}}})",
         {QStringLiteral("Couldn't read halyx_themes-v1.json. It isn't valid JSON.")},
         {}},
        {"not JSON", "themes = [", {QStringLiteral("Couldn't read halyx_themes-v1.json. It isn't valid JSON.")}, {}},
        {"empty file", "", {QStringLiteral("Couldn't read halyx_themes-v1.json. It isn't valid JSON.")}, {}},
    };
    for (const auto& c : cases) {
        // Each round overwrites the file of the round before, so the cases do not influence each
        // other. Only the log grows over the whole loop.
        const UserThemesReadResult result = readText(QString::fromUtf8(c.text));
        EXPECT_EQ(result.problems, c.problems) << c.name << ": " << result.problems.join(u'\n').toStdString();
        QStringList ids;
        for (const HalyxTheme& theme : result.themes) ids.append(theme.id);
        EXPECT_EQ(ids, c.themeIds) << c.name;
    }
    // The log has its own wording, with single quotes and without the reason, which travels as a
    // separate error.
    EXPECT_TRUE(logger->has(LogLevel::warning, QStringLiteral("Couldn't load user theme 'a'.")));
}

TEST_F(UserThemesTest, FailingEntryLogsItsErrorAndStack) {
    // The two colours are cut short as well, yet the error names isDark, so the type of the flag
    // is what gets reported first.
    readText(QStringLiteral(R"({"themes": {"bad": {"primary": "#10", "surfaceContainer": "#2", "isDark": 1}}})"));
    const auto found = std::find_if(logger->entries.begin(), logger->entries.end(), [](const LogEntry& e) {
        return e.message == QStringLiteral("Couldn't load user theme 'bad'.");
    });
    // This has to be an ASSERT: the iterator is dereferenced below, which is not allowed at the
    // end of the list.
    ASSERT_NE(found, logger->entries.end());
    EXPECT_EQ(found->level, LogLevel::warning);
    // The error carries the bare reason; the name of the entry stands only in the message.
    EXPECT_EQ(found->error.text(), QStringLiteral("\"isDark\" must be true or false."));
    EXPECT_TRUE(found->stackTrace.has_value());
}

TEST_F(UserThemesTest, ProblemTextsFollowTheActiveLanguage) {
    // Replaces the English texts that the fixture has loaded. The problem texts must be made in
    // the language active at the time of reading.
    SyncAppLocalizationsDelegate::load(QLocale(QLocale::Chinese));
    const UserThemesReadResult result = readText(QStringLiteral(
        R"({"themes": {"a": {}, "b": {"primary": "#1"}, "c": {"primary": "#1", "surfaceContainer": "#2", "isDark": "no"}}})"));
    // Entry "b" has a colour that is too short, but the missing surfaceContainer is what it is
    // told about: absent members are looked for before the colours are parsed.
    EXPECT_EQ(result.problems, (QStringList{QStringLiteral("无法加载 \"a\"：缺少 primary 和 surfaceContainer。"),
                                            QStringLiteral("无法加载 \"b\"：缺少 surfaceContainer。"),
                                            QStringLiteral("无法加载 \"c\"：\"isDark\" 必须是 true 或 false。")}));
    EXPECT_EQ(readText(QStringLiteral("[")).problems,
              QStringList{QStringLiteral("无法读取 halyx_themes-v1.json。它不是有效的 JSON。")});
    EXPECT_EQ(readText(QStringLiteral("{}")).problems,
              QStringList{QStringLiteral("halyx_themes-v1.json 中没有 \"themes\" 部分。")});
}

TEST_F(UserThemesTest, UnreadableFileIsOneProblem) {
    // A folder where the file should be exists but cannot be read as text.
    ASSERT_TRUE(QDir().mkpath(themesFile()));
    const UserThemesReadResult result = waitForTask(UserThemes::read(themesFile()));
    // A failed read and a failed parse share one text, so the user sees the same sentence in both
    // cases.
    EXPECT_EQ(result.problems, QStringList{QStringLiteral("Couldn't read halyx_themes-v1.json. It isn't valid JSON.")});
    EXPECT_TRUE(result.themes.isEmpty());
}

// A theme with few values, for tests that write themes out. The id is a throwaway, because the
// written key is made from the display name. There is no surfaceContainer, so a test that reads
// the entry back has to set one.
HalyxTheme themeNamed(const QString& name) {
    HalyxTheme theme;
    theme.id = QStringLiteral("whatever");
    theme.displayName = name;
    theme.isDark = true;
    theme.primary = QColor(0x10, 0x80, 0xD6);
    return theme;
}

// Letters become lower case, runs of other characters become one hyphen, and hyphens at the ends
// are dropped: "Blue Steel #2" gives "blue-steel-2". Letters outside ASCII do not count as
// letters, so "ÉCLAIR" loses its first one and a Chinese name gives an empty slug.
TEST(UserThemesEntryTest, SlugOfDisplayNames) {
    const struct {
        const char* name;
        const char* slug;
    } cases[] = {{"Blue Steel #2", "blue-steel-2"}, {"  --Hello__World--  ", "hello-world"}, {"ÉCLAIR", "clair"},
                 {"星空", ""},                         {"a", "a"},                            {"Tri-Tachyon", "tri-tachyon"}};
    for (const auto& c : cases) EXPECT_EQ(UserThemes::slug(QString::fromUtf8(c.name)), QString::fromUtf8(c.slug)) << c.name;
}

// Absent values are left out instead of being written as null. The indentation and the comma at
// the end let the text be pasted between other entries under "themes", and the "copy" in key and
// name keeps it apart from the original.
TEST(UserThemesEntryTest, ThemeWithoutOptionalValuesIsThreeLines) {
    EXPECT_EQ(UserThemes::asPasteableEntry(themeNamed(QStringLiteral("Blue Steel #2"))),
              QStringLiteral("    \"blue-steel-2-copy\": {\n"
                             "      \"displayName\": \"Blue Steel #2 (copy)\",\n"
                             "      \"isDark\": true,\n"
                             "      \"primary\": \"#1080D6\"\n"
                             "    },"));
}

TEST(UserThemesEntryTest, EveryPresentValueInOrderAndWithoutTheUnwrittenOnes) {
    HalyxTheme theme = themeNamed(QStringLiteral("Full"));
    theme.isDark = false;
    // The channel values count upwards and do not repeat, so two members written in the wrong
    // order or under the wrong name would show: 10, 11, 12 must appear as "#0A0B0C".
    theme.secondary = QColor(1, 2, 3);
    theme.surface = QColor(4, 5, 6);
    theme.surfaceContainer = QColor(7, 8, 9);
    theme.onPrimary = QColor(10, 11, 12);
    theme.onSecondary = QColor(13, 14, 15);
    // Uses hex digits that are letters, to fix that colours are written in upper case.
    theme.onSurface = QColor(0xAB, 0xCD, 0xEF);
    theme.successSeed = QColor(16, 17, 18);
    theme.warningSeed = QColor(19, 20, 21);
    theme.infoSeed = QColor(22, 23, 24);
    // This value and the two after it, error and iconAsset, are set although the expected text has
    // none of them: they are the ones that must not be written.
    theme.neutralSeed = QColor(25, 26, 27);
    theme.error = QColor(28, 29, 30);
    theme.iconAsset = QStringLiteral("icon.png");
    theme.fontFamily = QStringLiteral("Inter");
    theme.rainbowAccent = true;
    theme.appNameOverride = QStringLiteral("Named");
    EXPECT_EQ(UserThemes::asPasteableEntry(theme),
              QStringLiteral("    \"full-copy\": {\n"
                             "      \"displayName\": \"Full (copy)\",\n"
                             "      \"isDark\": false,\n"
                             "      \"primary\": \"#1080D6\",\n"
                             "      \"secondary\": \"#010203\",\n"
                             "      \"surface\": \"#040506\",\n"
                             "      \"surfaceContainer\": \"#070809\",\n"
                             "      \"onPrimary\": \"#0A0B0C\",\n"
                             "      \"onSecondary\": \"#0D0E0F\",\n"
                             "      \"onSurface\": \"#ABCDEF\",\n"
                             "      \"successSeed\": \"#101112\",\n"
                             "      \"warningSeed\": \"#131415\",\n"
                             "      \"infoSeed\": \"#161718\",\n"
                             "      \"fontFamily\": \"Inter\",\n"
                             "      \"rainbowAccent\": true,\n"
                             "      \"appNameOverride\": \"Named\"\n"
                             "    },"));
}

TEST_F(UserThemesTest, PastedEntryWithQuotesReadsBackAsTheSameTheme) {
    // The name contains quotation marks and a backslash, which have to be escaped in JSON. In the
    // slug they only separate words, which leads to the key "my-quoted-theme-copy".
    HalyxTheme theme = themeNamed(QStringLiteral("My \"quoted\" \\ theme"));
    // Reading requires this colour; without it the pasted entry would come back as a problem.
    theme.surfaceContainer = QColor(0x28, 0x2C, 0x34);
    theme.fontFamily = QStringLiteral("Font \"X\"");
    // A raw line break is not allowed inside a JSON text, so it has to be written as an escape and
    // turned back when read.
    theme.appNameOverride = QStringLiteral("Line\nbreak");
    const QString entry = UserThemes::asPasteableEntry(theme);
    EXPECT_TRUE(entry.contains(QStringLiteral("\"displayName\": \"My \\\"quoted\\\" \\\\ theme (copy)\"")))
        << entry.toStdString();

    // The entry ends with a comma right before the closing brace, so pasting it as the last entry
    // works only because the reader accepts trailing commas.
    const UserThemesReadResult result = readText(QStringLiteral("{\n  \"themes\": {\n") + entry + QStringLiteral("\n  }\n}\n"));
    ASSERT_TRUE(result.problems.isEmpty()) << result.problems.join(u'\n').toStdString();
    ASSERT_EQ(result.themes.size(), 1);
    const HalyxTheme& pasted = result.themes[0];
    // Id and name differ from the original by the copy marks, so the members are compared one by
    // one and not as whole themes.
    EXPECT_EQ(pasted.id, QStringLiteral("user:my-quoted-theme-copy"));
    EXPECT_EQ(pasted.displayName, theme.displayName + QStringLiteral(" (copy)"));
    EXPECT_EQ(pasted.fontFamily, theme.fontFamily);
    EXPECT_EQ(pasted.appNameOverride, theme.appNameOverride);
    EXPECT_EQ(pasted.primary, theme.primary);
    EXPECT_EQ(pasted.surfaceContainer, theme.surfaceContainer);
}

}  // namespace
