#pragma once

#include "utils/json.h"
#include "utils/logging.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <string_view>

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

// Writes MessagePack value by value, for a store whose value is too large to build as a JSON
// tree first. Each value takes the encoding encodeMsgpack gives it, so a store written either
// way has the same bytes.
class MsgpackWriter {
public:
    void mapHeader(std::size_t entries);
    void arrayHeader(std::size_t elements);
    void string(std::string_view utf8);
    void string(const QString& text);
    // The two texts as one.
    void string(QStringView first, QStringView second);
    void integer(std::int64_t value);
    void nil() { bytes_.push_back(char(0xc0)); }
    void boolean(bool value) { bytes_.push_back(char(value ? 0xc3 : 0xc2)); }
    // Any JSON value, as encodeMsgpack writes it.
    void value(const Json& json);

    QByteArray take() { return std::move(bytes_); }

private:
    template <class U>
    void bigEndian(std::uint8_t type, U value);
    void stringHeader(std::size_t length);
    void containerHeader(std::uint8_t fixed, std::uint8_t bits16, std::uint8_t bits32, std::size_t count);

    QByteArray bytes_;
};

// Reads MessagePack value by value, for a store that reads its large parts straight into
// their own form. Each read throws MsgpackException when the next value is of another kind
// or malformed; `value` reads one whole value as decodeMsgpack does.
class MsgpackReader {
public:
    explicit MsgpackReader(const QByteArray& bytes)
        : data_(reinterpret_cast<const std::uint8_t*>(bytes.constData())), size_(std::size_t(bytes.size())) {}
    // Reads the bytes in place: they must outlive the reader.
    explicit MsgpackReader(QByteArray&&) = delete;

    // The next value's leading byte, not taken.
    std::uint8_t peekType() const;
    bool nextIsNil() const { return peekType() == 0xc0; }
    bool nextIsString() const;
    bool nextIsMap() const;
    bool nextIsArray() const;

    bool nextIsNumber() const;

    std::size_t mapHeader();
    std::size_t arrayHeader();
    std::string_view string();
    // A whole number within 64 signed bits.
    std::int64_t integer();
    // Any number, as the JSON value that `value` reads gives it as a double.
    double number();
    void nil();
    // Passes over one whole value, with the checks `value` makes, building nothing.
    void skip(int enclosing = 0);
    // `enclosing`: the containers around this value, counted against msgpackMaxDepth.
    Json value(int enclosing = 0);

    std::size_t position() const { return position_; }
    // The bytes read since `start`, a position of this reader.
    std::string_view bytesFrom(std::size_t start) const {
        return {reinterpret_cast<const char*>(data_) + start, position_ - start};
    }
    bool atEnd() const { return position_ == size_; }
    // Throws unless every byte was read.
    void expectEnd() const;

private:
    friend class MsgpackNesting;
    [[noreturn]] void fail(const QString& what) const;
    const std::uint8_t* take(std::size_t count);
    template <class U>
    U readBigEndian();
    std::string readString(std::size_t length);
    Json readBinary(std::size_t length);
    Json readArray(std::size_t count);
    Json readMap(std::size_t count);
    Json readValue();
    void skipValue();
    // Runs `read` with the depth counted from `enclosing` containers, then as it was.
    template <class Read>
    auto fromDepth(int enclosing, Read read);
    // A container's element count after its header byte (fixed or 16/32 bits).
    std::size_t containerCount(std::uint8_t type, std::uint8_t fixMask, std::uint8_t bits16, std::uint8_t bits32);

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
    int depth_ = 0;
    int keysBeingRead_ = 0;
};
