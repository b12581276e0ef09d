#pragma once

// Updating Halyx from its own release list: find the newest release, decide whether it is
// newer than the running build, download this platform's archive, verify it (length and
// SHA-256 digest, https only), unpack it and replace the program's files, then start the new
// build and end this process. Downloaded code is never run unverified, and a replacement that
// fails is rolled back so that no half-updated program is left.

#include "models/halyx_download_progress.h"
#include "utils/logging.h"
#include "utils/net/releases.h"
#include "utils/state/provider_container.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ArchiveInterface;

// A semantic version (major.minor.patch, optional pre-release and build lists).
struct SemanticVersion {
    qint64 major = 0;
    qint64 minor = 0;
    qint64 patch = 0;
    QStringList preRelease;
    QStringList build;

    // None when the whole text is not a semantic version.
    static std::optional<SemanticVersion> parse(const QString& text);
};

// Negative, zero or positive. Build metadata decides too, after the pre-release part: a
// version without it orders below one with it.
int compareSemanticVersions(const SemanticVersion& a, const SemanticVersion& b);

// A failed step of an update; its message is what the user is shown.
class SelfUpdateException : public HalyxException {
public:
    using HalyxException::HalyxException;
};

struct SelfUpdateState {
    enum class Phase { idle, loading, downloading };
    Phase phase = Phase::idle;
    // Set from the first received bytes on.
    std::optional<HalyxDownloadProgress> progress;
    // Why the last update stopped; cleared when the next one starts.
    std::optional<QString> error;

    bool operator==(const SelfUpdateState&) const = default;
};

// An available update, only built for the log.
struct SelfUpdateInfo {
    QString version;
    QString url;
    std::optional<QString> releaseNote;
    QString toString() const;
};

// What an update needs of the running process; tests replace it.
struct SelfUpdateEnvironment {
    // The folder of the running executable: the files that get replaced.
    QString programFolder;
    // The executable started after the replacement.
    QString executable;
    // Starts a program detached, with an argument list.
    std::function<bool(const QString& program, const QStringList& arguments, const QString& workingFolder)> startDetached;
    // Ends this process.
    std::function<void(int exitCode)> exit;
    // Opens a folder with the system's file manager.
    std::function<void(const QString& folder)> openFolder;
    // Plain http is accepted only for loopback addresses, and only where this is set (tests).
    bool allowLoopbackHttp = false;

    // The running process: its executable's folder, the platform's detached start, the
    // application's exit.
    static SelfUpdateEnvironment current();
};

// What a replacement of the program's files changed, in order, so that it can be undone once
// it is done (the new build did not start): `restore` removes the copied files and the folders
// made for them and renames each "{file}.delete-me" back.
struct ReplacedProgramFiles {
    struct File {
        QString source;
        QString destination;
        QString oldName;
        bool renamed = false;
        bool copied = false;
    };
    QList<File> files;
    QStringList createdFolders;

    void restore();
};

// The name of the update script a developer may place in "update-halyx" beside the executable.
struct ScriptGenerator {
    // "Halyx_self_updater.bat" on Windows, "Halyx_self_updater.sh" on Linux and macOS.
    static QString scriptName();
};

class SelfUpdater final : public Notifier<SelfUpdateState> {
public:
    static constexpr const char* updateFolderPrefix = "halyx_update";
    static constexpr const char* scriptFolderName = "update-halyx";
    // Set (to anything) in the environment, it turns the check after the first frame off. Every
    // test program sets it, so no test asks the real release list.
    static constexpr const char* noUpdateCheckVariable = "HALYX_NO_UPDATE_CHECK";

    // Whether the shell checks for a newer release after its first frame.
    static bool automaticCheckEnabled();
    // The check after the first frame: the newest release when it is newer than this build
    // (logged with its SelfUpdateInfo), else none. Never throws: a failure is logged as
    // "Error checking for updates: {error}".
    QCoro::Task<std::optional<Release>> checkForNewRelease();

    SelfUpdateState build(Ref& ref) override;

    // The newest release by publication time (pre-releases only with `updateToPrereleases`);
    // none when the list cannot be read.
    QCoro::Task<std::optional<Release>> getLatestRelease();
    // The same, failing when the release list cannot be read (no answer, a status other than
    // 200, a list of another shape), so that a failed check is not taken for "no release".
    QCoro::Task<std::optional<Release>> checkLatestRelease();
    // Whether the release's tag is newer than `currentVersion` (the running build's by default).
    // A tag that is no semantic version is logged and gives false.
    static bool hasNewVersion(const Release& release, const QString& currentVersion = {});
    // The first asset whose lower-case name contains this platform's name ("linux" here).
    static std::optional<Asset> getAssetForPlatform(const Release& release);
    // Downloads and verifies the platform's archive into `folder`; throws SelfUpdateException
    // (no usable address, a missing digest, a length or digest mismatch; the file is deleted).
    QCoro::Task<QString> downloadRelease(Release release, QString folder);
    // The whole update. Completes only when it stops (it ends the process on success); a second
    // call while one runs is refused and logged. Every stop shows its error and returns to idle;
    // a new build that cannot be started is undone like a failed copy (the old files, the lock
    // and the changelog setting as they were), and this process stays.
    QCoro::Task<> updateSelf(Release release);
    // Copies every file below `releaseFolder` over the same path below `programFolder`, an
    // existing file first renamed to "{file}.delete-me". All or nothing: on a failure the files
    // replaced so far are restored and the error is thrown. Links, and paths that would leave
    // the program folder, fail before anything is replaced. Gives what it changed.
    static ReplacedProgramFiles replaceSelf(const QString& releaseFolder, const QString& programFolder);

    // The desktop session's name: XDG_CURRENT_DESKTOP, else DESKTOP_SESSION, else "GNOME" or
    // "KDE" by their session variables, else "UNKNOWN".
    static QString getLinuxDesktopEnvironment();
    // Runs the developer's update script: only `ScriptGenerator::scriptName()` directly in
    // "update-halyx" beside the executable, a plain file (no link), started detached as the one
    // argument of /bin/sh after its folder is opened. False (logged as "Error running update
    // script.") for anything else or when it cannot start.
    bool runSelfUpdateScript(const QString& script);

    void setEnvironment(SelfUpdateEnvironment environment) { environment_ = std::move(environment); }
    void setReleasesUrl(QString url) { releasesUrl_ = std::move(url); }
    // The release list the updater reads (the build's unless set).
    QString releasesUrl() const;
    bool isUpdating() const { return updating_; }

private:
    void setPhase(SelfUpdateState::Phase phase, std::optional<HalyxDownloadProgress> progress = std::nullopt);
    void stopWithError(const QString& message);
    SelfUpdateEnvironment& environment();

    std::optional<SelfUpdateEnvironment> environment_;
    QString releasesUrl_;
    bool updating_ = false;
};
