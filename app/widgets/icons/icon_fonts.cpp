/*
 * Gets the icon fonts from disk into faces that can look up a glyph by name. prepareIconFonts
 * queues the reads on the background pool and leaves their futures in one shared static. A face,
 * when first made, takes its IconFontSource from there, waiting if the read is still running, and
 * reads the files itself when nothing was queued. The font bytes sit in a mapping shared by the
 * whole process, so a second face for the same file costs no second copy of them.
 */
#include "widgets/icons/icon_fonts.h"

#include "utils/background_pool.h"
#include "utils/logging.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFuture>
#include <QRegularExpression>
#include <QtConcurrent>

#include <mutex>

IconFontFiles debianIconFontFiles(IconFont font) {
    switch (font) {
        case IconFont::material:
            return {QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"),
                    QStringLiteral("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss"),
                    QStringLiteral("fonts-material-design-icons-iconfont")};
        case IconFont::communityMaterial:
            return {QStringLiteral("/usr/share/fonts/truetype/materialdesignicons-webfont/materialdesignicons-webfont.ttf"),
                    QStringLiteral("/usr/share/fonts-materialdesignicons-webfont/scss/_variables.scss"),
                    QStringLiteral("fonts-materialdesignicons-webfont")};
    }
    // Reached only by a value outside the enumerators; the empty paths cannot be opened, so such a
    // face ends up without glyphs.
    return {};
}

// One row per line: `"eye": e900,` gives ("eye", 0xE900). The digits are bare hex, so a value
// written with 0x or # does not match and the line is skipped.
std::vector<std::pair<QString, char32_t>> parseIconNameTable(const QString& scss) {
    static const QRegularExpression row(QStringLiteral("^\\s*\"([^\"]+)\"\\s*:\\s*([0-9A-Fa-f]{2,6})\\s*,?\\s*$"),
                                        QRegularExpression::MultilineOption);
    std::vector<std::pair<QString, char32_t>> rows;
    for (auto match = row.globalMatch(scss); match.hasNext();) {
        const auto found = match.next();
        bool ok = false;
        const uint codePoint = found.captured(2).toUInt(&ok, 16);
        // Six hex digits reach 0xFFFFFF, beyond the last Unicode code point 0x10FFFF, so the
        // pattern alone is not enough.
        if (ok && codePoint > 0 && codePoint <= 0x10FFFF) rows.emplace_back(found.captured(1), char32_t(codePoint));
    }
    return rows;
}

namespace {

// A font file's bytes, mapped once for the whole run: the face's engine reads its outlines from
// them, and only the pages it touches are read in.
QByteArray mappedFontBytes(const QString& path) {
    // Pool threads may come here together. The lock is held through opening and mapping, so each
    // path is mapped once; a failure is not remembered, and the next call tries again.
    static std::mutex lock;
    static QHash<QString, QByteArray> mapped;
    const std::lock_guard guard(lock);
    if (const auto found = mapped.constFind(path); found != mapped.cend()) return found.value();
    auto* file = new QFile(path);
    const uchar* bytes = file->open(QIODevice::ReadOnly) && file->size() > 0 ? file->map(0, file->size()) : nullptr;
    if (bytes == nullptr) {
        delete file;
        return {};
    }
    // The file stays open and mapped as long as the program runs.
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), file->size());
    mapped.insert(path, data);
    return data;
}

// Default-made futures are not valid, which is how the functions below tell that prepareIconFonts
// has not run.
struct PreparedIconFonts {
    QFuture<IconFontSource> material;
    QFuture<IconFontSource> communityMaterial;
};

PreparedIconFonts& preparedIconFonts() {
    static PreparedIconFonts prepared;
    return prepared;
}

IconFontFace makeIconFontFace(IconFont font) {
    return IconFontFace(debianIconFontFiles(font), preparedIconFontSource(font));
}

}  // namespace

