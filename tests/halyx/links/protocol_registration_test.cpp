/*
 * Runs scheme registration against a temporary set of desktop folders and checks the resulting
 * desktop entry, its place as the scheme's default handler and the logged outcome. The fixture
 * redirects the process environment first, since both the code under test and the external tools
 * started from here find their folders through it. One table of paths and expected Exec texts
 * serves twice: through a real registration and through the quoting function alone. The argument
 * lists for the Windows registry are compared as plain data, so they need no Windows machine. The
 * entry shipped with the sources is checked separately, without the fixture.
 */
#include "halyx/links/protocol_registration.h"

#include "support/test_support.h"
#include "utils/recorded_log.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A path as the Exec line's program: bare unless it holds a character the Desktop Entry rules
// reserve, then in double quotes with `"`, `` ` ``, `$` and `\` escaped by a backslash, after
// which every backslash is doubled again as the value's own escape. A percent sign is doubled
// either way; a tab, a line break or a carriage return is written with the value's escapes.
const struct {
    // The path as it is on disk, in UTF-8. The tests convert it with fromUtf8, so the non-ASCII
    // case holds only if this source is compiled as UTF-8.
    const char* path;
    // The text expected after "Exec=" and before " %u". For example, the single backslash in /a\b
    // becomes two by the quoting and four by the value's escape, while /100%/h has no reserved
    // character and so stays bare with its percent sign doubled.
    const char* exec;
} execArgumentCases[]{
    {"/usr/bin/halyx", "/usr/bin/halyx"},
    {"/opt/Halyx-1.7_x64/bin/Halyx", "/opt/Halyx-1.7_x64/bin/Halyx"},
    {"/home/玩家/Halyx", "/home/玩家/Halyx"},
    {"/a=b,c+d@e:f/Halyx", "/a=b,c+d@e:f/Halyx"},
    {"/100%/h", "/100%%/h"},
    {"/a b/halyx", R"("/a b/halyx")"},
    {"/a\"b", R"("/a\\"b")"},
    {"/a`b$c", R"("/a\\`b\\$c")"},
    {"/a\\b", R"("/a\\\\b")"},
    {"/a'b", R"("/a'b")"},
    {"/a~b(c)#d;e&f|g<h>*?/Halyx", R"("/a~b(c)#d;e&f|g<h>*?/Halyx")"},
    {"/50% off/h", R"("/50%% off/h")"},
    {"/a\tb", R"("/a\tb")"},
    {"/a\nb", R"("/a\nb")"},
    {"/a\rb", R"(/a\rb)"},
};

// The desktop's folders in a temporary folder, so nothing of the real desktop is touched; the
// real xdg-mime runs over them.
class ProtocolRegistrationTest : public ::testing::Test {
protected:
    // Saves the variables before changing the first one, so that TearDown can restore the state
    // the process started with.
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        for (const char* name :
             {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CURRENT_DESKTOP", "DE", "XDG_DATA_DIRS"}) {
            // wasSet is kept beside the value because qgetenv gives an empty array both for an
            // unset variable and for one set to nothing.
            saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        }
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        // The system-wide folders are redirected too; otherwise an entry or default installed on
        // the machine could answer a query that should find nothing.
        qputenv("XDG_DATA_DIRS", home.filePath(QStringLiteral("system")).toUtf8());
        // xdg-mime chooses its way of working by the desktop it detects, so neither variable may
        // carry over from the session running the tests.
        qunsetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("DE");
        container.notifier(schemeExecutablePath).set(home.filePath(QStringLiteral("Program Files/Ha\"lyx $1/halyx")));
    }
    // Runs even when SetUp stops at its assertion; saved is then still empty and the environment
    // untouched, so the loop has nothing to do.
    void TearDown() override {
        for (const auto& [name, value, wasSet] : saved) {
            if (wasSet) qputenv(name, value);
            else
                qunsetenv(name);
        }
    }
    // A missing or unreadable entry gives an empty string, so the text checks fail with a message
    // instead of needing a check of their own.
    QString entryText() const {
        QFile file(ProtocolRegistration::desktopEntryPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Declared before the container so that it is destroyed after it: members go in reverse order,
    // and the folder is deleted with this object.
    QTemporaryDir home;
    ProviderContainer container;
    struct Saved {
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    QList<Saved> saved;
};

TEST_F(ProtocolRegistrationTest, RegisterMakesTheEntryTheDefaultAndUnregisterRemovesBoth) {
    // Establishes the starting point: without it, a default leaking in from the real desktop would
    // make the later true answer meaningless.
    EXPECT_FALSE(waitForTask(ProtocolRegistration::isRegistered(container)));
    waitForTask(ProtocolRegistration::registerScheme(container));
    EXPECT_TRUE(waitForTask(ProtocolRegistration::isRegistered(container)));
    EXPECT_EQ(ProtocolRegistration::desktopEntryPath(),
              home.filePath(QStringLiteral("data/applications/halyx.desktop")));
    // The path with spaces, a quote and a dollar stays one quoted argument, followed by %u.
    const QString exec = QStringLiteral(R"(Exec="%1/Program Files/Ha\\"lyx \\$1/halyx" %u)").arg(home.path());
    // The appended line break pins the end of the line, so nothing may follow %u.
    EXPECT_TRUE(entryText().contains(exec + QLatin1Char('\n'))) << entryText().toStdString();
    EXPECT_TRUE(entryText().contains(QStringLiteral("MimeType=x-scheme-handler/starsector-mod;\n")));

    // Twice: the same result.
    const QString first = entryText();
    waitForTask(ProtocolRegistration::registerScheme(container));
    EXPECT_EQ(entryText(), first);
    EXPECT_TRUE(waitForTask(ProtocolRegistration::isRegistered(container)));

    // Starts recording only now, so the count at the end covers the two unregister calls below.
    RecordedLog log;
    waitForTask(ProtocolRegistration::unregisterScheme(container));
    EXPECT_FALSE(waitForTask(ProtocolRegistration::isRegistered(container)));
    EXPECT_FALSE(QFile::exists(ProtocolRegistration::desktopEntryPath()));
    // Asks xdg-mime itself rather than relying on isRegistered. The process gets no environment of
    // its own and so inherits the redirected folders.
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QStringLiteral("x-scheme-handler/starsector-mod")});
    ASSERT_TRUE(query.waitForFinished(60000));
    EXPECT_TRUE(query.readAllStandardOutput().trimmed().isEmpty());
    // Nothing registered: the success line all the same.
    waitForTask(ProtocolRegistration::unregisterScheme(container));
    EXPECT_EQ(log.allText().count(QStringLiteral("Protocol handler unregistered for starsector-mod://")), 2);
}

TEST_F(ProtocolRegistrationTest, TheEntryIsAValidDesktopEntry) {
    if (QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty()) {
        GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
    }
    waitForTask(ProtocolRegistration::registerScheme(container));
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {ProtocolRegistration::desktopEntryPath()});
    ASSERT_TRUE(validate.waitForFinished(60000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
}

TEST_F(ProtocolRegistrationTest, EachPathGivesTheExecLineItNeedsAndAValidEntry) {
    // Looked up once. Without the tool the loop still compares every Exec line and leaves out only
    // the validation, instead of skipping the whole test.
    const bool canValidate = !QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty();
    for (const auto& c : execArgumentCases) {
        SCOPED_TRACE(c.path);
        container.notifier(schemeExecutablePath).set(QString::fromUtf8(c.path));
        waitForTask(ProtocolRegistration::registerScheme(container));
        // The line breaks at both ends make this a match of the whole line; a bare path with stray
        // text before or after it would otherwise pass.
        EXPECT_TRUE(
            entryText().contains(QStringLiteral("\nExec=") + QString::fromUtf8(c.exec) + QStringLiteral(" %u\n")))
            << entryText().toStdString();
        if (!canValidate) continue;
        QProcess validate;
        validate.start(QStringLiteral("desktop-file-validate"), {ProtocolRegistration::desktopEntryPath()});
        ASSERT_TRUE(validate.waitForFinished(60000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    }
}

TEST_F(ProtocolRegistrationTest, AProgramThatCannotRunIsLoggedAndAnswersFalse) {
    // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
    // exception is then stored in the task and surfaces when that is awaited, not at the call
    // itself.
    container.notifier(schemeCommandRunner).set([](QString, QStringList) -> QCoro::Task<SchemeCommandOutcome> {
        throw std::runtime_error("no such program");
        co_return SchemeCommandOutcome{};
    });
    RecordedLog log;
    waitForTask(ProtocolRegistration::registerScheme(container));
    EXPECT_TRUE(log.allText().contains(QStringLiteral("Failed to register protocol handler")));
    // The query goes through the same throwing runner, so a failure to ask counts as not
    // registered instead of reaching the caller.
    EXPECT_FALSE(waitForTask(ProtocolRegistration::isRegistered(container)));
}

// Uses no fixture: these functions only turn strings into strings, so neither folders nor
// environment matter.
TEST(ProtocolRegistrationData, ExecQuotingAndTheWindowsCommands) {
    for (const auto& c : execArgumentCases) {
        EXPECT_EQ(ProtocolRegistration::quoteExecArgument(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec))
            << c.path;
    }
    const QString key = QStringLiteral("HKCU\\Software\\Classes\\starsector-mod");
    const QList<QStringList> add =
        ProtocolRegistration::windowsRegisterArguments(QStringLiteral("C:\\Program Files\\Halyx\\halyx.exe"));
    // Stops the test on a wrong size, since the indexed reads below would otherwise go past the
    // end of the list.
    ASSERT_EQ(add.size(), 3);
    EXPECT_EQ(add[0], (QStringList{QStringLiteral("add"), key, QStringLiteral("/ve"), QStringLiteral("/d"),
                                   QStringLiteral("URL:Starsector Mod Protocol"), QStringLiteral("/f")}));
    // Windows treats a class key as a URL scheme when it holds a value named "URL Protocol". The
    // /f lets reg overwrite without asking, which matters with nobody there to answer.
    EXPECT_EQ(add[1], (QStringList{QStringLiteral("add"), key, QStringLiteral("/v"), QStringLiteral("URL Protocol"),
                                   QStringLiteral("/d"), QString(), QStringLiteral("/f")}));
    // Both the program and %1 are in quotes, so the space in "Program Files" does not split the
    // command and the link arrives as one argument.
    EXPECT_EQ(add[2],
              (QStringList{QStringLiteral("add"), key + QStringLiteral("\\shell\\open\\command"), QStringLiteral("/ve"),
                           QStringLiteral("/d"), QStringLiteral(R"("C:\Program Files\Halyx\halyx.exe" "%1")"),
                           QStringLiteral("/f")}));
    EXPECT_EQ(ProtocolRegistration::windowsUnregisterArguments(),
              (QStringList{QStringLiteral("delete"), key, QStringLiteral("/f")}));
    EXPECT_EQ(ProtocolRegistration::windowsQueryArguments(),
              (QStringList{QStringLiteral("query"), key, QStringLiteral("/ve")}));
}

}  // namespace

namespace {

// The desktop entry that installing puts beside the program.
TEST(InstalledDesktopEntry, IsValidAndDeclaresTheLinkScheme) {
    const QString entry = QStringLiteral(HALYX_SOURCE_DIR "/dist/linux/halyx.desktop");
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("\nMimeType=x-scheme-handler/starsector-mod;\n")));
    // A program name without a folder is looked up in PATH, unlike the full path that registration
    // writes.
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=Halyx %u\n")));
    EXPECT_TRUE(QFile::exists(QStringLiteral(HALYX_SOURCE_DIR "/dist/linux/halyx.svg")));
    // The skip comes after the text and icon checks, so those still count on a machine without the
    // validator.
    if (QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty()) {
        GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
    }
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {entry});
    ASSERT_TRUE(validate.waitForFinished(60000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
}

}  // namespace
