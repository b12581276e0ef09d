/*
 * Gives tests scratch files, a run under real permission checks even for root, and an orderly end
 * for their containers. A missing scratch or fixture folder is thrown, since the functions that
 * find it return a path and the test must not go on with a wrong one. The permission helper starts
 * this same program again with one test selected and takes over its result. ScopedContainer's
 * destructor goes through retireDrained, which first drains the stores and computations and then
 * runs the event loop until the container is gone.
 */
#include "test_support.h"

#include "halyx/settings/settings_file_manager.h"
#include "l10n/app_localizations.h"
#include "utils/store/generic_settings_manager.h"
#include "utils/store/numbered_backups.h"
#include "utils/state/provider_container.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

QString TempFolderTest::path(const QString& relative) const {
    // Without its folder (a full disk) a test would work on paths relative to the current
    // folder, and its clean-up would delete there: it stops instead.
    if (!tempDir.isValid()) {
        throw std::runtime_error("no temporary folder: " + tempDir.errorString().toStdString());
    }
    // filePath takes only relative paths: for an absolute one Qt warns and returns an empty
    // string.
    return relative.isEmpty() ? tempDir.path() : tempDir.filePath(relative);
}

QString TempFolderTest::writeFile(const QString& relative, const QByteArray& content) const {
    const QString target = path(relative);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // Reported without stopping the test, because a fatal assertion cannot be used in a
        // function that returns a value.
        ADD_FAILURE() << "cannot write " << target.toStdString();
        return target;
    }
    file.write(content);
    return target;
}

QString fixturePath(const QString& relative) {
    const QString root = QDir::cleanPath(QStringLiteral(HALYX_FIXTURES_DIR));
    if (!QFileInfo(root).isDir()) {
        throw std::runtime_error(
            ("The shared test data is missing: no folder " + root +
             " (this test reads ../shared/fixtures beside the clone; configure with -DHALYX_SHARED_DIR=<folder> "
             "when it lies elsewhere)")
                .toStdString());
    }
    return relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
}

void copyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    // Hidden is needed for names that start with a dot. The iterator gives a folder before its
    // contents, so the folder of each file has been made by the time the file is copied.
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    const QDir source(from);
    while (it.hasNext()) {
        const QString entry = it.next();
        const QString target = to + QLatin1Char('/') + source.relativeFilePath(entry);
        if (it.fileInfo().isDir()) {
            QDir().mkpath(target);
        } else {
            // Not QFile::copy: it syncs every file to disk, and a scratch copy needs no durability
            // (whole seconds of waiting and kernel time for a fixture mod of a thousand files).
            std::error_code error;
            const std::filesystem::path targetFile(QFile::encodeName(target).toStdString());
            std::filesystem::copy_file(QFile::encodeName(entry).toStdString(), targetFile, error);
            if (error) continue;
            // copy_file carries the source's mode over, so a copy of a read-only fixture would be
            // read-only too, and the test could not change it.
            std::filesystem::permissions(targetFile, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, error);
        }
    }
}

bool overridesFilePermissions() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("CapEff:")) continue;
            bool ok = false;
            const qulonglong effective = line.mid(7).trimmed().toULongLong(&ok, 16);
            // These are the kernel's capability numbers 1 and 2, so the mask is 0x6. An effective
            // set of 1ffffffffff overlaps it; the same set without the two bits, 1fffffffff9, does
            // not.
            constexpr qulonglong dacOverride = 1ULL << 1;
            constexpr qulonglong dacReadSearch = 1ULL << 2;
            if (ok) return (effective & (dacOverride | dacReadSearch)) != 0;
        }
    }
    // Reached when /proc gives no readable capability line: root is then taken to ignore
    // permissions.
    return ::geteuid() == 0;
}

