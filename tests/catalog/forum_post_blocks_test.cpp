/*
 * Parses forum HTML into blocks and spans and compares the result as compact text. describePost
 * runs parseForumPost with the dark theme, then describeBlocks and describeSpans walk the tree
 * recursively and write a short code for each node, so an expected string shows nesting, order and
 * alignment at once. Styles beyond the four flag letters, such as colour, font and size, are not
 * in that text, so the tests that need them read the spans directly.
 */
#include "catalog/forum_post_blocks.h"

#include <gtest/gtest.h>

namespace {

const PostTheme darkPostTheme{QColor(0x12, 0x12, 0x12), QColor(Qt::white), QColor(0xE0, 0xE0, 0xE0),
                              QColor(0x80, 0xC0, 0xFF)};

// Declared ahead because a link span holds child spans, so describeSpan and describeSpans call
// each other.
QString describeSpans(const QList<PostSpan>& spans);

// Flags come before the quoted text in the fixed order b, i, u, x, so bold italic "bi" reads
// bi"bi". Links and images drop their own flags; a link shows those of its children instead.
QString describeSpan(const PostSpan& span) {
    QString flags;
    if (span.style.weight >= 700) flags += QLatin1Char('b');
    if (span.style.italic) flags += QLatin1Char('i');
    if (span.style.underline) flags += QLatin1Char('u');
    if (span.style.lineThrough) flags += QLatin1Char('x');
    switch (span.kind) {
    case PostSpan::Kind::text: return flags + QLatin1Char('"') + span.text + QLatin1Char('"');
    case PostSpan::Kind::image:
        // One arg() call with several strings fills the markers in a single pass. Chained calls
        // would take a "%20" in an address for another marker.
        return QStringLiteral("img(%1%2%3)")
            .arg(span.imageSource, span.expandable ? QString() : QStringLiteral(",fixed"),
                 span.svg ? QStringLiteral(",svg") : QString());
    case PostSpan::Kind::link: return QStringLiteral("a(%1)[%2]").arg(span.text, describeSpans(span.children));
    }
    return {};
}

QString describeSpans(const QList<PostSpan>& spans) {
    QStringList parts;
    for (const PostSpan& span : spans) parts << describeSpan(span);
    return parts.join(QLatin1Char(' '));
}

QString describeBlocks(const QList<PostBlock>& blocks);

QString describeBlock(const PostBlock& block) {
    // Indexed by the numeric value of block.align, so the order here must follow the enumeration:
    // default, centre, right, justified. A new alignment needs a new entry, or the lookup runs
    // past the end.
    static const char* alignNames[] = {"", ":c", ":r", ":j"};
    const QString children = QLatin1Char('{') + describeBlocks(block.children) + QLatin1Char('}');
    // Space above and below is written for empty boxes and lists alone; a change of spacing on
    // other kinds does not show up in these strings.
    const QString space = QStringLiteral("%1/%2").arg(block.spaceAbove).arg(block.spaceBelow);
    switch (block.kind) {
    case PostBlock::Kind::paragraph:
        return QStringLiteral("P%1[%2]").arg(QLatin1String(alignNames[int(block.align)]), describeSpans(block.spans));
    case PostBlock::Kind::emptyBox: return QStringLiteral("E") + space;
    case PostBlock::Kind::centredColumn: return QStringLiteral("C") + children;
    case PostBlock::Kind::list:
        return (block.numbered ? QStringLiteral("OL") : QStringLiteral("UL")) + space + children;
    case PostBlock::Kind::listItem: return block.text + children;
    case PostBlock::Kind::quote: return QStringLiteral("Q") + children;
    case PostBlock::Kind::pre: return QStringLiteral("PRE\"%1\"").arg(block.text);
    case PostBlock::Kind::rule: return QStringLiteral("HR");
    // The children are appended after arg() has run, so a percent sign in their text cannot be
    // taken for a marker.
    case PostBlock::Kind::table: return QStringLiteral("T%1").arg(block.columns) + children;
    case PostBlock::Kind::tableRow: return QStringLiteral("TR") + children;
    case PostBlock::Kind::tableCell: return QStringLiteral("TD") + children;
    case PostBlock::Kind::video: return QStringLiteral("V(%1|%2)").arg(block.text, block.address);
    case PostBlock::Kind::spoiler:
        return QStringLiteral("S(%1%2)").arg(block.text,
                                             block.initiallyCollapsed ? QStringLiteral(",closed") : QString()) +
               children;
    }
    return {};
}

QString describeBlocks(const QList<PostBlock>& blocks) {
    QStringList parts;
    for (const PostBlock& block : blocks) parts << describeBlock(block);
    return parts.join(QLatin1Char(' '));
}

// Without a base the parser gets no base address at all, and relative addresses come out as
// written.
QString describePost(const char* html, const char* base = nullptr) {
    std::optional<QString> baseUrl;
    if (base) baseUrl = QString::fromUtf8(base);
    return describeBlocks(parseForumPost(QString::fromUtf8(html), darkPostTheme, baseUrl));
}

struct PostCase {
    const char* html;
    const char* blocks;
};

// The HTML is printed on a mismatch, because the cases share one line and would otherwise be hard
// to tell apart.
void expectPosts(std::initializer_list<PostCase> cases) {
    for (const PostCase& c : cases) EXPECT_EQ(describePost(c.html), QString::fromUtf8(c.blocks)) << c.html;
}

}  // namespace

