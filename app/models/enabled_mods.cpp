#include "models/enabled_mods.h"

#include "models/mod.h"
#include "models/record_mapping.h"

#include <QSet>

namespace {

QStringList withoutRepeats(const QStringList& ids) {
    QStringList unique;
    unique.reserve(ids.size());
    QSet<QString> seen;
    for (const QString& id : ids) {
        if (seen.contains(id)) continue;
        seen.insert(id);
        unique.append(id);
    }
    return unique;
}

}  // namespace

EnabledMods EnabledMods::filterOutMissingMods(const QList<Mod>& mods) const {
    QSet<QString> installed;
    for (const Mod& mod : mods) installed.insert(mod.id());
    EnabledMods filtered;
    for (const QString& id : enabledMods) {
        if (installed.contains(id)) filtered.enabledMods.append(id);
    }
    return filtered;
}

EnabledMods EnabledMods::copyWith(const Changes& changes) const {
    return EnabledMods{changes.enabledMods ? withoutRepeats(*changes.enabledMods) : enabledMods};
}

EnabledMods EnabledMods::fromJson(const Json& json) {
    const JsonRecordReader reader(json, "enabled mods");
    if (reader.value("enabledMods").is_null()) throw MissingParameterException(QStringLiteral("enabledMods"));
    const QList<QString> ids =
        reader.list<QString>("enabledMods", [](const Json& element) { return jsonTextForm(element); });
    return EnabledMods{withoutRepeats(ids)};
}

bool EnabledMods::operator==(const EnabledMods& other) const {
    return QSet<QString>(enabledMods.cbegin(), enabledMods.cend()) ==
           QSet<QString>(other.enabledMods.cbegin(), other.enabledMods.cend());
}

Json toJson(const EnabledMods& enabledMods) {
    Json ids = Json::array();
    for (const QString& id : enabledMods.enabledMods) ids.push_back(toStd(id));
    return Json{{"enabledMods", std::move(ids)}};
}
