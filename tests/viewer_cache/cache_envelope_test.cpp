/*
 * Checks the byte form of a viewer cache entry in both directions. Envelopes are encoded and read
 * back, then hand-made maps are packed and given to tryDecode() to fix which flaws refuse the
 * entry and which cost only an optional field. The version, the zuliId and the payload are
 * required; a bad game version or fingerprint is dropped and the rest still decodes.
 */
#include "viewer_cache/cache_envelope.h"

#include "utils/store/msgpack.h"

#include <gtest/gtest.h>

namespace {

// Makes a msgpack binary value. A plain string would be packed as text, and a text payload is
// refused.
Json envelopeBinary(const QByteArray& bytes) {
    return Json::binary(std::vector<std::uint8_t>(bytes.cbegin(), bytes.cend()));
}

CacheFingerprint sampleFingerprint() {
    CacheFingerprint fingerprint;
    fingerprint.dirs[QStringLiteral("data/hulls")] =
        RecordedDirectory{true, {QStringLiteral("a.ship"), QStringLiteral("b/c.ship")}};
    fingerprint.files[QStringLiteral("data/hulls/ship_data.csv")] = 1700000000123;
    return fingerprint;
}

}  // namespace

TEST(CacheEnvelope, EncodesItsKeysInOrderAndReadsBackWhatItWrote) {
    // The length is given because the payload starts with a zero byte: 2 bytes and the 7 letters
    // make 9. Without it the array would end at that zero and be empty.
    const CacheEnvelope core{3, QStringLiteral("_vanilla"), QStringLiteral("0.98a-RC8"),
                             QByteArray("\x00\x01payload", 9), sampleFingerprint()};
    // Both optional fields are absent here, and the key list below shows that they are left out of
    // the map, not written as null.
    const CacheEnvelope variant{3, QStringLiteral("magiclib-1.5.6"), std::nullopt, QByteArray("x"), std::nullopt};
    for (const CacheEnvelope& envelope : {core, variant}) {
        const QByteArray bytes = envelope.encode();
        EXPECT_EQ(CacheEnvelope::tryDecode(bytes), envelope);
        const Json decoded = decodeMsgpack(bytes);
        std::vector<std::string> keys;
        // This is the order of the keys as decoded. Sorted by name, "fingerprint" would come
        // first, so a map type that sorts its keys would fail the comparison.
        for (const auto& [key, value] : decoded.items()) keys.push_back(key);
        if (envelope.gameVersion) {
            EXPECT_EQ(keys, (std::vector<std::string>{"v", "zuliId", "payload", "gameVersion", "fingerprint"}));
            EXPECT_EQ(decoded["fingerprint"]["files"]["data/hulls/ship_data.csv"], 1700000000123);
        } else {
            EXPECT_EQ(keys, (std::vector<std::string>{"v", "zuliId", "payload"}));
        }
        EXPECT_TRUE(decoded["payload"].is_binary());
    }
}

TEST(CacheEnvelope, DecodesOnlyTheShapeItWritesAndDropsABadFingerprintAlone) {
    const Json fingerprint = sampleFingerprint().toEncodable();
    Json badFingerprint = fingerprint;
    // One text in place of a boolean, deep inside a single directory record, is enough to lose the
    // whole fingerprint, but not the payload.
    badFingerprint["dirs"]["data/hulls"]["recursive"] = "yes";
    const struct {
        const char* name;
        Json value;
        // When this is false the fields after it are not compared.
        bool decodes;
        // The expected bytes are the same for both accepted forms: a binary value is taken as it
        // is, and the list {97, 98, 99} becomes "abc".
        QByteArray payload;
        bool hasFingerprint;
        std::optional<QString> gameVersion;
    } cases[] = {
        {"written by us",
         {{"v", 2}, {"zuliId", "a"}, {"payload", envelopeBinary("ab")}, {"fingerprint", fingerprint}},
         true,
         "ab",
         true,
         std::nullopt},
        {"payload as a list of integers",
         {{"v", 2}, {"zuliId", "a"}, {"payload", {97, 98, 99}}},
         true,
         "abc",
         false,
         std::nullopt},
        {"version as a text", {{"v", "2"}, {"zuliId", "a"}, {"payload", envelopeBinary("ab")}}, false, {}, false, {}},
        {"no zuliId", {{"v", 2}, {"payload", envelopeBinary("ab")}}, false, {}, false, {}},
        {"zuliId not a text", {{"v", 2}, {"zuliId", 5}, {"payload", envelopeBinary("ab")}}, false, {}, false, {}},
        {"no payload", {{"v", 2}, {"zuliId", "a"}}, false, {}, false, {}},
        {"payload as a text", {{"v", 2}, {"zuliId", "a"}, {"payload", "ab"}}, false, {}, false, {}},
        {"payload list with a text",
         {{"v", 2}, {"zuliId", "a"}, {"payload", Json::array({97, "b"})}},
         false,
         {},
         false,
         {}},
        {"not a map", Json::array({2, "a"}), false, {}, false, {}},
        {"game version not a text",
         {{"v", 2}, {"zuliId", "_vanilla"}, {"payload", envelopeBinary("ab")}, {"gameVersion", 98}},
         true,
         "ab",
         false,
         std::nullopt},
        {"game version",
         {{"v", 2}, {"zuliId", "_vanilla"}, {"payload", envelopeBinary("ab")}, {"gameVersion", "0.97a"}},
         true,
         "ab",
         false,
         QStringLiteral("0.97a")},
        {"one malformed directory record",
         {{"v", 2}, {"zuliId", "a"}, {"payload", envelopeBinary("ab")}, {"fingerprint", badFingerprint}},
         true,
         "ab",
         false,
         std::nullopt},
        {"file time as a text",
         {{"v", 2},
          {"zuliId", "a"},
          {"payload", envelopeBinary("ab")},
          {"fingerprint", {{"dirs", Json::object()}, {"files", {{"x", "12"}}}}}},
         true,
         "ab",
         false,
         std::nullopt},
        {"fingerprint without files",
         {{"v", 2}, {"zuliId", "a"}, {"payload", envelopeBinary("ab")}, {"fingerprint", {{"dirs", Json::object()}}}},
         true,
         "ab",
         false,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each map goes through real msgpack bytes, so tryDecode() meets the types as they come
        // out of a file.
        const std::optional<CacheEnvelope> envelope = CacheEnvelope::tryDecode(encodeMsgpack(c.value));
        ASSERT_EQ(envelope.has_value(), c.decodes);
        if (!envelope) continue;
        EXPECT_EQ(envelope->payload, c.payload);
        EXPECT_EQ(envelope->fingerprint.has_value(), c.hasFingerprint);
        EXPECT_EQ(envelope->gameVersion, c.gameVersion);
    }
    // The byte 0xc1 is unused in msgpack, so the input is broken from its start. The length 13 is
    // that byte and the 12 characters after it. Broken and empty input both have to give no
    // envelope instead of throwing.
    EXPECT_FALSE(CacheEnvelope::tryDecode(QByteArray("\xc1 not msgpack", 13)));
    EXPECT_FALSE(CacheEnvelope::tryDecode(QByteArray()));
}
