// Every character the window can show has a font that draws it: a character no installed font
// covers is drawn as an empty box.

#include "l10n/message_catalogue.h"

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QRawFont>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// The installed fonts, as the fallback that the font system applies sees them.
class InstalledFonts {
public:
    // Keeps one raw font per installed family. A family whose raw font is not valid is left out,
    // so draws() never asks it.
    InstalledFonts() {
        for (const QString& family : QFontDatabase::families()) {
            QFont font(family);
            font.setPixelSize(16);
            const QRawFont raw = QRawFont::fromFont(font);
            if (raw.isValid()) fonts_.push_back(raw);
        }
    }
    // One supporting family is enough, as the fallback can take the character from there. With no
    // fonts loaded the answer is false for every character.
    bool draws(char32_t character) const {
        for (const QRawFont& font : fonts_) {
            if (font.supportsCharacter(static_cast<uint>(character))) return true;
        }
        return false;
    }

private:
    std::vector<QRawFont> fonts_;
};

// Characters nothing draws that need none: the variation selectors and joiners of emoji
// sequences never stand alone.
bool needsNoGlyph(char32_t character) {
    return character == 0x200D || (character >= 0xFE00 && character <= 0xFE0F);
}

// Going through UCS-4 joins surrogate pairs, so a character above U+FFFF counts once and not as
// two halves. ASCII is skipped, and the set keeps a place once however often the character occurs
// there.
void addCharacters(std::map<char32_t, std::set<QString>>& found, QStringView text, const QString& where) {
    for (const char32_t character : text.toUcs4()) {
        if (character >= 0x80 && !needsNoGlyph(character)) found[character].insert(where);
    }
}

// Gives one line per character, in code point order because the map is sorted. U+2605 missing in
// messages a and b reads "U+2605 ★ in a, b".
QString describe(const std::map<char32_t, std::set<QString>>& missing) {
    QStringList lines;
    for (const auto& [character, places] : missing) {
        QStringList where(places.begin(), places.end());
        lines << QStringLiteral("U+%1 %2 in %3")
                     .arg(static_cast<uint>(character), 4, 16, QLatin1Char('0'))
                     .arg(QString::fromUcs4(&character, 1), where.join(QStringLiteral(", ")));
    }
    return lines.join(u'\n');
}

// Whether a source file belongs to the user interface (the sources of halyx_app).
bool isInterfaceSource(const QString& relative) {
    // Takes the path relative to the app folder. "main.cpp" and "launcher/ui/dialog.cpp" pass,
    // while "launcher/game_launch.cpp" does not.
    return !relative.contains(u'/') || relative.contains(QStringLiteral("/ui/")) ||
           relative.startsWith(QStringLiteral("widgets/")) || relative.startsWith(QStringLiteral("toolbar/")) ||
           relative.startsWith(QStringLiteral("onboarding/"));
}

TEST(FontCoverage, EveryShownCharacterHasAFont) {
    const InstalledFonts fonts;
    std::map<char32_t, std::set<QString>> shown;

    for (const auto& [id, texts] : MessageCatalogue::instance().messages()) {
        // The length is passed along because the id is not relied on to end in a null character.
        const QString where = QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size()));
        addCharacters(shown, texts.en, where);
        addCharacters(shown, texts.zh, where);
    }

    // Texts written into the widgets themselves, escapes included; comments are left out.
    const QString appFolder = QStringLiteral(HALYX_SOURCE_DIR "/app");
    // Group 1 holds the digits of the four-digit form and group 2 those of the eight-digit form;
    // one of them is empty in each match.
    static const QRegularExpression escape(QStringLiteral("\\\\u([0-9A-Fa-f]{4})|\\\\U([0-9A-Fa-f]{8})"));
    QDirIterator files(appFolder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    int read = 0;
    while (files.hasNext()) {
        const QString file = files.next();
        // The extra 1 drops the slash after the app folder, which isInterfaceSource() relies on to
        // recognise files directly in it.
        const QString relative = file.mid(appFolder.size() + 1);
        if (!isInterfaceSource(relative)) continue;
        QFile source(file);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << file.toStdString();
        ++read;
        const QStringList lines = QString::fromUtf8(source.readAll()).split(u'\n');
        for (int i = 0; i < lines.size(); ++i) {
            const QString code = lines[i].section(QStringLiteral("//"), 0, 0);
            const QString where = relative + u':' + QString::number(i + 1);
            addCharacters(shown, code, where);
            for (auto match = escape.globalMatch(code); match.hasNext();) {
                const auto found = match.next();
                // An escape is plain ASCII in the source, so addCharacters() cannot see the
                // character it stands for. The digits "2605" become 0x2605 here.
                const char32_t character =
                    (found.captured(1).isEmpty() ? found.captured(2) : found.captured(1)).toUInt(nullptr, 16);
                if (character >= 0x80 && !needsNoGlyph(character)) shown[character].insert(where);
            }
        }
    }
    // Without this a wrong source folder would leave the loop empty and the test would pass on the
    // catalogue alone.
    ASSERT_GT(read, 0) << appFolder.toStdString();

    std::map<char32_t, std::set<QString>> missing;
    for (const auto& [character, places] : shown) {
        if (!fonts.draws(character)) missing[character] = places;
    }
    // The missing characters are gathered first, so one run reports all of them with their places.
    EXPECT_TRUE(missing.empty()) << describe(missing).toStdString();
}

}  // namespace
