#include "utils/uuid_v7.h"

#include <QDateTime>

#include <array>
#include <mutex>

QUuid uuidV7At(qint64 unixMillis, quint16 sequence, QRandomGenerator& random) {
    std::array<uchar, 16> bytes{};
    const auto millis = static_cast<quint64>(unixMillis) & 0xFFFF'FFFF'FFFFULL;
    for (int i = 0; i < 6; ++i) bytes[static_cast<size_t>(i)] = static_cast<uchar>(millis >> (8 * (5 - i)));
    bytes[6] = static_cast<uchar>(0x70 | ((sequence >> 8) & 0x0F));
    bytes[7] = static_cast<uchar>(sequence & 0xFF);
    const quint64 rest = random.generate64();
    for (int i = 8; i < 16; ++i) bytes[static_cast<size_t>(i)] = static_cast<uchar>(rest >> (8 * (15 - i)));
    bytes[8] = static_cast<uchar>(0x80 | (bytes[8] & 0x3F));
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char*>(bytes.data()), 16));
}

QUuid createUuidV7() {
    static std::mutex mutex;
    static qint64 lastMillis = -1;
    static quint16 lastSequence = 0;
    QRandomGenerator& random = *QRandomGenerator::system();
    const std::lock_guard lock(mutex);
    qint64 millis = QDateTime::currentMSecsSinceEpoch();
    quint16 sequence = 0;
    if (millis <= lastMillis) {
        // Same millisecond (or the clock went back): count on; past the field's end borrow
        // the next millisecond rather than repeat or reorder.
        millis = lastMillis;
        sequence = static_cast<quint16>(lastSequence + 1);
        if (sequence > 0x0FFF) {
            ++millis;
            sequence = 0;
        }
    } else {
        // Starts in the lower half, so a burst has room to count.
        sequence = static_cast<quint16>(random.bounded(0x0800U));
    }
    lastMillis = millis;
    lastSequence = sequence;
    return uuidV7At(millis, sequence, random);
}

QString createUuidV7Text() { return createUuidV7().toString(QUuid::WithoutBraces); }
