/*
 * Carries an update from the release list to a running new build. updateSelf drives the whole
 * path: downloadRelease fetches and verifies the archive, the archive tool unpacks it, replaceSelf
 * swaps the program's files, and the new build is started before this process is told to exit.
 * Progress and errors reach the user only through the notifier's state, which is rebuilt whole at
 * each change. What touches the running process goes through one SelfUpdateEnvironment, filled on
 * first use unless it was set before. Since the updater can vanish while a coroutine waits,
 * members are touched after a wait in updateSelf only once the lifetime token has been checked.
 */
#include "halyx/self_update/self_updater.h"

#include "compression/archive_by_signature.h"
#include "halyx/app_state.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/startup/single_instance.h"
#include "l10n/app_localizations.h"
#include "utils/constants.h"
#include "utils/platform/platform.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <qcoro/qcorotimer.h>

#include <algorithm>

namespace {

// One MB is 1048576 bytes here, so 1572864 bytes read as "1.50 MB".
QString readableMb(qint64 bytes) {
    return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 2) + QStringLiteral(" MB");
}

// The empty text needs its own test because all_of is true for an empty range. The limit of 128
// keeps out digits of other scripts, which isDigit accepts.
bool isNumeric(const QString& identifier) {
    if (identifier.isEmpty()) return false;
    return std::all_of(identifier.begin(), identifier.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; });
}

// Identifier by identifier: numbers numerically and below text; the shorter list lower.
int compareIdentifiers(const QStringList& a, const QStringList& b) {
    // Only the positions both lists have are compared here. "alpha" against "alpha.1" finds no
    // difference in the loop and is decided by the list lengths at the end.
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
        const bool an = isNumeric(a[i]);
        const bool bn = isNumeric(b[i]);
        if (an && bn) {
            // Compare as numbers of any length: first by length without leading zeros.
            QString x = a[i];
            QString y = b[i];
            while (x.size() > 1 && x.startsWith(u'0')) x.remove(0, 1);
            while (y.size() > 1 && y.startsWith(u'0')) y.remove(0, 1);
            // Without leading zeros the longer digit text is the larger number, so "10" beats "9",
            // which text order would reverse. At equal length, text order and number order agree,
            // and with no conversion to an integer nothing can overflow.
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            const int c = QString::compare(x, y);
            if (c != 0) return c < 0 ? -1 : 1;
        } else if (an != bn) {
            return an ? -1 : 1;
        } else {
            // Case counts, and capitals come first: "Beta" orders below "alpha".
            const int c = QString::compare(a[i], b[i], Qt::CaseSensitive);
            if (c != 0) return c < 0 ? -1 : 1;
        }
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool isLoopbackHost(const QString& host) {
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// A path below the release folder as a relative path that stays inside its root.
QString confinedRelativePath(const QString& root, const QString& file) {
    // cleanPath folds inner steps first, so "a/../../b" becomes "../b" and is caught by the prefix
    // test. That test includes the slash, so a file named "..notes" still passes. The absolute
    // case arises on Windows, where a file on another drive has no relative path.
    const QString relative = QDir::cleanPath(QDir(root).relativeFilePath(file));
    if (relative.isEmpty() || relative == QLatin1String(".") || relative.startsWith(QLatin1String("../")) ||
        relative == QLatin1String("..") || QDir::isAbsolutePath(relative)) {
        throw SelfUpdateException(QStringLiteral("The release file %1 lies outside the release folder.").arg(file));
    }
    return relative;
}

}  // namespace

// The groups that matter are 1 to 3 for the numbers, 5 for the pre-release without its hyphen and
// 8 for the build without its plus. "1.2.3-rc.1+7" gives 1, 2, 3, the list "rc", "1" and the list
// "7". A tag such as "v1.2.3" does not match and gives none.
std::optional<SemanticVersion> SemanticVersion::parse(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d+)\\.(\\d+)\\.(\\d+)(-([0-9A-Za-z-]+(\\.[0-9A-Za-z-]+)*))?(\\+([0-9A-Za-z-]+(\\.[0-9A-Za-z-]+)*))?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;
    SemanticVersion version;
    bool ok = true;
    // The pattern admits digits of any length, so a number too large for 64 bits is found only
    // here and makes the whole text invalid.
    version.major = match.captured(1).toLongLong(&ok);
    if (!ok) return std::nullopt;
    version.minor = match.captured(2).toLongLong(&ok);
    if (!ok) return std::nullopt;
    version.patch = match.captured(3).toLongLong(&ok);
    if (!ok) return std::nullopt;
    // An absent part must leave its list empty. Splitting an empty capture would give a list with
    // one empty identifier, and 1.2.3 would then be ordered as a pre-release.
    if (match.hasCaptured(5)) version.preRelease = match.captured(5).split(u'.');
    if (match.hasCaptured(8)) version.build = match.captured(8).split(u'.');
    return version;
}

