/*
 * Turns a mod's version check into plain values for widgets to draw: a list of icons, a muted
 * state with its tooltip, and a list of text lines. `VersionCheckView::of` flattens the comparison
 * into three optionals, and the icon and readout functions read only that view. A comparison of -1
 * means an update in both of them; because the field is optional, a missing result never equals -1
 * and takes the other branches. Muting is worked out apart from this, from the mod's metadata and
 * the remote version's text. The functions keep no state between calls.
 */
#include "dashboard/version_check_readout.h"

#include "l10n/app_localizations.h"

namespace {

// The companion mod is Halyx's own and is never version-checked.
constexpr auto companionModId = "oxle_halyx_companion";

// Empty when either the info or its version is missing, so the readout lines can be built without
// testing for it first.
QString versionText(const std::optional<VersionCheckerInfo>& info) {
    return info && info->modVersion ? info->modVersion->toString() : QString();
}

}  // namespace

// The braces fill the view by position, so their order must follow the order of its fields.
VersionCheckView VersionCheckView::of(const std::optional<VersionCheckComparison>& comparison) {
    if (!comparison) return {};
    return {comparison->comparisonInt, comparison->localVersionCheck(), comparison->remoteVersionCheck};
}

std::optional<QString> VersionCheckView::remoteVersionText() const {
    if (!hasRemoteVersion()) return std::nullopt;
    return remote->remoteVersion->modVersion->toString();
}

// The tests are separate, so parts can add up: local data without a version and no remote answer
// gives `noVersionChecker`, then `waiting`.
QList<VersionCheckIconPart> versionCheckIconParts(const VersionCheckView& view, const QString& modId) {
    QList<VersionCheckIconPart> parts;
    if (view.hasLocalVersion() && view.hasRemoteVersion()) {
        if (view.comparisonInt == -1) {
            parts << (view.hasDirectDownload() ? VersionCheckIconPart::directDownload : VersionCheckIconPart::updatePage);
        } else {
            // Reached with 0, 1 or no comparison result, as long as both versions are known.
            parts << VersionCheckIconPart::upToDate;
        }
    }
    if (view.hasLocalVersion() && view.remote && view.remote->error) parts << VersionCheckIconPart::checkFailed;
    if (!view.hasLocalVersion() && modId != QLatin1String(companionModId)) parts << VersionCheckIconPart::noVersionChecker;
    if (view.local && !view.remote) parts << VersionCheckIconPart::waiting;
    return parts;
}

std::optional<MutedUpdates> mutedUpdatesOf(const std::optional<ModMetadata>& metadata,
                                           const std::optional<QString>& remoteVersionText) {
    if (!metadata) return std::nullopt;
    // Tested first, so a mute of all versions wins even when the remote version is unknown.
    if (metadata->areUpdatesMuted) return MutedUpdates::allVersions;
    // Holds for one exact text: with "1.2.0" muted, a remote "1.2.1" no longer matches and nothing
    // counts as muted.
    if (remoteVersionText && metadata->mutedUpdateVersion == *remoteVersionText) return MutedUpdates::thisVersion;
    return std::nullopt;
}

QString mutedUpdatesTooltip(MutedUpdates muted, const std::optional<QString>& remoteVersionText) {
    if (muted == MutedUpdates::allVersions) return appText("dashboard.updatesMuted"_msg);
    return appText("dashboard.updateMuted"_msg).arg(remoteVersionText.value_or(QString()));
}

// An update returns early with its own lines; otherwise the blocks below depend on whether local
// data, a remote answer and an error are present. They test `view.local` itself rather than its
// version, which may then print as empty text.
QList<VersionCheckReadoutLine> versionCheckReadoutLines(const VersionCheckView& view, bool isTooltip,
                                                        const QString& appName) {
    using Kind = VersionCheckReadoutLine::Kind;
    QList<VersionCheckReadoutLine> lines;
    const QString uri = view.remote ? view.remote->uri.value_or(QString()) : QString();
    if (view.comparisonInt == -1) {
        const bool direct = view.hasDirectDownload();
        lines.append({Kind::title, appText(direct ? "dashboard.downloadInstallUpdate"_msg : "dashboard.openDownloadPage"_msg)});
        lines.append({Kind::remoteVersion, versionText(view.remote ? view.remote->remoteVersion : std::nullopt)});
        lines.append({Kind::localVersion, versionText(view.local)});
        if (direct) {
            // `direct` is true only when the remote answer and its version info both exist, which
            // is what allows these dereferences.
            lines.append({Kind::downloadLink, view.remote->remoteVersion->directDownloadURL.value_or(QString())});
        } else {
            lines.append({Kind::note, appText(isTooltip ? "dashboard.manualDownloadTooltip"_msg : "dashboard.manualDownload"_msg)});
        }
        lines.append({Kind::divider, QString()});
        lines.append({Kind::text, appText("dashboard.source"_msg).arg(uri)});
        if (isTooltip) lines.append({Kind::note, appText("dashboard.rightClickToExpand"_msg)});
        lines.append({Kind::note, appText("dashboard.providedByAuthor"_msg).arg(appName)});
        return lines;
    }
    if (view.local && view.remote && !view.remote->error) {
        lines.append({Kind::text, appText("dashboard.upToDate"_msg)});
        lines.append({Kind::text, appText("dashboard.currentVersion"_msg).arg(versionText(view.local))});
        lines.append({Kind::text, appText("dashboard.remoteVersion"_msg).arg(versionText(view.remote->remoteVersion))});
        lines.append({Kind::tabular, appText("dashboard.versionCheckerUrl"_msg).arg(uri)});
    }
    if (view.local && view.remote && view.remote->error) {
        lines.append({Kind::alertTitle, appText("dashboard.checkError"_msg)});
        lines.append({Kind::alertText, appText("dashboard.checkErrorCause"_msg)});
        lines.append({Kind::text, appText("dashboard.checkErrorReport"_msg)});
        lines.append({Kind::tabular, appText("dashboard.versionCheckerUrl"_msg).arg(uri)});
        lines.append({Kind::alertTitle, appText("dashboard.message"_msg)});
        lines.append({Kind::errorMessage, view.remote->errorText().value_or(QString())});
    }
    if (!view.local) lines.append({Kind::text, appText("dashboard.noVersionChecker"_msg)});
    return lines;
}
