#pragma once

// Time-ordered UUIDs (version 7), which Qt 6.4 cannot make: the Unix time in milliseconds in
// the first 48 bits, then the version, 12 bits, the variant and 62 random bits. Ids made
// later sort after earlier ones, as text and as QUuid.

#include <QRandomGenerator>
#include <QUuid>

// The UUID for `unixMillis` with the random bits from `random`; `sequence` (12 bits) fills the
// field after the version.
QUuid uuidV7At(qint64 unixMillis, quint16 sequence, QRandomGenerator& random);

// A new UUID for now. Within one millisecond the 12-bit field counts up from a random start,
// so ids made one after the other by this process keep their order.
QUuid createUuidV7();

// createUuidV7 in its usual 36-character form ("0190a6c4-…", lower case, no braces).
QString createUuidV7Text();
