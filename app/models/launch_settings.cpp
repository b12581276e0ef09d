/*
 * Reads, writes and combines the display choices for a launch. The launcher's stored texts become
 * StarsectorVanillaLaunchPreferences through fromValues, toLaunchSettings turns those into the
 * optional-field form, and overrideWith lays another set of choices on top. Reading is lenient
 * throughout: a value that cannot be used leaves its field absent or at its default instead of
 * failing the whole record. A single field table drives JSON, log text and hashing, so the three
 * cover the same fields.
 */
#include "models/launch_settings.h"

#include "utils/json/record_mapping.h"

#include <cmath>

namespace {

// Each field reads only a value of its own kind; anything else throws and keeps the field
// absent (see launchSettingsFromJson).
struct StrictInt {
    // Takes a number only; a text such as "1920" fails here, and the field then stays absent.
    static qint64 read(const JsonRecordReader& reader, const char* key) {
        const Json& value = reader.value(key);
        if (value.is_number_integer()) return value.get<qint64>();
        if (value.is_number_float()) {
            const double number = value.get<double>();
            // The round trip through qint64 drops any fraction, so 1920.0 equals itself and is
            // read as 1920, while 1920.5 comes back as 1920 and is refused.
            if (number == static_cast<double>(static_cast<qint64>(number))) return static_cast<qint64>(number);
        }
        reader.fail(key, QStringLiteral("expected a whole number"));
    }
    static Json write(qint64 value) { return Json(static_cast<std::int64_t>(value)); }
    static QString text(qint64 value) { return QString::number(value); }
};

struct StrictDouble {
    static double read(const JsonRecordReader& reader, const char* key) {
        const Json& value = reader.value(key);
        if (!value.is_number()) reader.fail(key, QStringLiteral("expected a number"));
        return value.get<double>();
    }
    static Json write(double value) { return Json(value); }
    static QString text(double value) { return doubleTextForm(value); }
};

// The order of the visits is the order of the fields in toString, and the names are the JSON keys,
// so renaming one loses the values stored under the old name.
struct LaunchSettingsFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using L = LaunchSettings;
        visit("isFullscreen", &L::isFullscreen, Optional<StrictBoolCodec>{});
        visit("hasSound", &L::hasSound, Optional<StrictBoolCodec>{});
        visit("resolutionWidth", &L::resolutionWidth, Optional<StrictInt>{});
        visit("resolutionHeight", &L::resolutionHeight, Optional<StrictInt>{});
        visit("numAASamples", &L::numAASamples, Optional<StrictInt>{});
        visit("screenScaling", &L::screenScaling, Optional<StrictDouble>{});
    }
};

// Tests whether a value is present, not whether it is true: a preferred false or 0 still wins over
// the fallback.
template <class T>
std::optional<T> firstOf(const std::optional<T>& preferred, const std::optional<T>& fallback) {
    return preferred ? preferred : fallback;
}

// The entire text must be a number that fits in qint64: " 1080 " gives 1080, while "1080.5", an
// empty text or one out of range gives none.
std::optional<qint64> wholeNumber(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString optionalText(const std::optional<qint64>& value) {
    return value ? QString::number(*value) : QStringLiteral("null");
}

}  // namespace

// With a width of 1920 here and 2560 in other, the result is 2560; with none in other, it stays
// 1920. An absent field in other therefore cannot clear a value; copyWith can. A field added to
// the struct must be added here too, or the result leaves it absent.
LaunchSettings LaunchSettings::overrideWith(const LaunchSettings& other) const {
    return LaunchSettings{
        .isFullscreen = firstOf(other.isFullscreen, isFullscreen),
        .hasSound = firstOf(other.hasSound, hasSound),
        .resolutionWidth = firstOf(other.resolutionWidth, resolutionWidth),
        .resolutionHeight = firstOf(other.resolutionHeight, resolutionHeight),
        .numAASamples = firstOf(other.numAASamples, numAASamples),
        .screenScaling = firstOf(other.screenScaling, screenScaling),
    };
}

QString LaunchSettings::toString() const {
    return QStringLiteral("LaunchSettings(") + fieldsText<LaunchSettingsFields>(*this) + QLatin1Char(')');
}

