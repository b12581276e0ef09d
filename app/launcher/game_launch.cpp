/*
 * Plans and starts the game, either through an executable (the default launcher or a custom one)
 * or directly through Java with arguments drawn from a vmparams file. launchGameWithoutPrecheck
 * awaits the inputs, planGameLaunch turns them into a program, arguments and working folder, and
 * the platform layer starts that detached. For a direct start the file's text is split into
 * arguments, overrides are derived from settings and paths, and the two are merged. A flag and a
 * timer shared by the launch functions hold back a second click. A plan that cannot be made is
 * logged and yields no request.
 */
#include "launcher/game_launch.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings.h"
#include "halyx/state/game_folder_chain.h"
#include "utils/json/record_mapping.h"
#include "utils/files/file_helpers.h"
#include "utils/files/file_system_exception.h"
#include "utils/game/game_folder_paths.h"
#include "utils/logging.h"
#include "utils/platform/platform.h"
#include "vmparams/vmparams_manager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Arguments whose values are paths. generateVmparamOverrides looks them up in the vmparams
// arguments and makes their values absolute.
const QStringList& pathKeys() {
    static const QStringList keys{
        QStringLiteral("-Djava.library.path"),
        QStringLiteral("-Dcom.fs.starfarer.settings.paths.saves"),
        QStringLiteral("-Dcom.fs.starfarer.settings.paths.screenshots"),
        QStringLiteral("-Dcom.fs.starfarer.settings.paths.mods"),
        QStringLiteral("-Dcom.fs.starfarer.settings.paths.logs"),
    };
    return keys;
}

// Skipping empty parts matters for text with leading blanks, such as what withoutJavaProgram
// leaves behind: " -Xmx2g" must not begin with an empty argument.
QStringList splitAtWhiteSpace(const QString& text) {
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    return text.split(whiteSpace, Qt::SkipEmptyParts);
}

// Strips one pair, and only if both ends carry the same quote. The length check keeps a word that
// is a single quote character from counting as both ends.
QString withoutSurroundingQuotes(const QString& word) {
    if (word.size() >= 2 && (word.front() == QLatin1Char('"') || word.front() == QLatin1Char('\'')) &&
        word.back() == word.front()) {
        return word.mid(1, word.size() - 2);
    }
    return word;
}

// Either sign is enough, so a script without the .sh ending is still recognised when its very
// first characters are "#!".
bool isShellScript(const QString& fileName, const QString& text) {
    return fileName.endsWith(QStringLiteral(".sh"), Qt::CaseInsensitive) || text.startsWith(QStringLiteral("#!"));
}

// The script's logical lines: a line ending in "\" is joined with the next.
QStringList logicalLines(const QString& text) {
    QStringList lines;
    QString current;
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Must come before the backslash test: with Windows line ends the backslash is otherwise
        // not the last character and the lines would not be joined.
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.endsWith(QLatin1Char('\\'))) {
            line.chop(1);
            // The space takes the backslash's place, so the last word of this line and the first
            // of the next stay two words.
            current += line + QLatin1Char(' ');
            continue;
        }
        lines.append(current + line);
        current.clear();
    }
    // Text whose last line ends in a backslash leaves the loop with a pending line, which would be
    // lost here.
    if (!current.isEmpty()) lines.append(current);
    return lines;
}

// Returns the words after the first one ending in "/java", taken from the first line that has such
// a word; later lines are not looked at. Lines starting with "#" are skipped, so a disabled call
// is not picked up. For example, ./jre/bin/java -Xmx2g Main "$@" & gives "-Xmx2g" and "Main".
// Without a match the list is empty.
QStringList javaArgumentsOfScript(const QString& text) {
    for (const QString& line : logicalLines(text)) {
        if (line.trimmed().startsWith(QLatin1Char('#'))) continue;
        const QStringList words = splitAtWhiteSpace(line);
        for (qsizetype i = 0; i < words.size(); ++i) {
            if (!withoutSurroundingQuotes(words.at(i)).endsWith(QStringLiteral("/java"))) continue;
            QStringList arguments;
            for (qsizetype j = i + 1; j < words.size(); ++j) {
                const QString word = withoutSurroundingQuotes(words.at(j));
                // Both mean something only to a shell; kept, they would reach Java as literal
                // arguments. The quotes are already gone, so "$@" matches in its quoted form too.
                if (word == QLatin1String("$@") || word == QLatin1String("&")) continue;
                arguments.append(word);
            }
            return arguments;
        }
    }
    return {};
}

