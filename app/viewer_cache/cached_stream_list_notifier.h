#pragma once

// The base of every viewer data notifier (ships, weapons, hull mods, wings, ship systems,
// factions, the graphics index). A domain says how to parse one source (the game core or one
// mod variant) into a payload and how to encode it; the base streams the merged list of all
// sources: first what the viewer cache holds, then again as it parses the sources whose data
// changed, writing the fresh payloads back.
//
// Threads: the cache reads, the fingerprint checks, every parse and every encode run on the
// shared thread pool, one source at a time in merge order; emissions, the hooks and the
// payload map stay on the user-interface thread. That is why a domain's parsing half is an
// object of its own (CachedDomain), shared with the work in flight: it outlives a notifier
// that goes while a parse runs.

#include "halyx/state/ordered_sources.h"
#include "models/merge_source.h"
#include "models/mod_variant.h"
#include "starsector_json/merge/game_data_merge.h"
#include "utils/json.h"
#include "utils/logging.h"
#include "utils/state/provider_container.h"
#include "utils/state/run_in_background.h"
#include "viewer_cache/cached_variant_store.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QMetaObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

// The problems a parser reports without failing, collected per parse and added to the
// build's lists once the parse is back on the user-interface thread.
struct ParseMessages {
    QStringList errors;
    QStringList infos;
    // Errors a domain logs apart from the others, under a heading of its own (the ships'
    // ".variant" files).
    QStringList apartErrors;
    void addError(const QString& text) { errors.append(text); }
    void addInfo(const QString& text) { infos.append(text); }
};

// What a domain does off the user-interface thread. Every method may run on any thread of
// the pool while the others run elsewhere: keep no state that changes.
template <class P>
class CachedDomain {
public:
    virtual ~CachedDomain() = default;

    // The domain's name: its cache folder, and in square brackets the start of its log lines.
    virtual QString domain() const = 0;
    // Bumped whenever the payload's encoding changes, so older cache files are skipped.
    virtual int schemaVersion() const = 0;
    // None: the source contributes nothing. The recorder's root is the source's folder; a
    // parser tells it every file and listing it read, which lets the next start skip it.
    virtual std::optional<P> parseVanilla(const QString& gameCoreFolder, ParseRecorder& recorder,
                                          ParseMessages& messages) const = 0;
    virtual std::optional<P> parseVariant(const ModVariant& variant, ParseRecorder& recorder,
                                          ParseMessages& messages) const = 0;
    virtual QByteArray encodePayload(const P& payload) const = 0;
    virtual P decodePayload(const QByteArray& bytes) const = 0;
};

// A source's name in a domain's parse messages: the mod's name, else its id; "Vanilla" for the
// game core (no variant).
QString viewerSourceLabel(const ModVariant* variant);

// One source's parse: a parse that throws is logged at once as the warning "<what> parse failed
// for <label>: <error>" with its stack, and the source gives nothing this build.
template <class Parse>
auto parseSourceOrWarn(const QString& what, const QString& label, Parse&& parse)
    -> std::optional<std::invoke_result_t<Parse>> {
    try {
        return parse();
    } catch (const std::exception& error) {
        Fimber::w(what + QStringLiteral(" parse failed for ") + label + QStringLiteral(": ") +
                      QString::fromUtf8(error.what()),
                  error, stackTraceOfException(std::current_exception()));
        return std::nullopt;
    }
}

// The stored form of a payload that is one list of record maps: a MessagePack map {key: list}.
QByteArray encodePayloadList(const char* key, Json list);
// That list back, normalised for the record mappers; throws when the bytes hold no such list.
Json decodePayloadList(const QByteArray& bytes, const char* key);

// What a build reads of the application's state; none while a value is still loading.
struct ViewerBuildInputs {
    // Every installed mod's source in merge order, the game core last.
    OrderedSources sources;
    bool modsHaveLoaded = false;
    bool modVariantsFailed = false;
    std::optional<std::optional<QString>> gameCoreFolder;
    std::optional<std::optional<QString>> gameVersion;

    bool operator==(const ViewerBuildInputs&) const = default;
};

// Watches the providers a build depends on; each change starts a new build.
using ViewerInputsWatcher = std::function<ViewerBuildInputs(Ref&)>;

// The application's: orderedSourcesProvider(false), ModState::modsHaveLoaded and
// ModState::modVariants, GameFolderChain::gameCoreFolder and starsectorVersion.
ViewerBuildInputs watchAppViewerInputs(Ref& ref);

namespace viewer_cache_detail {
// The domains whose next build parses every source again, for the whole process (UI thread).
QSet<QString>& forcedFullParseDomains();
QString vanillaSourceKey();
}  // namespace viewer_cache_detail

template <class T, class P>
class CachedStreamListNotifier : public Notifier<AsyncValue<QList<T>>> {
public:
    using Payloads = std::map<QString, P>;

