#pragma once

// A forum post's HTML read into blocks of styled text, the way the post reader shows it:
// paragraphs, headings, lists, quotes, preformatted text, rules, tables, spoilers and video
// placeholders, with links, images and inline styles inside the text. Only the elements
// forum posts use are known; any other element is transparent. Reading is pure, so a post
// is read off the UI thread and only its views are built there.

#include "catalog/forum_post_style.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

// Posts nest no deeper than this; an element below it shows its text only.
inline constexpr int maxPostNesting = 64;

// The theme's text styles a post uses.
enum class PostTextRole {
    bodyMedium,
    bodySmall,
    headlineSmall,
    titleLarge,
    titleMedium,
    titleSmall,
    labelLarge,
    labelMedium
};
double postRoleFontSize(PostTextRole role);
int postRoleFontWeight(PostTextRole role);

struct PostTextStyle {
    PostTextRole role = PostTextRole::bodyMedium;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool lineThrough = false;
    double fontSize = 14;
    std::optional<PostFontFamily> font;
    // None: the role's own colour.
    std::optional<QColor> color;

    static PostTextStyle of(PostTextRole role);
    bool operator==(const PostTextStyle&) const = default;
};

struct PostSpan {
    enum class Kind { text, image, link };
    Kind kind = Kind::text;
    // A text span's text (line breaks and runs of spaces kept); a link's address.
    QString text;
    PostTextStyle style;
    // An image's address (resolved), alt text and whether a tap expands it.
    QString imageSource;
    std::optional<QString> alt;
    bool expandable = true;
    // SVG images are not loaded; a placeholder shows their alt text.
    bool svg = false;
    // A link's content; a link of images only holds just its images.
    QList<PostSpan> children;
    bool linkedImages = false;

    bool operator==(const PostSpan&) const = default;
};

enum class PostAlign { start, center, right, justify };

struct PostBlock {
    enum class Kind {
        paragraph,      // spans, baseStyle, align
        emptyBox,       // only its space above and below
        centredColumn,  // children, each centred
        list,           // children: listItem blocks; numbered
        listItem,       // text: the marker; children: the content
        quote,          // children
        pre,            // text
        rule,
        table,      // columns; children: tableRow blocks
        tableRow,   // children: tableCell blocks, exactly `columns` of them
        tableCell,  // children
        video,      // text: the label; address: the unchanged src
        spoiler,    // text: the title (empty: the localized default); children; initiallyCollapsed
    };
    Kind kind = Kind::paragraph;
    QList<PostSpan> spans;
    PostTextStyle baseStyle;
    PostAlign align = PostAlign::start;
    int spaceAbove = 0;
    int spaceBelow = 0;
    QList<PostBlock> children;
    bool numbered = false;
    int columns = 0;
    QString text;
    QString address;
    bool initiallyCollapsed = false;

    bool operator==(const PostBlock&) const = default;
};

// The post's blocks; empty for empty or unreadable HTML. Relative addresses resolve against
// `baseUrl` when given.
QList<PostBlock> parseForumPost(const QString& html, const PostTheme& theme,
                                const std::optional<QString>& baseUrl = std::nullopt);

// An address made absolute against the base (kept as written when it cannot be).
QString resolvePostUrl(const QString& address, const std::optional<QString>& baseUrl);
bool isSvgImageUrl(const QString& source);