TEST(ForumPostBlocks, WhiteSpaceBetweenAndInsideInlineRuns) {
    // A lone space between top-level inline elements is dropped, but inside a paragraph it is kept
    // as a span of its own. Spaces and newlines within a longer text come through uncollapsed, and
    // a br becomes a newline span.
    expectPosts({
        {"<b>Bold</b> <i>Italic</i>", R"(P[b"Bold" i"Italic"])"},
        {"<p><b>Bold</b> <i>Italic</i></p>", R"(P[b"Bold" " " i"Italic"])"},
        {"<b>x</b>\nWords  and   spaces", "P[b\"x\" \"\nWords  and   spaces\"]"},
        {"<p>a<br>b</p>", "P[\"a\" \"\n\" \"b\"]"},
        {"", ""},
        {"   \n  ", ""},
    });
}

TEST(ForumPostBlocks, AlignmentOfDivisionsParagraphsAndHeadings) {
    // The align attribute works on a div but not on a paragraph, where the style counts. A centred
    // div yields a column and centres its text, yet a heading inside keeps its own alignment. With
    // two spaces after "text-align:" the text is still centred, but no column is made.
    expectPosts({
        {R"(<p align="center">x</p>)", R"(P["x"])"},
        {R"(<div ALIGN="Center">x</div>)", R"(C{P:c["x"]})"},
        {R"(<div style="text-align:center"><p>x</p>y</div>)", R"(C{P:c["x"] P:c["y"]})"},
        {R"(<div style="text-align:  center"><p>x</p>y</div>)", R"(P:c["x"] P:c["y"])"},
        {R"(<div align="center"><h2>Title</h2></div>)", R"(C{P["Title"]})"},
        {R"(<h3 style="text-align: right">T</h3>)", R"(P:r["T"])"},
        {R"(<p style="text-align: justify">j</p><p style="text-align: left">l</p>)", R"(P:j["j"] P["l"])"},
        {R"(<center>c</center>)", R"(P["c"])"},
    });
}

TEST(ForumPostBlocks, ListsQuotesPreformattedTextAndRules) {
    // Text directly inside a list, such as "loose", is dropped and does not disturb the numbering.
    // Preformatted text loses its tags but keeps its white space. An empty paragraph or heading
    // leaves a spacing box, an empty div leaves nothing, and an unknown tag lets its content
    // through.
    expectPosts({
        {"<ol><li>one</li>loose<li>two</li></ol>", R"(OL4/4{1.{P["one"]} 2.{P["two"]}})"},
        {"<ul><li>a<ul><li>b</li></ul></li></ul>", R"(UL4/4{•{P["a"] UL4/4{•{P["b"]}}}})"},
        {"<ul></ul>", "UL4/4{}"},
        {"<blockquote>said</blockquote><blockquote></blockquote>", R"(Q{P["said"]} Q{})"},
        {"<pre>a  <b>b</b>\n c</pre>", "PRE\"a  b\n c\""},
        {"<hr>", "HR"},
        {"<p></p><h1></h1><div></div>", "E4/4 E6/4"},
        {"<marquee>still</marquee>", R"(P["still"])"},
    });
}