// The text after its first word when that word names the Java program: "java" or "java.exe",
// alone or at the end of a path, quoted or not (the Windows launcher writes "java.exe", Debian's
// game folder "java"). Anything else, an option above all, stays.
QString withoutJavaProgram(const QString& text) {
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace()) ++start;
    if (start == text.size()) return text;
    qsizetype end = start;
    QString program;
    const QChar first = text.at(start);
    if (first == QLatin1Char('"') || first == QLatin1Char('\'')) {
        const qsizetype closing = text.indexOf(first, start + 1);
        if (closing < 0) return text;
        program = text.mid(start + 1, closing - start - 1);
        end = closing + 1;
        // A closing quote glued to more text is not a whole word.
        if (end < text.size() && !text.at(end).isSpace()) return text;
    } else {
        while (end < text.size() && !text.at(end).isSpace()) ++end;
        program = text.mid(start, end - start);
    }
    // lastIndexOf gives -1 for a missing separator. For a bare "java.exe" both are -1, so the name
    // starts at 0; in a path with both kinds the later one counts.
    const qsizetype separator = std::max(program.lastIndexOf(QLatin1Char('/')), program.lastIndexOf(QLatin1Char('\\')));
    const QString name = program.mid(separator + 1);
    if (name.compare(QLatin1String("java"), Qt::CaseInsensitive) != 0 &&
        name.compare(QLatin1String("java.exe"), Qt::CaseInsensitive) != 0) {
        return text;
    }
    return text.mid(end);
}

// Resolves "." and ".." as text: "../mods" against "/game/core" becomes "/game/mods". A path that
// is already absolute ignores the folder and is only cleaned.
QString absoluteAgainst(const QString& folder, const QString& path) {
    const QString absoluteFolder = QFileInfo(folder).absoluteFilePath();
    return QDir::cleanPath(QDir(absoluteFolder).absoluteFilePath(path));
}

// Invalid until the first start, which launchStartedRecently reads as no launch yet. This timer
// and the flag below have no lock, so their users must share one thread.
QElapsedTimer& lastLaunchStart() {
    static QElapsedTimer timer;
    return timer;
}

// How long after a start further launches are ignored: at 4999 ms one is still refused, at 5000 ms
// it goes through.
constexpr qint64 relaunchGuardMillis = 5000;

// A launch between its click and its start (it awaits the state): a second click then is a
// double click too.
bool& launchInProgress() {
    static bool inProgress = false;
    return inProgress;
}

template <class T>
std::optional<T> dataOf(const AsyncValue<T>& value) {
    if (!value.hasData()) return std::nullopt;
    return *value.valueOrNull();
}

}  // namespace

// A script's arguments have to be found behind its Java call, while other files are one argument
// list that may begin with the Java program.
QStringList vmparamsArgumentsFromText(const QString& fileName, const QString& text) {
    if (isShellScript(fileName, text)) return javaArgumentsOfScript(text);
    return splitAtWhiteSpace(withoutJavaProgram(text));
}

// An entry without a value still matters: buildDirectLaunchArguments adds nothing for it but drops
// the file's argument of that key. An unset screen scaling therefore removes -DscreenScale from
// the launch instead of letting the file's value through.
VmparamOverrides generateVmparamOverrides(const LaunchSettings& effective, const QString& gameCoreFolder,
                                          const QStringList& vmparamsArguments) {
    // An unset switch counts as off, so the game always gets an explicit "true" or "false".
    const auto flag = [](const std::optional<bool>& value) {
        return value.value_or(false) ? QStringLiteral("true") : QStringLiteral("false");
    };
    VmparamOverrides overrides{
        {QStringLiteral("-DlaunchDirect"), QStringLiteral("true")},
        {QStringLiteral("-DstartFS"), flag(effective.isFullscreen)},
        {QStringLiteral("-DstartSound"), flag(effective.hasSound)},
        // The game needs both numbers: a missing one takes the launcher's own default.
        {QStringLiteral("-DstartRes"), QString::number(effective.resolutionWidth.value_or(1920)) + QLatin1Char('x') +
                                           QString::number(effective.resolutionHeight.value_or(1080))},
        {QStringLiteral("-DaaSamplesOverride"),
         effective.numAASamples ? std::optional<QString>(QString::number(*effective.numAASamples)) : std::nullopt},
        {QStringLiteral("-DscreenScale"),
         effective.screenScaling ? std::optional<QString>(doubleTextForm(*effective.screenScaling)) : std::nullopt},
    };
    // A path key missing from the file gets no entry at all, so nothing is passed for it. If a key
    // occurs twice, the first occurrence sets the value and buildDirectLaunchArguments drops both
    // originals.
    for (const QString& key : pathKeys()) {
        const QString prefix = key + QLatin1Char('=');
        for (const QString& argument : vmparamsArguments) {
            if (!argument.startsWith(prefix)) continue;
            const QString value = argument.split(QLatin1Char('=')).value(1);
            overrides.append({key, absoluteAgainst(gameCoreFolder, value)});
            break;
        }
    }
    return overrides;
}

