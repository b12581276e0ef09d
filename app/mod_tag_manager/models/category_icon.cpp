#include "mod_tag_manager/models/category_icon.h"

#include "utils/json/record_mapping.h"

CategoryIcon CategoryIcon::fromJson(const Json& json) {
    const JsonRecordReader reader(json, "CategoryIcon");
    const Json& type = reader.value("type");
    if (type == Json("material")) return material(reader.requiredInteger("codePoint"));
    if (type == Json("svg")) return svg(reader.requiredText("assetPath"));
    reader.fail("type", QStringLiteral("unknown icon type ") + jsonTextForm(type));
}

QString CategoryIcon::toString() const {
    if (const MaterialCategoryIcon* icon = asMaterial()) {
        return QStringLiteral("MaterialCategoryIcon(codePoint: ") + QString::number(icon->codePoint) + QLatin1Char(')');
    }
    return QStringLiteral("SvgCategoryIcon(assetPath: ") + asSvg()->assetPath + QLatin1Char(')');
}

Json toJson(const CategoryIcon& icon) {
    Json object = Json::object();
    if (const MaterialCategoryIcon* material = icon.asMaterial()) {
        object["codePoint"] = static_cast<std::int64_t>(material->codePoint);
        object["type"] = "material";
    } else {
        object["assetPath"] = toStd(icon.asSvg()->assetPath);
        object["type"] = "svg";
    }
    return object;
}

size_t qHash(const CategoryIcon& icon, size_t seed) {
    if (const MaterialCategoryIcon* material = icon.asMaterial()) return qHash(material->codePoint, seed);
    return qHash(icon.asSvg()->assetPath, seed ^ 0x5f3759dfU);
}
