#pragma once

// Test images for the portrait scans.

#include <QBuffer>
#include <QByteArray>
#include <QImage>

// A PNG of the given sides, padded after its end to exactly `bytes` (the header is all the
// file test and the image test look at; the padding changes the hash, never the image).
inline QByteArray portraitTestPng(int width, int height, qint64 bytes, QRgb colour = qRgb(40, 80, 120)) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    if (encoded.size() < bytes) encoded.append(QByteArray(bytes - encoded.size(), '\0'));
    return encoded;
}
