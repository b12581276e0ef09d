#include "mod_manager/version_checker.h"

#include "models/record_mapping.h"
#include "models/stored_time.h"
#include "models/version.h"
#include "utils/net/fix_url.h"
#include "utils/net/http_client.h"

#include <QStringDecoder>
#include <QUrl>

#include <vector>

namespace {

QString optionalText(const std::optional<QString>& text) { return text.value_or(QStringLiteral("null")); }

Json optionalInfoToJson(const std::optional<VersionCheckerInfo>& info) {
    return info ? toJson(*info) : Json(nullptr);
}

std::optional<VersionCheckerInfo> optionalInfoFromJson(const Json& value) {
    if (value.is_null()) return std::nullopt;
    return VersionCheckerInfo::fromJson(value);
}

QDateTime timestampFromJson(const Json& value) {
    if (const std::optional<QDateTime> time = storedTimeFromJson(value)) return *time;
    throw RecordMappingException(QStringLiteral("Version check result: \"timestamp\" is not a date-time: ") +
                                 jsonTextForm(value));
}

// Local version-checker version against the result's remote one.
std::optional<int> compareLocalWithRemote(const ModVariant& variant,
                                          const std::optional<RemoteVersionCheckResult>& result) {
    if (!result || !variant.versionCheckerInfo || !variant.versionCheckerInfo->modVersion) return std::nullopt;
    std::optional<VersionObject> remote;
    if (result->remoteVersion) remote = result->remoteVersion->modVersion;
    return variant.versionCheckerInfo->modVersion->compareTo(remote);
}

// The variants from highest to lowest version; equal ones keep their order.
std::vector<ModVariant> highestFirst(const QList<ModVariant>& variants) {
    std::vector<ModVariant> sorted(variants.begin(), variants.end());
    stableSortByComparison(sorted, [](const ModVariant& a, const ModVariant& b) { return b.compareTo(a); });
    return sorted;
}

}  // namespace

// ---- VersionFileFetchException ----

VersionFileFetchException::VersionFileFetchException(int statusCode)
    : HalyxException(QStringLiteral("Failed to fetch version file (HTTP %1).").arg(statusCode)),
      statusCode_(statusCode) {}

// ---- RemoteVersionCheckResult ----

RemoteVersionCheckResult::RemoteVersionCheckResult(std::optional<VersionCheckerInfo> localVersion,
                                                   std::optional<VersionCheckerInfo> remoteVersion,
                                                   std::optional<QString> uri, std::optional<QDateTime> timestamp)
    : localVersion(std::move(localVersion)),
      remoteVersion(std::move(remoteVersion)),
      uri(std::move(uri)),
      timestamp(timestamp ? timestamp->toUTC() : QDateTime::currentDateTimeUtc()),
      remoteVersionWithFallback(this->remoteVersion ? this->remoteVersion : this->localVersion) {}

std::optional<QString> RemoteVersionCheckResult::errorText() const {
    if (!error) return std::nullopt;
    return LoggedError(error).text();
}

VersionCheckComparison RemoteVersionCheckResult::compareToLocal(const ModVariant& variant) const {
    return VersionCheckComparison(variant, *this);
}

QString RemoteVersionCheckResult::toString() const {
    return QStringLiteral("VersionCheckResult{zuliId: ") + optionalText(zuliId) + QStringLiteral(", remoteVersion: ") +
           (remoteVersion ? remoteVersion->toString() : QStringLiteral("null")) + QStringLiteral(", error: ") +
           optionalText(errorText()) + QStringLiteral(", uri: ") + optionalText(uri) +
           QStringLiteral(", timestamp: ") + timestamp.toString(Qt::ISODateWithMs) + QLatin1Char('}');
}

bool RemoteVersionCheckResult::operator==(const RemoteVersionCheckResult& other) const {
    return localVersion == other.localVersion && remoteVersion == other.remoteVersion && uri == other.uri &&
           timestamp == other.timestamp && zuliId == other.zuliId && error == other.error;
}

Json toJson(const RemoteVersionCheckResult& result) {
    return Json{{"localVersion", optionalInfoToJson(result.localVersion)},
                {"remoteVersion", optionalInfoToJson(result.remoteVersion)},
                {"uri", optionalTextToJson(result.uri)},
                {"timestamp", toStd(result.timestamp.toUTC().toString(Qt::ISODateWithMs))}};
}

RemoteVersionCheckResult remoteVersionCheckResultFromJson(const Json& json) {
    const JsonRecordReader reader(json, "version check result");
    return RemoteVersionCheckResult(optionalInfoFromJson(reader.value("localVersion")),
                                    optionalInfoFromJson(reader.value("remoteVersion")), reader.optionalText("uri"),
                                    timestampFromJson(reader.value("timestamp")));
}

std::optional<QString> getChangelogUrl(const std::optional<VersionCheckerInfo>& local,
                                       const std::optional<RemoteVersionCheckResult>& remote) {
    const std::optional<QString> candidates[] = {
        remote && remote->remoteVersion ? remote->remoteVersion->changelogURL : std::nullopt,
        local ? local->changelogURL : std::nullopt,
    };
    // The empty text parses too (a relative reference).
    for (const std::optional<QString>& candidate : candidates) {
        if (candidate && (candidate->isEmpty() || QUrl(*candidate, QUrl::StrictMode).isValid())) return candidate;
    }
    return std::nullopt;
}

// ---- VersionCheckComparison ----

