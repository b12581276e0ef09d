/*
 * Downloads the version file a mod points to, records the outcome as a result, and judges from
 * such results whether a newer version exists. checkRemoteVersion turns a failed fetch into a
 * result that carries the error, whereas fetchRemoteVersionCheckerInfo throws. The saved state
 * maps a zuliId to its result; pickUpdateCheck and the updateCheck overloads look results up by
 * that key and compare versions, a negative number meaning that the remote is newer. The field
 * tables near the top define the JSON form of results and state.
 */
#include "mod_manager/version_checker.h"

#include "utils/json/record_mapping.h"
#include "utils/json/stored_time.h"
#include "models/version.h"
#include "utils/net/fix_url.h"
#include "utils/net/http_client.h"

#include <QStringDecoder>
#include <QUrl>

#include <vector>

namespace {

QString textOrNull(const std::optional<QString>& text) { return text.value_or(QStringLiteral("null")); }

// A version file as its own record reads it: a value that is no object fails as that record.
struct CheckerInfoCodec {
    static VersionCheckerInfo read(const JsonRecordReader& reader, const char* key) {
        return VersionCheckerInfo::fromJson(reader.value(key));
    }
    static Json write(const VersionCheckerInfo& info) { return toJson(info); }
};

[[noreturn]] void refuseTimestamp(const Json& value) {
    throw RecordMappingException(QStringLiteral("Version check result: \"timestamp\" is not a date-time: ") +
                                 jsonTextForm(value));
}

struct TimestampCodec : StoredTimeCodec {
    static constexpr bool required = true;
    static QDateTime read(const JsonRecordReader& reader, const char* key) {
        const Json& value = reader.value(key);
        if (const std::optional<QDateTime> time = storedTimeFromJson(value)) return *time;
        refuseTimestamp(value);
    }
    // An absent key is refused as if it held null, so it gives the same kind of message as an
    // unreadable value.
    [[noreturn]] static void missing(const char*) { refuseTimestamp(Json(nullptr)); }
};

// Reading and writing both go through this table, so its keys are the stored format. The zuliId
// and error are not in it and do not survive being saved; for the id, the key in the state's map
// remains.
struct ResultFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using R = RemoteVersionCheckResult;
        visit("localVersion", &R::localVersion, Optional<CheckerInfoCodec>{});
        visit("remoteVersion", &R::remoteVersion, Optional<CheckerInfoCodec>{});
        visit("uri", &R::uri, Optional<TextCodec>{});
        visit("timestamp", &R::timestamp, TimestampCodec{});
    }
};

struct ResultsByZuliIdCodec {
    static constexpr bool required = true;
    static QMap<QString, RemoteVersionCheckResult> read(const JsonRecordReader& reader, const char* key) {
        const Json* results = reader.optionalObject(key);
        QMap<QString, RemoteVersionCheckResult> read;
        // One entry that cannot be read, such as a result without a valid timestamp, throws out of
        // the loop, so the map is refused as a whole rather than read in part.
        for (auto it = results->begin(); it != results->end(); ++it) {
            read.insert(fromStd(it.key()), remoteVersionCheckResultFromJson(it.value()));
        }
        return read;
    }
    static Json write(const QMap<QString, RemoteVersionCheckResult>& results) {
        Json object = Json::object();
        for (auto it = results.cbegin(); it != results.cend(); ++it) object[toStd(it.key())] = toJson(it.value());
        return object;
    }
};

struct StateFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("versionCheckResultsByZuliId", &VersionCheckerState::versionCheckResultsByZuliId, ResultsByZuliIdCodec{});
    }
};

// Local version-checker version against the result's remote one.
std::optional<int> compareLocalWithRemote(const ModVariant& variant, const RemoteVersionCheckResult* result) {
    // No answer is different from 0: a variant without version info of its own, or without a
    // result, cannot be compared. A result that lacks a remote version still goes on to compareTo,
    // which gets an empty value.
    if (result == nullptr || !variant.versionCheckerInfo || !variant.versionCheckerInfo->modVersion) {
        return std::nullopt;
    }
    // Static so that the reference below has a lasting object to bind to and neither branch copies
    // a version.
    static const std::optional<VersionObject> none;
    const std::optional<VersionObject>& remote = result->remoteVersion ? result->remoteVersion->modVersion : none;
    return variant.versionCheckerInfo->modVersion->compareTo(remote);
}

std::optional<int> compareLocalWithRemote(const ModVariant& variant,
                                          const std::optional<RemoteVersionCheckResult>& result) {
    return compareLocalWithRemote(variant, result ? &*result : nullptr);
}

