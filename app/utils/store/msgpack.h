#pragma once

#include "utils/json.h"
#include "utils/logging.h"

#include <QByteArray>

// MessagePack for the stores that keep large caches in it.

// The MessagePack bytes of a JSON value.
QByteArray encodeMsgpack(const Json& value);

// Decodes one MessagePack value that fills all of `bytes`. Map keys of any type become their
// text forms ("1", "2.5", "true", "null"), at every depth, since other programs write numeric
// keys; byte strings become binary values. Throws MsgpackException on malformed input,
// extension types, containers nested deeper than msgpackMaxDepth, a map or list as a key
// inside another key, or bytes left over.
Json decodeMsgpack(const QByteArray& bytes);

// Deeper nesting fails instead of exhausting the stack (one byte per level is enough to ask
// for it). No store comes near it.
inline constexpr int msgpackMaxDepth = 512;

class MsgpackException : public HalyxException {
public:
    using HalyxException::HalyxException;
};
