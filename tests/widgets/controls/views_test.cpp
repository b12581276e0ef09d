/*
 * Checks small controls by the geometry, text and pixels they produce. Layout tests show a widget
 * and compare child positions mapped into it, while drawing tests grab or render into an image and
 * look at chosen pixels. Where a window is needed, controlsShowWindow puts it up first, and clicks
 * go through controlsClick. Child widgets are handed to the control under test, which takes them
 * into its own widget tree.
 */
#include "controls_test_support.h"
#include "widgets/controls/expansion_tile.h"
#include "widgets/controls/labelled_rows.h"
#include "widgets/controls/painted_views.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QVBoxLayout>

TEST(SettingsGroupTest, TitleThenChildrenIndented) {
    auto* child = new QLabel(QStringLiteral("child"));
    SettingsGroup group(QStringLiteral("<b>Group</b>"), {child});
    group.resize(400, 200);
    group.show();
    // The positions below are only settled once the group is shown and its layout has run.
    ASSERT_TRUE(runUntil([&] { return group.isVisible(); }));
    EXPECT_EQ(group.titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(group.contentsMargins(), QMargins());
    // 8 inside on the left, then 24 more for the children.
    EXPECT_EQ(group.titleLabel()->mapTo(&group, QPoint()).x(), 8);
    // Both positions are mapped into the group, so nesting inside inner containers does not
    // matter: 8 + 24 = 32 from the group's left edge.
    EXPECT_EQ(child->mapTo(&group, QPoint()).x(), 8 + 24);
    EXPECT_GT(child->mapTo(&group, QPoint()).y(), group.titleLabel()->mapTo(&group, QPoint()).y());
    EXPECT_EQ(SettingsGroup::subsection({}, QStringLiteral("Sub"))->layout()->spacing(), 4);
}

TEST(SimpleDataRowTest, MarkupInTheValueStaysText) {
    SimpleDataRow row(QStringLiteral("Name: "), QStringLiteral("<i>Nexerelin</i> & co"));
    EXPECT_TRUE(row.textInteractionFlags() & Qt::TextSelectableByMouse);
    // The row's text is HTML, so comparing it directly would tie the test to one way of escaping.
    // Passing it through a document gives what a reader sees: the tags and the ampersand have to
    // come out as plain characters.
    QTextDocument document;
    document.setHtml(row.text());
    EXPECT_EQ(document.toPlainText(), QStringLiteral("Name: <i>Nexerelin</i> & co"));
}

TEST(TextWithIconTest, LeadingTextTrailingInOrderWithEightBeforeTheTrailing) {
    TextWithIcon::Options options;
    options.text = QStringLiteral("Installed");
    options.leading = new QLabel(QStringLiteral("L"));
    options.trailing = new QLabel(QStringLiteral("T"));
    TextWithIcon row(options);
    row.show();
    ASSERT_TRUE(runUntil([&] { return row.isVisible(); }));
    QWidget* text = row.textWidget();
    EXPECT_LT(options.leading->mapTo(&row, QPoint()).x(), text->mapTo(&row, QPoint()).x());
    // An exact distance, not just an order: a text starting at 20 and 60 wide would put the
    // trailing widget at 20 + 60 + 8 = 88.
    EXPECT_EQ(options.trailing->mapTo(&row, QPoint()).x(), text->mapTo(&row, QPoint()).x() + text->width() + 8);
}

TEST(StrokeTextTest, DrawsAnOutlineAroundAWhiteFill) {
    QFont font;
    font.setPixelSize(40);
    font.setBold(true);
    StrokeText text(QStringLiteral("S"), 3, Qt::black, font);
    text.resize(text.sizeHint());
    const QImage shot = text.grab().toImage();
    bool white = false;
    bool black = false;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor colour = shot.pixelColor(x, y);
            // Only fully opaque pixels count, because smoothed edges are partly transparent.
            // Lightness is 255 for pure white alone and 0 for pure black alone, so a grey blend
            // satisfies neither check.
            white = white || (colour.alpha() == 255 && colour.lightness() == 255);
            black = black || (colour.alpha() == 255 && colour.lightness() == 0);
        }
    }
    EXPECT_TRUE(white);
    EXPECT_TRUE(black);
}