int compareSemanticVersions(const SemanticVersion& a, const SemanticVersion& b) {
    if (a.major != b.major) return a.major < b.major ? -1 : 1;
    if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
    if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
    // A release orders above its own pre-releases: 1.2.0-rc.1 is below 1.2.0. If both or neither
    // have the part, the decision passes on to the identifiers.
    if (a.preRelease.isEmpty() != b.preRelease.isEmpty()) return a.preRelease.isEmpty() ? 1 : -1;
    if (const int c = compareIdentifiers(a.preRelease, b.preRelease); c != 0) return c;
    // This is the reverse of the pre-release rule: 1.2.0 is below 1.2.0+1, so a release that
    // differs only by an added build part counts as newer.
    if (a.build.isEmpty() != b.build.isEmpty()) return a.build.isEmpty() ? -1 : 1;
    return compareIdentifiers(a.build, b.build);
}

QString SelfUpdateInfo::toString() const {
    return QStringLiteral("SelfUpdateInfo{version: %1, url: %2, releaseNote: %3}")
        .arg(version, url, releaseNote.value_or(QStringLiteral("null")));
}

// The application object must exist before this is called, because the executable's path comes
// from it.
SelfUpdateEnvironment SelfUpdateEnvironment::current() {
    SelfUpdateEnvironment environment;
    environment.executable = QCoreApplication::applicationFilePath();
    environment.programFolder = QFileInfo(environment.executable).absolutePath();
    environment.startDetached = [](const QString& program, const QStringList& arguments, const QString& folder) {
        return Platform::instance().startDetached(program, arguments, folder);
    };
    // QCoreApplication::exit only asks the event loop to end and then returns, so the code after a
    // call to this function still runs.
    environment.exit = [](int code) { QCoreApplication::exit(code); };
    environment.openFolder = [](const QString& folder) { Platform::instance().showInFileManager(folder); };
    return environment;
}

QString ScriptGenerator::scriptName() {
#ifdef Q_OS_WIN
    return QStringLiteral("Halyx_self_updater.bat");
#else
    return QStringLiteral("Halyx_self_updater.sh");
#endif
}

// A variable set to an empty text counts as unset and leaves the check on; a value such as "0"
// turns it off.
bool SelfUpdater::automaticCheckEnabled() { return qEnvironmentVariableIsEmpty(noUpdateCheckVariable); }

QCoro::Task<std::optional<Release>> SelfUpdater::checkForNewRelease() {
    try {
        auto fetching = getLatestRelease();
        std::optional<Release> release = co_await fetching;
        if (!release || !hasNewVersion(*release)) co_return std::nullopt;
        Fimber::i(QStringLiteral("New version available: ") + release->tagName);
        SelfUpdateInfo info;
        info.version = release->tagName;
        // This address is only for the log. It belongs to the first asset in the list, while
        // downloadRelease picks its asset by platform name.
        if (!release->assets.isEmpty()) info.url = release->assets.first().browserDownloadUrl;
        info.releaseNote = release->body;
        Fimber::i(QStringLiteral("Update info: ") + info.toString());
        co_return release;
    } catch (...) {
        const LoggedError error(std::current_exception());
        Fimber::e(QStringLiteral("Error checking for updates: ") + error.text(), std::current_exception());
    }
    // Reached only after a caught failure, which the caller therefore cannot tell from having no
    // update.
    co_return std::nullopt;
}