LaunchSettings LaunchSettings::fromJson(const Json& json) { return launchSettingsFromJson(json); }

Json toJson(const LaunchSettings& settings) { return writeFields<LaunchSettingsFields>(settings); }

LaunchSettings launchSettingsFromJson(const Json& json) {
    LaunchSettings settings;
    if (!json.is_object()) return settings;
    // The handler ignores the error on purpose. The record starts with all fields absent, so a
    // field that fails to read simply stays absent and the others are still read.
    readFieldsKeepingDefaults<LaunchSettingsFields>(JsonRecordReader(json, "LaunchSettings"), settings,
                                                    [](const char*, const std::exception&) {});
    return settings;
}

size_t qHash(const LaunchSettings& settings, size_t seed) { return hashFields<LaunchSettingsFields>(settings, seed); }

// The two flags are plain booleans, so they are present in the result even when the launcher
// stored nothing, and overrideWith would let them replace any flags beneath them.
LaunchSettings StarsectorVanillaLaunchPreferences::toLaunchSettings() const {
    // The split is case-sensitive: "1920x1080" gives 1920 and 1080, but "1920X1080" stays one
    // piece that is no number, so both sizes end up absent. Pieces after the second are ignored.
    const QStringList pieces = resolution.split(QLatin1Char('x'));
    LaunchSettings settings;
    settings.isFullscreen = isFullscreen;
    settings.hasSound = hasSound;
    if (!pieces.isEmpty()) settings.resolutionWidth = wholeNumber(pieces.at(0));
    if (pieces.size() > 1) settings.resolutionHeight = wholeNumber(pieces.at(1));
    settings.numAASamples = numAASamples;
    settings.screenScaling = screenScaling;
    return settings;
}

QString StarsectorVanillaLaunchPreferences::toString() const {
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("StarsectorVanillaLaunchPreferences{isFullscreen: %1, resolution: %2, hasSound: %3, "
                          "numAASamples: %4, screenScaling: %5}")
        .arg(flag(isFullscreen), resolution, flag(hasSound), optionalText(numAASamples),
             screenScaling ? doubleTextForm(*screenScaling) : QStringLiteral("null"));
}

// Starts from the struct's defaults and replaces only what the store holds. The resolution text is
// taken unchecked, since toLaunchSettings parses it.
StarsectorVanillaLaunchPreferences StarsectorVanillaLaunchPreferences::fromValues(
    const QHash<QString, QString>& values) {
    StarsectorVanillaLaunchPreferences preferences;
    const auto text = [&values](const char* name) -> std::optional<QString> {
        const auto found = values.constFind(QLatin1String(name));
        return found == values.constEnd() ? std::nullopt : std::optional<QString>(*found);
    };
    // Every text but "true", in any letter case, counts as false. A stored "1" for sound therefore
    // turns it off, though sound defaults to on when nothing is stored.
    const auto isTrue = [](const QString& value) { return value.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0; };
    if (const auto fullscreen = text("fullscreen")) preferences.isFullscreen = isTrue(*fullscreen);
    if (const auto resolution = text("resolution")) preferences.resolution = *resolution;
    if (const auto sound = text("sound")) preferences.hasSound = isTrue(*sound);
    if (const auto samples = text("numAASamples")) preferences.numAASamples = wholeNumber(*samples);
    if (const auto scale = text("screenScale")) {
        bool ok = false;
        const double value = scale->trimmed().toDouble(&ok);
        if (ok && std::isfinite(value)) preferences.screenScaling = value;
    }
    return preferences;
}

QString decodeJavaPreferenceName(const QString& registryName) {
    QString name;
    name.reserve(registryName.size());
    for (qsizetype i = 0; i < registryName.size(); ++i) {
        // The slash is dropped and the character after it is copied as it stands, without being
        // examined, so "//" gives one slash. A slash at the very end has nothing to escape and is
        // kept.
        if (registryName.at(i) == QLatin1Char('/') && i + 1 < registryName.size()) {
            name.append(registryName.at(++i));
        } else {
            name.append(registryName.at(i));
        }
    }
    return name;
}
