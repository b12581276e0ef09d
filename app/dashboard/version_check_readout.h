#pragma once

// What a mod's version check shows, apart from any widget: the small state icons beside the
// mod, the muted-updates bell, and the lines of the text readout in tooltips and dialogs.

#include "halyx/state/mod_metadata.h"
#include "mod_manager/version_checker.h"
#include "models/version_checker_info.h"

#include <QList>
#include <QString>

#include <optional>

// The parts of an update check the readouts use; every part absent without a check.
struct VersionCheckView {
    std::optional<int> comparisonInt;
    std::optional<VersionCheckerInfo> local;
    std::optional<RemoteVersionCheckResult> remote;

    static VersionCheckView of(const std::optional<VersionCheckComparison>& comparison);

    bool hasLocalVersion() const { return local && local->modVersion; }
    bool hasRemoteVersion() const { return remote && remote->remoteVersion && remote->remoteVersion->modVersion; }
    // The remote file names a direct download address.
    bool hasDirectDownload() const { return remote && remote->remoteVersion && remote->remoteVersion->hasDirectDownload(); }
    // The text of the remote version; none without one.
    std::optional<QString> remoteVersionText() const;
    // An update can be started: the remote version is known and newer than the installed one.
    bool offersUpdate() const { return comparisonInt == -1 && remote && remote->remoteVersion.has_value(); }
};

// The icons beside a mod, in the order they are drawn.
enum class VersionCheckIconPart {
    directDownload,    // update, downloadable in the app
    updatePage,        // update, from the mod's page
    upToDate,
    checkFailed,
    noVersionChecker,  // the mod may not support version checks
    waiting,           // checked locally, no remote answer yet
};

QList<VersionCheckIconPart> versionCheckIconParts(const VersionCheckView& view, const QString& modId);

// The bell shown instead of those icons when the user muted the mod's updates.
enum class MutedUpdates { thisVersion, allVersions };

std::optional<MutedUpdates> mutedUpdatesOf(const std::optional<ModMetadata>& metadata,
                                           const std::optional<QString>& remoteVersionText);
// "Updates muted", or "Update <version> is muted. You'll be notified for the next version.".
QString mutedUpdatesTooltip(MutedUpdates muted, const std::optional<QString>& remoteVersionText);

// One line of the text readout, with how it is drawn.
struct VersionCheckReadoutLine {
    enum class Kind {
        title,          // bold, primary colour
        remoteVersion,  // upcoming-event icon, bold monospace
        localVersion,   // not-upcoming icon, monospace
        downloadLink,   // download icon
        note,           // italic
        divider,
        text,
        tabular,        // tabular figures
        alertTitle,     // bold, alert orange
        alertText,      // alert orange
        errorMessage,   // tabular, at most 120 high, fading
    };
    Kind kind = Kind::text;
    QString text;

    bool operator==(const VersionCheckReadoutLine&) const = default;
};

// The readout of a version check; `isTooltip` adds the click hints. Empty with local data but
// no remote answer yet.
QList<VersionCheckReadoutLine> versionCheckReadoutLines(const VersionCheckView& view, bool isTooltip,
                                                        const QString& appName);
