/*
 * Supplies the actions and texts of the debugging tools, from forum cache age and test downloads
 * to a settings wipe. The two queueing functions share one address check: queueTestDownloads skips
 * a variant without a direct address, queueVariantDownload throws for it. Only these two and
 * wipeSettings change anything outside; the rest build a text or value from their arguments.
 */
#include "halyx/settings/debug/debug_actions.h"

#include "halyx/downloads/download_manager.h"
#include "halyx/settings/app_settings_notifier.h"
#include "l10n/app_localizations.h"
#include "mod_manager/audit_log.h"
#include "utils/logging.h"

#include <QDir>
#include <QUuid>

QString forumCacheAgeText(qint64 ageMicroseconds) {
    constexpr qint64 microsecondsPerHour = 3'600'000'000;
    constexpr qint64 microsecondsPerMinute = 60'000'000;
    // Division drops the remainder: 59 minutes give 0 hours and are shown as 59 minutes, while 90
    // minutes are shown as 1 hour.
    const qint64 hours = ageMicroseconds / microsecondsPerHour;
    if (hours < 1) return appText("debug.forumAgeMinutes"_msg).arg(ageMicroseconds / microsecondsPerMinute);
    return appText("debug.forumAgeHours"_msg).arg(hours);
}

QString forumCacheStatusLine(const std::optional<QDateTime>& cachedAt, const QDateTime& now,
                             std::optional<qsizetype> entries) {
    if (!cachedAt) return appText("debug.forumNotCached"_msg);
    // msecsTo counts milliseconds and forumCacheAgeText expects microseconds: 90,000 ms become
    // 90,000,000, shown as 1 minute.
    const qint64 ageMicroseconds = cachedAt->msecsTo(now) * 1000;
    QString line = appText("debug.forumCached"_msg).arg(forumCacheAgeText(ageMicroseconds));
    // Only an absent count is left out; a count of 0 is still shown.
    if (entries) line += appText("debug.forumEntries"_msg).arg(*entries);
    return line;
}

std::optional<ModVariant> findMagicLibVariant(const QList<ModVariant>& variants) {
    for (const ModVariant& variant : variants) {
        // The id is compared whole but without regard to case, and the first match in list order
        // wins.
        if (variant.modInfo.id.compare(QLatin1String("magiclib"), Qt::CaseInsensitive) == 0) return variant;
    }
    return std::nullopt;
}

QString modDownloadDisplayName(const ModVariant& variant) {
    const QString name = variant.modInfo.name.value_or(variant.modInfo.id);
    QString version = QStringLiteral("null");
    // The version checker's version goes before the one in the mod's own info; with neither, the
    // name ends in the literal word null.
    if (variant.versionCheckerInfo && variant.versionCheckerInfo->modVersion) {
        version = variant.versionCheckerInfo->modVersion->toString();
    } else if (variant.modInfo.version) {
        version = variant.modInfo.version->toString();
    }
    return name + u' ' + version;
}

namespace {

std::optional<QString> directDownloadAddress(const ModVariant& variant) {
    if (!variant.versionCheckerInfo || !variant.versionCheckerInfo->directDownloadURL) return std::nullopt;
    return variant.versionCheckerInfo->directDownloadURL;
}

}  // namespace

std::optional<Download> queueVariantDownload(HalyxDownloadManager& downloads, const ModVariant& variant) {
    const std::optional<QString> address = directDownloadAddress(variant);
    // Callers that cannot be sure of an address must check first or be ready for the exception.
    if (!address) {
        throw HalyxException(QStringLiteral("%1 has no direct download address.").arg(variant.zuliId()));
    }
    return downloads.addDownload(modDownloadDisplayName(variant), *address, QDir::tempPath(), variant.modInfo, std::nullopt);
}

int queueTestDownloads(HalyxDownloadManager& downloads, const QList<ModVariant>& variants) {
    int queued = 0;
    for (const ModVariant& variant : variants) {
        if (queued == testDownloadCount) break;
        // Skipped variants do not count towards the limit, and the check keeps
        // queueVariantDownload from throwing in the middle of the list. The result is below
        // testDownloadCount when too few variants have an address.
        if (!directDownloadAddress(variant)) continue;
        queueVariantDownload(downloads, variant);
        ++queued;
    }
    return queued;
}

Download modAddedToastDownload(const ModVariant& variant) {
    Download download;
    download.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    download.displayName = variant.modInfo.name.value_or(variant.modInfo.id);
    // The request is empty and the task is not handed to a download manager, so nothing is
    // transferred; the record only looks like a finished download.
    download.task = std::make_shared<DownloadTask>(DownloadRequest{QString(), QString()});
    download.task->status.set(DownloadStatus::completed);
    // The status is held both in the task and in the record, and the two are set alike so that
    // readers of either see a completed download.
    download.taskStatus = DownloadStatus::completed;
    download.installedVariant = variant;
    download.isInstallComplete = true;
    return download;
}

QString detectedVmparamsText(const VmparamsManagerState& state) {
    QString text = appText("debug.vmparamsDetected"_msg).arg(state.allVmparamsFiles.size()) + u'\n';
    for (const QString& file : state.allVmparamsFiles) {
        // A tick marks a detected file that is also among the selected ones, a circle one that is
        // not.
        const bool managed = state.selectedVmparamsFiles.contains(file);
        text += QStringLiteral("  ") + (managed ? QStringLiteral("✓") : QStringLiteral("○")) + u' ' + file + u'\n';
    }
    return text;
}

QCoro::Task<> wipeSettings(ProviderContainer& container) {
    // Held in a local across both awaits, until the wipe has finished.
    auto holding = container.holdWhileRunning();
    auto emptying = container.notifier(modAudit).updateState([](const QList<AuditEntry>&) { return QList<AuditEntry>(); });
    // Awaited before the settings are touched, so a failure while emptying the audit list leaves
    // them as they were.
    co_await emptying;
    auto resetting = container.notifier(appSettings).update([](const Settings&) { return Settings(); });
    // Finishes once the defaults are in the file, or at once if the settings already equalled
    // them; a failed write reaches the caller as an exception.
    co_await resetting;
}