// Overrides go first because Java takes its options only before the main class, which is among the
// file's arguments; those keep their order. With -DstartRes overridden to 1920x1080, the file's
// "-DstartRes=800x600 -Xmx2g Main" becomes "-DstartRes=1920x1080 -Xmx2g Main".
QStringList buildDirectLaunchArguments(const VmparamOverrides& overrides, const QStringList& vmparamsArguments) {
    QStringList arguments;
    for (const auto& [key, value] : overrides) {
        if (value) arguments.append(key + QLatin1Char('=') + *value);
    }
    for (const QString& argument : vmparamsArguments) {
        const bool overridden = std::any_of(overrides.begin(), overrides.end(),
                                            [&argument](const auto& entry) { return argument.startsWith(entry.first); });
        if (!overridden) arguments.append(argument);
    }
    return arguments;
}

// The program gets no arguments and runs in its own folder. A missing executable is logged and
// gives no request.
std::optional<LaunchRequest> planLaunchUsingLauncher(const QString& gameFolder,
                                                     const std::optional<QString>& customExecutable) {
    const QString executable =
        QFileInfo(customExecutable ? *customExecutable : getDefaultGameExecutable(gameFolder)).absoluteFilePath();
    const QString folder = QFileInfo(executable).absolutePath();
    const QString workingFolder = QFileInfo(folder).isDir() ? folder : QFileInfo(gameFolder).absoluteFilePath();
    if (!QFileInfo(executable).isFile()) {
        Fimber::e(QStringLiteral("Game executable not found at ") + executable);
        return std::nullopt;
    }
    return LaunchRequest{executable, {}, workingFolder};
}

// Checks run from the choice of launch kind down to the files that kind needs, each failure logged
// with its own message. Nothing is started here; the caller does that with the returned request.
std::optional<LaunchRequest> planGameLaunch(const LaunchInputs& inputs) {
    if (inputs.useCustomGameExePath) {
        // A custom executable is never started through Java, whatever direct launch says.
        if (!inputs.gameFolder || !inputs.gameExecutable) {
            Fimber::e(QStringLiteral("Game path or custom executable not set"));
            return std::nullopt;
        }
        return planLaunchUsingLauncher(*inputs.gameFolder, inputs.gameExecutable);
    }
    if (!inputs.gameFolder || !inputs.gameCoreFolder) {
        Fimber::e(QStringLiteral("Game path or game core path not set"));
        return std::nullopt;
    }
    if (!inputs.enableDirectLaunch) return planLaunchUsingLauncher(*inputs.gameFolder, std::nullopt);

    const QString java = QFileInfo(getJavaExecutable(getJreDir(*inputs.gameFolder))).absoluteFilePath();
    if (!inputs.vmparamsFile) {
        Fimber::e(QStringLiteral("No vmparams file selected"));
        return std::nullopt;
    }
    if (!QFileInfo(java).isFile()) {
        Fimber::w(QStringLiteral("Java not found at ") + java);
        return std::nullopt;
    }
    if (!QFileInfo(*inputs.vmparamsFile).isFile()) {
        Fimber::w(QStringLiteral("vmparams not found at ") + *inputs.vmparamsFile + QLatin1Char('.'));
        return std::nullopt;
    }
    try {
        const std::optional<QString> text = readStrictUtf8(*inputs.vmparamsFile);
        // Thrown so that unreadable text ends in the same handler below as any other failure while
        // the arguments are built.
        if (!text) throw FileSystemException(QStringLiteral("Not readable as UTF-8 text"), *inputs.vmparamsFile);
        const QStringList vmparams = vmparamsArgumentsFromText(QFileInfo(*inputs.vmparamsFile).fileName(), *text);
        const StarsectorVanillaLaunchPreferences preferences = inputs.readLauncherPreferences();
        // The launcher's stored preferences form the base, and the user's own launch settings are
        // laid over them.
        const LaunchSettings effective = preferences.toLaunchSettings().overrideWith(inputs.userLaunchSettings);
        const VmparamOverrides overrides = generateVmparamOverrides(effective, *inputs.gameCoreFolder, vmparams);
        const QStringList arguments = buildDirectLaunchArguments(overrides, vmparams);
        Fimber::d(QStringLiteral("Final vmparams: [") + arguments.join(QStringLiteral(", ")) + QLatin1Char(']'));
        // Java resolves relative paths left in the arguments, such as class path entries, against
        // the working folder, hence the core folder.
        return LaunchRequest{java, arguments, QFileInfo(*inputs.gameCoreFolder).absoluteFilePath()};
    } catch (...) {
        Fimber::e(QStringLiteral("Error launching game"), std::current_exception());
        return std::nullopt;
    }
}

