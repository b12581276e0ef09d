#include "utils/store/msgpack.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A map header and its entries as raw MessagePack, so a test can write a key twice.
QByteArray msgpackMapOf(const std::vector<std::pair<std::string, int>>& entries) {
    QByteArray bytes;
    bytes.append(char(0xde));
    bytes.append(char(entries.size() >> 8));
    bytes.append(char(entries.size() & 0xff));
    for (const auto& [key, value] : entries) {
        bytes.append(char(0xa0 | key.size()));
        bytes.append(key.data(), qsizetype(key.size()));
        bytes.append(char(value));
    }
    return bytes;
}

TEST(MsgpackTest, MapsKeepTheirKeyOrderAndARepeatedKeyTakesTheLaterValueInItsFirstPlace) {
    // Few keys and many: a repeated key behaves alike in both.
    for (const int keyCount : {3, 40}) {
        SCOPED_TRACE(keyCount);
        std::vector<std::pair<std::string, int>> entries;
        for (int i = 0; i < keyCount; ++i) entries.emplace_back("k" + std::to_string(keyCount - i), i);
        entries.emplace_back("k1", 100);
        entries.emplace_back("k" + std::to_string(keyCount), 101);
        const Json decoded = decodeMsgpack(msgpackMapOf(entries));
        ASSERT_EQ(decoded.size(), std::size_t(keyCount));
        std::size_t index = 0;
        for (const auto& [key, value] : decoded.items()) {
            EXPECT_EQ(key, "k" + std::to_string(keyCount - int(index)));
            const int expected = index == 0 ? 101 : index + 1 == std::size_t(keyCount) ? 100 : int(index);
            EXPECT_EQ(value, expected) << key;
            ++index;
        }
    }
}

TEST(MsgpackTest, LargeValuesRoundTrip) {
    Json value = Json::object();
    for (int i = 0; i < 500; ++i) {
        value["data/hulls/ship_" + std::to_string(i) + ".ship"] =
            Json{{"hullId", i}, {"slots", Json::array({1.5, "a", nullptr, Json::array()})}};
    }
    EXPECT_EQ(decodeMsgpack(encodeMsgpack(value)), value);
}

TEST(MsgpackTest, ACountPastTheBytesLeftFailsWithoutAskingForItsMemory) {
    for (const char* bytes : {"\xdf\xff\xff\xff\xff\xa1k", "\xdd\xff\xff\xff\xff\x01"}) {
        SCOPED_TRACE(bytes);
        EXPECT_THROW(decodeMsgpack(QByteArray(bytes)), MsgpackException);
    }
}

}  // namespace
