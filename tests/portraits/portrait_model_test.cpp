/*
 * Checks the content hash of portraits and the identity and stored form built on it. The hash is
 * compared with a slow bit-by-bit reference over many lengths, and fed in pieces. Portraits made
 * from equal bytes must then compare equal, and one is taken through JSON and back.
 */
#include "portraits/portrait_model.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace {

// The plain bitwise CRC the word-at-a-time loop must agree with.
quint64 bitwiseIsoCrc64(const QByteArray& bytes) {
    quint64 crc = 0;
    for (const char byte : bytes) {
        // Without the cast a byte from 0x80 up would be sign-extended where char is signed, and
        // would flip the upper 56 bits too.
        crc ^= static_cast<quint8>(byte);
        // The low bit leaves first, so the polynomial is in its reversed form. For the single byte
        // 0x01, the first step gives 0xD800000000000000 and the seven plain shifts after it give
        // 0x01B0000000000000.
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xD800000000000000ULL : crc >> 1;
    }
    return crc;
}

TEST(PortraitModelTest, TheHashIsTheIsoCrc64WhateverTheLengthAndAlignment) {
    EXPECT_EQ(hashImagesBytes(QByteArrayLiteral("123456789")), QStringLiteral("46a5a9388a5beffe"));
    EXPECT_EQ(hashImagesBytes(QByteArray()), QStringLiteral("0000000000000000"));
    QByteArray random(4099, Qt::Uninitialized);
    QRandomGenerator generator(51);
    for (char& byte : random) byte = static_cast<char>(generator.bounded(256));
    // Every length around the eight-byte steps, and a start off the word boundary.
    for (int length : {1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 4096, 4099}) {
        const QByteArray part = random.left(length);
        EXPECT_EQ(hashImagesBytes(part), portraitHashText(bitwiseIsoCrc64(part))) << length;
        const QByteArray shifted = random.mid(3, length - 3 > 0 ? length - 3 : 0);
        EXPECT_EQ(hashImagesBytes(shifted), portraitHashText(bitwiseIsoCrc64(shifted))) << length;
    }
    // Pieces fed one after another give the hash of the whole.
    quint64 pieces = portraitHashUpdate(0, random.constData(), 1001);
    // 1001 is 125 words and one byte, so the second piece takes over from a state that ended
    // inside a word.
    pieces = portraitHashUpdate(pieces, random.constData() + 1001, random.size() - 1001);
    EXPECT_EQ(portraitHashText(pieces), hashImagesBytes(random));
}

TEST(PortraitModelTest, PortraitsAreOneWhenTheirBytesAreAndKeepTheirStoredForm) {
    const QByteArray bytes = QByteArrayLiteral("the same pixels");
    const Portrait core =
        Portrait::fromBytes(std::nullopt, QStringLiteral("/game/a.png"), QStringLiteral("a.png"), 200, 200, bytes);
    const Portrait elsewhere =
        Portrait::fromBytes(std::nullopt, QStringLiteral("/mods/x/b.png"), QStringLiteral("b.png"), 128, 128, bytes);
    EXPECT_EQ(core, elsewhere);
    EXPECT_EQ(qHash(core), qHash(elsewhere));
    EXPECT_EQ(core.fileSizeInBytes, bytes.size());
    EXPECT_EQ(core.toString(), QStringLiteral("Portrait{zuliId: null, path: /game/a.png, size: 200x200, hash: ") +
                                   core.hash + QLatin1Char('}'));

    const Json stored = toJson(core);
    EXPECT_EQ(stored.dump(), R"({"imageFile":"/game/a.png","relativePath":"a.png","width":200,"height":200,"hash":")" +
                                 core.hash.toStdString() + R"(","fileSizeInBytes":15})");
    const Portrait read = Portrait::fromJson(stored);
    // Fields are compared one by one because == holds for portraits with different paths and
    // sizes, as shown above, and would miss a field lost on the way.
    EXPECT_EQ(read.relativePath, core.relativePath);
    EXPECT_EQ(read.fileSizeInBytes, 15);
    // A stored map without a size reads as 0.
    Json withoutSize = stored;
    withoutSize.erase("fileSizeInBytes");
    EXPECT_EQ(Portrait::fromJson(withoutSize).fileSizeInBytes, 0);
}

}  // namespace
