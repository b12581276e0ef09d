/*
 * Makes one executable the desktop's opener for a link scheme on Linux, checks or withdraws that,
 * and builds the matching `reg` argument lists for Windows. Registration writes a desktop entry,
 * then has xdg-mime name it the default; the check asks xdg-mime for the default and compares the
 * stored entry with a freshly built one; removal edits mimeapps.list and deletes the entry without
 * starting a program. Runner and executable are read from the container before the first
 * suspension, so the container is not touched after it.
 */
#include "halyx/links/protocol_registration.h"

#include "utils/logging.h"
#include "utils/store/atomic_write.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <QCoro/QCoroProcess>

#include <algorithm>
#include <stdexcept>

const StateProvider<SchemeCommandRunner> schemeCommandRunner(QStringLiteral("schemeCommandRunner"), {});
const StateProvider<QString> schemeExecutablePath(QStringLiteral("schemeExecutablePath"), {});

namespace {

// Waits without a time limit (-1) for start and end, suspending the coroutine instead of blocking
// the event loop. The process lives in the coroutine frame and so outlasts both waits.
QCoro::Task<SchemeCommandOutcome> runWithQProcess(QString program, QStringList arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Error output stays out of standardOutput, which isRegistered compares with the entry's name.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start();
    auto starting = qCoro(process).waitForStarted(-1);
    const bool started = co_await starting;
    if (!started) throw std::runtime_error(("cannot start " + program).toStdString());
    auto finishing = qCoro(process).waitForFinished(-1);
    co_await finishing;
    SchemeCommandOutcome outcome;
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.standardOutput = QString::fromUtf8(process.readAllStandardOutput());
    co_return outcome;
}

// The parameters are copies in this coroutine's frame, so the runner and what it captured outlive
// the task awaited here.
QCoro::Task<SchemeCommandOutcome> run(SchemeCommandRunner runner, QString program, QStringList arguments) {
    if (runner) {
        auto running = runner(program, arguments);
        const SchemeCommandOutcome outcome = co_await running;
        co_return outcome;
    }
    auto running = runWithQProcess(program, arguments);
    const SchemeCommandOutcome outcome = co_await running;
    co_return outcome;
}

QString executable(ProviderContainer& container) {
    const QString set = container.read(schemeExecutablePath);
    if (!set.isEmpty()) return set;
    return QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
}

const QString xdgMime = QStringLiteral("xdg-mime");

}  // namespace

namespace {

// The folders the desktop itself reads (the XDG variables, else their defaults), not Qt's
// view of them, which a test mode may move.
QString xdgFolder(const char* variable, const char* fallbackBelowHome) {
    const QString set = qEnvironmentVariable(variable);
    // A relative value counts as unset, as the XDG rules require.
    if (!set.isEmpty() && QDir::isAbsolutePath(set)) return set;
    return QDir::home().filePath(QLatin1String(fallbackBelowHome));
}

}  // namespace

QString ProtocolRegistration::desktopEntryPath() {
    return QDir(xdgFolder("XDG_DATA_HOME", ".local/share"))
        .filePath(QStringLiteral("applications/") + QLatin1String(desktopFileName));
}

// The path /opt/a$b first becomes /opt/a\$b, then /opt/a\\$b, and is returned inside double
// quotes; /opt/50% holds no reserved character and comes back bare as /opt/50%%.
QString ProtocolRegistration::quoteExecArgument(const QString& argument) {
    // Quoted only where the Desktop Entry rules ask for it: xdg-open's generic path (desktops
    // without a handler of their own) takes the first word of the Exec line as the program,
    // quotes and all. Inside double quotes, `"`, `` ` ``, `$` and `\` are escaped with a
    // backslash; a literal percent sign is doubled either way. Then the whole value is a
    // desktop-file string, whose own escaping doubles every backslash again and writes a tab,
    // a line break or a carriage return as an escape.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    const bool needsQuotes =
        std::any_of(argument.begin(), argument.end(), [](QChar c) { return reserved.contains(c); });
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
        }
        if (c == QLatin1Char('%')) quoted += QLatin1Char('%');
        quoted += c;
    }
    // Backslashes are doubled before the other replacements: done later, the backslash of a
    // freshly written \t or \n would be doubled too.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    quoted.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    quoted.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return needsQuotes ? QLatin1Char('"') + quoted + QLatin1Char('"') : quoted;
}

QByteArray ProtocolRegistration::desktopEntry(const QString& executable) {
    // isRegistered compares the file with this text, so changing any line makes entries written
    // earlier count as unregistered until registerScheme runs again. The two-argument arg() fills
    // %1 and %2 in one pass, so a percent sequence in the path is not taken for a placeholder; %u
    // stays for the desktop to replace with the link.
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Halyx\n"
               "Comment=Mod manager and launcher for Starsector\n"
               "Exec=%1 %u\n"
               "Icon=halyx\n"
               "Terminal=false\n"
               "Categories=Game;\n"
               "MimeType=%2;\n")
        .arg(quoteExecArgument(executable), QLatin1String(mimeType))
        .toUtf8();
}

