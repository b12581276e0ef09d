#pragma once

// Registering Halyx as the handler of "starsector-mod" install links for the current user, so
// opening such a link starts Halyx with the link as its only argument. On Linux: a desktop
// entry "halyx.desktop" in $XDG_DATA_HOME/applications that declares the scheme and runs this
// executable with %u, made the scheme's default with `xdg-mime`. Every program runs as an
// argument list through the command runner, never through a shell. Failures are logged, never
// raised: registration and removal simply return, the query answers false.

#include "utils/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct SchemeCommandOutcome {
    int exitCode = -1;
    QString standardOutput;
};

// Runs one program with its arguments and waits for it; throws when it cannot be started.
using SchemeCommandRunner = std::function<QCoro::Task<SchemeCommandOutcome>(QString program, QStringList arguments)>;

// The container's runner; empty (the default) runs the program with QProcess. Tests set their own.
extern const StateProvider<SchemeCommandRunner> schemeCommandRunner;
// The container's executable to register; empty (the default) is the running program. Tests
// set their own.
extern const StateProvider<QString> schemeExecutablePath;

class ProtocolRegistration {
public:
    ProtocolRegistration() = delete;

    static constexpr const char* scheme = "starsector-mod";
    static constexpr const char* mimeType = "x-scheme-handler/starsector-mod";
    static constexpr const char* desktopFileName = "halyx.desktop";

    // Each runs its programs through the container's schemeCommandRunner, taken when it starts.
    // Writes the desktop entry and makes it the scheme's default.
    static QCoro::Task<> registerScheme(ProviderContainer& container);
    // Removes the default and the desktop entry.
    static QCoro::Task<> unregisterScheme(ProviderContainer& container);
    // Whether the scheme's default is this desktop entry and the entry runs this executable.
    static QCoro::Task<bool> isRegistered(ProviderContainer& container);
    // For callers that do not wait (onboarding, the start-up offer).
    static void registerSchemeUnawaited(ProviderContainer& container);
    static void unregisterSchemeUnawaited(ProviderContainer& container);

    // The per-user desktop entry's path and its content for this executable.
    static QString desktopEntryPath();
    static QByteArray desktopEntry(const QString& executable);
    // One argument of an Exec line by the Desktop Entry rules: bare, or quoted and escaped when
    // it holds a reserved character.
    static QString quoteExecArgument(const QString& argument);

    // The Windows registration through `reg`, kept as data: the three `add` commands, the
    // `delete` and the `query`.
    static QList<QStringList> windowsRegisterArguments(const QString& executable);
    static QStringList windowsUnregisterArguments();
    static QStringList windowsQueryArguments();
};
