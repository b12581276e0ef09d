/*
 * Checks MessagePack coding from two sides: encodeMsgpack and decodeMsgpack on whole Json trees,
 * and MsgpackWriter and MsgpackReader on one value at a time. The tree encoder mostly serves as
 * the reference, so the writer must produce its bytes and the reader must take them back apart.
 * Input such as a repeated key, an oversized count or a cut text is spelled out as raw bytes
 * instead. Refusals are expected as MsgpackException, and the reader's position shows how many
 * bytes a call consumed.
 */
#include "utils/store/msgpack.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// A map header and its entries as raw MessagePack, so a test can write a key twice.
QByteArray msgpackMapOf(const std::vector<std::pair<std::string, int>>& entries) {
    QByteArray bytes;
    // 0xde opens a map with a 16-bit big-endian count, so 42 entries give de 00 2a. This form is
    // valid for small counts too, which lets one helper serve both sizes.
    bytes.append(char(0xde));
    bytes.append(char(entries.size() >> 8));
    bytes.append(char(entries.size() & 0xff));
    for (const auto& [key, value] : entries) {
        // The short text form keeps its length in the low five bits, so keys must stay below 32
        // bytes: "k40" gives a3 and then its three bytes.
        bytes.append(char(0xa0 | key.size()));
        bytes.append(key.data(), qsizetype(key.size()));
        // A value from 0 to 127 is its own one-byte encoding. A larger one would be read as a
        // different type byte.
        bytes.append(char(value));
    }
    return bytes;
}

