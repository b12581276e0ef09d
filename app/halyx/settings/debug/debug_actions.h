#pragma once

// What the settings page's debug section does, without its widgets: the forum cache line, the
// test downloads, the vmparams listing and wiping the settings.

#include "halyx/downloads/download.h"
#include "models/mod_variant.h"
#include "utils/state/provider_container.h"
#include "vmparams/vmparams_files.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class HalyxDownloadManager;

// The age of a cache as the debug section says it: whole minutes followed by "m ago" below
// one hour, whole hours followed by "h ago" from then on (fractions dropped).
QString forumCacheAgeText(qint64 ageMicroseconds);
// "Not cached" without a cache time, else "Cached " and the age, with ", <n> entries" when the
// number of entries is known.
QString forumCacheStatusLine(const std::optional<QDateTime>& cachedAt, const QDateTime& now,
                             std::optional<qsizetype> entries);

// The first variant whose mod id is "magiclib" in any letter case (the name plays no part).
std::optional<ModVariant> findMagicLibVariant(const QList<ModVariant>& variants);
// The mod's name (its id without one), a blank and its version (the version checker's, else
// mod_info.json's).
QString modDownloadDisplayName(const ModVariant& variant);
// Queues the variant's direct download address into the system's temporary folder, as a mod
// download. Throws HalyxException when the variant names no direct address.
std::optional<Download> queueVariantDownload(HalyxDownloadManager& downloads, const ModVariant& variant);

// At most this many variants are downloaded by the notification grouping test.
inline constexpr int testDownloadCount = 5;
// Queues the first testDownloadCount variants (in list order) that name a direct download
// address, without waiting; returns how many were queued.
int queueTestDownloads(HalyxDownloadManager& downloads, const QList<ModVariant>& variants);

// A completed download of the installed variant that exists only to show its toast; it is
// not added to the download list.
Download modAddedToastDownload(const ModVariant& variant);

// "Detected (<n>):" and one line per found file, "  ✓ <path>" when the file is managed and
// "  ○ <path>" when not; every line ends with a line break.
QString detectedVmparamsText(const VmparamsManagerState& state);

// Empties the audit log and puts every setting back to its default; no other store changes.
// Completes once both are written.
QCoro::Task<> wipeSettings(ProviderContainer& container);
