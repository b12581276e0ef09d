#pragma once

// Small image files for the estimator's tests: only the bytes its readers look at.

#include <QByteArray>

// The first 33 bytes of an RGBA PNG of that size.
inline QByteArray vramTestPng(quint32 width, quint32 height) {
    QByteArray bytes = QByteArray::fromHex("89504E470D0A1A0A0000000D49484452");
    for (quint32 side : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes.append(char((side >> shift) & 0xFF));
    }
    return bytes + QByteArray::fromHex("080600000000000000");
}
