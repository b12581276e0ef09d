/*
 * Turns the HTML of a forum post into a tree of PostBlocks, whose text lies in styled PostSpans.
 * parseForumPost hands the children of the page's body to PostReader::renderNodes, which gathers
 * runs of inline nodes into paragraphs and passes other elements to renderBlock. Containers such
 * as quotes, list items and table cells call renderNodes again for their content, while inline
 * elements go through nodeToSpans, which hands a derived style down to its children. A depth
 * counter travels along both paths; beyond maxPostNesting an element is flattened to its plain
 * text, which bounds the recursion.
 */
#include "catalog/forum_post_blocks.h"

#include "utils/net/html_page.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <functional>

double postRoleFontSize(PostTextRole role) {
    switch (role) {
    case PostTextRole::bodyMedium: return 14;
    case PostTextRole::bodySmall: return 12;
    case PostTextRole::headlineSmall: return 24;
    case PostTextRole::titleLarge: return 22;
    case PostTextRole::titleMedium: return 16;
    case PostTextRole::titleSmall: return 14;
    case PostTextRole::labelLarge: return 14;
    case PostTextRole::labelMedium: return 12;
    }
    // Reached only by a value outside the enumeration; it gets the size of bodyMedium.
    return 14;
}

// Body text and the two largest headings get the regular weight 400, the smaller titles and the
// labels the medium weight 500. A new role falls into the second group unless it is listed.
int postRoleFontWeight(PostTextRole role) {
    switch (role) {
    case PostTextRole::bodyMedium:
    case PostTextRole::bodySmall:
    case PostTextRole::headlineSmall:
    case PostTextRole::titleLarge: return 400;
    default: return 500;
    }
}

PostTextStyle PostTextStyle::of(PostTextRole role) {
    PostTextStyle style;
    style.role = role;
    style.fontSize = postRoleFontSize(role);
    style.weight = postRoleFontWeight(role);
    return style;
}

// Makes a post's address absolute where it can and otherwise returns it unchanged, so the result
// may still be relative. With a base path of "/a/b.html", "c.png" becomes "/a/c.png" on the base's
// host. An address that starts with "//" is resolved too and takes the base's scheme.
QString resolvePostUrl(const QString& address, const std::optional<QString>& baseUrl) {
    if (address.startsWith(QLatin1String("http://")) || address.startsWith(QLatin1String("https://"))) return address;
    if (!baseUrl) return address;
    const QUrl base(*baseUrl, QUrl::StrictMode);
    const QUrl reference(address, QUrl::StrictMode);
    if (!base.isValid() || !reference.isValid()) return address;
    return base.resolved(reference).toString();
}

bool isSvgImageUrl(const QString& source) {
    const QUrl url(source, QUrl::StrictMode);
    // Only the path is tested for the ending, so a query does not matter: "badge.SVG?v=2" counts
    // as SVG.
    if (!url.isValid()) return false;
    // The badge service draws its badges as SVG whatever the address ends in.
    return url.path().toLower().endsWith(QLatin1String(".svg")) || url.host().contains(QLatin1String("shields.io"));
}

