/*
 * Round-trips byte arrays through squeeze and unsqueeze, with the system's gzip as an independent
 * reader of the packed form. The remaining cases fix how unsqueeze treats other input: bytes that
 * don't start with 1F 8B pass through, while a damaged stream that does must throw.
 */
#include "compression/squeeze.h"

#include "utils/logging.h"

#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// The system's gzip reading what squeeze wrote: the format is real gzip, not Qt's own.
QByteArray gunzipWithSystemTool(const QByteArray& packed, int* exitCode) {
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-d"), QStringLiteral("-c")});
    gzip.write(packed);
    // gzip reads standard input until it ends, so without this close it would keep waiting for
    // more data.
    gzip.closeWriteChannel();
    gzip.waitForFinished(60000);
    *exitCode = gzip.exitStatus() == QProcess::NormalExit ? gzip.exitCode() : -1;
    return gzip.readAllStandardOutput();
}

QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    auto* generator = QRandomGenerator::global();
    for (char& byte : bytes) byte = static_cast<char>(generator->bounded(256));
    return bytes;
}

}  // namespace

TEST(Squeeze, WritesGzipThatTheSystemToolUnpacksAndReadsItBack) {
    const QByteArray repeated = QByteArray("graphics/ships/onslaught.png\n").repeated(5000);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"one byte", QByteArray("x")},
        {"repetitive text", repeated},
        // Larger than unsqueeze's chunk, and incompressible.
        {"random", randomBytes(300 * 1024)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray packed = squeeze(c.bytes);
        // Stops the test here on a shorter result, because the next two lines index bytes 0 and 1.
        ASSERT_GE(packed.size(), 2);
        EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x1F);
        EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x8B);
        int exitCode = 0;
        EXPECT_EQ(gunzipWithSystemTool(packed, &exitCode), c.bytes);
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(unsqueeze(packed), c.bytes);
    }
    // The text is 29 * 5000 = 145000 bytes, so the packed form must stay below 7250.
    EXPECT_LT(squeeze(repeated).size(), repeated.size() / 20);
}

TEST(Squeeze, BytesWithoutTheGzipMagicComeBackUnchanged) {
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("\x1f", 1),
        QByteArray("\x1f\x8a", 2),
        QByteArray("\x8b\x1f plain", 8),
        QByteArray("plain text"),
    };
    for (const QByteArray& bytes : cases) EXPECT_EQ(unsqueeze(bytes), bytes) << bytes.toHex().toStdString();
}

TEST(Squeeze, ACutOrCorruptStreamFailsInsteadOfGivingPartialData) {
    const QByteArray packed = squeeze(QByteArray("abcdefgh").repeated(10000));
    QByteArray corrupt = packed;
    // Offset 12 lies past gzip's ten-byte fixed header, and XOR with a nonzero value is certain to
    // change the byte.
    corrupt[12] = static_cast<char>(corrupt[12] ^ 0x5A);
    // The last input is the magic alone: enough to count as gzip, so it must throw and not come
    // back unchanged.
    for (const QByteArray& broken : {packed.left(packed.size() / 2), corrupt, QByteArray("\x1f\x8b", 2)}) {
        EXPECT_THROW(unsqueeze(broken), HalyxException) << broken.size();
    }
}
