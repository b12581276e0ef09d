#include "widgets/icons/icon_fonts.h"

#include "utils/logging.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QRegularExpression>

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
    return {};
}

std::vector<std::pair<QString, char32_t>> parseIconNameTable(const QString& scss) {
    static const QRegularExpression row(QStringLiteral("^\\s*\"([^\"]+)\"\\s*:\\s*([0-9A-Fa-f]{2,6})\\s*,?\\s*$"),
                                        QRegularExpression::MultilineOption);
    std::vector<std::pair<QString, char32_t>> rows;
    for (auto match = row.globalMatch(scss); match.hasNext();) {
        const auto found = match.next();
        bool ok = false;
        const uint codePoint = found.captured(2).toUInt(&ok, 16);
        if (ok && codePoint > 0 && codePoint <= 0x10FFFF) rows.emplace_back(found.captured(1), char32_t(codePoint));
    }
    return rows;
}

IconFontFace::IconFontFace(const IconFontFiles& files) {
    const int id = QFontDatabase::addApplicationFont(files.fontPath);
    if (id < 0) {
        Fimber::w(QStringLiteral("Icon font missing: %1 (Debian package %2); its icons are not drawn")
                      .arg(files.fontPath, files.package));
        return;
    }
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    family_ = families.value(0);
    // Through the font just added, whose engine maps the file, instead of a second copy of the
    // whole file read into memory.
    QFont font(family_);
    font.setPixelSize(64);
    font.setStyleStrategy(QFont::NoFontMerging);
    raw_ = QRawFont::fromFont(font);
    if (!raw_.isValid()) {
        Fimber::w(QStringLiteral("Icon font unreadable: %1 (Debian package %2); its icons are not drawn")
                      .arg(files.fontPath, files.package));
        return;
    }
    QFile names(files.namesPath);
    if (!names.open(QIODevice::ReadOnly)) {
        Fimber::w(QStringLiteral("Icon name table missing: %1 (Debian package %2); its icons are not drawn")
                      .arg(files.namesPath, files.package));
        return;
    }
    catalogue_ = parseIconNameTable(QString::fromUtf8(names.readAll()));
    if (catalogue_.empty()) {
        Fimber::w(QStringLiteral("Icon name table without names: %1 (Debian package %2)")
                      .arg(files.namesPath, files.package));
    }
    byName_.reserve(static_cast<qsizetype>(catalogue_.size()));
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

const IconFontFace& iconFontFace(IconFont font) {
    static const IconFontFace material(debianIconFontFiles(IconFont::material));
    static const IconFontFace community(debianIconFontFiles(IconFont::communityMaterial));
    return font == IconFont::material ? material : community;
}