namespace {

// Looks for a piece of text in the whole class attribute, not for a whole class name: "sp-head" is
// also found in "sp-head clicked". An element without classes never matches.
bool hasClassText(const HtmlElement& element, QLatin1String text) {
    return element.attribute(QStringLiteral("class")).value_or(QString()).contains(text);
}

bool isHidden(const QString& tag) { return tag == QLatin1String("script") || tag == QLatin1String("style"); }

// These tags stay within the running paragraph; an element with another tag ends it and becomes a
// block of its own. Line breaks and images count as inline, so they flow with the text.
bool isInlineTag(const QString& tag) {
    static const QStringList tags{"a",   "b",  "strong", "i",    "em", "u",   "del",  "s",     "strike", "sub",
                                  "sup", "tt", "code",   "span", "br", "img", "font", "small", "big"};
    return tags.contains(tag);
}

// The text below an element, scripts and styles left out; walked without recursion, as the
// elements it is used for are the deepest of a post.
QString visibleText(const HtmlElement& element) {
    QString out;
    QList<HtmlNode> stack;
    const QList<HtmlNode> first = element.childNodes();
    // Children are pushed last to first, so that the stack yields them in document order:
    // "a<b>c</b>d" gives "acd".
    for (auto it = first.crbegin(); it != first.crend(); ++it) stack.append(*it);
    while (!stack.isEmpty()) {
        const HtmlNode node = stack.takeLast();
        if (node.kind() == HtmlNode::Kind::text) {
            out += node.textData();
        } else if (const auto child = node.element()) {
            if (isHidden(child->tagName())) continue;
            const QList<HtmlNode> nodes = child->childNodes();
            for (auto it = nodes.crbegin(); it != nodes.crend(); ++it) stack.append(*it);
        }
    }
    return out;
}

// A loose reading: once "text-align" occurs, the first of center, right and justify found anywhere
// in the style decides. Other values, left among them, give none, and the caller's fallback
// applies.
std::optional<PostAlign> textAlignFromStyle(const std::optional<QString>& style) {
    if (!style) return std::nullopt;
    const QString text = style->toLower();
    if (!text.contains(QLatin1String("text-align"))) return std::nullopt;
    if (text.contains(QLatin1String("center"))) return PostAlign::center;
    if (text.contains(QLatin1String("right"))) return PostAlign::right;
    if (text.contains(QLatin1String("justify"))) return PostAlign::justify;
    return std::nullopt;
}

// Stricter than textAlignFromStyle: the value must follow the property directly or after one
// blank, since a match here wraps a whole division in a centred column.
bool hasCenterAlign(const std::optional<QString>& style) {
    if (!style) return false;
    const QString text = style->toLower();
    return text.contains(QLatin1String("text-align: center")) || text.contains(QLatin1String("text-align:center"));
}

// Walks one post. The methods pass style, alignment and depth down as arguments, and the members
// stay as the constructor set them, so sibling elements cannot affect each other.
class PostReader {
public:
    PostReader(const PostTheme& theme, std::optional<QString> baseUrl) : theme_(theme), baseUrl_(std::move(baseUrl)) {}

    // Inline nodes wait in `pending` until a block element or the end of the list turns them into
    // one paragraph. The inherited alignment applies to these paragraphs and is passed on to the
    // nested blocks.
    QList<PostBlock> renderNodes(const QList<HtmlNode>& nodes, std::optional<PostAlign> inheritedAlign, int depth) {
        QList<PostBlock> views;
        QList<HtmlNode> pending;
        const auto flush = [&] {
            if (pending.isEmpty()) return;
            QList<PostSpan> spans = spansFromNodes(pending, PostTextStyle::of(PostTextRole::bodyMedium), depth);
            pending.clear();
            // A run can come out without spans, for example one image that has no address; it
            // makes no paragraph.
            if (spans.isEmpty()) return;
            PostBlock block;
            block.spans = std::move(spans);
            block.align = inheritedAlign.value_or(PostAlign::start);
            block.spaceAbove = block.spaceBelow = 2;
            views.append(std::move(block));
        };
        for (const HtmlNode& node : nodes) {
            if (node.kind() == HtmlNode::Kind::text) {
                if (!node.textData().trimmed().isEmpty()) pending.append(node);
                continue;
            }
            const auto element = node.element();
            if (!element) continue;
            const QString tag = element->tagName();
            if (isHidden(tag)) continue;
            if (isInlineTag(tag)) {
                pending.append(node);
                continue;
            }
            // The text before a block must be emitted first to keep the document's order: text, a
            // list and more text give three blocks in that sequence.
            flush();
            // This is where an element adds its level to the depth. The render methods then pass
            // their depth on as it is, and add to it only for elements they step over themselves,
            // such as list items.
            views.append(renderBlock(*element, inheritedAlign, depth + 1));
        }
        // Emits the inline run after the last block, or the whole content when there was no block.
        flush();
        return views;
    }

    QList<PostSpan> spansFromNodes(const QList<HtmlNode>& nodes, const PostTextStyle& style, int depth) {
        QList<PostSpan> spans;
        for (const HtmlNode& node : nodes) spans.append(nodeToSpans(node, style, depth));
        return spans;
    }

    // Going down to an element's children is what raises the depth on the inline path;
    // spansFromNodes itself stays on the same level.
    QList<PostSpan> spansOf(const HtmlElement& element, const PostTextStyle& style, int depth) {
        return spansFromNodes(element.childNodes(), style, depth + 1);
    }

private:
    static PostSpan textSpan(QString text, const PostTextStyle& style) {
        PostSpan span;
        span.text = std::move(text);
        span.style = style;
        return span;
    }

