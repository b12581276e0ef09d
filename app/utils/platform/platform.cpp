/*
 * Carries out the operating system requests of the Platform interface on Linux, through Qt, D-Bus
 * and programs started as separate processes. Callers reach one shared object through a
 * replaceable slot, which holds a LinuxPlatform until another is set. Showing a file falls back
 * from the file manager's D-Bus call to opening the folder, and opening goes through
 * startDetached. Reading the launcher's choices locates the preferences file, loads it and hands
 * its bytes to the XML parser. Failures of the trash and of the preferences are thrown, while the
 * calls that start something report them as false.
 */
#include "utils/platform/platform.h"

#include "utils/files/file_system_exception.h"
#include "utils/logging.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>

#include <unistd.h>

namespace {
// Hands out the owning pointer itself, not the object, so that setInstance can exchange it. The
// LinuxPlatform is built at the first call.
std::unique_ptr<Platform>& currentInstance() {
    static std::unique_ptr<Platform> platform = std::make_unique<LinuxPlatform>();
    return platform;
}
}  // namespace

Platform& Platform::instance() { return *currentInstance(); }

// The new platform must not be null, since instance() dereferences the slot unchecked. References
// taken from instance() earlier stay valid only while the caller keeps the returned pointer.
std::unique_ptr<Platform> Platform::setInstance(std::unique_ptr<Platform> platform) {
    auto previous = std::move(currentInstance());
    currentInstance() = std::move(platform);
    return previous;
}

void LinuxPlatform::moveToTrash(const QString& path) {
    // exists() follows links and is false for one whose target is gone; the second test lets such
    // a link be moved too.
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink()) {
        throw FileSystemException(QStringLiteral("Nothing to move to the trash"), path);
    }
    // Qt 6.4 cannot set up the home trash when the user's data folder is missing; it then moves
    // the entry into "files" below the working folder and reports success. Create the folder,
    // and check where the entry went.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!dataHome.isEmpty()) QDir().mkpath(dataHome);
    // Kept before the move, because a successful moveToTrash() changes file.fileName() to the
    // entry's new place. The way back needs the old one.
    const QString original = QFileInfo(path).absoluteFilePath();
    QFile file(original);
    if (!file.moveToTrash()) {
        throw FileSystemException(QStringLiteral("Moving to the trash failed: ") + file.errorString(), path);
    }
    // A relative name here is the sign of the misplaced move: it resolves against the working
    // folder, as in "files/a.txt" becoming /work/files/a.txt.
    if (QDir::isRelativePath(file.fileName())) {
        const QFileInfo stray(file.fileName());
        const QString strayPath = stray.absoluteFilePath();
        const bool restored = QDir().rename(strayPath, original);
        const QString strayFiles = stray.absolutePath();
        const QString strayInfo = QDir::cleanPath(strayFiles + QStringLiteral("/../info"));
        // The trash writes a record beside each entry: for /work/files/a.txt it is
        // /work/info/a.txt.trashinfo.
        QFile::remove(QDir(strayInfo).absoluteFilePath(stray.fileName() + QStringLiteral(".trashinfo")));
        // rmdir() removes only empty folders, so a "files" or "info" folder with other content
        // stays, as does an entry that could not be moved back.
        QDir().rmdir(strayFiles);
        QDir().rmdir(strayInfo);
        throw FileSystemException(
            restored ? QStringLiteral("Moving to the trash failed: no trash folder could be set up")
                     : QStringLiteral("Moving to the trash failed: no trash folder could be set up; it was left at ") +
                           strayPath,
            path);
    }
}

// The effective user id counts, so a program started through sudo is elevated as well.
bool LinuxPlatform::isElevated() const { return geteuid() == 0; }

bool LinuxPlatform::showInFileManager(const QString& path) {
    // The freedesktop file-manager interface selects the item; without it, open the folder.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs, hence the conversion from a path, and a startup id, which is
    // left empty.
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // Blocks the caller for at most two seconds; an error or a timeout gives another message type
    // and leads to the fallback.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    if (reply.type() == QDBusMessage::ReplyMessage) {
        return true;
    }
    return openWithDefaultHandler(QFileInfo(path).absolutePath());
}

bool LinuxPlatform::openWithDefaultHandler(const QString& pathOrUrl) {
    return startDetached(QStringLiteral("xdg-open"), {pathOrUrl});
}

QString LinuxPlatform::sevenZipExecutable() const {
    // The first name found on the search path wins, so 7zz is preferred where both are installed.
    for (const auto& name : {QStringLiteral("7zz"), QStringLiteral("7z")}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty()) return found;
    }
    return {};
}

bool LinuxPlatform::startDetached(const QString& program, const QStringList& arguments,
                                  const QString& workingFolder) {
    return QProcess::startDetached(program, arguments, workingFolder);
}

QHash<QString, QString> LinuxPlatform::launcherPreferenceValues() {
    const QString path = javaUserPreferencesFile(QDir::homePath());
    QFile file(path);
    // A missing file is what a missing registry key is on Windows: the launcher never ran.
    if (!file.open(QIODevice::ReadOnly)) throw FileSystemException(file.errorString(), path);
    return parseJavaPreferencesXml(file.readAll());
}

QString javaUserPreferencesFile(const QString& homeFolder) {
    return QDir(homeFolder).filePath(QStringLiteral(".java/.userPrefs/com/fs/starfarer/prefs.xml"));
}

// Takes "entry" elements at any depth and skips those lacking either attribute. A key that occurs
// twice keeps its last value.
QHash<QString, QString> parseJavaPreferencesXml(const QByteArray& xml) {
    QHash<QString, QString> values;
    QXmlStreamReader reader(xml);
    // The document names a DTD on the web; the stream reader never fetches it.
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("entry")) continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        if (!attributes.hasAttribute(QLatin1String("key")) || !attributes.hasAttribute(QLatin1String("value"))) continue;
        values.insert(attributes.value(QLatin1String("key")).toString(),
                      attributes.value(QLatin1String("value")).toString());
    }
    // atEnd() is also true after an error, so the loop ends on broken XML too. The pairs read up
    // to then are dropped by the throw.
    if (reader.hasError()) {
        throw HalyxException(QStringLiteral("Unreadable Java preferences: ") + reader.errorString());
    }
    return values;
}