VersionCheckComparison::VersionCheckComparison(ModVariant variant,
                                               std::optional<RemoteVersionCheckResult> remoteVersionCheck)
    : variant(std::move(variant)),
      remoteVersionCheck(std::move(remoteVersionCheck)),
      comparisonInt(compareLocalWithRemote(this->variant, this->remoteVersionCheck)) {}

std::optional<QString> VersionCheckComparison::remoteVersionString() const {
    if (!remoteVersionCheck || !remoteVersionCheck->remoteVersion || !remoteVersionCheck->remoteVersion->modVersion) {
        return std::nullopt;
    }
    return remoteVersionCheck->remoteVersion->modVersion->toString();
}

// ---- VersionCheckerState ----

Json VersionCheckerState::toMap() const {
    Json results = Json::object();
    for (auto it = versionCheckResultsByZuliId.cbegin(); it != versionCheckResultsByZuliId.cend(); ++it) {
        results[toStd(it.key())] = toJson(it.value());
    }
    return Json{{"versionCheckResultsByZuliId", results}};
}

VersionCheckerState VersionCheckerState::fromMap(const Json& map) {
    const JsonRecordReader reader(map, "version checker state");
    const Json* results = reader.optionalObject("versionCheckResultsByZuliId");
    if (results == nullptr) throw MissingParameterException(QStringLiteral("versionCheckResultsByZuliId"));
    VersionCheckerState state;
    for (auto it = results->begin(); it != results->end(); ++it) {
        state.versionCheckResultsByZuliId.insert(fromStd(it.key()), remoteVersionCheckResultFromJson(it.value()));
    }
    return state;
}

// ---- Fetching ----

QCoro::Task<VersionCheckerInfo> fetchRemoteVersionCheckerInfo(QString url, std::shared_ptr<HalyxHttpClient> client) {
    const QString fixedUrl = fixUrl(url);
    // Addresses come from mod files: nothing but a web address is ever requested.
    parseWebAddress(fixedUrl);
    auto request = client->get(fixedUrl);
    const HalyxHttpResponse response = co_await request;
    if (response.statusCode != 200) throw VersionFileFetchException(response.statusCode);

    Json parsed;
    if (response.isJson()) {
        parsed = response.json();
    } else if (response.isText()) {
        parsed = parseVersionCheckerJson(response.text());
    } else {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(response.bytes());
        if (decoder.hasError()) {
            throw HttpException(QStringLiteral("The version file at %1 is not valid UTF-8.").arg(fixedUrl));
        }
        parsed = parseVersionCheckerJson(text);
    }
    co_return VersionCheckerInfo::fromJson(parsed);
}

QCoro::Task<RemoteVersionCheckResult> checkRemoteVersion(ModVariant variant, std::shared_ptr<HalyxHttpClient> client) {
    const std::optional<VersionCheckerInfo>& local = variant.versionCheckerInfo;
    const std::optional<QString> url = local ? local->masterVersionFile : std::nullopt;
    const QString modId = variant.modInfo.id;
    if (!url) {
        RemoteVersionCheckResult result(local, std::nullopt, std::nullopt);
        result.zuliId = variant.zuliId();
        result.error = std::make_exception_ptr(HalyxException(QStringLiteral("No remote version URL for ") + modId));
        co_return result;
    }
    std::exception_ptr failure;
    try {
        auto fetching = fetchRemoteVersionCheckerInfo(*url, client);
        const VersionCheckerInfo remote = co_await fetching;
        RemoteVersionCheckResult result(local, remote, url);
        result.zuliId = variant.zuliId();
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    const LoggedError error(failure);
    Fimber::w(QStringLiteral("Error fetching remote version info for ") + modId);
    Fimber::v([error] { return error.text(); }, error, error.stackTrace());
    RemoteVersionCheckResult result(local, std::nullopt, url);
    result.zuliId = variant.zuliId();
    result.error = failure;
    co_return result;
}

// ---- Comparisons ----

VersionCheckComparison updateCheck(const ModVariant& variant, const std::optional<VersionCheckerState>& state) {
    std::optional<RemoteVersionCheckResult> result;
    if (state) {
        const auto found = state->versionCheckResultsByZuliId.constFind(variant.zuliId());
        if (found != state->versionCheckResultsByZuliId.cend()) result = found.value();
    }
    return VersionCheckComparison(variant, result);
}

std::optional<VersionCheckComparison> updateCheck(const QList<ModVariant>& variants,
                                                  const QMap<QString, RemoteVersionCheckResult>& resultsByZuliId) {
    for (const ModVariant& candidate : highestFirst(variants)) {
        const auto found = resultsByZuliId.constFind(candidate.zuliId());
        if (found == resultsByZuliId.cend() || !candidate.versionCheckerInfo) continue;
        const RemoteVersionCheckResult& result = found.value();
        bool noneAtLeastAsNew = true;
        for (const ModVariant& other : variants) {
            const std::optional<int> comparison = compareLocalWithRemote(other, result);
            if (comparison && *comparison >= 0) {
                noneAtLeastAsNew = false;
                break;
            }
        }
        if (noneAtLeastAsNew) return result.compareToLocal(candidate);
        // An installed variant is already at least as new as the remote: judge by the newest.
        return result.compareToLocal(*findHighestVersion(variants));
    }
    return std::nullopt;
}

std::optional<VersionCheckComparison> updateCheck(const Mod& mod, const std::optional<VersionCheckerState>& state) {
    return updateCheck(mod.modVariants(), state ? state->versionCheckResultsByZuliId
                                                : QMap<QString, RemoteVersionCheckResult>());
}