TEST(ForumPostBlocks, TablesTakeTheWidestRowAndFillMissingCells) {
    // The first row sets three columns, so the row with one cell gains two empty ones and the row
    // with two gains one. In the second case the paragraph is not in a cell: it lands before the
    // table, and the table without cells shrinks to a box with no spacing.
    expectPosts({
        {"<table><tr><td>a</td><td>b</td><td>c</td></tr><tr><th>d</th></tr><tr><td>e</td><td>f</td></tr></table>",
         R"(T3{TR{TD{P["a"]} TD{P["b"]} TD{P["c"]}} TR{TD{P["d"]} TD{} TD{}} TR{TD{P["e"]} TD{P["f"]} TD{}}})"},
        {"<table><tr></tr><tr><p>x</p></tr></table>", R"(P["x"] E0/0)"},
    });
}

TEST(ForumPostBlocks, VideosAndSpoilers) {
    // A video is labelled with its host, or with the whole address when that has no host; a frame
    // without a source disappears. A spoiler starts closed when its body is marked folded or is
    // absent. Its footer is left out, and a blank head gives an empty title.
    expectPosts({
        {R"(<iframe src="/embed/abc"></iframe>)", "V(/embed/abc|/embed/abc)"},
        {R"(<iframe src="https://www.youtube.com/embed/x"></iframe><iframe></iframe>)",
         "V(www.youtube.com|https://www.youtube.com/embed/x)"},
        {R"(<div class="sp-wrap"><div class="sp-head">   </div><div class="sp-body">in</div></div>)",
         R"(S(){P["in"]})"},
        {R"(<div class="sp-wrap"><div class="sp-head">Title</div></div>)", "S(Title,closed){}"},
        {R"(<div class="sp-wrap"><div class="sp-body folded">x<div class="sp-foot">close</div></div></div>)",
         R"(S(,closed){P["x"]})"},
    });
}

TEST(ForumPostBlocks, ScriptsStylesAndCommentsNeverShow) {
    // Removing a script, style or comment does not join its neighbours: "a" and "e" remain two
    // spans.
    expectPosts({
        {"<script>alert(1)</script><style>p{}</style><!-- note -->text", R"(P["text"])"},
        {"<p>a<script>b</script><style>c</style><!-- d -->e</p>", R"(P["a" "e"])"},
    });
}

