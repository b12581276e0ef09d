#pragma once

// One portrait image of the game core or a mod, known by the CRC-64 of its file's bytes: the
// stored replacements and the viewer cache hold that hash, so its parameters never change.

#include "models/mod_variant.h"
#include "utils/json.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The hash text of an image's bytes: CRC-64 with the ISO 3309 polynomial (reflected, initial
// value and final XOR 0) as 16 lower-case hexadecimal digits, most significant byte first.
QString hashImagesBytes(const QByteArray& bytes);
// The same over a part of a buffer, for callers that read a file in pieces: feed each piece
// the previous piece's state, starting from 0, then format it with portraitHashText.
quint64 portraitHashUpdate(quint64 crc, const char* data, qsizetype size);
QString portraitHashText(quint64 crc);

struct Portrait {
    // None for the game core.
    std::optional<ModVariant> modVariant;
    QString imageFile;
    // Relative to the source's folder (the variant's mod folder, or the game core folder).
    QString relativePath;
    qint64 width = 0;
    qint64 height = 0;
    QString hash;
    qint64 fileSizeInBytes = 0;

    static Portrait fromBytes(std::optional<ModVariant> modVariant, QString imageFile, QString relativePath,
                              qint64 width, qint64 height, const QByteArray& bytes);
    // The stored form carries no variant: the cache keeps one file per source, and the
    // variant is the source's.
    static Portrait fromJson(const Json& json);

    // Two files with the same bytes are one portrait, wherever they lie.
    bool operator==(const Portrait& other) const { return hash == other.hash; }
    // "Portrait{zuliId: …, path: …, size: 200x200, hash: …}".
    QString toString() const;
};

Json toJson(const Portrait& portrait);

inline size_t qHash(const Portrait& portrait, size_t seed = 0) { return qHash(portrait.hash, seed); }
