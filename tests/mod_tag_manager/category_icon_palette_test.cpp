/*
 * Fixes the content and order of the icon choice for categories: 101 SVG icons at indexes 0 to
 * 100, then the 12 material icons, 113 in all. The fixed positions make an icon that is added,
 * dropped or moved show up here.
 */
#include "mod_tag_manager/category_icon_palette.h"

#include <QSet>

#include <gtest/gtest.h>

TEST(CategoryIconPalette, HoldsTheSvgIconsThenTheMaterialOnesEachOnce) {
    const QList<CategoryIcon> icons = allCategoryIcons();
    ASSERT_EQ(icons.size(), 113);
    EXPECT_EQ(icons.first(), CategoryIcon::svg(QStringLiteral("assets/images/icon-account-box-outline.svg")));
    EXPECT_EQ(icons[17], CategoryIcon::svg(QStringLiteral("assets/images/icon-death-star.svg")));
    EXPECT_EQ(icons[100], CategoryIcon::svg(QStringLiteral("assets/images/icon-yawn.svg")));
    EXPECT_EQ(icons.mid(101), categoryMaterialIcons());
    for (qsizetype i = 0; i < 101; ++i) EXPECT_TRUE(icons[i].asSvg()) << i;
    // toString() serves as the identity of an icon, so two equal entries would collapse in the set
    // and leave it smaller than the list.
    QSet<QString> texts;
    for (const CategoryIcon& icon : icons) texts.insert(icon.toString());
    EXPECT_EQ(texts.size(), icons.size());

    const QList<CategoryIcon>& material = categoryMaterialIcons();
    ASSERT_EQ(material.size(), 12);
    EXPECT_EQ(material.first(), CategoryIcon::material(0xE5F9));
    EXPECT_EQ(material[4], CategoryIcon::material(0xF079C));
    EXPECT_EQ(material.last(), CategoryIcon::material(0xE3E7));
    // Built once; the full list is the caller's own.
    EXPECT_EQ(&categoryMaterialIcons(), &material);
    // Clearing this copy must not shrink what the next call returns.
    QList<CategoryIcon> mine = allCategoryIcons();
    mine.clear();
    EXPECT_EQ(allCategoryIcons().size(), 113);
}