TEST(SvgImageIconTest, TintsTheShapeWithTheGivenColour) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("square.svg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect x="0" y="0" width="5" height="10" fill="black"/></svg>)");
    // Closed before the icon is made, so the buffered bytes are in the file when it is read.
    file.close();
    SvgImageIcon icon(path, QSize(20, 20), QColor(Qt::red));
    ASSERT_TRUE(icon.isValid());
    const QImage image = icon.rendered();
    EXPECT_EQ(image.size(), QSize(20, 20));
    // The rectangle fills the left half of a 10 by 10 drawing. At 20 by 20 it covers x from 0 to
    // 9, so x = 4 is inside it and x = 15 is in the empty half. The source fill is black, so red
    // can only come from the tint.
    EXPECT_EQ(image.pixelColor(4, 10), QColor(Qt::red));
    // Outside the shape nothing is drawn.
    EXPECT_EQ(qAlpha(image.pixel(15, 10)), 0);
}

TEST(BlurTest, TheGlowReachesBeyondTheSharpChild) {
    QWidget window;
    window.setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* block = new QWidget;
    block->setFixedSize(20, 20);
    block->setAutoFillBackground(true);
    QPalette palette = block->palette();
    palette.setColor(QPalette::Window, Qt::white);
    block->setPalette(palette);
    auto* holder = new QWidget;
    auto* inner = new QVBoxLayout(holder);
    // Leaves 10 pixels free around the block inside the blurred widget, which gives the glow room
    // to spread.
    inner->setContentsMargins(10, 10, 10, 10);
    inner->addWidget(block);
    auto* blur = new Blur(holder, 5, 5, 1);
    layout->addWidget(blur);
    ASSERT_TRUE(controlsShowWindow(window));
    QImage shot(blur->size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps the blur's own background out of the
    // transparent image, so any alpha found beside the block comes from the effect.
    blur->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    // 3 outside the block's edge: only the glow is there.
    const QPoint outside = block->mapTo(blur, QPoint(-3, 10));
    EXPECT_GT(qAlpha(shot.pixel(outside)), 0);
    // An alpha strictly between 0 and 255 tells a soft glow from both empty space and a solid copy
    // of the block.
    EXPECT_LT(qAlpha(shot.pixel(outside)), 255);

    // Once drawn, the glow is not made again and again: the blur stops asking to be painted.
    int paints = 0;
    // Returning false passes each event on, so the blur still paints as usual while being counted.
    struct ControlsPaintCounter : QObject {
        int* count;
        explicit ControlsPaintCounter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++*count;
            return false;
        }
    } counter(&paints);
    blur->installEventFilter(&counter);
    runFor(std::chrono::milliseconds(200));
    // One paint is allowed, since a repaint may still be pending when the counter is installed. A
    // blur that asked for another paint from within its own would go well past one in 200 ms.
    EXPECT_LE(paints, 1);
}

TEST(DenseButtonTest, CompactButtonsAreAtLeastThirtyHigh) {
    QPushButton button(QStringLiteral("Go"));
    denseButton(&button);
    EXPECT_EQ(button.minimumHeight(), 30);
    // A dynamic property is visible to style sheet selectors, so it has to be set along with the
    // height.
    EXPECT_TRUE(button.property("halyxDense").toBool());
}

TEST(ExpansionTileTest, TheHeaderOpensAndClosesTheChildren) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* child = new QLabel(QStringLiteral("inside"));
    QList<bool> changes;
    HalyxExpansionTile::Options options;
    options.title = QStringLiteral("More");
    // The tile takes the label into its widget tree, while the test keeps its pointer to watch its
    // visibility.
    options.children = {child};
    options.onExpansionChanged = [&](bool expanded) { changes << expanded; };
    auto* tile = new HalyxExpansionTile(options);
    layout->addWidget(tile);
    ASSERT_TRUE(controlsShowWindow(window));
    EXPECT_FALSE(child->isVisible());
    controlsClick(tile->header());
    EXPECT_TRUE(child->isVisible());
    controlsClick(tile->header());
    EXPECT_FALSE(child->isVisible());
    // Exactly one call per click, with the new state: opening gives true and closing gives false.
    // A call made during construction would show up as an extra entry.
    EXPECT_EQ(changes, (QList<bool>{true, false}));
}
