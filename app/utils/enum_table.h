#pragma once

// Enumerations stored and logged by member name: one table per enumeration lists its members,
// their names, their stored forms and the member any unknown stored value reads as. An owner
// writes its table beside the enumeration with HALYX_ENUM_TABLE:
//
//     enum class Side { left, right };
//     HALYX_ENUM_TABLE(Side, left, false, {Side::left, "left", "left"}, {Side::right, "right", "right"});

#include "utils/json.h"

#include <QString>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

// One member of an enumeration: its name (the text form after "<Enum>.") and its stored text.
template <class E>
struct EnumMember {
    E value;
    const char* name;
    const char* stored;
};

// The table of an enumeration, specialised by HALYX_ENUM_TABLE beside each enumeration.
template <class E>
struct EnumTable;

#define HALYX_ENUM_TABLE(Enum, Fallback, ByIndex, ...)                                  \
    template <>                                                                         \
    struct EnumTable<Enum> {                                                            \
        static constexpr const char* typeName = #Enum;                                  \
        static constexpr Enum fallback = Enum::Fallback;                                \
        /* Stored as the member's position instead of a text. */                        \
        static constexpr bool storedByIndex = ByIndex;                                  \
        static constexpr auto members = std::to_array<EnumMember<Enum>>({__VA_ARGS__}); \
    }

// The member's name, without the enumeration's.
template <class E>
QString enumName(E value) {
    for (const auto& member : EnumTable<E>::members) {
        if (member.value == value) return QString::fromLatin1(member.name);
    }
    return {};
}

// The member of that exact name (case matters), else the enumeration's fallback member.
template <class E>
E enumFromName(const QString& name) {
    for (const auto& member : EnumTable<E>::members) {
        if (name == QLatin1String(member.name)) return member.value;
    }
    return EnumTable<E>::fallback;
}

// Every member, in the table's order.
template <class E>
constexpr auto enumMembers() {
    constexpr auto& members = EnumTable<E>::members;
    std::array<E, members.size()> values{};
    for (std::size_t i = 0; i < members.size(); ++i) values[i] = members[i].value;
    return values;
}

// "<Enum>.<member>", the text form in log lines.
template <class E>
QString enumText(E value) {
    return QString::fromLatin1(EnumTable<E>::typeName) + QLatin1Char('.') + enumName(value);
}

// The stored form: the member's stored text, or its position for enumerations stored by index.
template <class E>
Json encodeEnum(E value) {
    const auto& members = EnumTable<E>::members;
    for (std::size_t index = 0; index < members.size(); ++index) {
        if (members[index].value != value) continue;
        if constexpr (EnumTable<E>::storedByIndex) {
            return Json(static_cast<std::int64_t>(index));
        } else {
            return Json(members[index].stored);
        }
    }
    return Json(nullptr);
}

// The member a stored value names; none when it names none. Texts match exactly; an
// enumeration stored by index takes a whole number within range and nothing else.
template <class E>
std::optional<E> tryDecodeEnum(const Json& stored) {
    const auto& members = EnumTable<E>::members;
    if constexpr (EnumTable<E>::storedByIndex) {
        if (!stored.is_number()) return std::nullopt;
        const double number = stored.get<double>();
        if (!std::isfinite(number) || number != std::floor(number)) return std::nullopt;
        if (number < 0 || number >= static_cast<double>(members.size())) return std::nullopt;
        return members[static_cast<std::size_t>(number)].value;
    } else {
        if (!stored.is_string()) return std::nullopt;
        const std::string& text = stored.get_ref<const std::string&>();
        for (const auto& member : members) {
            if (text == member.stored) return member.value;
        }
        return std::nullopt;
    }
}

// The member a stored value names, else the enumeration's fallback member.
template <class E>
E decodeEnum(const Json& stored) {
    return tryDecodeEnum<E>(stored).value_or(EnumTable<E>::fallback);
}
