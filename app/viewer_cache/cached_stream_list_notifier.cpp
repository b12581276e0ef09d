/*
 * Gathers what viewer builds read from the application into one comparable value, and holds the
 * helpers that need no template arguments. In that value an outer none marks a lookup that is
 * still loading. List payloads are stored under a key in a MessagePack map, and reading them back
 * passes the decoded tree through normalizeForMapper before the list is taken out.
 */
#include "viewer_cache/cached_stream_list_notifier.h"

#include "halyx/state/game_folder_chain.h"
#include "halyx/state/mod_state.h"
#include "starsector_json/string_pool.h"
#include "utils/store/msgpack.h"

namespace {

// The outer none means not known yet, and runBuild waits for it. A failure gives V{}, for the
// folder and the version an inner none, so a build can go on or give up instead of waiting.
template <class V>
std::optional<V> settledValue(const AsyncValue<V>& value) {
    // While reloading, the value it had: a reload that ends the same starts no build.
    if (value.hasData() || (value.isLoading() && value.hasValue())) return *value.valueOrNull();
    // A failed lookup counts as none, as a missing folder or an unknown version does.
    if (value.hasError()) return V{};
    return std::nullopt;
}

// Only whether the scan failed: a reload of the variants alone starts no build.
const Provider<bool> viewerModVariantsFailed(QStringLiteral("viewerModVariantsFailed"),
                                             [](Ref& ref) { return ref.watch(ModState::modVariants).hasError(); });

// Compared as a whole, so a watched value that changed without changing the inputs starts no
// build.
const Provider<ViewerBuildInputs> appViewerInputs(QStringLiteral("appViewerInputs"), [](Ref& ref) {
    ViewerBuildInputs inputs;
    inputs.sources = ref.watch(orderedSourcesProvider(false));
    inputs.modsHaveLoaded = ref.watch(ModState::modsHaveLoaded);
    inputs.modVariantsFailed = ref.watch(viewerModVariantsFailed);
    inputs.gameCoreFolder = settledValue(ref.watch(GameFolderChain::gameCoreFolder));
    inputs.gameVersion = settledValue(ref.watch(GameFolderChain::starsectorVersion));
    return inputs;
});

}  // namespace

ViewerBuildInputs watchAppViewerInputs(Ref& ref) { return ref.watch(appViewerInputs); }

QByteArray encodePayloadList(const char* key, Json list) {
    Json map = Json::object();
    map[key] = std::move(list);
    return encodeMsgpack(map);
}

Json decodePayloadList(const QByteArray& bytes, const char* key) {
    Json map = viewer_cache_detail::normalizeForMapper(decodeMsgpack(bytes));
    // Bytes that decode to something other than a map end in the same throw as a missing key or a
    // value that is no list.
    const auto list = map.is_object() ? map.find(key) : map.end();
    if (list == map.end() || !list->is_array()) {
        throw HalyxException(QStringLiteral("the payload holds no \"%1\" list").arg(QLatin1String(key)));
    }
    return std::move(*list);
}

QString viewerSourceLabel(const ModVariant* variant) {
    if (variant == nullptr) return MergeSource::vanilla().name;
    return variant->modInfo.name.value_or(variant->modInfo.id);
}

namespace viewer_cache_detail {

QSet<QString>& forcedFullParseDomains() {
    static QSet<QString> domains;
    return domains;
}

QString vanillaSourceKey() { return MergeSource::vanilla().key; }

// Rebuilds the tree recursively: keys and texts pass through the string pool, while numbers,
// booleans and null come back as they are.
Json normalizeForMapper(const Json& decoded) {
    if (decoded.is_object()) {
        Json object = Json::object();
        for (const auto& [key, value] : decoded.items()) {
            object[toStd(internShortString(fromStd(key)))] = normalizeForMapper(value);
        }
        return object;
    }
    if (decoded.is_array()) {
        Json list = Json::array();
        for (const Json& element : decoded) list.push_back(normalizeForMapper(element));
        return list;
    }
    if (decoded.is_string()) return toStd(internShortString(fromStd(decoded.get<std::string>())));
    return decoded;
}

bool startsWithMsgpackMap(const QByteArray& bytes) {
    if (bytes.isEmpty()) return false;
    const auto first = static_cast<unsigned char>(bytes[0]);
    // For example, 0x82 heads a map of two entries, while 0x92 heads an array and is refused.
    return (first >= 0x80 && first <= 0x8F) || first == 0xDE || first == 0xDF;
}

QString errorText(const std::exception_ptr& error) {
    try {
        // A null pointer must not be rethrown; it falls through to the empty text at the end.
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        return QString::fromUtf8(thrown.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
    return {};
}

}  // namespace viewer_cache_detail
