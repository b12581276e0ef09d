#pragma once

// The two icon fonts Debian packages, read from where the packages install them: the Material
// icons (fonts-material-design-icons-iconfont) and the community Material Design Icons
// (fonts-materialdesignicons-webfont). Each package also ships its name → code point table as
// SCSS, which is read from the installed file rather than copied into the tree.

#include <QByteArray>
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

// What a face is made of, as read from its files: the font's bytes (mapped, not copied) and
// its name table's rows. Reading it needs no font database, so it may run on any thread.
struct IconFontSource {
    QByteArray fontData;
    bool tableRead = false;
    std::vector<std::pair<QString, char32_t>> catalogue;
};

// Reads `files`; a file that cannot be read leaves its part empty.
IconFontSource readIconFontSource(const IconFontFiles& files);

// One loaded icon font: its outlines for drawing, straight from the font's bytes (not through
// the font database, whose first use costs far more than the font itself), and its named
// catalogue. A missing font or table is logged once and leaves the face without glyphs, so its
// icons are reported missing instead of drawn as boxes.
class IconFontFace final {
public:
    explicit IconFontFace(const IconFontFiles& files);
    IconFontFace(const IconFontFiles& files, IconFontSource source);

    bool isAvailable() const { return raw_.isValid(); }
    // The font's own family name; empty when the font is missing.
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

// Starts reading both icon fonts and filling the application's font database on worker
// threads, while the window is still on its way to the screen; the faces and the first text
// laid out on the UI thread then find them ready. Call once, after the QGuiApplication exists.
void prepareIconFonts();

// What prepareIconFonts read of `font` (waiting for it), else `font`'s files read now. Any
// thread: a worker that draws icons makes a face of its own from it.
IconFontSource preparedIconFontSource(IconFont font);

// The application's face of `font`, loaded on first use (UI thread): from what
// prepareIconFonts read, once that is done, else from the files at once.
const IconFontFace& iconFontFace(IconFont font);