// A variable that is set but empty is passed over like a missing one. The first two are returned
// as they stand, while the last two only have to be non-empty.
QString SelfUpdater::getLinuxDesktopEnvironment() {
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty()) return value;
    }
    if (!qEnvironmentVariableIsEmpty("GNOME_DESKTOP_SESSION_ID")) return QStringLiteral("GNOME");
    if (!qEnvironmentVariableIsEmpty("KDE_FULL_SESSION")) return QStringLiteral("KDE");
    return QStringLiteral("UNKNOWN");
}

// Each refusal is thrown and caught within this method, so that all of them end in the same log
// line and in false.
bool SelfUpdater::runSelfUpdateScript(const QString& script) {
    try {
        SelfUpdateEnvironment& env = environment();
        const QFileInfo info(script);
        // Both paths are made absolute and cleaned before they are compared, so another spelling
        // of the same place still matches. A relative path is resolved against the current working
        // folder.
        const QString path = QDir::cleanPath(info.absoluteFilePath());
        const QString allowed = QDir::cleanPath(env.programFolder + u'/' + QLatin1String(scriptFolderName) + u'/' +
                                                ScriptGenerator::scriptName());
        Fimber::i(QStringLiteral("Running update script: %1 (exists? %2)")
                      .arg(path, info.exists() ? QStringLiteral("true") : QStringLiteral("false")));
        // Only the developer's own script, never a path or a link someone else chose.
        if (path != allowed) throw SelfUpdateException(QStringLiteral("Only %1 may be run.").arg(allowed));
        // isFile follows links and would accept a link to a file, hence the separate test.
        if (info.isSymLink() || !info.isFile()) throw SelfUpdateException(path + QStringLiteral(" is no plain file."));
        Fimber::i(QStringLiteral("Making %1 executable first.").arg(path));
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
        // Opening the folder is optional, and an environment may leave this function empty.
        // startDetached is called without such a test, so it has to be set.
        if (env.openFolder) env.openFolder(info.absolutePath());
        if (!env.startDetached(QStringLiteral("/bin/sh"), {path}, info.absolutePath())) {
            throw SelfUpdateException(QStringLiteral("Could not start ") + path);
        }
        return true;
    } catch (...) {
        Fimber::w(QStringLiteral("Error running update script."), std::current_exception());
        return false;
    }
}

SelfUpdateState SelfUpdater::build(Ref&) { return {}; }

// updateSelf keeps this reference while it waits, so it has to refer to the stored member and not
// to a temporary copy.
SelfUpdateEnvironment& SelfUpdater::environment() {
    if (!environment_) environment_ = SelfUpdateEnvironment::current();
    return *environment_;
}

// The state is built anew instead of changed, so an error left by an earlier update disappears
// with the first phase of the next one.
void SelfUpdater::setPhase(SelfUpdateState::Phase phase, std::optional<HalyxDownloadProgress> progress) {
    SelfUpdateState next;
    next.phase = phase;
    next.progress = std::move(progress);
    setState(next);
}

// Phase and progress keep their defaults, which is what returns the state to idle and drops the
// progress.
void SelfUpdater::stopWithError(const QString& message) {
    SelfUpdateState next;
    next.error = message;
    setState(next);
}

QString SelfUpdater::releasesUrl() const { return releasesUrl_.isEmpty() ? NetworkUtils::ownReleasesUrl() : releasesUrl_; }

// The setting is read at each call, so a change to it applies from the next check on.
QCoro::Task<std::optional<Release>> SelfUpdater::getLatestRelease() {
    const bool prereleases = container().read(appSettings).updateToPrereleases;
    auto fetching = NetworkUtils::getRelease(releasesUrl(), prereleases);
    std::optional<Release> release = co_await fetching;
    co_return release;
}

// Nothing is caught here: what fetchReleases throws reaches the caller, whereas checkForNewRelease
// turns a failure into none.
QCoro::Task<std::optional<Release>> SelfUpdater::checkLatestRelease() {
    const bool prereleases = container().read(appSettings).updateToPrereleases;
    auto fetching = NetworkUtils::fetchReleases(releasesUrl(), prereleases, 1);
    const std::optional<QList<Release>> releases = co_await fetching;
    if (!releases || releases->isEmpty()) co_return std::nullopt;
    std::optional<Release> newest = releases->first();
    co_return newest;
}