    CachedStreamListNotifier(std::shared_ptr<const CachedDomain<P>> domain, ViewerInputsWatcher inputs)
        : domain_(std::move(domain)), inputs_(std::move(inputs)) {}

    AsyncValue<QList<T>> build(Ref& ref) override;
    // Every emission is news, an equal list too: a stream delivers each one.
    bool updateShouldNotify(const AsyncValue<QList<T>>&, const AsyncValue<QList<T>>&) const { return true; }

    QString domain() const { return domain_->domain(); }
    int schemaVersion() const { return domain_->schemaVersion(); }
    // Created once, on first use, in the viewer cache folder.
    CachedVariantStore& store() { return *sharedStore(); }

    // The next build ignores every fingerprint; the caller then invalidates the provider.
    void requestFullParse() { viewer_cache_detail::forcedFullParseDomains().insert(domain()); }
    void addError(const QString& text) { errors_.append(text); }
    void addInfo(const QString& text) { infos_.append(text); }
    const QStringList& errors() const { return errors_; }
    const QStringList& infos() const { return infos_; }
    // The parsers' apart errors of the current build (ParseMessages::apartErrors).
    const QStringList& apartErrors() const { return apartErrors_; }

    // The sources of the current build (before the first, the game core alone).
    const OrderedSources& sources() const { return sources_; }

    // For decodePayload: maps with text keys and short texts from the string pool, at every
    // depth, as the JSON mappers expect them.
    static Json normalizeForMapper(const Json& decoded);
    // Whether the bytes begin with a MessagePack map header (0x80–0x8F, 0xDE, 0xDF).
    static bool startsWithMsgpackMap(const QByteArray& bytes);

protected:
    virtual QList<T> itemsFromPayload(const P& payload) const = 0;
    virtual QString itemId(const T& item) const = 0;

    virtual void onBuildStart() {}
    virtual void onScanStart(const QString& /*gameCoreFolder*/, const QList<ModVariant>& /*variants*/) {}
    // Restores what the encoding drops (a folder path); `variant` is none for the core.
    virtual void rehydratePayload(P& /*payload*/, const ModVariant* /*variant*/, const QString& /*gameCoreFolder*/) {}
    virtual void onCacheLoadComplete(const Payloads& /*payloads*/) {}
    virtual std::chrono::milliseconds progressiveYieldInterval() const { return std::chrono::seconds(3); }
    virtual void onFullScanComplete(const Payloads& /*payloads*/) {}
    // Called at the end of every build that got past the readiness test. Overrides do their
    // own work first, then call this one, which logs the collected messages.
    virtual void onBuildComplete(bool complete);

private:
    // What one source's turn of the scan brought back from the pool.
    struct SourceOutcome {
        bool unchanged = false;
        std::optional<P> payload;
        std::optional<QByteArray> bytes;
        std::exception_ptr encodeError;
        std::optional<CacheFingerprint> fingerprint;
        ParseMessages messages;
    };
    struct CacheRead {
        std::optional<CachedEntry> vanilla;
        std::map<QString, CachedEntry> variants;
        std::map<QString, P> decoded;
    };

    std::shared_ptr<CachedVariantStore> sharedStore();
    bool isCurrent(int build, const LifetimeToken& token) const { return !token.expired() && build == buildCounter_; }
    QCoro::Task<> runBuild(int build, ViewerBuildInputs inputs);
    // The scan of steps: the core, then each variant; false when a parser threw.
    QCoro::Task<bool> scanSources(int build, QString coreFolder, QList<ModVariant> variants,
                                  std::optional<QString> gameVersion, CacheRead cache, bool forced, int& unchanged,
                                  int& refreshed);
    QList<T> flatten() const;
    // False when the build was superseded meanwhile (the listener's reaction may do that).
    bool emitMerged(int build, const LifetimeToken& token);
    void takeMessages(const ParseMessages& messages) {
        errors_.append(messages.errors);
        infos_.append(messages.infos);
        apartErrors_.append(messages.apartErrors);
    }
    QString logPrefix() const { return QLatin1Char('[') + domain() + QStringLiteral("] "); }

    std::shared_ptr<const CachedDomain<P>> domain_;
    ViewerInputsWatcher inputs_;
    std::shared_ptr<CachedVariantStore> store_;
    int buildCounter_ = 0;
    Payloads payloads_;
    OrderedSources sources_ = std::make_shared<const QList<MergeSource>>(QList<MergeSource>{MergeSource::vanilla()});
    QStringList errors_;
    QStringList infos_;
    QStringList apartErrors_;
    std::optional<QList<T>> lastEmitted_;
    std::chrono::steady_clock::time_point lastEmission_;
};

#include "viewer_cache/cached_stream_list_notifier_impl.h"
