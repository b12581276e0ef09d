#pragma once

#include <QByteArray>

// Bulky raw data kept in memory (a parsed domain's raw rows, a forum post) is held gzipped.

// The gzip form of the bytes (level 6, with the gzip header). Throws HalyxException when
// zlib refuses (out of memory).
QByteArray squeeze(const QByteArray& bytes);

// The bytes a gzip stream unpacks to, when `bytes` starts with the gzip magic 0x1F 0x8B;
// anything else is returned as it is, so a value that was never squeezed reads back unchanged.
// Throws HalyxException for a gzip stream that is cut short or corrupt.
QByteArray unsqueeze(const QByteArray& bytes);
