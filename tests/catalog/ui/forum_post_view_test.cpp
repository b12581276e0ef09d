/*
 * Renders snippets of forum HTML through htmlToWidgets into a visible host widget, then inspects
 * the text views, spoilers, images and video labels that come out. Pictures are served by a local
 * HTTP server with generated PNGs, so they arrive some time after the rendering and the tests wait
 * with runUntil before looking at them. Taps are reported through a callback that collects
 * addresses in the fixture. The host is made anew for each test and has to be shown, because
 * visibility is part of what is checked.
 */
#include "catalog/ui/forum_post_view.h"

#include "catalog/catalog_samples_fixture.h"

#include "support/test_support.h"
#include "themes/theme_conversion.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

QByteArray pngOf(const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Bitwise form of the CRC-32 that PNG chunks use: the register starts as all ones, bits are taken
// lowest first, and the result is inverted at the end.
quint32 crc32Of(const char* data, int length) {
    quint32 crc = 0xFFFFFFFFu;
    for (int i = 0; i < length; ++i) {
        crc ^= quint8(data[i]);
        // The term 0u - (crc & 1u) is all ones when the lowest bit is set and zero otherwise, so
        // the polynomial is mixed in only for a set bit, without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header claims 20000 by 20000 pixels (with a valid checksum), with a few bytes of
// data behind it.
QByteArray hugeClaimPng() {
    // Starting from a real 4 by 4 picture keeps the signature and the remaining chunks valid; only
    // the claimed size and its checksum are changed.
    QByteArray bytes = pngOf(QSize(4, 4));
    // The IHDR chunk starts at byte 8: length, type, then width and height; its checksum
    // covers the type and the 13 bytes of data.
    qToBigEndian<quint32>(20000, bytes.data() + 16);
    qToBigEndian<quint32>(20000, bytes.data() + 20);
    // This has to come after both sizes are written. The 17 bytes from 12 to 28 are the type (4)
    // and the data (13), so the checksum itself sits at 29. With a stale checksum the file would
    // be plainly corrupt, and the claimed size would no longer be what is tested.
    qToBigEndian<quint32>(crc32Of(bytes.constData() + 12, 17), bytes.data() + 29);
    return bytes;
}

class ForumPostViewTest : public CatalogSamplesFixture {
protected:
    void SetUp() override {
        CatalogSamplesFixture::SetUp();
        server.route(QStringLiteral("/wide.png"), [](const LocalHttpRequest&) {
            return LocalHttpResponse::bytes(pngOf({1280, 200}), "image/png");
        });
        server.route(QStringLiteral("/huge.png"),
                     [](const LocalHttpRequest&) { return LocalHttpResponse::bytes(hugeClaimPng(), "image/png"); });
        host = std::make_unique<QWidget>();
        host->resize(900, 700);
        // A layout built with a parent installs itself there and belongs to it; render() later
        // reaches it through host->layout().
        new QVBoxLayout(host.get());
        // Children of a hidden window are never visible, so without this the spoiler test could
        // not see its text appear.
        host->show();
    }
    void TearDown() override {
        // The widgets were built with a reference to the container, so they go before the base
        // class tears down.
        host.reset();
        CatalogSamplesFixture::TearDown();
    }
    // The views become children of the host, and repeated calls add to the same layout. The
    // callbacks write to the fixture, which outlives the host.
    QList<QWidget*> render(const QString& html) {
        const QList<QWidget*> views =
            htmlToWidgets(*container, html, host.get(), std::nullopt,
                          {[this](const std::optional<QString>& address) { hovered = address; },
                           [this](const QString& address) { tapped.append(address); }});
        for (QWidget* view : views) host->layout()->addWidget(view);
        return views;
    }

    std::unique_ptr<QWidget> host;
    std::optional<QString> hovered;
    QStringList tapped;
};

}  // namespace

TEST_F(ForumPostViewTest, ThePostsMarkupNeverReachesTheTextAsRichText) {
    render(QStringLiteral("<p>&lt;b&gt;not bold&lt;/b&gt; <b>bold</b></p>"));
    auto* view = host->findChild<PostTextView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->document()->toPlainText(), QStringLiteral("<b>not bold</b> bold"));
    const QTextBlock block = view->document()->firstBlock();
    QList<int> weights;
    // A block is split into fragments of equal format, so the first weight belongs to the escaped,
    // literal tags and the last to the text in the real bold element.
    for (auto it = block.begin(); !it.atEnd(); ++it) weights << it.fragment().charFormat().fontWeight();
    EXPECT_EQ(weights.back(), 700);
    EXPECT_NE(weights.front(), 700);
}

TEST_F(ForumPostViewTest, ASpoilerOpensAndClosesOnItsHeader) {
    render(QStringLiteral(R"(<div class="sp-wrap"><div class="sp-head">Secret</div>)"
                          R"(<div class="sp-body folded"><p>Hidden text</p></div></div>)"));
    auto* spoiler = host->findChild<SpoilerBlock*>();
    ASSERT_NE(spoiler, nullptr);
    EXPECT_TRUE(spoiler->isCollapsed());
    EXPECT_EQ(spoiler->header()->text(), QStringLiteral("Secret"));
    auto* text = spoiler->findChild<PostTextView*>();
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->isVisible());
    QTest::mouseClick(spoiler->header(), Qt::LeftButton);
    EXPECT_FALSE(spoiler->isCollapsed());
    // The collapsed flag changes with the click itself, while the text is given time to become
    // visible.
    EXPECT_TRUE(runUntil([&] { return text->isVisible(); }));
    QTest::mouseClick(spoiler->header(), Qt::LeftButton);
    EXPECT_TRUE(spoiler->isCollapsed());
}

