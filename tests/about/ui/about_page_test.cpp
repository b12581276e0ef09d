/*
 * Checks the about page's link conversion on plain strings, and its wording by searching the
 * labels of a page built for both values of its second argument.
 */
#include "about/ui/about_page.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

TEST(AboutPageTest, AddressesBecomeLinksWithoutSchemeOrEndingPeriod) {
    // The last period ends the sentence and stays outside the link, while the one in a.png belongs
    // to the address.
    EXPECT_EQ(AboutPage::linkedHtml(QStringLiteral("See https://example.org/a.png.")),
              QStringLiteral("See <a href=\"https://example.org/a.png\">example.org/a.png</a>."));
    // Text without an address is escaped too, so markup in it is shown as written.
    EXPECT_EQ(AboutPage::linkedHtml(QStringLiteral("<b> & no link")), QStringLiteral("&lt;b&gt; &amp; no link"));
}

TEST(AboutPageTest, NamesTheApplication) {
    for (const bool sends : {true, false}) {
        SCOPED_TRACE(sends);
        AboutPage page(QStringLiteral("Oxle"), sends);
        bool named = false;
        bool uploads = false;
        for (const QLabel* label : page.findChildren<QLabel*>()) {
            named = named || label->text().startsWith(QStringLiteral("Oxle is a mod manager, launcher, and toolkit."));
            uploads = uploads || label->text().contains(QStringLiteral("collected and uploaded"));
        }
        EXPECT_TRUE(named);
        // Only a build that can send reports says what they hold and where they go.
        EXPECT_EQ(uploads, sends);
    }
}

}  // namespace