bool rerunWithoutPermissionOverrides() {
    static const char* const childMark = "HALYX_TEST_WITHOUT_PERMISSION_OVERRIDES";
    // The child normally leaves here too: without the two capabilities it gets false, and the
    // test's body runs there.
    if (!overridesFilePermissions()) return false;
    // The mark stops an endless chain of restarts when dropping the capabilities had no effect.
    if (qEnvironmentVariableIsSet(childMark)) {
        ADD_FAILURE() << "setpriv started this test again, yet the process still ignores file permissions";
        return true;
    }
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        ADD_FAILURE() << "this test needs setpriv (util-linux) to run as root without root's permission overrides";
        return true;
    }
    // Set only while a test runs, so this function must be called from within one.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = QString::fromUtf8(test->test_suite_name()) + u'.' + QString::fromUtf8(test->name());

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(childMark), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // When root executes a program, the kernel grants it the inheritable set plus all that the
    // bounding set allows. Both are therefore cut: dropping the two from the bounding set alone
    // would let inherited ones through.
    child.start(setpriv, {QStringLiteral("--bounding-set=-dac_override,-dac_read_search"),
                          QStringLiteral("--inh-caps=-all"), QStringLiteral("--"),
                          QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + name});
    if (!child.waitForStarted(60000)) {
        ADD_FAILURE() << "could not start " << setpriv.toStdString() << ": " << child.errorString().toStdString();
        return true;
    }
    if (!child.waitForFinished(240000)) {
        child.kill();
        child.waitForFinished();
        ADD_FAILURE() << name.toStdString() << " did not end within 4 minutes without root's permission overrides:\n"
                      << child.readAll().toStdString();
        return true;
    }
    const QByteArray output = child.readAll();
    // Exit code 0 is not enough: a run in which the test was skipped, or the filter matched
    // nothing, ends with 0 as well but does not print that one test passed.
    const bool ranAndPassed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                              output.contains("[  PASSED  ] 1 test.");
    EXPECT_TRUE(ranAndPassed) << name.toStdString() << " failed without root's permission overrides:\n"
                              << output.toStdString();
    return true;
}

void drainPendingWork(ProviderContainer& container) {
    // A write's waiters resume from the event loop and may start more work (a reload after
    // a change), so the two are repeated until both are quiet.
    for (int round = 0; round < 5; ++round) {
        waitForTask(GenericAsyncSettingsManagerBase::flushAllPendingWrites());
        EXPECT_TRUE(runUntil([&container] { return container.computationsInFlight() == 0; }));
        runFor(std::chrono::milliseconds(5));
        // Checked again because the 5 ms of event loop may have resumed a waiter that started a
        // new computation; then another round flushes what that one wrote.
        if (container.computationsInFlight() == 0) return;
    }
    ADD_FAILURE() << "work on the container kept starting";
}

bool backupsPacked(const QString& folder, ProviderContainer& container) {
    const bool storesPack = container.read(backupPacker) != nullptr;
    const QString settingsBackup = QString::fromLatin1(SettingsFileManager::fileName) + QStringLiteral("_backup_");
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.bak")}, QDir::Files)) {
        // With a packer any .bak file left means unfinished work; without one only the settings
        // file's own backup does. A folder with no .bak files counts as packed, even if no backup
        // was made yet.
        if (storesPack || name.startsWith(settingsBackup)) return false;
    }
    return true;
}

void retireDrained(std::unique_ptr<ProviderContainer> container) {
    if (!container) return;
    drainPendingWork(*container);
    // Taken before the move empties the unique_ptr; it turns null by itself when the container is
    // destroyed, which is what the wait below watches.
    const QPointer<ProviderContainer> retired = container.get();
    ProviderContainer::retire(std::move(container));
    EXPECT_TRUE(runUntil([&retired] { return retired.isNull(); }));
    // A file watch of a notifier that went ends at the next turn of the event loop.
    runFor(std::chrono::milliseconds(5));
}

ScopedAppLanguage::ScopedAppLanguage(QLocale::Language language) {
    SyncAppLocalizationsDelegate::load(QLocale(language));
}

// Resets rather than restores: when one of these is nested in another, the outer language is gone
// once the inner block ends.
ScopedAppLanguage::~ScopedAppLanguage() { AppLocalizationsSync::resetForTests(); }

ScopedContainer::ScopedContainer() : owned_(std::make_unique<ProviderContainer>()) {}

// Runs the event loop, so callbacks can still fire here; whatever they use must have been declared
// before the container.
ScopedContainer::~ScopedContainer() { retireDrained(std::move(owned_)); }