// The variants from highest to lowest version; equal ones keep their order.
std::vector<const ModVariant*> highestFirst(const QList<ModVariant>& variants) {
    // The pointers lead into the caller's list, which must outlive the returned vector and stay
    // unchanged.
    std::vector<const ModVariant*> sorted;
    sorted.reserve(static_cast<std::size_t>(variants.size()));
    for (const ModVariant& variant : variants) sorted.push_back(&variant);
    // Swapping the operands turns the comparison round for descending order; reversing an
    // ascending sort instead would also reverse equal versions.
    stableSortByComparison(sorted, [](const ModVariant* a, const ModVariant* b) { return b->compareTo(*a); });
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
    : localVersion(std::move(localVersion)), remoteVersion(std::move(remoteVersion)), uri(std::move(uri)),
      timestamp(timestamp ? timestamp->toUTC() : QDateTime::currentDateTimeUtc()) {}

std::optional<QString> RemoteVersionCheckResult::errorText() const {
    if (!error) return std::nullopt;
    return LoggedError(error).text();
}

VersionCheckComparison RemoteVersionCheckResult::compareToLocal(const ModVariant& variant) const {
    return VersionCheckComparison(variant, *this);
}

QString RemoteVersionCheckResult::toString() const {
    return QStringLiteral("VersionCheckResult{zuliId: ") + textOrNull(zuliId) + QStringLiteral(", remoteVersion: ") +
           (remoteVersion ? remoteVersion->toString() : QStringLiteral("null")) + QStringLiteral(", error: ") +
           textOrNull(errorText()) + QStringLiteral(", uri: ") + textOrNull(uri) + QStringLiteral(", timestamp: ") +
           timestamp.toString(Qt::ISODateWithMs) + QLatin1Char('}');
}

// Non-null exception pointers are equal only when they refer to the same exception object, so two
// failed checks with the same text still differ.
bool RemoteVersionCheckResult::operator==(const RemoteVersionCheckResult& other) const {
    return localVersion == other.localVersion && remoteVersion == other.remoteVersion && uri == other.uri &&
           timestamp == other.timestamp && zuliId == other.zuliId && error == other.error;
}

Json toJson(const RemoteVersionCheckResult& result) { return writeFields<ResultFields>(result); }

RemoteVersionCheckResult remoteVersionCheckResultFromJson(const Json& json) {
    // A missing timestamp is refused while reading, so the constructor's fallback to the current
    // time does not disguise a stored result as a fresh one.
    RemoteVersionCheckResult read;
    readFields<ResultFields>(JsonRecordReader(json, "version check result"), read);
    // Built again, so that its timestamp is in UTC like every result's.
    return RemoteVersionCheckResult(std::move(read.localVersion), std::move(read.remoteVersion), std::move(read.uri),
                                    read.timestamp);
}

std::optional<QString> getChangelogUrl(const std::optional<VersionCheckerInfo>& local,
                                       const std::optional<RemoteVersionCheckResult>& remote) {
    return getChangelogUrl(local, remote ? &*remote : nullptr);
}

// The remote address wins over the local one, but only if it parses: an invalid remote address
// falls through to the local one, and with neither usable there is no value.
std::optional<QString> getChangelogUrl(const std::optional<VersionCheckerInfo>& local,
                                       const RemoteVersionCheckResult* remote) {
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
    : variant(std::move(variant)), remoteVersionCheck(std::move(remoteVersionCheck)),
      comparisonInt(compareLocalWithRemote(this->variant, this->remoteVersionCheck)) {}

std::optional<QString> VersionCheckComparison::remoteVersionString() const {
    if (!remoteVersionCheck || !remoteVersionCheck->remoteVersion || !remoteVersionCheck->remoteVersion->modVersion) {
        return std::nullopt;
    }
    return remoteVersionCheck->remoteVersion->modVersion->toString();
}

// ---- VersionCheckerState ----

Json VersionCheckerState::toMap() const { return writeFields<StateFields>(*this); }

VersionCheckerState VersionCheckerState::fromMap(const Json& map) {
    VersionCheckerState state;
    readFields<StateFields>(JsonRecordReader(map, "version checker state"), state);
    return state;
}

// ---- Fetching ----

QCoro::Task<VersionCheckerInfo> fetchRemoteVersionCheckerInfo(QString url, std::shared_ptr<HalyxHttpClient> client) {
    // The address check and the request both use the repaired text; checking the raw one would
    // test a different string from the one requested.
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
        // Decoding happens when the result is converted to QString, so hasError can be asked only
        // after this line. An invalid sequence would otherwise end up as replacement characters in
        // the parsed file.
        const QString text = decoder.decode(response.bytes());
        if (decoder.hasError()) {
            throw HttpException(QStringLiteral("The version file at %1 is not valid UTF-8.").arg(fixedUrl));
        }
        parsed = parseVersionCheckerJson(text);
    }
    co_return VersionCheckerInfo::fromJson(parsed);
}

QCoro::Task<RemoteVersionCheckResult> checkRemoteVersion(ModVariant variant, std::shared_ptr<HalyxHttpClient> client) {
    // Refers to the coroutine's own copy of the variant, which is why the parameter is taken by
    // value: it stays valid while the fetch is suspended.
    const std::optional<VersionCheckerInfo>& local = variant.versionCheckerInfo;
    const std::optional<QString> url = local ? local->masterVersionFile : std::nullopt;
    const QString modId = variant.modInfo.id;
    if (!url) {
        // Without an address no request is made; the result carries an error and no uri, and the
        // constructor still stamps it with the current time.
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
        // The pointer keeps the exception alive beyond the handler, so it can be logged and then
        // stored in the result.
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
    // With no state or no entry the comparison is still returned, only without a result, so its
    // number is absent. The overloads over several variants return nothing in that case.
    std::optional<RemoteVersionCheckResult> result;
    if (state) {
        const auto found = state->versionCheckResultsByZuliId.constFind(variant.zuliId());
        if (found != state->versionCheckResultsByZuliId.cend()) result = found.value();
    }
    return VersionCheckComparison(variant, result);
}

// The highest variant that has both a saved result and version info of its own supplies the
// result; results of lower ones are not consulted. The returned pick points into both arguments,
// so they must outlive it.
std::optional<UpdateCheckPick> pickUpdateCheck(const QList<ModVariant>& variants,
                                               const QMap<QString, RemoteVersionCheckResult>& resultsByZuliId) {
    if (resultsByZuliId.isEmpty()) return std::nullopt;
    const std::vector<const ModVariant*> sorted = highestFirst(variants);
    for (const ModVariant* candidate : sorted) {
        const auto found = resultsByZuliId.constFind(candidate->zuliId());
        if (found == resultsByZuliId.cend() || !candidate->versionCheckerInfo) continue;
        const RemoteVersionCheckResult* result = &found.value();
        // The installed variants are all held against this one result, not just its owner. Say 1.0
        // and 2.0 are installed with version info and only 1.0 has a result, with remote 2.0: 1.0
        // compares below, 2.0 compares equal, so 2.0 is picked and no update is reported. With
        // remote 3.0 both are below, and 1.0 is picked with an update.
        bool noneAtLeastAsNew = true;
        for (const ModVariant& other : variants) {
            const std::optional<int> comparison = compareLocalWithRemote(other, result);
            if (comparison && *comparison >= 0) {
                noneAtLeastAsNew = false;
                break;
            }
        }
        if (noneAtLeastAsNew) return UpdateCheckPick{candidate, result};
        // An installed variant is already at least as new as the remote: judge by the newest,
        // the first of the highest (as findHighestVersion picks).
        return UpdateCheckPick{sorted.front(), result};
    }
    return std::nullopt;
}

std::optional<int> UpdateCheckPick::comparisonInt() const { return compareLocalWithRemote(*variant, result); }

bool UpdateCheckPick::hasUpdate() const {
    const std::optional<int> comparison = comparisonInt();
    // Only a negative number is an update; equal versions, a newer local one and an impossible
    // comparison all give false.
    return comparison && *comparison < 0;
}

std::optional<QString> UpdateCheckPick::remoteVersionString() const {
    if (result == nullptr || !result->remoteVersion || !result->remoteVersion->modVersion) return std::nullopt;
    return result->remoteVersion->modVersion->toString();
}

std::optional<VersionCheckComparison> updateCheck(const QList<ModVariant>& variants,
                                                  const QMap<QString, RemoteVersionCheckResult>& resultsByZuliId) {
    const std::optional<UpdateCheckPick> pick = pickUpdateCheck(variants, resultsByZuliId);
    if (!pick) return std::nullopt;
    return pick->result->compareToLocal(*pick->variant);
}

std::optional<VersionCheckComparison> updateCheck(const Mod& mod, const std::optional<VersionCheckerState>& state) {
    // A missing state becomes an empty map, for which pickUpdateCheck gives nothing. The list and
    // map may be temporaries, as the returned comparison holds copies.
    return updateCheck(mod.modVariants(),
                       state ? state->versionCheckResultsByZuliId : QMap<QString, RemoteVersionCheckResult>());
}
