/*
 * Converts a category icon, which is one of two record kinds, to and from JSON and text. The
 * "type" tag selects the kind when reading and is derived from the variant's alternative when
 * writing. Each kind has its own field table, shared by JSON and text.
 */
#include "mod_tag_manager/models/category_icon.h"

#include "utils/json/record_mapping.h"

namespace {

struct MaterialCategoryIconFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("codePoint", &MaterialCategoryIcon::codePoint, Required<IntCodec>{});
    }
};

struct SvgCategoryIconFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("assetPath", &SvgCategoryIcon::assetPath, RequiredTextCodec{});
    }
};

// Ties each tag to a record type and its fields; a further icon kind needs an entry here, an
// alternative in the variant, and a branch in toString and qHash, which treat whatever is not
// Material as SVG.
struct CategoryIconKinds {
    static constexpr const char* tagKey = "type";
    // Puts the tag last, so code point 57344 is written as {"codePoint": 57344, "type":
    // "material"}.
    static constexpr TagPlace tagPlace = TagPlace::afterFields;
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("material", recordKind<MaterialCategoryIcon, MaterialCategoryIconFields>);
        visit("svg", recordKind<SvgCategoryIcon, SvgCategoryIconFields>);
    }
    [[noreturn]] static void unknownTag(const Json& json, const Json& tag) {
        JsonRecordReader(json, "CategoryIcon").fail("type", QStringLiteral("unknown icon type ") + jsonTextForm(tag));
    }
};

}  // namespace

CategoryIcon CategoryIcon::fromJson(const Json& json) {
    // Checked first: a value that is no object fails as such, not for its missing tag.
    const JsonRecordReader object(json, "CategoryIcon");
    return {readKinds<CategoryIconKinds, decltype(CategoryIcon::value)>(json, "CategoryIcon")};
}

QString CategoryIcon::toString() const {
    if (const MaterialCategoryIcon* icon = asMaterial()) {
        return QStringLiteral("MaterialCategoryIcon(") + fieldsText<MaterialCategoryIconFields>(*icon) +
               QLatin1Char(')');
    }
    return QStringLiteral("SvgCategoryIcon(") + fieldsText<SvgCategoryIconFields>(*asSvg()) + QLatin1Char(')');
}

Json toJson(const CategoryIcon& icon) { return writeKinds<CategoryIconKinds>(icon.value); }

size_t qHash(const CategoryIcon& icon, size_t seed) {
    if (const MaterialCategoryIcon* material = icon.asMaterial()) return qHash(material->codePoint, seed);
    // The seed is altered for this kind so that the two kinds start their hashes from different
    // values.
    return qHash(icon.asSvg()->assetPath, seed ^ 0x5f3759dfU);
}