bool SelfUpdater::hasNewVersion(const Release& release, const QString& currentVersion) {
    const QString current = currentVersion.isEmpty() ? Constants::currentVersionText() : currentVersion;
    const std::optional<SemanticVersion> tag = SemanticVersion::parse(release.tagName);
    const std::optional<SemanticVersion> running = SemanticVersion::parse(current);
    if (!tag || !running) {
        // When neither text parses, the log names the tag. A running version that cannot be parsed
        // also gives false, so no update is offered then.
        Fimber::w(QStringLiteral("Error parsing version: ") + (tag ? current : release.tagName) +
                  QStringLiteral(" is not a semantic version"));
        return false;
    }
    // Strictly lower: a release with the running version's own number is not an update.
    return compareSemanticVersions(*running, *tag) < 0;
}

std::optional<Asset> SelfUpdater::getAssetForPlatform(const Release& release) {
#ifdef Q_OS_WIN
    const QLatin1String platform("windows");
#elif defined(Q_OS_MACOS)
    const QLatin1String platform("macos");
#else
    const QLatin1String platform("linux");
#endif
    // List order decides between several matches. On Windows "Halyx-Windows.zip" matches, but a
    // name with only "win64" does not, and downloadRelease then fails for want of an asset.
    for (const Asset& asset : release.assets) {
        if (asset.name.toLower().contains(platform)) return asset;
    }
    return std::nullopt;
}

// Both parameters are taken by value because the coroutine suspends, and a reference could outlive
// the caller's object. Address and digest are checked before the download starts, so an asset that
// fails either test is never fetched.
QCoro::Task<QString> SelfUpdater::downloadRelease(Release release, QString folder) {
    const std::optional<Asset> asset = getAssetForPlatform(release);
    if (!asset || asset->browserDownloadUrl.isEmpty()) {
        throw SelfUpdateException(QStringLiteral("No download link found for platform."));
    }
    const QUrl url(asset->browserDownloadUrl);
    const bool secure = url.scheme() == QLatin1String("https") ||
                        (environment().allowLoopbackHttp && url.scheme() == QLatin1String("http") &&
                         isLoopbackHost(url.host()));
    if (!secure) {
        Fimber::e(QStringLiteral("Refusing %1: its address is not https.").arg(asset->name));
        throw SelfUpdateException(QStringLiteral("The update's download address is not secure."));
    }
    if (!asset->digest || !asset->digest->startsWith(QLatin1String("sha256:"))) {
        Fimber::e(QStringLiteral("Refusing %1: the release gives no sha256 digest for it.").arg(asset->name));
        throw SelfUpdateException(QStringLiteral("The update cannot be verified: it has no digest."));
    }
    Fimber::i(QStringLiteral("Download link: ") + asset->browserDownloadUrl);
    // The callback may still be called after the updater is gone. It holds its own copy of the
    // token and uses no member before checking it; the log line above that check needs only the
    // two numbers.
    const LifetimeToken alive = lifetimeToken();
    HttpProgressCallback onProgress = [this, alive](qint64 received, qint64 total) {
        Fimber::v([received, total] {
            return QStringLiteral("Downloaded: %1 / %2").arg(readableMb(received), readableMb(total));
        });
        if (alive.expired()) return;
        setPhase(SelfUpdateState::Phase::downloading, HalyxDownloadProgress{received, total, false, std::nullopt});
    };
    QString file;
    try {
        auto downloading = downloadFile(asset->browserDownloadUrl, folder, onProgress, asset->digest);
        // Only a digest mismatch is reworded for the user. Other download errors pass through
        // unchanged to updateSelf, which shows their text.
        file = co_await downloading;
    } catch (const DigestMismatchException&) {
        Fimber::e(QStringLiteral("The digest of %1 does not match the release's.").arg(asset->name));
        throw SelfUpdateException(QStringLiteral("The downloaded update does not match its digest."));
    }
    if (QFileInfo(file).size() != asset->size) {
        Fimber::e(QStringLiteral("The length of %1 is %2 bytes, the release says %3.")
                      .arg(asset->name)
                      .arg(QFileInfo(file).size())
                      .arg(asset->size));
        // updateSelf turns off automatic removal of the folder, so the rejected archive has to be
        // deleted here.
        QFile::remove(file);
        throw SelfUpdateException(QStringLiteral("The downloaded update does not have the expected length."));
    }
    co_return file;
}

