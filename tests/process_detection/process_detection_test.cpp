/*
 * Exercises two ways of telling whether the game is running, plus the process list both of them
 * read. The detectors get a shared in-memory process list, so each table row can set up processes
 * that need not exist, and the outcome of the awaited task is reduced to running, not running or
 * undecided. The last two tests leave the fake aside and read process data through the file
 * system, first from the system's own process folder and then from a small imitation built in a
 * temporary folder.
 */
#include "process_detection/java_command_line_detector.h"
#include "process_detection/jre_path_detector.h"
#include "process_detection/process_list.h"

#include "support/test_support.h"
#include "utils/files/file_system_exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>


#include <map>

namespace {

// Processes as a test describes them.
class FakeProcessList final : public ProcessList {
public:
    // An empty optional stands for a value that could not be read, which differs from an empty
    // argument list that was read successfully. In the tables below, a plain {} for the arguments
    // therefore means unreadable, while QStringList{} means none.
    struct Process {
        std::optional<QString> program;
        std::optional<QStringList> arguments;
    };
    // Being an ordered map, it yields ids in ascending order. Asking for an id that is not a key
    // throws std::out_of_range through at(), so lookups must use ids that processIds() returned.
    std::map<qint64, Process> processes;
    // Affects only the listing of ids; the two lookups by id still answer from the map.
    bool failing = false;

    QList<qint64> processIds() override {
        if (failing) throw FileSystemException(QStringLiteral("The process list cannot be read."), QStringLiteral("/proc"));
        QList<qint64> ids;
        for (const auto& [id, process] : processes) ids.append(id);
        return ids;
    }
    std::optional<QString> executablePath(qint64 id) override { return processes.at(id).program; }
    std::optional<QStringList> commandLine(qint64 id) override { return processes.at(id).arguments; }
};

enum class Answer { running, notRunning, undecided };

// A task without a result counts as undecided. This keeps "could not tell" apart from a failed
// Result, which means the game is not running.
Answer answerOf(const std::optional<Result>& result) {
    if (!result) return Answer::undecided;
    return result->isSuccess() ? Answer::running : Answer::notRunning;
}

class ProcessDetectionTest : public TempFolderTest {
protected:
    // The folder has to exist on disk because canonicalFilePath() returns an empty string for a
    // missing path. No java file is created in it, as the fake supplies program paths as plain
    // text.
    void SetUp() override {
        TempFolderTest::SetUp();
        jre = path(QStringLiteral("game/jre_linux"));
        QDir().mkpath(jre + QStringLiteral("/bin"));
    }
    QString jre;
    // Shared with the detectors, so a test can change the processes or the failure flag through
    // this pointer.
    std::shared_ptr<FakeProcessList> processes = std::make_shared<FakeProcessList>();
};

// The program is given as a relative path, so these arguments alone do not contain the absolute
// JRE folder; the main class is what identifies the game.
const QStringList gameArguments = {QStringLiteral("./jre_linux/bin/java"), QStringLiteral("-Xmx4g"),
                                   QStringLiteral("com.fs.starfarer.StarfarerLauncher")};

}  // namespace