    PostSpan imageSpan(const HtmlElement& element, const QString& src, bool expandable, const PostTextStyle& style) {
        PostSpan span;
        span.kind = PostSpan::Kind::image;
        span.imageSource = resolvePostUrl(src, baseUrl_);
        span.alt = element.attribute(QStringLiteral("alt"));
        span.expandable = expandable;
        // Judged by the resolved address, since a relative one has no host to compare.
        span.svg = isSvgImageUrl(span.imageSource);
        span.style = style;
        return span;
    }

    // Returns the spans of one node: none for hidden or empty content, one for text, a break, an
    // image or a link, and the joined spans of the children for other elements.
    QList<PostSpan> nodeToSpans(const HtmlNode& node, const PostTextStyle& style, int depth) {
        if (node.kind() == HtmlNode::Kind::text) {
            const QString data = node.textData();
            if (data.isEmpty()) return {};
            return {textSpan(data, style)};
        }
        const auto element = node.element();
        if (!element) return {};
        const QString tag = element->tagName();
        if (isHidden(tag)) return {};
        // Beyond the limit the subtree is reduced to one text span in the current style; links,
        // images and inner formatting in it are lost. The test comes before the tag branches so
        // that none of them recurses further.
        if (depth > maxPostNesting) {
            const QString text = visibleText(*element);
            if (text.isEmpty()) return {};
            return {textSpan(text, style)};
        }
        if (tag == QLatin1String("br")) return {textSpan(QStringLiteral("\n"), style)};
        if (tag == QLatin1String("img")) {
            const QString src = element->attribute(QStringLiteral("src")).value_or(QString());
            if (src.isEmpty()) return {};
            return {imageSpan(*element, src, true, style)};
        }
        if (tag == QLatin1String("a")) return linkSpans(*element, style, depth);
        // Changes go to a copy, so a style ends with its element. A tag without a branch below,
        // such as "font" or a "div" inside a "b", passes the style on unchanged.
        PostTextStyle derived = style;
        if (tag == QLatin1String("strong") || tag == QLatin1String("b")) {
            derived.weight = 700;
        } else if (tag == QLatin1String("em") || tag == QLatin1String("i")) {
            derived.italic = true;
        } else if (tag == QLatin1String("u")) {
            derived.underline = true;
        } else if (tag == QLatin1String("del") || tag == QLatin1String("s") || tag == QLatin1String("strike")) {
            derived.lineThrough = true;
        } else if (tag == QLatin1String("sub") || tag == QLatin1String("sup")) {
            // Each level shrinks the text to 80 percent but not below the minimum: 14 becomes
            // 11.2, and a nested one 8.96 if the minimum allows it.
            derived.fontSize = std::max(minPostFontSize, style.fontSize * 0.8);
        } else if (tag == QLatin1String("tt") || tag == QLatin1String("code")) {
            derived.font = PostFontFamily{QStringLiteral("monospace"), {}};
        } else if (tag == QLatin1String("span")) {
            derived = spanStyle(*element, style);
        }
        return spansOf(*element, derived, depth);
    }

    // Applies a span's underline class and inline style on top of the inherited style. A
    // declaration that does not parse leaves the inherited value in place.
    PostTextStyle spanStyle(const HtmlElement& element, const PostTextStyle& style) const {
        PostTextStyle result = style;
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        // The class list is split and compared by whole names here; a plain text search would also
        // hit longer names that begin with "bbc_u".
        if (element.attribute(QStringLiteral("class"))
                .value_or(QString())
                .split(blanks)
                .contains(QLatin1String("bbc_u"))) {
            result.underline = true;
        }
        const QString inlineStyle = element.attribute(QStringLiteral("style")).value_or(QString());
        if (inlineStyle.isEmpty()) return result;
        const QHash<QString, QString> declarations = parseInlineStyle(inlineStyle);
        if (const auto size = declarations.constFind(QStringLiteral("font-size")); size != declarations.constEnd()) {
            // The inherited size is passed along as the reference for the parser.
            if (const auto parsed = parseFontSize(*size, result.fontSize)) result.fontSize = *parsed;
        }
        if (const auto colour = declarations.constFind(QStringLiteral("color")); colour != declarations.constEnd()) {
            // The post's colour is not used as it stands: it is first fitted to the theme.
            if (const auto parsed = parseCssColor(*colour)) result.color = contrastSafeColor(theme_, *parsed);
        }
        if (const auto family = declarations.constFind(QStringLiteral("font-family"));
            family != declarations.constEnd()) {
            if (auto font = resolvePostFont(*family)) result.font = std::move(font);
        }
        return result;
    }

