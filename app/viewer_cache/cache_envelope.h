#pragma once

// One viewer-cache file: a MessagePack map holding one source's encoded payload with what
// tells whether it is still good (the domain's schema version, the game version for the core,
// the parser's fingerprint).

#include "viewer_cache/cache_fingerprint.h"

#include <QByteArray>
#include <QString>

#include <optional>

struct CacheEnvelope {
    int v = 0;
    // The variant's zuliId, or "_vanilla" for the game core.
    QString zuliId;
    // Only in the core's file, when the game version was known.
    std::optional<QString> gameVersion;
    QByteArray payload;
    std::optional<CacheFingerprint> fingerprint;

    bool operator==(const CacheEnvelope&) const = default;

    // "v", "zuliId", "payload", then "gameVersion" and "fingerprint" when present.
    QByteArray encode() const;
    // None (logged at trace level) for anything but such a map: "v" an integer, "zuliId" a
    // text, "payload" bytes or a list of integers. A malformed fingerprint is dropped alone.
    static std::optional<CacheEnvelope> tryDecode(const QByteArray& bytes);
};

// What a read of a cache file gives when it holds a payload of the expected schema version.
struct CachedEntry {
    QByteArray payload;
    std::optional<CacheFingerprint> fingerprint;

    bool operator==(const CachedEntry&) const = default;
};
