#pragma once

// The icon of a category or a group header: a glyph of the Material icon font or one of the
// app's SVG assets. Drawing it is the user interface's (mod_tag_manager/ui/).

#include "utils/json.h"

#include <QHashFunctions>
#include <QString>

#include <cstddef>
#include <variant>

// A glyph of the Material icon font, by its code point.
struct MaterialCategoryIcon {
    qint64 codePoint = 0;
    bool operator==(const MaterialCategoryIcon&) const = default;
};

// A vector image shipped with the app, by its asset path ("assets/images/icon-death-star.svg").
struct SvgCategoryIcon {
    QString assetPath;
    bool operator==(const SvgCategoryIcon&) const = default;
};

struct CategoryIcon {
    std::variant<MaterialCategoryIcon, SvgCategoryIcon> value;

    static CategoryIcon material(qint64 codePoint) { return {MaterialCategoryIcon{codePoint}}; }
    static CategoryIcon svg(QString assetPath) { return {SvgCategoryIcon{std::move(assetPath)}}; }

    // The kind's record, or null when the icon is of the other kind.
    const MaterialCategoryIcon* asMaterial() const { return std::get_if<MaterialCategoryIcon>(&value); }
    const SvgCategoryIcon* asSvg() const { return std::get_if<SvgCategoryIcon>(&value); }

    // {"codePoint": n, "type": "material"} or {"assetPath": "...", "type": "svg"}. A "type" that
    // is missing or names neither kind throws RecordMappingException naming "CategoryIcon",
    // "type" and the value found; a missing field of the kind throws as well.
    static CategoryIcon fromJson(const Json& json);

    // "MaterialCategoryIcon(codePoint: 57344)" or "SvgCategoryIcon(assetPath: ...)".
    QString toString() const;

    // Same kind and same code point or asset path.
    bool operator==(const CategoryIcon&) const = default;
};

// The kind's field first, then "type".
Json toJson(const CategoryIcon& icon);

size_t qHash(const CategoryIcon& icon, size_t seed = 0);
