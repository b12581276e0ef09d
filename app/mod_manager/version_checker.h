#pragma once

// Update checks of installed mods: the remote version file of a variant is fetched, kept as a
// RemoteVersionCheckResult, and compared with the variant's own version-checker file.

#include "models/mod.h"
#include "models/mod_variant.h"
#include "models/version_checker_info.h"
#include "utils/json.h"
#include "utils/logging.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

class HalyxHttpClient;
struct VersionCheckComparison;

// A remote version file answered with a status other than 200.
class VersionFileFetchException : public HalyxException {
public:
    explicit VersionFileFetchException(int statusCode);
    int statusCode() const { return statusCode_; }

private:
    int statusCode_;
};

// One variant's remote version check.
struct RemoteVersionCheckResult {
    RemoteVersionCheckResult() = default;
    // `timestamp` none means now (UTC).
    RemoteVersionCheckResult(std::optional<VersionCheckerInfo> localVersion,
                             std::optional<VersionCheckerInfo> remoteVersion, std::optional<QString> uri,
                             std::optional<QDateTime> timestamp = std::nullopt);

    std::optional<VersionCheckerInfo> localVersion;
    // None when the fetch failed or there was nothing to fetch.
    std::optional<VersionCheckerInfo> remoteVersion;
    // The master file address as the local file wrote it (before fixUrl).
    std::optional<QString> uri;
    // When the result was made, in UTC.
    QDateTime timestamp;
    // remoteVersion, else localVersion: looked up rather than kept, a thousand results held a
    // third more as a copy.
    const std::optional<VersionCheckerInfo>& remoteVersionWithFallback() const {
        return remoteVersion ? remoteVersion : localVersion;
    }
    std::optional<QString> zuliId;
    // Why the fetch failed; never restored from the cache file.
    std::exception_ptr error;

    // The error's message; none without an error.
    std::optional<QString> errorText() const;
    VersionCheckComparison compareToLocal(const ModVariant& variant) const;
    // "VersionCheckResult{zuliId: ..., remoteVersion: ..., error: ..., uri: ..., timestamp: ...}".
    QString toString() const;

    bool operator==(const RemoteVersionCheckResult& other) const;
};

// Only "localVersion", "remoteVersion", "uri" and "timestamp" are written and read back.
// The timestamp is ISO-8601 text in UTC; reading also takes milliseconds since the epoch.
Json toJson(const RemoteVersionCheckResult& result);
RemoteVersionCheckResult remoteVersionCheckResultFromJson(const Json& json);

// The remote file's changelog address when it parses as an address (even when empty), else
// the local file's; none when neither does.
std::optional<QString> getChangelogUrl(const std::optional<VersionCheckerInfo>& local,
                                       const std::optional<RemoteVersionCheckResult>& remote);
std::optional<QString> getChangelogUrl(const std::optional<VersionCheckerInfo>& local,
                                       const RemoteVersionCheckResult* remote);

// A variant compared with a remote result.
struct VersionCheckComparison {
    VersionCheckComparison(ModVariant variant, std::optional<RemoteVersionCheckResult> remoteVersionCheck);

    ModVariant variant;
    std::optional<RemoteVersionCheckResult> remoteVersionCheck;
    // Local version against remote: negative when the local one is lower, 0 when equal (or
    // the remote names none), positive when higher; none when either side is unknown.
    std::optional<int> comparisonInt;

    bool hasUpdate() const { return comparisonInt && *comparisonInt < 0; }
    // The text of the remote file's modVersion.
    std::optional<QString> remoteVersionString() const;
    // The local version-checker data of the compared variant.
    const std::optional<VersionCheckerInfo>& localVersionCheck() const { return variant.versionCheckerInfo; }
};

// The cached remote results by zuliId.
struct VersionCheckerState {
    QMap<QString, RemoteVersionCheckResult> versionCheckResultsByZuliId;

    // {"versionCheckResultsByZuliId": {zuliId: result}}.
    Json toMap() const;
    // Throws RecordMappingException when the map or a result cannot be read.
    static VersionCheckerState fromMap(const Json& map);

    bool operator==(const VersionCheckerState&) const = default;
};

// GETs the master version file (after fixUrl) and reads it as a version-checker file. Fails
// with VersionFileFetchException on any status but 200, with HttpException when the address
// is not an absolute http(s) address or the request failed, and with the parser's error
// when the file cannot be read.
QCoro::Task<VersionCheckerInfo> fetchRemoteVersionCheckerInfo(QString url, std::shared_ptr<HalyxHttpClient> client);

// The variant's remote check; never fails: a failure is the result's error.
QCoro::Task<RemoteVersionCheckResult> checkRemoteVersion(ModVariant variant, std::shared_ptr<HalyxHttpClient> client);

// The comparison of the variant against its stored result (an unknown comparison when none).
VersionCheckComparison updateCheck(const ModVariant& variant, const std::optional<VersionCheckerState>& state);
// The comparison of a mod's variants: the highest variant with a stored result and local
// version-checker data decides; when some variant is at least as new as that result, the
// list's highest variant is compared instead. None when no variant has both.
std::optional<VersionCheckComparison> updateCheck(const QList<ModVariant>& variants,
                                                  const QMap<QString, RemoteVersionCheckResult>& resultsByZuliId);
std::optional<VersionCheckComparison> updateCheck(const Mod& mod, const std::optional<VersionCheckerState>& state);

// What the comparison of a mod's variants looks at, pointing into its arguments: a list rebuilt
// for every mod asks this, without copying a variant or a result.
struct UpdateCheckPick {
    const ModVariant* variant = nullptr;
    const RemoteVersionCheckResult* result = nullptr;

    // As VersionCheckComparison's.
    std::optional<int> comparisonInt() const;
    bool hasUpdate() const;
    std::optional<QString> remoteVersionString() const;
};
// None when updateCheck of the variants would answer none.
std::optional<UpdateCheckPick> pickUpdateCheck(const QList<ModVariant>& variants,
                                               const QMap<QString, RemoteVersionCheckResult>& resultsByZuliId);
