/*
 * Turns raw JSON values into the types of record fields and back, keeping nothing between calls.
 * Reading checks the JSON type first and lets an unfit value become false or no value, so a bad
 * entry costs only its own field; a colour text that is no integer throws instead. Writing gives a
 * text, a number or null, in a form the matching read accepts.
 */
#include "models/record_hooks.h"

#include "utils/json/record_mapping.h"
#include "utils/number_utils.h"

#include <cstdint>

namespace {

// An empty text gives an empty path, which is not the same as no path.
std::optional<QString> pathFrom(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    return fromStd(value.get_ref<const std::string&>());
}

// Only the low 32 bits count, so a signed value works too: -16777216 widens to 0xFFFFFFFFFF000000
// and is cut to 0xFF000000, opaque black.
QColor colorFromArgb(std::uint64_t bits) {
    return QColor::fromRgba(static_cast<QRgb>(bits & 0xFFFFFFFFu));
}

}  // namespace

bool BoolHook::read(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_string()) {
        // The text is not trimmed here, so " true" reads as false.
        return fromStd(value.get_ref<const std::string&>()).compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
    }
    return false;
}

Json BoolHook::write(bool value) { return Json(value ? "true" : "false"); }

std::optional<QString> DirectoryHook::read(const Json& value) { return pathFrom(value); }

Json DirectoryHook::write(const std::optional<QString>& folder) { return optionalTextToJson(folder); }

std::optional<QString> FileHook::read(const Json& value) { return pathFrom(value); }

Json FileHook::write(const std::optional<QString>& file) { return optionalTextToJson(file); }

std::optional<QColor> ColorHook::read(const Json& value) {
    if (value.is_number_integer()) return colorFromArgb(static_cast<std::uint64_t>(value.get<std::int64_t>()));
    if (value.is_number_unsigned()) return colorFromArgb(value.get<std::uint64_t>());
    if (!value.is_string()) return std::nullopt;
    const QString text = fromStd(value.get_ref<const std::string&>()).trimmed();
    const auto number = parseWholeNumber(text);
    if (!number) {
        throw RecordMappingException(QStringLiteral("Cannot read the colour \"") + text +
                                     QStringLiteral("\": it is not an integer."));
    }
    return colorFromArgb(static_cast<std::uint64_t>(*number));
}

Json ColorHook::write(const std::optional<QColor>& color) {
    if (!color) return Json(nullptr);
    // rgba() is unsigned, so a colour read from -16777216 is written back as 4278190080.
    return Json(static_cast<std::uint64_t>(color->rgba()));
}

std::optional<QStringList> StringArrayHook::read(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    QStringList pieces = fromStd(value.get_ref<const std::string&>()).split(QLatin1Char(','));
    for (QString& piece : pieces) piece = piece.trimmed();
    return pieces;
}

Json StringArrayHook::write(const std::optional<QStringList>& texts) {
    if (!texts) return Json(nullptr);
    return Json(toStd(texts->join(QLatin1Char(','))));
}

std::optional<double> SafeDoubleHook::read(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_number()) return value.get<double>();
    return parseRealNumber(jsonTextForm(value).trimmed());
}