TEST(ForumPostBlocks, LinksAndImages) {
    // A link to a fragment becomes plain text. An image alone in a link is fixed, but beside words
    // it stays expandable. Text in a link is underlined and takes a strike-through from inside the
    // link, not from around it. An image without a source vanishes, and here takes its link along,
    // while an empty link stays.
    expectPosts({
        {R"(<a href="#top">jump</a>)", R"(P["jump"])"},
        {R"(<a href="https://x.org/"><img src="https://x.org/a.png"> </a>)",
         "P[a(https://x.org/)[img(https://x.org/a.png,fixed)]]"},
        {R"(<a href="https://x.org/"><img src="https://x.org/a.png"> words</a>)",
         R"(P[a(https://x.org/)[img(https://x.org/a.png) u" words"]])"},
        {R"(<a href="https://x.org/"><img></a>)", ""},
        {R"(<a href="https://x.org/"></a>)", "P[a(https://x.org/)[]]"},
        {R"(<a href="https://x.org/">a<br>b</a>)", "P[a(https://x.org/)[u\"a\" u\"\n\" u\"b\"]]"},
        {R"(<s><a href="https://x.org/">l</a></s><a href="https://x.org/"><s>l</s></a>)",
         R"(P[a(https://x.org/)[u"l"] a(https://x.org/)[ux"l"]])"},
        {R"(<img src="https://x.org/LOGO.SVG"><img src="https://img.shields.io/badge/x"><img src="rel/a.png">)",
         "P[img(https://x.org/LOGO.SVG,svg) img(https://img.shields.io/badge/x,svg) img(rel/a.png)]"},
    });
    // The leading slash replaces the whole path of the base, while "pic.png" resolves beside
    // index.php, inside /forum/.
    EXPECT_EQ(describePost(R"(<a href="/index.php?topic=2">t</a><img src="pic.png">)",
                           "https://forum.example/forum/index.php?topic=1"),
              QStringLiteral(R"(P[a(https://forum.example/index.php?topic=2)[u"t"] )"
                             R"(img(https://forum.example/forum/pic.png)])"));
}

TEST(ForumPostBlocks, StyledSpans) {
    // The class is compared word by word, so "bbc_u" is found between others but not as the start
    // of "bbc_underline".
    expectPosts({
        {R"(<span class="x bbc_u y">u</span><span class="bbc_underline">n</span>)", R"(P[u"u" "n"])"},
        {R"(<s><span class="bbc_u">both</span></s>)", R"(P[ux"both"])"},
        {R"(<b><i>bi</i></b><sub><sub>s</sub></sub>)", R"(P[bi"bi" "s"])"},
    });
    const QList<PostBlock> blocks = parseForumPost(
        QStringLiteral(R"(<span style="color: red; font-family: georgia">r</span>)"
                       R"(<span style="font-size: 150%; color: nope; font-family: Unknown; font-size: 21px">k</span>)"
                       R"(<sub><sub>s</sub></sub><code>c</code><span style="color:#000080">n</span>)"),
        darkPostTheme);
    // These size checks must stop the test, since the lines below index straight into both lists.
    ASSERT_EQ(blocks.size(), 1);
    const QList<PostSpan>& spans = blocks[0].spans;
    ASSERT_EQ(spans.size(), 5);
    EXPECT_EQ(spans[0].style.color, QColor(Qt::red));
    EXPECT_EQ(spans[0].style.font->family, QStringLiteral("Merriweather"));
    // Of two sizes the later one, 21px, wins. The unknown colour and font are left unset and do
    // not cost the span its size.
    EXPECT_EQ(spans[1].style.fontSize, 21);
    EXPECT_FALSE(spans[1].style.color.has_value());
    EXPECT_FALSE(spans[1].style.font.has_value());
    // Nested subscripts multiply: 14 * 0.8 * 0.8 = 8.96.
    EXPECT_NEAR(spans[2].style.fontSize, 14 * 0.64, 1e-9);
    EXPECT_EQ(spans[3].style.font->family, QStringLiteral("monospace"));
    // Navy is too dark against the 0x12 grey surface, so the parser swaps in the body colour.
    EXPECT_EQ(spans[4].style.color, darkPostTheme.bodyText);
}

TEST(ForumPostBlocks, HostilePostsStayBounded) {
    QString deep;
    // Alternates span and div without closing them, so inline and block handling nest in each
    // other 10000 levels deep. A walk with one call per level could exhaust the stack. The text at
    // the bottom must still arrive, and the script beside it must still be removed.
    for (int i = 0; i < 10000; ++i) deep += i % 2 ? QStringLiteral("<div>") : QStringLiteral("<span>");
    deep += QStringLiteral("core<script>hidden</script>");
    const QList<PostBlock> nested = parseForumPost(deep, darkPostTheme);
    EXPECT_TRUE(describeBlocks(nested).contains(QLatin1String("core")));
    EXPECT_FALSE(describeBlocks(nested).contains(QLatin1String("hidden")));

    QString inlineDeep;
    // The same depth with inline elements alone, which never open a block.
    for (int i = 0; i < 10000; ++i) inlineDeep += QStringLiteral("<b>");
    inlineDeep += QStringLiteral("bold");
    EXPECT_TRUE(describeBlocks(parseForumPost(inlineDeep, darkPostTheme)).contains(QLatin1String("bold")));

    const QList<PostBlock> huge =
        parseForumPost(QStringLiteral(R"(<span style="font-size: 99999px">big</span>)"), darkPostTheme);
    ASSERT_EQ(huge.size(), 1);
    EXPECT_EQ(huge[0].spans[0].style.fontSize, maxPostFontSize);
}