TEST_F(ProcessDetectionTest, TheJrePathDetectorDecidesByTheGamesOwnJava) {
    struct Case {
        const char* name;
        std::map<qint64, FakeProcessList::Process> processes;
        Answer expected;
    };
    const QString gameJava = jre + QStringLiteral("/bin/java");
    // The rows separate "no Java found" from "some other Java found": the latter is undecided,
    // since a path outside the game's folder does not rule out the game running on a different
    // Java.
    const Case cases[] = {
        {"no Java at all", {{1, {QStringLiteral("/usr/lib/systemd/systemd"), QStringList{}}}}, Answer::notRunning},
        {"the game's Java", {{1, {QStringLiteral("/usr/bin/bash"), {}}}, {42, {gameJava, gameArguments}}},
         Answer::running},
        {"another program's Java", {{7, {QStringLiteral("/usr/lib/jvm/bin/java"), QStringList{}}}}, Answer::undecided},
        // The folder's name must end at a separator.
        {"a Java in a folder that only starts like the game's",
         {{7, {path(QStringLiteral("game/jre_linux2/bin/java")), QStringList{}}}},
         Answer::undecided},
        {"unreadable processes are skipped", {{3, {std::nullopt, std::nullopt}}}, Answer::notRunning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        processes->processes = c.processes;
        JrePathDetector detector(jre, processes);
        EXPECT_EQ(answerOf(waitForTask(detector.isStarsectorRunning())), c.expected);
    }

    // The map still holds the last row, which gave notRunning, so the undecided answer here comes
    // from the exception thrown while listing.
    processes->failing = true;
    JrePathDetector detector(jre, processes);
    EXPECT_EQ(answerOf(waitForTask(detector.isStarsectorRunning())), Answer::undecided);
}

TEST_F(ProcessDetectionTest, TheJreFolderIsComparedWithLinksResolved) {
    const QString linked = path(QStringLiteral("linked-jre"));
    ASSERT_TRUE(QFile::link(jre, linked));
    // Covers two normalisations at once: the trailing slash is dropped and the link is followed to
    // the real folder.
    EXPECT_EQ(JrePathDetector::resolveJreFolder(linked + QLatin1Char('/')), QFileInfo(jre).canonicalFilePath());
    // The program's path names the real folder; the game folder names the link.
    processes->processes = {{5, {QFileInfo(jre).canonicalFilePath() + QStringLiteral("/bin/java"), gameArguments}}};
    JrePathDetector detector(linked, processes);
    EXPECT_EQ(answerOf(waitForTask(detector.isStarsectorRunning())), Answer::running);
    // A folder that does not exist is compared as written.
    EXPECT_EQ(JrePathDetector::resolveJreFolder(QStringLiteral("/nowhere/jre_linux/")),
              QStringLiteral("/nowhere/jre_linux"));
}

TEST_F(ProcessDetectionTest, TheCommandLineDetectorLooksForTheGamesMainClass) {
    struct Case {
        const char* name;
        std::map<qint64, FakeProcessList::Process> processes;
        Answer expected;
    };
    // Neither clue is enough alone: the class name counts only for a Java program, and a Java
    // program counts only with that class name. If the program path is unreadable, the first
    // argument, ending in java, can take its place.
    const Case cases[] = {
        {"the game on another Java", {{9, {QStringLiteral("/usr/lib/jvm/bin/java"), gameArguments}}}, Answer::running},
        {"named by its arguments only", {{9, {std::nullopt, gameArguments}}}, Answer::running},
        {"another Java program",
         {{9, {QStringLiteral("/usr/lib/jvm/bin/java"), QStringList{QStringLiteral("java"), QStringLiteral("-jar"),
                                                                    QStringLiteral("tool.jar")}}}},
         Answer::notRunning},
        {"the class name in a program that is not Java",
         {{9, {QStringLiteral("/usr/bin/grep"), QStringList{QStringLiteral("grep"),
                                                            QStringLiteral("com.fs.starfarer.StarfarerLauncher")}}}},
         Answer::notRunning},
        {"a Java whose arguments cannot be read", {{9, {QStringLiteral("/usr/lib/jvm/bin/java"), std::nullopt}}},
         Answer::undecided},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        processes->processes = c.processes;
        JavaCommandLineDetector detector(processes);
        EXPECT_EQ(answerOf(waitForTask(detector.isStarsectorRunning())), c.expected);
    }
    processes->failing = true;
    JavaCommandLineDetector detector(processes);
    EXPECT_EQ(answerOf(waitForTask(detector.isStarsectorRunning())), Answer::undecided);
}

TEST(ProcFsProcessList, ReadsThisProcessFromTheSystem) {
    ProcFsProcessList processes;
    const qint64 self = QCoreApplication::applicationPid();
    EXPECT_TRUE(processes.processIds().contains(self));
    EXPECT_EQ(processes.executablePath(self), QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
    const std::optional<QStringList> arguments = processes.commandLine(self);
    ASSERT_TRUE(arguments.has_value());
    ASSERT_FALSE(arguments->isEmpty());
    // Depends on the test binary's name, so renaming the build target means changing this text
    // too.
    EXPECT_TRUE(arguments->first().endsWith(QStringLiteral("test_process_detection")));
}

TEST(ProcFsProcessList, AFolderOfTheSameLayoutIsReadTheSameWay) {
    QTemporaryDir proc;
    QDir().mkpath(proc.filePath(QStringLiteral("77")));
    // A folder whose name is not a number must not show up among the process ids.
    QDir().mkpath(proc.filePath(QStringLiteral("sys")));
    // The link's target need not exist, since the expected path is simply the one stored in the
    // link.
    ASSERT_TRUE(QFile::link(QStringLiteral("/opt/game/jre_linux/bin/java"), proc.filePath(QStringLiteral("77/exe"))));
    QFile cmdline(proc.filePath(QStringLiteral("77/cmdline")));
    ASSERT_TRUE(cmdline.open(QIODevice::WriteOnly));
    static constexpr char arguments[] = "java\0-Xmx2g\0com.fs.starfarer.StarfarerLauncher\0";
    // Each argument ends with a null byte, including the last. Subtracting 1 leaves out the extra
    // terminator the compiler adds, so 47 of the array's 48 bytes are written and no empty fourth
    // argument is expected.
    cmdline.write(arguments, sizeof arguments - 1);
    // Closing flushes the buffered bytes to disk before the process list reads them.
    cmdline.close();

    ProcFsProcessList processes(proc.path());
    EXPECT_EQ(processes.processIds(), QList<qint64>{77});
    EXPECT_EQ(processes.executablePath(77), QStringLiteral("/opt/game/jre_linux/bin/java"));
    EXPECT_EQ(processes.commandLine(77), (QStringList{QStringLiteral("java"), QStringLiteral("-Xmx2g"),
                                                      QStringLiteral("com.fs.starfarer.StarfarerLauncher")}));
    // An id without a folder, as when a process ends after being listed, gives an empty optional
    // instead of an exception.
    EXPECT_EQ(processes.executablePath(78), std::nullopt);
    EXPECT_EQ(processes.commandLine(78), std::nullopt);
    // A missing root folder is an error, not an empty list; the fake's failing flag imitates this
    // exception for the detectors.
    EXPECT_THROW(ProcFsProcessList(proc.filePath(QStringLiteral("missing"))).processIds(), FileSystemException);
}