void ReplacedProgramFiles::restore() {
    // Undone from the last change to the first. A file that was only copied is removed. For a
    // renamed one, whatever stands at the destination goes first, even after a failed copy,
    // because QFile::rename does not overwrite.
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        if (it->copied || QFileInfo::exists(it->destination)) {
            if (it->renamed || it->copied) QFile::remove(it->destination);
        }
        if (it->renamed && !QFile::rename(it->oldName, it->destination)) {
            // A file that cannot be renamed back is logged and the loop goes on, so that the
            // others are still restored.
            Fimber::e(QStringLiteral("Could not restore %1 from %2").arg(it->destination, it->oldName));
        }
    }
    // Parents were recorded before their children, so the reverse order empties the inner folders
    // first. rmdir leaves a folder that still holds something.
    for (auto it = createdFolders.rbegin(); it != createdFolders.rend(); ++it) QDir().rmdir(*it);
    // With both lists empty, a second call does nothing.
    files.clear();
    createdFolders.clear();
}

// Works in two passes, planning and then changing. With a release in /tmp/u and the program in
// /opt/halyx, /tmp/u/lib/a.so is planned for /opt/halyx/lib/a.so, and the old file there becomes
// /opt/halyx/lib/a.so.delete-me.
ReplacedProgramFiles SelfUpdater::replaceSelf(const QString& releaseFolder, const QString& programFolder) {
    const QString root = QDir::cleanPath(QFileInfo(releaseFolder).absoluteFilePath());
    const QString target = QDir::cleanPath(QFileInfo(programFolder).absoluteFilePath());
    // Plan everything first: a link or an escaping path fails before any file is touched.
    using Replacement = ReplacedProgramFiles::File;
    QList<Replacement> plan;
    // Hidden brings in dot files, which would otherwise be left out without notice. Linked folders
    // are listed but not entered, so they reach the link test below.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        if (info.isSymLink()) {
            throw SelfUpdateException(QStringLiteral("The release holds a link: %1").arg(path));
        }
        // Folders are not planned themselves. They are created when a file needs them, so an empty
        // folder of the release is not carried over.
        if (!info.isFile()) continue;
        const QString relative = confinedRelativePath(root, path);
        Replacement replacement;
        replacement.source = path;
        replacement.destination = QDir::cleanPath(target + u'/' + relative);
        // The slash matters: without it /opt/halyx-old would pass as lying inside /opt/halyx.
        if (!replacement.destination.startsWith(target + u'/')) {
            throw SelfUpdateException(QStringLiteral("%1 would leave the program folder.").arg(relative));
        }
        // isSymLink also sees a link whose target is gone, which the exists test in the second
        // pass would take for a missing file.
        if (QFileInfo(replacement.destination).isSymLink()) {
            throw SelfUpdateException(QStringLiteral("%1 is a link in the program folder.").arg(replacement.destination));
        }
        replacement.oldName = replacement.destination + QStringLiteral(".delete-me");
        plan.append(replacement);
    }
    // The iterator promises no order, so sorting makes the sequence of changes, and that of a
    // rollback, repeatable.
    std::sort(plan.begin(), plan.end(),
              [](const Replacement& a, const Replacement& b) { return a.destination < b.destination; });

    ReplacedProgramFiles done;
    QStringList& createdFolders = done.createdFolders;
    try {
        for (Replacement replacement : plan) {
            const QFileInfo destination(replacement.destination);
            if (!destination.exists()) {
                // Create the missing parents one by one, so a rollback removes exactly those.
                QStringList missing;
                // Walks up from the file's folder to the first one that exists, prepending so that
                // the outermost comes first, as mkdir makes one level at a time. For
                // /opt/halyx/a/b/c.txt with only /opt/halyx present, the list is /opt/halyx/a,
                // then /opt/halyx/a/b. The program folder itself is never created.
                for (QString folder = destination.absolutePath(); folder.startsWith(target + u'/') && !QFileInfo::exists(folder);
                     folder = QFileInfo(folder).absolutePath()) {
                    missing.prepend(folder);
                }
                for (const QString& folder : missing) {
                    if (!QDir().mkdir(folder)) throw SelfUpdateException(QStringLiteral("Could not create ") + folder);
                    // Recorded at once, so that a failure in the very next step still removes this
                    // folder.
                    createdFolders.append(folder);
                }
                Fimber::d(QStringLiteral("Copying new file: %1 to %2").arg(replacement.source, replacement.destination));
                if (!QFile::copy(replacement.source, replacement.destination)) {
                    throw SelfUpdateException(QStringLiteral("Could not copy ") + replacement.source);
                }
                replacement.copied = true;
                done.files.append(replacement);
                continue;
            }
            if (!destination.isFile()) {
                throw SelfUpdateException(QStringLiteral("%1 is not a file.").arg(replacement.destination));
            }
            Fimber::d(QStringLiteral("Renaming locked file: %1 to %2, and copying new file: %3 to %1")
                          .arg(replacement.destination, replacement.oldName, replacement.source));
            // A leftover from an earlier update would block the rename below, which does not
            // replace an existing file.
            if (QFileInfo::exists(replacement.oldName)) {
                Fimber::d(QStringLiteral("Old file already exists, deleting: ") + replacement.oldName);
                if (!QFile::remove(replacement.oldName)) {
                    throw SelfUpdateException(QStringLiteral("Could not delete ") + replacement.oldName);
                }
            }
            // The old file has to move away first, since QFile::copy refuses an existing
            // destination and a running executable generally cannot be overwritten in place.
            if (!QFile::rename(replacement.destination, replacement.oldName)) {
                throw SelfUpdateException(QStringLiteral("Could not rename ") + replacement.destination);
            }
            replacement.renamed = true;
            // Recorded between rename and copy: if the copy fails, restore still knows that the
            // old file must be renamed back. The list holds its own copy, so the copied flag is
            // set there afterwards.
            done.files.append(replacement);
            if (!QFile::copy(replacement.source, replacement.destination)) {
                throw SelfUpdateException(QStringLiteral("Could not copy ") + replacement.source);
            }
            done.files.last().copied = true;
        }
    } catch (...) {
        done.restore();
        throw;
    }
    // The "{file}.delete-me" files stay on disk, because the caller needs them to undo the
    // replacement if the new build does not start.
    return done;
}