    // True for direct "img" children with nothing but blank text between them. An image wrapped in
    // another element makes it false, and so does a link without any content.
    static bool containsOnlyImages(const HtmlElement& element) {
        bool anyImage = false;
        for (const HtmlNode& node : element.childNodes()) {
            if (node.kind() == HtmlNode::Kind::text) {
                if (!node.textData().trimmed().isEmpty()) return false;
            } else if (const auto child = node.element()) {
                if (child->tagName() != QLatin1String("img")) return false;
                anyImage = true;
            }
        }
        return anyImage;
    }

    QList<PostSpan> linkSpans(const HtmlElement& element, const PostTextStyle& style, int depth) {
        const QString href = element.attribute(QStringLiteral("href")).value_or(QString());
        // A link without a target or to a place within the page becomes ordinary content in the
        // surrounding style.
        if (href.isEmpty() || href.startsWith(QLatin1Char('#'))) return spansOf(element, style, depth);
        PostSpan link;
        link.kind = PostSpan::Kind::link;
        // For a link span, `text` holds the target address; what the reader sees is in `children`.
        link.text = resolvePostUrl(href, baseUrl_);
        if (containsOnlyImages(element)) {
            link.linkedImages = true;
            link.style = style;
            for (const HtmlElement& child : element.children()) {
                const QString src = child.attribute(QStringLiteral("src")).value_or(QString());
                // Images of such a link are not expandable, unlike an image that nodeToSpans meets
                // by itself.
                if (!src.isEmpty()) link.children.append(imageSpan(child, src, false, style));
            }
            // None of the images had an address, so there is nothing to show and the link is left
            // out.
            if (link.children.isEmpty()) return {};
            return {link};
        }
        PostTextStyle linkStyle = style;
        linkStyle.color = theme_.primary;
        linkStyle.underline = true;
        // Strike-through from outside the link is cleared, but as the children derive from this
        // style, a "del" inside the link sets it again. In the same way, bold or a smaller size
        // from outside stays.
        linkStyle.lineThrough = false;
        link.style = linkStyle;
        link.children = spansOf(element, linkStyle, depth);
        return {link};
    }

    // Builds the block of a paragraph or heading. The content is read as spans throughout, so a
    // block element nested in it adds its text but no block of its own.
    PostBlock inlineText(const HtmlElement& element, const PostTextStyle& base, std::optional<PostAlign> textAlign,
                         int above, int below, int depth) {
        PostBlock block;
        block.spans = spansOf(element, base, depth);
        block.spaceAbove = above;
        block.spaceBelow = below;
        block.baseStyle = base;
        if (block.spans.isEmpty()) {
            // An empty paragraph still yields a block with its spacing, so blank lines made of
            // empty paragraphs keep their height.
            block.kind = PostBlock::Kind::emptyBox;
            return block;
        }
        // Consulted only when the caller passes no alignment.
        if (!textAlign) textAlign = textAlignFromStyle(element.attribute(QStringLiteral("style")));
        block.align = textAlign.value_or(PostAlign::start);
        return block;
    }