// result() returns a copy and leaves the future valid, so a worker's face and the application's
// can both be made from one read.
IconFontSource preparedIconFontSource(IconFont font) {
    const PreparedIconFonts& prepared = preparedIconFonts();
    const QFuture<IconFontSource>& source = font == IconFont::material ? prepared.material : prepared.communityMaterial;
    if (!source.isValid()) return readIconFontSource(debianIconFontFiles(font));
    return source.result();
}

IconFontSource readIconFontSource(const IconFontFiles& files) {
    IconFontSource source;
    source.fontData = mappedFontBytes(files.fontPath);
    QFile names(files.namesPath);
    if (names.open(QIODevice::ReadOnly)) {
        // Tells a table that could not be opened from one that opened but held no rows; the face
        // logs them differently.
        source.tableRead = true;
        source.catalogue = parseIconNameTable(QString::fromUtf8(names.readAll()));
    }
    return source;
}

IconFontFace::IconFontFace(const IconFontFiles& files) : IconFontFace(files, readIconFontSource(files)) {}

// Each early return leaves a usable, smaller face: without bytes it has no glyphs, while without a
// table hasGlyph still answers but codePoint finds no name.
IconFontFace::IconFontFace(const IconFontFiles& files, IconFontSource source) {
    if (source.fontData.isEmpty()) {
        Fimber::w(QStringLiteral("Icon font missing: %1 (Debian package %2); its icons are not drawn")
                      .arg(files.fontPath, files.package));
        return;
    }
    raw_.loadFromData(source.fontData, 64, QFont::PreferDefaultHinting);
    if (!raw_.isValid()) {
        Fimber::w(QStringLiteral("Icon font unreadable: %1 (Debian package %2); its icons are not drawn")
                      .arg(files.fontPath, files.package));
        return;
    }
    family_ = raw_.familyName();
    if (!source.tableRead) {
        Fimber::w(QStringLiteral("Icon name table missing: %1 (Debian package %2); its icons are not drawn")
                      .arg(files.namesPath, files.package));
        return;
    }
    catalogue_ = std::move(source.catalogue);
    if (catalogue_.empty()) {
        Fimber::w(QStringLiteral("Icon name table without names: %1 (Debian package %2)")
                      .arg(files.namesPath, files.package));
    }
    byName_.reserve(static_cast<qsizetype>(catalogue_.size()));
    // When a name occurs twice the later row wins here, while catalogue_ keeps both.
    for (const auto& [name, codePoint] : catalogue_) byName_.insert(name, codePoint);
}

bool IconFontFace::hasGlyph(char32_t codePoint) const {
    return raw_.isValid() && raw_.supportsCharacter(static_cast<uint>(codePoint));
}

std::optional<char32_t> IconFontFace::codePoint(const QString& name) const {
    const auto found = byName_.find(name);
    if (found == byName_.end() || !hasGlyph(found.value())) return std::nullopt;
    return found.value();
}

void prepareIconFonts() {
    PreparedIconFonts& prepared = preparedIconFonts();
    // Both futures are set in the same call, so testing one covers both.
    if (prepared.material.isValid()) return;
    // The database's first use reads the system's whole font configuration; the lock it takes
    // keeps a UI-thread use meanwhile waiting for it rather than doing it twice.
    (void)QtConcurrent::run(&backgroundPool(), [] { (void)QFontDatabase::families(); });
    // Two separate runs, so a caller that needs one font does not wait for the other's result.
    prepared.material = QtConcurrent::run(&backgroundPool(),
                                          [] { return readIconFontSource(debianIconFontFiles(IconFont::material)); });
    prepared.communityMaterial = QtConcurrent::run(
        &backgroundPool(), [] { return readIconFontSource(debianIconFontFiles(IconFont::communityMaterial)); });
}

const IconFontFace& iconFontFace(IconFont font) {
    // Each face is made when first asked for: the pages seen first need only one of them.
    if (font == IconFont::material) {
        // Made once and kept for the run, even when loading failed, so its warnings are not
        // repeated by later calls.
        static const IconFontFace material = makeIconFontFace(IconFont::material);
        return material;
    }
    static const IconFontFace community = makeIconFontFace(IconFont::communityMaterial);
    return community;
}