QCoro::Task<> SelfUpdater::updateSelf(Release release) {
    if (updating_) {
        Fimber::w(QStringLiteral("An update is already running; the update to %1 was refused.").arg(release.tagName));
        co_return;
    }
    // Nothing suspends between the test above and this line, so a second call on the same thread
    // cannot slip in between.
    updating_ = true;
    auto holding = container().holdWhileRunning();
    const LifetimeToken alive = lifetimeToken();
    setPhase(SelfUpdateState::Phase::loading);
    try {
        QTemporaryDir made(QDir::tempPath() + u'/' + QLatin1String(updateFolderPrefix) + QStringLiteral("-XXXXXX"));
        if (!made.isValid()) throw SelfUpdateException(QStringLiteral("Could not create the update folder."));
        // From here on the folder outlasts this coroutine, whether the update succeeds or fails.
        made.setAutoRemove(false);
        const QString updateFolder = QDir::cleanPath(made.path());

        auto downloading = downloadRelease(release, updateFolder);
        const QString archive = co_await downloading;
        // The updater may have been destroyed during the wait. Each later wait on the main path is
        // followed by the same test before a member is used.
        if (alive.expired()) co_return;
        Fimber::i(QStringLiteral("Downloaded update file: ") + archive);

        auto loadingTool = container().future(archiveProvider);
        const std::shared_ptr<ArchiveInterface> tool = co_await loadingTool;
        if (alive.expired()) co_return;
        if (!tool) {
            throw SelfUpdateException(
                QStringLiteral("Error extracting files from the %1 release: archiveProvider had no value.").arg(release.tagName));
        }
        auto extracting = tool->extractEntriesInArchive(archive, updateFolder);
        const QList<ArchiveExtractedFile> extracted = co_await extracting;
        if (alive.expired()) co_return;
        if (extracted.isEmpty()) throw SelfUpdateException(QStringLiteral("The update's archive holds no files."));
        // The archive lies in the folder it was unpacked into, so it has to go before the entries
        // are listed. Otherwise it would count as a second entry beside a single top folder and be
        // copied into the program folder.
        QFile::remove(archive);
        Fimber::i(QStringLiteral("Extracted %1 files in the %2 release to %3")
                      .arg(extracted.size())
                      .arg(release.tagName, updateFolder));

        const QStringList entries =
            QDir(updateFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        QString releaseFolder = updateFolder;
        // An archive may wrap everything in one folder. If "Halyx" is the only entry, its contents
        // are the release; with several entries the update folder itself is. isDir follows links,
        // so a link is ruled out separately.
        if (entries.size() == 1 && QFileInfo(updateFolder + u'/' + entries.first()).isDir() &&
            !QFileInfo(updateFolder + u'/' + entries.first()).isSymLink()) {
            releaseFolder = updateFolder + u'/' + entries.first();
        }

        SelfUpdateEnvironment& env = environment();
        ReplacedProgramFiles replaced = replaceSelf(releaseFolder, env.programFolder);

        // The next start greets the user; the lock goes before the new build looks for it.
        const std::optional<bool> changelogBefore = container().read(appSettings).showChangelogNextLaunch;
        auto writing = container().notifier(appSettings).update([](const Settings& settings) {
            return settings.copyWith([](Settings& s) { s.showChangelogNextLaunch = true; });
        });
        co_await writing;
        if (alive.expired()) co_return;
        // Remembered before the file is deleted: only a lock this process holds is removed, and
        // only then is it taken again if the start fails.
        const bool ownedLock = SingleInstanceManager::ownsLock();
        if (ownedLock) {
            QFile::remove(Constants::configDataFolderPath() + u'/' + QLatin1String(SingleInstanceManager::lockFileName));
        }
        if (!env.startDetached(env.executable, {}, env.programFolder)) {
            // Nothing runs the new files: this build stays, as it was before the update.
            Fimber::e(QStringLiteral("Could not start the new build at ") + env.executable);
            replaced.restore();
            if (ownedLock) SingleInstanceManager::acquireLockOrForward(std::nullopt);
            try {
                auto restoring = container().notifier(appSettings).update([changelogBefore](const Settings& settings) {
                    return settings.copyWith([changelogBefore](Settings& s) { s.showChangelogNextLaunch = changelogBefore; });
                });
                co_await restoring;
            } catch (...) {
                // A failure here is only logged, so the user still gets the error that matters,
                // thrown just below.
                Fimber::w(QStringLiteral("Could not reset the changelog notice after the failed update."), std::current_exception());
            }
            // Caught by this method's own handler, which shows the message and ends the update.
            throw SelfUpdateException(appText("activityPanel.updateNotStarted"_msg).arg(env.executable));
        }
        Fimber::i(QStringLiteral("Exiting old version of self, new should have already started."));
        env.exit(0);
    } catch (...) {
        const LoggedError error(std::current_exception());
        Fimber::e(QStringLiteral("Error updating Halyx to ") + release.tagName, std::current_exception());
        if (!alive.expired()) {
            // Cleared before the error is published, so whoever reads the error state already
            // finds isUpdating false and can start another update.
            updating_ = false;
            stopWithError(error.text());
        }
        // The exception goes no further; a caller learns of the failure from the state alone.
        co_return;
    }
    // Still reached on success, because the exit request returns here before the event loop ends.
    if (!alive.expired()) updating_ = false;
}

const NotifierProvider<SelfUpdater> AppState::selfUpdate(QStringLiteral("selfUpdate"));