    // Turns one block element into blocks. An element may give none, one or several, as a plain
    // container dissolves into its children.
    QList<PostBlock> renderBlock(const HtmlElement& element, std::optional<PostAlign> inheritedAlign, int depth) {
        const QString tag = element.tagName();
        if (depth > maxPostNesting) {
            const QString text = visibleText(element);
            if (text.trimmed().isEmpty()) return {};
            PostBlock block;
            block.spans = {textSpan(text, PostTextStyle::of(PostTextRole::bodyMedium))};
            block.align = inheritedAlign.value_or(PostAlign::start);
            block.spaceAbove = block.spaceBelow = 2;
            return {block};
        }
        // The element's own alignment wins over the inherited one.
        std::optional<PostAlign> ownAlign = textAlignFromStyle(element.attribute(QStringLiteral("style")));
        if (!ownAlign) ownAlign = inheritedAlign;
        const bool isDiv = tag == QLatin1String("div");
        // Must come before the general "div" branch, which would spread the spoiler's title and
        // body out as ordinary content.
        if (isDiv && hasClassText(element, QLatin1String("sp-wrap"))) return {spoiler(element, depth)};
        if (tag == QLatin1String("p")) {
            return {inlineText(element, PostTextStyle::of(PostTextRole::bodyMedium), ownAlign, 4, 4, depth)};
        }
        if (isDiv) return division(element, ownAlign, depth);
        static const QRegularExpression heading(QStringLiteral("^h([1-6])$"));
        if (const auto match = heading.match(tag); match.hasMatch()) {
            // Indexed by heading level minus one, and the pattern admits only 1 to 6. "h3" takes
            // roles[2], titleMedium, with size 16 and weight 500.
            static constexpr PostTextRole roles[] = {PostTextRole::headlineSmall, PostTextRole::titleLarge,
                                                     PostTextRole::titleMedium,   PostTextRole::titleSmall,
                                                     PostTextRole::labelLarge,    PostTextRole::labelMedium};
            // Without a passed alignment, inlineText uses the heading's own style or else start;
            // an inherited alignment does not reach headings.
            return {inlineText(element, PostTextStyle::of(roles[match.captured(1).toInt() - 1]), std::nullopt, 6, 4,
                               depth)};
        }
        if (tag == QLatin1String("ul") || tag == QLatin1String("ol")) {
            return {list(element, tag == QLatin1String("ol"), depth)};
        }
        if (tag == QLatin1String("blockquote")) {
            PostBlock quote;
            quote.kind = PostBlock::Kind::quote;
            // Quotes begin with no inherited alignment, as do list items, table cells and spoiler
            // bodies.
            quote.children = renderNodes(element.childNodes(), std::nullopt, depth);
            quote.spaceAbove = quote.spaceBelow = 4;
            return {quote};
        }
        if (tag == QLatin1String("pre")) {
            PostBlock pre;
            pre.kind = PostBlock::Kind::pre;
            // Takes the text nodes unaltered, so line breaks and indentation survive while inner
            // markup is dropped.
            pre.text = visibleText(element);
            pre.baseStyle = PostTextStyle::of(PostTextRole::bodySmall);
            pre.baseStyle.font = PostFontFamily{QStringLiteral("monospace"), {}};
            pre.spaceAbove = pre.spaceBelow = 4;
            return {pre};
        }
        if (tag == QLatin1String("hr")) {
            PostBlock rule;
            rule.kind = PostBlock::Kind::rule;
            rule.spaceAbove = rule.spaceBelow = 4;
            return {rule};
        }
        if (tag == QLatin1String("table")) return {table(element, depth)};
        if (tag == QLatin1String("iframe")) {
            const QString src = element.attribute(QStringLiteral("src")).value_or(QString());
            if (src.isEmpty()) return {};
            PostBlock video;
            video.kind = PostBlock::Kind::video;
            video.address = src;
            const QUrl url(src, QUrl::StrictMode);
            // The label is the host when there is one. A relative address such as "/embed/1" has
            // none and is shown whole.
            video.text = url.isValid() && !url.host().isEmpty() ? url.host() : src;
            video.spaceAbove = video.spaceBelow = 6;
            return {video};
        }
        // An element without a branch of its own, such as "section", leaves no block; its children
        // take its place.
        return renderNodes(element.childNodes(), ownAlign, depth);
    }

    // Handles a plain "div". Centring by the attribute or the style overrides the other alignment
    // for the content and also wraps the result in a column; otherwise the children are returned
    // without a wrapper.
    QList<PostBlock> division(const HtmlElement& element, std::optional<PostAlign> ownAlign, int depth) {
        const bool centred =
            element.attribute(QStringLiteral("align")).value_or(QString()).toLower() == QLatin1String("center") ||
            hasCenterAlign(element.attribute(QStringLiteral("style")));
        QList<PostBlock> views =
            renderNodes(element.childNodes(), centred ? std::optional(PostAlign::center) : ownAlign, depth);
        // An empty centred division gives nothing, so no column with mere spacing appears.
        if (views.isEmpty() || !centred) return views;
        PostBlock column;
        column.kind = PostBlock::Kind::centredColumn;
        column.children = std::move(views);
        column.spaceAbove = column.spaceBelow = 2;
        return {column};
    }

    PostBlock list(const HtmlElement& element, bool numbered, int depth) {
        PostBlock block;
        block.kind = PostBlock::Kind::list;
        block.numbered = numbered;
        block.spaceAbove = block.spaceBelow = 4;
        int number = 0;
        for (const HtmlElement& child : element.children()) {
            // Only direct "li" children make items, and the counter moves only for them, so the
            // numbers run 1, 2, 3 without gaps.
            if (child.tagName() != QLatin1String("li")) continue;
            PostBlock item;
            item.kind = PostBlock::Kind::listItem;
            item.text = numbered ? QStringLiteral("%1.").arg(++number) : QStringLiteral("•");
            // The extra level stands for the "li" element, which this method steps over.
            item.children = renderNodes(child.childNodes(), std::nullopt, depth + 1);
            item.spaceAbove = item.spaceBelow = 1;
            block.children.append(std::move(item));
        }
        return block;
    }

