/*
 * Holds the message catalogue to its rules: well-formed ids, both languages present with matching
 * placeholders, the glossary's Chinese wording, and a definition for each literal id used in the
 * sources below app. The first three tests gather their findings in a list and fail once at the
 * end, so a single run reports them together. The last one pins down how placeholders are
 * extracted, which the comparison of the languages depends on.
 */
#include "l10n/message_catalogue.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// A string_view need not end in a null character, so the length is passed along.
QString idText(std::string_view id) { return QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size())); }

}  // namespace

TEST(MessageCatalogue, EveryMessageHasBothLanguagesWithTheSamePlaceholders) {
    const auto& catalogue = MessageCatalogue::instance();
    ASSERT_FALSE(catalogue.messages().empty());
    // A lower-case start and at least one dotted part: "navigation.settings.label" passes,
    // "settings" and "Settings.label" do not.
    static const QRegularExpression wellFormedId(QStringLiteral("^[a-z][A-Za-z0-9]*(\\.[A-Za-z0-9]+)+$"));

    QStringList problems;
    for (const auto& [id, texts] : catalogue.messages()) {
        const QString name = idText(id);
        if (!wellFormedId.match(name).hasMatch()) problems << name + QStringLiteral(": malformed id");
        if (texts.en.trimmed().isEmpty()) problems << name + QStringLiteral(": no English text");
        if (texts.zh.trimmed().isEmpty()) problems << name + QStringLiteral(": no Chinese text");
        // Word order may differ between the languages, but the placeholders may not. "%2" against
        // "%L2" counts as a difference, since the L is kept in the extracted text.
        if (messagePlaceholders(texts.en) != messagePlaceholders(texts.zh)) {
            problems << name + QStringLiteral(": placeholders differ (") + messagePlaceholders(texts.en).join(u' ') +
                            QStringLiteral(" / ") + messagePlaceholders(texts.zh).join(u' ') + u')';
        }
    }
    // Both areas are named so that the reader knows which two definitions collide.
    for (const auto& duplicate : catalogue.duplicates()) {
        problems << idText(duplicate.id) + QStringLiteral(": defined in ") + QString::fromUtf8(duplicate.firstArea) +
                        QStringLiteral(" and ") + QString::fromUtf8(duplicate.secondArea);
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

// The fixed points of the Chinese glossary that a text can break by itself: the Chinese
// ellipsis, the one word for donations and the one name of the install links.
TEST(MessageCatalogue, ChineseTextsUseTheChineseEllipsisAndTheGlossarysWords) {
    QStringList problems;
    for (const auto& [id, texts] : MessageCatalogue::instance().messages()) {
        // Three ASCII dots in a row are refused; the single ellipsis character passes.
        if (texts.zh.contains(QStringLiteral("..."))) problems << idText(id) + QStringLiteral(": ASCII \"...\"");
        if (texts.zh.contains(QStringLiteral("捐助"))) problems << idText(id) + QStringLiteral(": 捐助 for 捐赠");
        // The install links have one Chinese name.
        if (texts.zh.contains(QStringLiteral("使用 Halyx 打开"))) {
            problems << idText(id) + QStringLiteral(": “使用 Halyx 打开” for “使用 Halyx 安装”");
        }
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

TEST(MessageCatalogue, EveryIdTheCodeUsesIsDefined) {
    const QString appFolder = QStringLiteral(HALYX_SOURCE_DIR "/app");
    ASSERT_TRUE(QFileInfo(appFolder).isDir()) << appFolder.toStdString();
    // Matches a quoted text followed directly by _msg and captures what is between the quotes. An
    // id passed to MessageId in any other form is not seen by this scan.
    static const QRegularExpression usedId(QStringLiteral("\"([^\"\\\\]+)\"_msg"));

    int uses = 0;
    QStringList missing;
    QDirIterator files(appFolder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString source = QString::fromUtf8(file.readAll());
        auto matches = usedId.globalMatch(source);
        while (matches.hasNext()) {
            const QString id = matches.next().captured(1);
            ++uses;
            // Kept in a named variable because the string_view below only points into its bytes.
            const QByteArray utf8 = id.toUtf8();
            if (!MessageCatalogue::instance().find(MessageId(std::string_view(utf8.constData(), utf8.size())))) {
                missing << QFileInfo(path).fileName() + QStringLiteral(": ") + id;
            }
        }
    }
    // Without a single use found, the list of missing ids would be empty and the test would pass
    // without having checked anything.
    EXPECT_GT(uses, 0) << "no message ids found below " << appFolder.toStdString();
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u'\n').toStdString();
}

TEST(MessageCatalogue, PlaceholdersAreComparedAsSets) {
    // %1 occurs twice and is listed once.
    EXPECT_EQ(messagePlaceholders(u"Deleted %1 of %2 (%1)"), (QStringList{QStringLiteral("%1"), QStringLiteral("%2")}));
    // The text has %L2 first, yet %1 leads the result, so texts with another word order compare
    // equal.
    EXPECT_EQ(messagePlaceholders(u"%L2 个，共 %1"), (QStringList{QStringLiteral("%1"), QStringLiteral("%L2")}));
    EXPECT_NE(messagePlaceholders(u"%1 mods"), messagePlaceholders(u"模组"));
    // A percent sign with no number after it is plain text.
    EXPECT_TRUE(messagePlaceholders(u"100% done").isEmpty());
}
