// The MessagePack decoder of the stores that keep large caches in it.

#include "fuzz_support.h"
#include "utils/store/msgpack.h"

int fuzzMsgpack(const std::uint8_t* data, std::size_t size) {
    Json value;
    try {
        value = decodeMsgpack(bytesArray(data, size));
    } catch (const MsgpackException&) {
        return 0;
    }
    // What the stores write of a decoded value decodes to the same value: comparing the
    // bytes, since NaN equals nothing.
    const QByteArray encoded = encodeMsgpack(value);
    Json again;
    try {
        again = decodeMsgpack(encoded);
    } catch (const MsgpackException& error) {
        fuzzFail(QStringLiteral("the encoding of a decoded value does not decode: ") + error.message());
    }
    FUZZ_CHECK(encodeMsgpack(again) == encoded, QStringLiteral("a decoded value changes when written again"));
    FUZZ_CHECK(containsNaN(value) || again == value, QStringLiteral("a decoded value reads back differently"));
    return 0;
}