TEST_F(ForumPostViewTest, ImagesAreLimitedUntilATapExpandsThem) {
    // The arg() call replaces both %1 markers, so the free image and the linked one load the same
    // picture and differ only in the link.
    render(QStringLiteral(R"(<p>Look <img src="%1"> and <a href="https://x.org/"><img src="%1"></a></p>)")
               .arg(server.url(QStringLiteral("/wide.png"))));
    auto* view = host->findChild<PostTextView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->images().size(), 2);
    ASSERT_TRUE(runUntil([&] { return view->images()[0].picture && view->images()[1].picture; }));
    EXPECT_EQ(view->images()[0].picture->size(), QSize(1280, 200));
    // An image takes one character of the document, so position + 1 is just behind it and
    // cursorRect() gives a thin rectangle at its right edge. That is why the tap below is moved
    // 100 pixels to the left: it then lands inside the 640 pixels of the image. The rectangle is
    // in viewport coordinates, as the click needs.
    const auto imageRect = [&](int index) {
        QTextCursor cursor(view->document());
        cursor.setPosition(view->images()[index].position + 1);
        return view->cursorRect(cursor);
    };
    // Selects just the image's character to read the width it is laid out with. The loaded picture
    // keeps its 1280 pixels; only this width switches between 640 and 1280.
    const auto formatWidth = [&](int index) {
        QTextCursor cursor(view->document());
        cursor.setPosition(view->images()[index].position);
        cursor.setPosition(view->images()[index].position + 1, QTextCursor::KeepAnchor);
        return cursor.charFormat().toImageFormat().width();
    };
    EXPECT_EQ(formatWidth(0), 640);
    // A tap on the image itself expands it to its own size; a second one shrinks it again.
    const QPoint onImage = imageRect(0).center() - QPoint(100, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onImage);
    ASSERT_TRUE(view->images()[0].expanded);
    EXPECT_EQ(formatWidth(0), 1280);
    view->toggleImage(0);
    EXPECT_EQ(formatWidth(0), 640);
    // A linked image never expands: its tap follows the link.
    view->toggleImage(1);
    EXPECT_FALSE(view->images()[1].expanded);
    EXPECT_FALSE(view->images()[1].expandable);
}

// Combines three extremes in one post: very deep nesting, an enormous font size and a picture
// claiming enormous dimensions. The words must survive, the font must be bounded and the picture
// must be refused.
TEST_F(ForumPostViewTest, AHostilePostRendersWithoutHarm) {
    QString deep;
    // Code that recursed once per element would go 10000 calls deep here.
    for (int i = 0; i < 10000; ++i) deep += QStringLiteral("<div>");
    deep += QStringLiteral("deep words");
    for (int i = 0; i < 10000; ++i) deep += QStringLiteral("</div>");
    deep += QStringLiteral(R"(<span style="font-size: 99999px">huge</span><img src="%1" alt="too big">)")
                .arg(server.url(QStringLiteral("/huge.png")));
    render(deep);
    QList<PostTextView*> views = host->findChildren<PostTextView*>();
    ASSERT_FALSE(views.isEmpty());
    // The post may be spread over several views, so the text is gathered from all of them and the
    // view holding the image is searched for.
    PostTextView* withImage = nullptr;
    QString all;
    for (PostTextView* view : views) {
        all += view->document()->toPlainText();
        if (!view->images().isEmpty()) withImage = view;
    }
    EXPECT_TRUE(all.contains(QLatin1String("deep words")));
    ASSERT_NE(withImage, nullptr);
    // At four bytes a pixel, 20000 by 20000 would take 1.6 GB, so the load has to end as failed,
    // with no picture stored.
    ASSERT_TRUE(runUntil([&] { return withImage->images()[0].failed; }));
    EXPECT_FALSE(withImage->images()[0].picture.has_value());
    // Every fragment is checked, not just the one asking for 99999px. A font sized in points
    // reports a pixel size of -1, which also passes.
    for (PostTextView* view : views) {
        for (QTextBlock block = view->document()->firstBlock(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                EXPECT_LE(it.fragment().charFormat().font().pixelSize(), 72);
    }
}

TEST_F(ForumPostViewTest, AVideoPlaceholderPassesItsAddressUnresolved) {
    render(QStringLiteral(R"(<iframe src="/embed/abc"></iframe>)"));
    QLabel* label = nullptr;
    for (QLabel* candidate : host->findChildren<QLabel*>())
        if (candidate->text().startsWith(QLatin1String("Embedded video"))) label = candidate;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Embedded video · /embed/abc"));
    // The tap goes to the widget two levels above the label. The address must come back exactly as
    // written in the post, relative and without a host.
    QTest::mouseClick(label->parentWidget()->parentWidget(), Qt::LeftButton);
    EXPECT_EQ(tapped, QStringList{QStringLiteral("/embed/abc")});
}