TEST(MsgpackTest, MapsKeepTheirKeyOrderAndARepeatedKeyTakesTheLaterValueInItsFirstPlace) {
    // Few keys and many: a repeated key behaves alike in both.
    for (const int keyCount : {3, 40}) {
        SCOPED_TRACE(keyCount);
        std::vector<std::pair<std::string, int>> entries;
        // Keys count down while values count up, so neither sorting the keys nor reordering the
        // entries could pass unnoticed. With keyCount 3 this gives k3:0, k2:1, k1:2.
        for (int i = 0; i < keyCount; ++i) entries.emplace_back("k" + std::to_string(keyCount - i), i);
        // The last key and then the first are repeated. For keyCount 3 the result must be k3:101,
        // k2:1, k1:100, still three entries.
        entries.emplace_back("k1", 100);
        entries.emplace_back("k" + std::to_string(keyCount), 101);
        const Json decoded = decodeMsgpack(msgpackMapOf(entries));
        ASSERT_EQ(decoded.size(), std::size_t(keyCount));
        std::size_t index = 0;
        for (const auto& [key, value] : decoded.items()) {
            EXPECT_EQ(key, "k" + std::to_string(keyCount - int(index)));
            // The two ends carry the repeated values, and everything between keeps its index as
            // its value.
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
    // These are a map and an array with 32-bit counts of 4294967295, followed by a few bytes at
    // most. Reserving room for the count before comparing it with the input would ask for
    // gigabytes. Neither literal contains a zero byte, so QByteArray takes it whole.
    for (const char* bytes : {"\xdf\xff\xff\xff\xff\xa1k", "\xdd\xff\xff\xff\xff\x01"}) {
        SCOPED_TRACE(bytes);
        EXPECT_THROW(decodeMsgpack(QByteArray(bytes)), MsgpackException);
    }
}

// The writer and reader that stores use value by value take each value in the encoding the
// whole-tree encoder gives it, at every width's edges.
TEST(MsgpackTest, ValueByValueMatchesTheTreeEncodingAtEveryWidth) {
    // Neighbours straddle the points where the encoding widens: 127 still fits the type byte while
    // 128 needs one more, and likewise -32 and -33. The LL in INT32_MIN - 1LL keeps the
    // subtraction from overflowing int.
    const std::int64_t integers[] = {
        0,  127, 128, 255,  256,  65535,     65536,         UINT32_MAX, 1LL << 32,       INT64_MAX,
        -1, -32, -33, -128, -129, INT16_MIN, INT16_MIN - 1, INT32_MIN,  INT32_MIN - 1LL, INT64_MIN};
    for (const std::int64_t value : integers) {
        SCOPED_TRACE(value);
        MsgpackWriter writer;
        writer.integer(value);
        const QByteArray bytes = writer.take();
        EXPECT_EQ(bytes, encodeMsgpack(Json(value)));
        MsgpackReader reader(bytes);
        EXPECT_EQ(reader.integer(), value);
        EXPECT_TRUE(reader.atEnd());
    }
    // 31 and 32 sit on either side of the one-byte text header, 255 and 256 of the 8-bit length,
    // 65535 and 65536 of the 16-bit one.
    for (const std::size_t length : {0, 31, 32, 255, 256, 65535, 65536}) {
        SCOPED_TRACE(length);
        const std::string text(length, 'x');
        // The two-part overload must write one text under one header. For length 31 the parts are
        // 15 and 16 characters, yet the header has to say 31.
        const QString half = QString::fromStdString(text.substr(0, length / 2));
        const QString rest = QString::fromStdString(text.substr(length / 2));
        // Each call starts a fresh writer, so the bytes returned belong to that one write alone.
        const auto written = [](const std::function<void(MsgpackWriter&)>& write) {
            MsgpackWriter writer;
            write(writer);
            return writer.take();
        };
        EXPECT_EQ(written([&](MsgpackWriter& w) { w.string(half, rest); }), encodeMsgpack(Json(text)));
        EXPECT_EQ(written([&](MsgpackWriter& w) { w.string(QString::fromStdString(text)); }),
                  encodeMsgpack(Json(text)));
        // A container's header is what comes before its first element.
        Json array = Json::array();
        Json map = Json::object();
        // Nulls take one byte each, so an array's size is its header plus length. The map's keys
        // vary in size, which is why its header is checked through the reader's position instead.
        for (std::size_t i = 0; i < length; ++i) {
            array.push_back(nullptr);
            // Appended without the ordered map's look-up of each key before it.
            static_cast<Json::object_t::Container&>(map.get_ref<Json::object_t&>())
                .emplace_back(std::to_string(i), nullptr);
        }
        const QByteArray arrayHeader = written([&](MsgpackWriter& w) { w.arrayHeader(length); });
        const QByteArray mapHeader = written([&](MsgpackWriter& w) { w.mapHeader(length); });
        EXPECT_EQ(arrayHeader, encodeMsgpack(array).left(arrayHeader.size()));
        EXPECT_EQ(encodeMsgpack(array).size(), arrayHeader.size() + qsizetype(length));
        const QByteArray mapBytes = encodeMsgpack(map);
        EXPECT_EQ(mapHeader, mapBytes.left(mapHeader.size()));
        MsgpackReader afterHeader(mapBytes);
        EXPECT_EQ(afterHeader.mapHeader(), length);
        EXPECT_EQ(afterHeader.position(), std::size_t(mapHeader.size()));
        // Several values back to back show that each read stops exactly where the next begins. The
        // array header announces elements that never follow, so reading a header must not demand
        // them.
        const QByteArray bytes = written([&](MsgpackWriter& w) {
            w.string(half, rest);
            w.string(QString::fromStdString(text));
            w.arrayHeader(length);
            w.mapHeader(length);
        });
        MsgpackReader reader(bytes);
        EXPECT_EQ(reader.string(), text);
        EXPECT_EQ(reader.string(), text);
        EXPECT_EQ(reader.arrayHeader(), length);
        EXPECT_EQ(reader.mapHeader(), length);
        EXPECT_TRUE(reader.atEnd());
    }
    // Texts that are not ASCII are written as their UTF-8.
    MsgpackWriter writer;
    // The header counts UTF-8 bytes, not QString units: the two parts hold 8 + 5 = 13 units but 9
    // + 7 = 16 bytes.
    writer.string(QStringLiteral("/mods/ü/"), QStringLiteral("船.png"));
    EXPECT_EQ(writer.take(), encodeMsgpack(Json("/mods/ü/船.png")));
}

TEST(MsgpackTest, ValueByValueReadingRefusesOtherKindsAndCountsDepthFromItsPlace) {
    const QByteArray textBytes = encodeMsgpack(Json("a"));
    MsgpackReader text(textBytes);
    // A refused read must leave the position alone, so that the caller can still read the value as
    // what it is. The final string() fails because the input is used up.
    EXPECT_THROW(text.integer(), MsgpackException);
    EXPECT_EQ(text.position(), 0u);
    EXPECT_THROW(text.mapHeader(), MsgpackException);
    EXPECT_EQ(text.string(), "a");
    EXPECT_THROW(text.string(), MsgpackException);
    // UINT64_MAX is an integer but does not fit the signed 64-bit result, so it is refused rather
    // than wrapped to -1.
    const QByteArray bigBytes = encodeMsgpack(Json(UINT64_MAX));
    MsgpackReader big(bigBytes);
    EXPECT_THROW(big.integer(), MsgpackException);

    // A value nested within others counts them against the depth bound.
    Json nested = Json::array();
    // Ten wraps around an empty array make 11 levels. Starting at msgpackMaxDepth - 11 they end
    // exactly on the bound, and starting one deeper goes past it.
    for (int i = 0; i < 10; ++i) nested = Json::array({nested});
    const QByteArray bytes = encodeMsgpack(nested);
    EXPECT_EQ(MsgpackReader(bytes).value(msgpackMaxDepth - 11), nested);
    EXPECT_THROW(MsgpackReader(bytes).value(msgpackMaxDepth - 10), MsgpackException);
}

// Passing over a value takes exactly the bytes that reading it takes, and fails where reading
// it fails, with the same message.
TEST(MsgpackTest, SkippingAValueChecksItAsReadingItDoes) {
    std::vector<QByteArray> inputs;
    for (const char* json : {R"({"a": [1, -2, 3.5, "text", null, true, false], "b": {"c": {}}})", R"([])",
                             R"("a longer text than thirty-one bytes for the wider header")", R"(18446744073709551615)",
                             R"(-9223372036854775808)", R"([0.25, 65536, -129, 255, 70000])"}) {
        inputs.push_back(encodeMsgpack(Json::parse(json)));
    }
    inputs.push_back(encodeMsgpack(Json::binary({1, 2, 3})));
    // A list as a key, a list as a key inside a key, a type byte nobody uses, a cut text.
    inputs.push_back(QByteArray("\x81\x91\x01\x02", 4));
    // Lengths are given explicitly throughout these raw inputs. Here a one-entry map has as its
    // key another map, whose own key is the list [1].
    inputs.push_back(QByteArray("\x81\x81\x91\x01\x02\x03", 6));
    inputs.push_back(QByteArray("\x92\x01\xc1", 3));
    // The header promises five bytes and three follow. The literal is split because "a", "b" and
    // "c" would otherwise be taken as further hex digits of the escape.
    inputs.push_back(QByteArray("\xa5" "abc", 4));
    Json deep = Json::array();
    // With the innermost empty array this nests msgpackMaxDepth + 2 levels, so skipping has to
    // count depth as reading does.
    for (int i = 0; i < msgpackMaxDepth + 1; ++i) deep = Json::array({deep});
    inputs.push_back(encodeMsgpack(deep));
    for (const QByteArray& bytes : inputs) {
        SCOPED_TRACE(bytes.toHex().left(40).toStdString());
        MsgpackReader reading(bytes);
        MsgpackReader skipping(bytes);
        std::string readError;
        std::string skipError;
        try {
            reading.value();
        } catch (const MsgpackException& error) {
            readError = error.what();
        }
        try {
            skipping.skip();
        } catch (const MsgpackException& error) {
            skipError = error.what();
        }
        EXPECT_EQ(skipError, readError);
        // Positions are compared just for values that were read in full. After an error the two
        // readers need not have stopped at the same byte.
        if (readError.empty()) {
            EXPECT_EQ(skipping.position(), reading.position());
        }
    }
}

// Any number reads as the double its decoded JSON value gives.
TEST(MsgpackTest, NumbersOfEveryWidthReadAsTheirDecodedValue) {
    for (const char* json : {"0", "127", "-32", "-33", "255", "65535", "4294967295", "18446744073709551615", "-128",
                             "-32768", "-2147483648", "-9223372036854775808", "0.1", "-1e300"}) {
        SCOPED_TRACE(json);
        const QByteArray bytes = encodeMsgpack(Json::parse(json));
        MsgpackReader reader(bytes);
        ASSERT_TRUE(reader.nextIsNumber());
        // Integers beyond 53 bits round as they become doubles: 18446744073709551615 reads as 2 to
        // the 64th. The two paths must round alike.
        EXPECT_EQ(reader.number(), decodeMsgpack(bytes).get<double>());
        EXPECT_TRUE(reader.atEnd());
    }
    MsgpackWriter writer;
    // A text made of digits is still a text, so it must not be converted.
    writer.string(std::string_view("1"));
    const QByteArray text = writer.take();
    MsgpackReader reader(text);
    EXPECT_FALSE(reader.nextIsNumber());
    EXPECT_THROW(reader.number(), MsgpackException);
}

}  // namespace