StarsectorVanillaLaunchPreferences readLauncherPreferencesFromPlatform() {
    const StarsectorVanillaLaunchPreferences preferences =
        StarsectorVanillaLaunchPreferences::fromValues(Platform::instance().launcherPreferenceValues());
    Fimber::i(QStringLiteral("Reading Starsector settings from the launcher's preferences:\n") + preferences.toString());
    return preferences;
}

// The container is taken by reference and used after each wait, so it must outlive the task.
QCoro::Task<LaunchInputs> currentLaunchInputs(ProviderContainer& container) {
    auto hold = container.holdWhileRunning();
    // A copy taken before the first wait: settings changed while the folders are being resolved do
    // not mix into this launch.
    const Settings settings = container.read(appSettings);
    LaunchInputs inputs;
    auto folderTask = container.future(GameFolderChain::gameFolder);
    inputs.gameFolder = co_await folderTask;
    auto coreTask = container.future(GameFolderChain::gameCoreFolder);
    inputs.gameCoreFolder = co_await coreTask;
    auto executableTask = container.future(GameFolderChain::gameExecutable);
    inputs.gameExecutable = co_await executableTask;
    inputs.useCustomGameExePath = settings.useCustomGameExePath;
    inputs.enableDirectLaunch = settings.enableDirectLaunch;
    inputs.userLaunchSettings = launchSettingsFromJson(settings.launchSettings);
    // Not awaited: a manager that has not loaded yet has no selection.
    const std::optional<VmparamsManagerState> vmparams = dataOf(container.read(vmparamsManagerProvider));
    // Only the first selected file is used; with none selected the field stays empty and
    // planGameLaunch refuses a direct launch.
    if (vmparams && !vmparams->selectedVmparamsFiles.isEmpty()) inputs.vmparamsFile = vmparams->selectedVmparamsFiles.first();
    // Stored, not called: the preferences are read only when planGameLaunch reaches the direct
    // launch.
    inputs.readLauncherPreferences = readLauncherPreferencesFromPlatform;
    co_return inputs;
}

// Covers both phases of a launch: the flag while its inputs are awaited, the timer once it has
// been started.
bool launchStartedRecently() {
    const QElapsedTimer& timer = lastLaunchStart();
    return launchInProgress() || (timer.isValid() && timer.elapsed() < relaunchGuardMillis);
}

void forgetRecentLaunchForTests() {
    lastLaunchStart().invalidate();
    launchInProgress() = false;
}

QCoro::Task<> launchGameWithoutPrecheck(ProviderContainer& container) {
    if (launchStartedRecently()) {
        Fimber::i(QStringLiteral("A launch started moments ago; this one is ignored."));
        co_return;
    }
    // Set before the first wait, since a second click can arrive while this coroutine is
    // suspended.
    launchInProgress() = true;
    try {
        auto reading = currentLaunchInputs(container);
        const LaunchInputs inputs = co_await reading;
        // Cleared here because the return for a missing request skips the reset at the end. No
        // wait follows, so on this thread no other launch can slip in before the timer starts.
        launchInProgress() = false;
        const std::optional<LaunchRequest> request = planGameLaunch(inputs);
        if (!request) co_return;
        Fimber::i(QStringLiteral("Launching ") + request->program + QStringLiteral(" in ") + request->workingFolder);
        // Started only once a request exists, so after a failed plan the user can try again at
        // once.
        lastLaunchStart().start();
        if (!Platform::instance().startDetached(request->program, request->arguments, request->workingFolder)) {
            Fimber::e(QStringLiteral("Error launching game: could not start ") + request->program);
        }
    } catch (...) {
        Fimber::e(QStringLiteral("Error launching game"), std::current_exception());
    }
    // Reached after an exception too; a flag left set would block every later launch.
    launchInProgress() = false;
}