QCoro::Task<> ProtocolRegistration::registerScheme(ProviderContainer& container) {
    const SchemeCommandRunner runner = container.read(schemeCommandRunner);
    const QString program = executable(container);
    try {
        const QString path = desktopEntryPath();
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            throw std::runtime_error("cannot create the applications folder");
        // Written before xdg-mime runs, so that the new default names an entry already in place.
        writeFileAtomically(path, desktopEntry(program));
        auto defaulting =
            run(runner, xdgMime, {QStringLiteral("default"), QLatin1String(desktopFileName), QLatin1String(mimeType)});
        co_await defaulting;
        Fimber::i(QStringLiteral("Protocol handler registered for starsector-mod://"));
    } catch (...) {
        Fimber::e(QStringLiteral("Failed to register protocol handler"), std::current_exception());
    }
}

namespace {

// xdg-mime has no way to unset a default: the scheme's lines leave the user's mimeapps.list.
void removeDefaultFromMimeApps() {
    const QString path = QDir(xdgFolder("XDG_CONFIG_HOME", ".config")).filePath(QStringLiteral("mimeapps.list"));
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return;
    // Splitting and joining on the same byte keeps the final line break: "a\nb\n" gives "a", "b"
    // and an empty piece, which join puts back.
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    QList<QByteArray> kept;
    // The '=' ends the key, so a longer type name with the same beginning is kept. Section
    // headings are not looked at: a matching line goes from whichever section it stands in.
    const QByteArray key = QByteArray(ProtocolRegistration::mimeType) + '=';
    for (const QByteArray& line : lines) {
        if (!line.trimmed().startsWith(key)) kept << line;
    }
    if (kept.size() != lines.size()) writeFileAtomically(path, kept.join('\n'));
}

}  // namespace

QCoro::Task<> ProtocolRegistration::unregisterScheme(ProviderContainer&) {
    try {
        // The default goes first: if this step throws, the entry still exists and the default does
        // not point at a missing file.
        removeDefaultFromMimeApps();
        const QString path = desktopEntryPath();
        if (QFile::exists(path) && !QFile::remove(path)) throw std::runtime_error("cannot remove the desktop entry");
        Fimber::i(QStringLiteral("Protocol handler unregistered for starsector-mod://"));
    } catch (...) {
        Fimber::e(QStringLiteral("Failed to unregister protocol handler"), std::current_exception());
    }
    // Nothing above is awaited, so this statement is what makes the function a coroutine.
    co_return;
}

QCoro::Task<bool> ProtocolRegistration::isRegistered(ProviderContainer& container) {
    const SchemeCommandRunner runner = container.read(schemeCommandRunner);
    const QString program = executable(container);
    try {
        auto querying =
            run(runner, xdgMime, {QStringLiteral("query"), QStringLiteral("default"), QLatin1String(mimeType)});
        const SchemeCommandOutcome outcome = co_await querying;
        if (outcome.exitCode != 0 || outcome.standardOutput.trimmed() != QLatin1String(desktopFileName))
            co_return false;
        QFile entry(desktopEntryPath());
        if (!entry.open(QIODevice::ReadOnly)) co_return false;
        // An entry for another path fails here: after a move from /opt/a/halyx to /opt/b/halyx the
        // stored Exec line differs.
        co_return entry.readAll() == desktopEntry(program);
    } catch (...) {
        Fimber::w(QStringLiteral("Error checking protocol registration"), std::current_exception());
        co_return false;
    }
}

void ProtocolRegistration::registerSchemeUnawaited(ProviderContainer& container) {
    // A QCoro task starts at once and runs on after its handle is dropped.
    auto registering = registerScheme(container);
}

void ProtocolRegistration::unregisterSchemeUnawaited(ProviderContainer& container) {
    auto unregistering = unregisterScheme(container);
}

QList<QStringList> ProtocolRegistration::windowsRegisterArguments(const QString& executable) {
    const QString key = QStringLiteral("HKCU\\Software\\Classes\\") + QLatin1String(scheme);
    // Quotes keep the path and the link one argument each: C:\My Games\halyx.exe gives "C:\My
    // Games\halyx.exe" "%1", where Windows puts the link in place of %1.
    const QString command = QLatin1Char('"') + executable + QStringLiteral("\" \"%1\"");
    // Each inner list is one `reg` call: /ve sets the key's default value, /f overwrites without
    // asking, and the value named URL Protocol marks the key as a link scheme.
    return {
        {QStringLiteral("add"), key, QStringLiteral("/ve"), QStringLiteral("/d"),
         QStringLiteral("URL:Starsector Mod Protocol"), QStringLiteral("/f")},
        {QStringLiteral("add"), key, QStringLiteral("/v"), QStringLiteral("URL Protocol"), QStringLiteral("/d"),
         QString(), QStringLiteral("/f")},
        {QStringLiteral("add"), key + QStringLiteral("\\shell\\open\\command"), QStringLiteral("/ve"),
         QStringLiteral("/d"), command, QStringLiteral("/f")},
    };
}

QStringList ProtocolRegistration::windowsUnregisterArguments() {
    // Deleting the key takes its subkeys along, so the open command of the third `add` goes too.
    return {QStringLiteral("delete"), QStringLiteral("HKCU\\Software\\Classes\\") + QLatin1String(scheme),
            QStringLiteral("/f")};
}

QStringList ProtocolRegistration::windowsQueryArguments() {
    return {QStringLiteral("query"), QStringLiteral("HKCU\\Software\\Classes\\") + QLatin1String(scheme),
            QStringLiteral("/ve")};
}