    // Works in two passes: the rows are collected first to learn the widest one, then each row is
    // built with that many cells. A table nested in a cell is not entered by the first pass; it is
    // rendered as content of its cell.
    PostBlock table(const HtmlElement& element, int depth) {
        QList<QList<HtmlElement>> rows;
        int columns = 0;
        // Row groups nest at any depth; the walk is bounded by the same nesting limit.
        const std::function<void(const HtmlElement&, int)> collectRows = [&](const HtmlElement& parent, int level) {
            if (level > maxPostNesting) return;
            for (const HtmlElement& child : parent.children()) {
                const QString tag = child.tagName();
                if (tag == QLatin1String("tr")) {
                    QList<HtmlElement> cells;
                    for (const HtmlElement& cell : child.children()) {
                        if (cell.tagName() == QLatin1String("td") || cell.tagName() == QLatin1String("th")) {
                            cells.append(cell);
                        }
                    }
                    // The size has to be read before the cells are moved into `rows`.
                    columns = std::max(columns, int(cells.size()));
                    rows.append(std::move(cells));
                } else if (tag == QLatin1String("tbody") || tag == QLatin1String("thead") ||
                           tag == QLatin1String("tfoot")) {
                    collectRows(child, level + 1);
                }
            }
        };
        collectRows(element, depth);
        PostBlock block;
        block.kind = PostBlock::Kind::table;
        // Covers a table without rows and one whose rows have no cells.
        if (rows.isEmpty() || columns == 0) {
            block.kind = PostBlock::Kind::emptyBox;
            return block;
        }
        block.columns = columns;
        block.spaceAbove = block.spaceBelow = 4;
        for (const QList<HtmlElement>& cells : rows) {
            PostBlock row;
            row.kind = PostBlock::Kind::tableRow;
            for (int i = 0; i < columns; ++i) {
                PostBlock cell;
                cell.kind = PostBlock::Kind::tableCell;
                // Shorter rows are padded with empty cells: with rows of two and three cells, both
                // get three and the first ends in an empty one. The depth grows by two for the row
                // and the cell.
                if (i < cells.size()) cell.children = renderNodes(cells[i].childNodes(), std::nullopt, depth + 2);
                row.children.append(std::move(cell));
            }
            block.children.append(std::move(row));
        }
        return block;
    }

    // Reads a spoiler from its direct children: the head gives the title, the body the content. A
    // child that matches both class texts counts as the head, and with several bodies the last one
    // is used.
    PostBlock spoiler(const HtmlElement& element, int depth) {
        PostBlock block;
        block.kind = PostBlock::Kind::spoiler;
        block.spaceAbove = block.spaceBelow = 4;
        std::optional<HtmlElement> body;
        for (const HtmlElement& child : element.children()) {
            if (hasClassText(child, QLatin1String("sp-head"))) {
                const QString title = visibleText(child).trimmed();
                // A blank head leaves the block's default text in place.
                if (!title.isEmpty()) block.text = title;
            } else if (hasClassText(child, QLatin1String("sp-body"))) {
                body = child;
            }
        }
        // A spoiler starts open only if it has a body and that body is not marked "folded".
        block.initiallyCollapsed = !body || hasClassText(*body, QLatin1String("folded"));
        if (body) {
            QList<HtmlNode> nodes;
            for (const HtmlNode& node : body->childNodes()) {
                const auto child = node.element();
                // The foot is left out of the content; only direct children of the body are tested
                // for it.
                if (child && hasClassText(*child, QLatin1String("sp-foot"))) continue;
                nodes.append(node);
            }
            block.children = renderNodes(nodes, std::nullopt, depth + 1);
        }
        return block;
    }

    // Held by reference, so the theme must outlive the reader; parseForumPost keeps the reader
    // only for the length of its call.
    const PostTheme& theme_;
    std::optional<QString> baseUrl_;
};

}  // namespace

// Gives an empty list for empty text and for a page without a body. Without a base address,
// relative links and images keep their relative form.
QList<PostBlock> parseForumPost(const QString& html, const PostTheme& theme, const std::optional<QString>& baseUrl) {
    if (html.isEmpty()) return {};
    const HtmlPage page(html);
    const auto body = page.body();
    if (!body) return {};
    PostReader reader(theme, baseUrl);
    return reader.renderNodes(body->childNodes(), std::nullopt, 0);
}
