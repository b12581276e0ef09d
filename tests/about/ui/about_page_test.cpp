#include "about/ui/about_page.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

TEST(AboutPageTest, AddressesBecomeLinksWithoutSchemeOrEndingPeriod) {
    EXPECT_EQ(AboutPage::linkedHtml(QStringLiteral("See https://example.org/a.png.")),
              QStringLiteral("See <a href=\"https://example.org/a.png\">example.org/a.png</a>."));
    EXPECT_EQ(AboutPage::linkedHtml(QStringLiteral("<b> & no link")), QStringLiteral("&lt;b&gt; &amp; no link"));
}

TEST(AboutPageTest, NamesTheApplication) {
    AboutPage page(QStringLiteral("Oxle"));
    bool named = false;
    for (const QLabel* label : page.findChildren<QLabel*>()) {
        named = named || label->text().startsWith(QStringLiteral("Oxle is a mod manager, launcher, and toolkit."));
    }
    EXPECT_TRUE(named);
}

}  // namespace
