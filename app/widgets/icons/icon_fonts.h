#pragma once

// The two icon fonts Debian packages, read from where the packages install them: the Material
// icons (fonts-material-design-icons-iconfont) and the community Material Design Icons
// (fonts-materialdesignicons-webfont). Each package also ships its name → code point table as
// SCSS, which is read from the installed file rather than copied into the tree.

#include <QRawFont>
#include <QString>

#include <optional>
#include <QHash>
#include <utility>
#include <vector>

enum class IconFont {
    material,           // the toolkit's Material icons, names like "cloud_download"
    communityMaterial,  // the community set, names like "view-carousel"
};

// Where a font and its name table lie, and the package that installs them.
struct IconFontFiles {
    QString fontPath;
    QString namesPath;
    QString package;
};

// The Debian paths of `font`.
IconFontFiles debianIconFontFiles(IconFont font);

// The (name, code point) rows of a package's SCSS name table, in file order. Lines that are no
// row ("name": hex) are skipped.
std::vector<std::pair<QString, char32_t>> parseIconNameTable(const QString& scss);

// One loaded icon font: registered with the application's font database, its outlines for
// drawing, its named catalogue. A missing font or table is logged once and leaves the face
// without glyphs, so its icons are reported missing instead of drawn as boxes.
class IconFontFace final {
public:
    explicit IconFontFace(const IconFontFiles& files);

    bool isAvailable() const { return raw_.isValid(); }
    // The family the font database knows it by; empty when the font is missing.
    const QString& family() const { return family_; }
    // The code point of the glyph named `name`, when the table names it and the font draws it.
    std::optional<char32_t> codePoint(const QString& name) const;
    // Whether the font has a glyph at `codePoint`.
    bool hasGlyph(char32_t codePoint) const;
    // Every named glyph, in the table's order; aliases of one glyph are separate rows.
    const std::vector<std::pair<QString, char32_t>>& catalogue() const { return catalogue_; }
    // The outlines, at an arbitrary pixel size (set your own on a copy).
    const QRawFont& rawFont() const { return raw_; }

private:
    QString family_;
    QRawFont raw_;
    std::vector<std::pair<QString, char32_t>> catalogue_;
    QHash<QString, char32_t> byName_;
};

// The application's face of `font`, loaded on first use (UI thread).
const IconFontFace& iconFontFace(IconFont font);
