#pragma once

// Starting the game: a custom executable, the game's own launcher script, or a direct launch
// of the game's Java runtime with the first selected vmparams file's arguments and the display
// settings as system properties (which skip the game's launcher window). Programs start
// detached, by absolute path, with an argument list (never through a shell).

#include "models/launch_settings.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ProviderContainer;

// The arguments a vmparams file gives the Java program, in file order.
// - A shell script (a name ending in ".sh", or a first line starting with "#!"): the words
//   after the Java program on the first line that runs a program whose name ends in "/java"
//   (a line ending in "\" goes on on the next); words split at white space, surrounding
//   quotes removed, "$@" and "&" dropped.
// - Any other file: the text without a first word that names the Java program ("java" or
//   "java.exe", alone or ending a path, quoted or not), split at any white space (so a final
//   line break costs nothing).
QStringList vmparamsArgumentsFromText(const QString& fileName, const QString& text);

// Key and value (none: no value) of each system property a direct launch sets, in order: the
// six launch entries, then the path entries found among the vmparams arguments, made absolute
// against the game core folder.
using VmparamOverrides = QList<QPair<QString, std::optional<QString>>>;
VmparamOverrides generateVmparamOverrides(const LaunchSettings& effective, const QString& gameCoreFolder,
                                          const QStringList& vmparamsArguments);

// The overrides with a value as "key=value", then every vmparams argument that begins with
// none of the overrides' keys.
QStringList buildDirectLaunchArguments(const VmparamOverrides& overrides, const QStringList& vmparamsArguments);

struct LaunchRequest {
    QString program;
    QStringList arguments;
    QString workingFolder;
    bool operator==(const LaunchRequest&) const = default;
};

// What a launch reads, taken at the moment of the click.
struct LaunchInputs {
    std::optional<QString> gameFolder;
    std::optional<QString> gameCoreFolder;
    bool useCustomGameExePath = false;
    std::optional<QString> gameExecutable;  // the custom one when that is on
    bool enableDirectLaunch = false;
    // The first selected vmparams file; none while the manager has no state or no selection.
    std::optional<QString> vmparamsFile;
    LaunchSettings userLaunchSettings;
    // The game launcher's own stored choices; may throw (the launcher never ran).
    std::function<StarsectorVanillaLaunchPreferences()> readLauncherPreferences;
};

// What to start, or none (the reason is logged). Reads the vmparams file and the launcher's
// preferences; a failure there is logged as an error and starts nothing.
std::optional<LaunchRequest> planGameLaunch(const LaunchInputs& inputs);
// The game's own launcher (or `customExecutable`) with no arguments, in its folder.
std::optional<LaunchRequest> planLaunchUsingLauncher(const QString& gameFolder,
                                                     const std::optional<QString>& customExecutable);

// The launcher's preferences through the platform, logged.
StarsectorVanillaLaunchPreferences readLauncherPreferencesFromPlatform();

// The current values of the settings and the application state.
QCoro::Task<LaunchInputs> currentLaunchInputs(ProviderContainer& container);

// A launch started less than 5 seconds ago: a second click then is ignored (a double click
// would start two games); after that the running-game detection disables the button.
bool launchStartedRecently();
void forgetRecentLaunchForTests();

// Plans and starts the game (without the precheck), unless a launch started recently.
// Failures are logged.
QCoro::Task<> launchGameWithoutPrecheck(ProviderContainer& container);
