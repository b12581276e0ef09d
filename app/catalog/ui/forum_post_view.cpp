/*
 * Turns the HTML of a forum post into a column of Qt widgets. A post is parsed into blocks on the
 * background pool, then the blocks become widgets on the view's own thread: `buildBlocks` and
 * `buildBlock` call each other down the tree, and a paragraph ends in a text view. A text view
 * keeps link addresses and images in lists and writes just their indexes into its document, so
 * clicks, hovers and loaded pictures find their way back by index. Images arrive later, each
 * replacing its loading ring and changing the document's size, and the view then sets its own
 * height to match the text.
 */
#include "catalog/ui/forum_post_view.h"

#include "catalog/mod_image_decoding.h"
#include "catalog/ui/mod_image.h"
#include "l10n/app_localizations.h"
#include "themes/theme_conversion.h"
#include "utils/background_pool.h"
#include "utils/state/run_in_background.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/font_substitutions.h"
#include "widgets/icons/halyx_icons.h"

#include <QAbstractTextDocumentLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorotask.h>

#include <cmath>

namespace {

// An inline image is fitted into this box until the reader expands it; the width also limits the
// alt text drawn for an image that failed.
constexpr int maxInlineImageWidth = 640;
constexpr int maxInlineImageHeight = 480;
// Carries an image's index in `images_` on its character in the document, so that `imageAt` can
// get from a point back to the entry.
constexpr int imageIndexProperty = QTextFormat::UserProperty + 1;
// A link is written as this scheme and its index in `links_`: `halyx-post-link:2` stands for
// `links_[2]`. The address itself stays out of the document, so the signal handlers must look it
// up.
const QString linkScheme = QStringLiteral("halyx-post-link");
const QString imageScheme = QStringLiteral("halyx-post-image");

// Without a default case a compiler can point out a role that was added to the enum but not here.
// The return below the switch covers values outside the enum.
TextStyleRole themeRole(PostTextRole role) {
    switch (role) {
    case PostTextRole::bodyMedium: return TextStyleRole::bodyMedium;
    case PostTextRole::bodySmall: return TextStyleRole::bodySmall;
    case PostTextRole::headlineSmall: return TextStyleRole::headlineSmall;
    case PostTextRole::titleLarge: return TextStyleRole::titleLarge;
    case PostTextRole::titleMedium: return TextStyleRole::titleMedium;
    case PostTextRole::titleSmall: return TextStyleRole::titleSmall;
    case PostTextRole::labelLarge: return TextStyleRole::labelLarge;
    case PostTextRole::labelMedium: return TextStyleRole::labelMedium;
    }
    return TextStyleRole::bodyMedium;
}

QColor dividerColor(const HalyxThemeData& theme) { return theme.colorScheme.outlineVariant; }
QColor hintColor(const HalyxThemeData& theme) { return theme.colorScheme.onSurfaceVariant; }

// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with an opacity
// of 0.4 ends at 0.2.
QColor withAlpha(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// Starts from the theme's font for the role and lays the post's own size, weight and decoration
// over it. A post that names no font keeps the theme's families.
QFont fontOf(const HalyxThemeData& theme, const PostTextStyle& style) {
    QFont font = theme.textTheme.style(themeRole(style.role)).toFont(QFont());
    // Qt refuses a pixel size of zero or less, so a tiny size from a post becomes 1; 13.6 rounds
    // to 14.
    font.setPixelSize(std::max(1, int(std::lround(style.fontSize))));
    font.setWeight(QFont::Weight(std::clamp(style.weight, 100, 900)));
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    font.setStrikeOut(style.lineThrough);
    if (style.font) {
        // Generic and web families name their installed stand-ins first.
        QStringList families;
        for (const QString& family : QStringList{style.font->family} + style.font->fallbacks) {
            families << substituteFontFamily(family) << family;
        }
        // The theme's families close the list as the last resort. `removeDuplicates` keeps the
        // first of equal names, so the order of preference survives it.
        families << font.families();
        families.removeDuplicates();
        font.setFamilies(families);
        if (style.font->family == QLatin1String("monospace")) font.setStyleHint(QFont::Monospace);
        else if (style.font->family == QLatin1String("serif"))
            font.setStyleHint(QFont::Serif);
    }
    return font;
}

QTextCharFormat formatOf(const HalyxThemeData& theme, const PostTextStyle& style) {
    QTextCharFormat format;
    format.setFont(fontOf(theme, style));
    // Text without a colour of its own takes the theme's text colour.
    format.setForeground(style.color.value_or(theme.colorScheme.onSurface));
    return format;
}

Qt::Alignment alignmentOf(PostAlign align) {
    switch (align) {
    case PostAlign::start: return Qt::AlignLeft;
    case PostAlign::center: return Qt::AlignHCenter;
    case PostAlign::right: return Qt::AlignRight;
    case PostAlign::justify: return Qt::AlignJustify;
    }
    return Qt::AlignLeft;
}

// The loading ring, drawn once per colour into the image's place.
QImage loadingPicture(const QColor& color) {
    // The 16 pixel ring sits in the middle of a 40 pixel square, the same size that `insertImage`
    // reserves in the text; change both together.
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2));
    // Angles count in sixteenths of a degree, counter-clockwise from three o'clock. The arc starts
    // at the top and runs 270 degrees, which leaves the upper right quarter open.
    painter.drawArc(QRectF(12, 12, 16, 16), 90 * 16, 270 * 16);
    return image;
}

// The margin is added on both sides: a 24 pixel icon with a margin of 4 gives a 32 pixel picture.
QImage iconPicture(const QString& name, const QColor& color, int size, int margin) {
    QImage image(size + 2 * margin, size + 2 * margin, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.drawPixmap(margin, margin, halyxIconPixmap(name, color, size, 1));
    return image;
}

// Shrinks a picture into the inline limits with its proportions kept, and does not enlarge a small
// one. 2000 by 1000 is first bounded to 640 by 480 and then scaled to 640 by 320, while 100 by 50
// stays as it is.
QSize limitedSize(const QSize& natural) {
    return natural.scaled(natural.boundedTo(QSize(maxInlineImageWidth, maxInlineImageHeight)), Qt::KeepAspectRatio)
        .boundedTo(natural);
}

// A box drawn behind its children: a fill, an optional border and corners, and a bar on the left.
class PostBox final : public QWidget {
public:
    PostBox(QColor fill, std::optional<QColor> border, int radius, std::optional<QColor> bar, QWidget* parent = nullptr)
        : QWidget(parent), fill_(fill), border_(border), radius_(radius), bar_(bar) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, radius_ > 0);
        QRectF area = rect();
        if (border_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(*border_);
            painter.drawRoundedRect(area, radius_, radius_);
            area.adjust(1, 1, -1, -1);
        }
        painter.setBrush(fill_);
        painter.drawRoundedRect(area, std::max(0, radius_ - 1), std::max(0, radius_ - 1));
        if (bar_) painter.fillRect(QRectF(0, 0, 3, height()), *bar_);
    }

private:
    QColor fill_;
    std::optional<QColor> border_;
    int radius_;
    std::optional<QColor> bar_;
};

// Adds space around a view through a holder that takes ownership of it. With no space and no
// alignment the view itself comes back, so a caller can't tell from the result whether it holds
// the view or a wrapper; `centredColumn` checks for both.
QWidget* spaced(QWidget* view, int above, int below, Qt::Alignment alignment = {}) {
    if (above == 0 && below == 0 && alignment == Qt::Alignment()) return view;
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, above, 0, below);
    layout->setSpacing(0);
    layout->addWidget(view, 0, alignment);
    return holder;
}

// Stacks the views and takes ownership of them. The stretch at the end takes up spare height, so
// the views stay at the top instead of spreading out.
QWidget* column(const QList<QWidget*>& views, QWidget* parent = nullptr, int margin = 0) {
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    for (QWidget* view : views) layout->addWidget(view);
    layout->addStretch();
    return holder;
}

// Stands in for an embedded video: a play icon and a label in a box, which pass their mouse events
// up to this widget. A click hands the video's address to the same handler as a tapped link.
class VideoPlaceholder final : public QWidget {
public:
    VideoPlaceholder(const PostBlock& block, const HalyxThemeData& theme, std::function<void(const QString&)> onTap)
        : address_(block.address), onTap_(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        auto* box =
            new PostBox(withAlpha(theme.colorScheme.surfaceContainer, 0.3), dividerColor(theme), 4, std::nullopt, this);
        auto* outer = new QHBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(box);
        outer->addStretch();
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(8);
        auto* icon = new QLabel(box);
        icon->setPixmap(halyxIcon(QStringLiteral("play"), theme.colorScheme.primary, 20).pixmap(20, 20));
        row->addWidget(icon);
        label_ = new QLabel(appText("catalog.post.embeddedVideo"_msg).arg(block.text), box);
        // The label includes text from the post, so it must not be read as markup.
        label_->setTextFormat(Qt::PlainText);
        label_->setFont(theme.textTheme.style(TextStyleRole::bodyMedium).toFont(QFont()));
        row->addWidget(label_);
    }
    QLabel* label() const { return label_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The release has to land inside the widget, so sliding off before letting go cancels the
        // tap. An empty handler makes the tap do nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
            onTap_(address_);
        }
    }

private:
    QString address_;
    std::function<void(const QString&)> onTap_;
    QLabel* label_;
};

// Declared ahead because `buildBlocks` needs it and it needs `buildBlocks` for nested content.
QWidget* buildBlock(ProviderContainer& container, const PostBlock& block,
                    const std::shared_ptr<const HalyxThemeData>& theme, const PostLinkHandlers& handlers);

// The widgets come back in post order and without a parent: the caller must put them into a
// layout, or delete them. Blocks that give no widget are left out, so the result can be shorter
// than `blocks`.
QList<QWidget*> buildBlocks(ProviderContainer& container, const QList<PostBlock>& blocks,
                            const std::shared_ptr<const HalyxThemeData>& theme, const PostLinkHandlers& handlers) {
    QList<QWidget*> views;
    views.reserve(blocks.size());
    for (const PostBlock& block : blocks)
        if (QWidget* view = buildBlock(container, block, theme, handlers)) views.append(view);
    return views;
}

// Builds one block with everything nested in it. The theme is passed on as a shared pointer
// because the text views keep it and draw with it when their images settle, long after this
// returns.
QWidget* buildBlock(ProviderContainer& container, const PostBlock& block,
                    const std::shared_ptr<const HalyxThemeData>& theme, const PostLinkHandlers& handlers) {
    const HalyxThemeData& colours = *theme;
    switch (block.kind) {
    case PostBlock::Kind::paragraph:
        return spaced(new PostTextView(container, block.spans, block.baseStyle, block.align, theme, handlers),
                      block.spaceAbove, block.spaceBelow);
    case PostBlock::Kind::emptyBox: {
        auto* box = new QWidget;
        // An empty box has no content to put its two spaces around, so they add up to its height.
        box->setFixedHeight(block.spaceAbove + block.spaceBelow);
        return box;
    }
    case PostBlock::Kind::centredColumn: {
        auto* holder = new QWidget;
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, block.spaceAbove, 0, block.spaceBelow);
        layout->setSpacing(0);
        for (QWidget* view : buildBlocks(container, block.children, theme, handlers)) {
            // Text fills the width and centres its own lines; other views centre as a whole.
            const bool text = view->findChild<PostTextView*>() != nullptr || qobject_cast<PostTextView*>(view);
            layout->addWidget(view, 0, text ? Qt::Alignment() : Qt::AlignHCenter);
        }
        return holder;
    }
    case PostBlock::Kind::list: {
        // Each item is a row: its marker in a fixed 24 pixel column, a gap of 6, then its blocks.
        // Text therefore starts 30 pixels in, and a nested list moves in by another 30 as it is
        // built inside its item's column.
        auto* holder = new QWidget;
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, block.spaceAbove, 0, block.spaceBelow);
        layout->setSpacing(0);
        for (const PostBlock& item : block.children) {
            auto* row = new QWidget(holder);
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, item.spaceAbove, 0, item.spaceBelow);
            rowLayout->setSpacing(6);
            auto* marker = new QLabel(item.text, row);
            marker->setTextFormat(Qt::PlainText);
            marker->setFixedWidth(24);
            // Right alignment lines the markers up beside the text, so "9." and "10." end at the
            // same edge.
            marker->setAlignment(Qt::AlignRight | Qt::AlignTop);
            marker->setFont(fontOf(colours, PostTextStyle::of(PostTextRole::bodyMedium)));
            rowLayout->addWidget(marker, 0, Qt::AlignTop);
            rowLayout->addWidget(column(buildBlocks(container, item.children, theme, handlers), row), 1);
            layout->addWidget(row);
        }
        return holder;
    }
    case PostBlock::Kind::quote: {
        auto* box = new PostBox(withAlpha(colours.colorScheme.surfaceContainer, 0.4), std::nullopt, 0,
                                colours.colorScheme.primary);
        auto* layout = new QVBoxLayout(box);
        // The first 3 pixels on the left are the bar that `PostBox` paints; the 8 after them match
        // the margin on the right.
        layout->setContentsMargins(3 + 8, 4, 8, 4);
        layout->setSpacing(0);
        for (QWidget* view : buildBlocks(container, block.children, theme, handlers)) layout->addWidget(view);
        box->setMinimumHeight(8);
        return spaced(box, block.spaceAbove, block.spaceBelow);
    }
    case PostBlock::Kind::pre: {
        auto* box = new PostBox(colours.colorScheme.surfaceContainerHighest, std::nullopt, 4, std::nullopt);
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(8, 8, 8, 8);
        // Preformatted text uses the other constructor: one style, no links or images, and no line
        // wrapping.
        layout->addWidget(new PostTextView(container, block.text, block.baseStyle, theme, box));
        return spaced(box, block.spaceAbove, block.spaceBelow);
    }
    case PostBlock::Kind::rule: {
        auto* line = new PostBox(dividerColor(colours), std::nullopt, 0, std::nullopt);
        line->setFixedHeight(1);
        return spaced(line, block.spaceAbove, block.spaceBelow);
    }
    case PostBlock::Kind::table: {
        // The grid's gaps show the box's divider colour: hairline borders without stroking.
        auto* grid = new PostBox(dividerColor(colours), std::nullopt, 0, std::nullopt);
        auto* layout = new QGridLayout(grid);
        layout->setContentsMargins(1, 1, 1, 1);
        layout->setSpacing(1);
        // Rows and cells are read straight from the children here and do not pass through
        // `buildBlock`; just the content of a cell does.
        for (int r = 0; r < block.children.size(); ++r) {
            const PostBlock& row = block.children[r];
            for (int c = 0; c < row.children.size(); ++c) {
                auto* cell = new PostBox(colours.colorScheme.surface, std::nullopt, 0, std::nullopt, grid);
                auto* cellLayout = new QVBoxLayout(cell);
                cellLayout->setContentsMargins(4, 4, 4, 4);
                cellLayout->setSpacing(0);
                for (QWidget* view : buildBlocks(container, row.children[c].children, theme, handlers)) {
                    cellLayout->addWidget(view);
                }
                // A row is as high as its tallest cell; the stretch keeps the content of the
                // shorter ones at the top.
                cellLayout->addStretch();
                layout->addWidget(cell, r, c);
            }
        }
        // Uses the table's column count, not the length of a row, so the columns share the width
        // evenly. In a table of three columns, a row with two cells leaves its third place to the
        // box behind.
        for (int c = 0; c < block.columns; ++c) layout->setColumnStretch(c, 1);
        return spaced(grid, block.spaceAbove, block.spaceBelow);
    }
    case PostBlock::Kind::video:
        return spaced(new VideoPlaceholder(block, colours, handlers.onLinkTap), block.spaceAbove, block.spaceBelow);
    case PostBlock::Kind::spoiler:
        // The hidden content is built at once even when the spoiler starts collapsed, so its
        // images begin to load before it is opened.
        return spaced(new SpoilerBlock(block.text, buildBlocks(container, block.children, theme, handlers),
                                       block.initiallyCollapsed, colours),
                      block.spaceAbove, block.spaceBelow);
    // These parts are handled by the list or table that contains them. Met on their own they give
    // null, which `buildBlocks` drops.
    case PostBlock::Kind::listItem:
    case PostBlock::Kind::tableRow:
    case PostBlock::Kind::tableCell: break;
    }
    return nullptr;
}

}  // namespace

PostTheme postThemeOf(const HalyxThemeData& theme) {
    return {theme.colorScheme.surface, theme.colorScheme.onSurface, std::nullopt, theme.colorScheme.primary};
}

QList<QWidget*> buildPostWidgets(ProviderContainer& container, const QList<PostBlock>& blocks,
                                 const std::shared_ptr<const HalyxThemeData>& theme, const PostLinkHandlers& handlers) {
    return buildBlocks(container, blocks, theme, handlers);
}

// Parses on the calling thread and returns finished widgets, unlike `ForumPostView`, so a long
// post holds up the caller. The theme is copied from `context` at the time of the call; a later
// theme change does not reach these widgets.
QList<QWidget*> htmlToWidgets(ProviderContainer& container, const QString& html, QWidget* context,
                              const std::optional<QString>& baseUrl, const PostLinkHandlers& handlers) {
    auto theme = std::make_shared<const HalyxThemeData>(controlThemeData(context));
    return buildBlocks(container, parseForumPost(html, postThemeOf(*theme), baseUrl), theme, handlers);
}

// The order matters: `setUp` prepares the document, the spans fill `links_` and `images_`, the
// size is followed once the text is in, and loading comes last because it works on the finished
// `images_` list.
PostTextView::PostTextView(ProviderContainer& container, const QList<PostSpan>& spans, const PostTextStyle& baseStyle,
                           PostAlign align, std::shared_ptr<const HalyxThemeData> theme, PostLinkHandlers handlers,
                           QWidget* parent)
    : QTextBrowser(parent), container_(container), theme_(std::move(theme)), handlers_(std::move(handlers)) {
    setUp();
    QTextCursor cursor(document());
    QTextBlockFormat blockFormat;
    blockFormat.setAlignment(alignmentOf(align));
    cursor.setBlockFormat(blockFormat);
    cursor.setCharFormat(formatOf(*theme_, baseStyle));
    insertSpans(cursor, spans, std::nullopt);
    connect(this, &QTextBrowser::highlighted, this, [this](const QUrl& url) {
        if (!handlers_.onLinkHover) return;
        // The browser reports an empty address when the pointer leaves a link. Its scheme doesn't
        // match, the index becomes -1, and the handler gets no link, which lets it clear what it
        // was showing.
        const int index = url.scheme() == linkScheme ? url.path().toInt() : -1;
        handlers_.onLinkHover(index >= 0 && index < links_.size() ? std::optional(links_[index]) : std::nullopt);
    });
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        const int index = url.scheme() == linkScheme ? url.path().toInt() : -1;
        if (index >= 0 && index < links_.size() && handlers_.onLinkTap) handlers_.onLinkTap(links_[index]);
    });
    followDocumentSize();
    for (int i = 0; i < images_.size(); ++i) loadImage(i);
}

// Shows text as it stands, with long lines scrolling sideways instead of wrapping. It has no link
// handlers, and `images_` stays empty.
PostTextView::PostTextView(ProviderContainer& container, const QString& preformatted, const PostTextStyle& style,
                           std::shared_ptr<const HalyxThemeData> theme, QWidget* parent)
    : QTextBrowser(parent), container_(container), theme_(std::move(theme)) {
    setUp();
    setLineWrapMode(QTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QTextCursor cursor(document());
    cursor.insertText(preformatted, formatOf(*theme_, style));
    followDocumentSize();
}

void PostTextView::setUp() {
    setFrameShape(QFrame::NoFrame);
    // Keeps the browser from trying to load an internal link address as a new document.
    // `anchorClicked` still fires, and the handler connected in the constructor decides what a
    // click does.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // The view is made as high as its text by `fitHeight`, so there is nothing to scroll
    // vertically inside it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    // Without the document's default margin the text lines up with the blocks around it, and the
    // document's height is that of the text alone.
    document()->setDocumentMargin(0);
    // Text from a post is never read as markup, and never names resources.
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
}

void PostTextView::followDocumentSize() {
    // Only once the text is in: every insertion would otherwise lay the document out again.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fitHeight(); });
}

// Writes the spans at the cursor and follows links into their children. `linkIndex` is the link
// around these spans, or none; in nested links the innermost one wins, as each link passes its own
// index down.
void PostTextView::insertSpans(QTextCursor& cursor, const QList<PostSpan>& spans, std::optional<int> linkIndex) {
    for (const PostSpan& span : spans) {
        switch (span.kind) {
        case PostSpan::Kind::text: {
            QTextCharFormat format = formatOf(*theme_, span.style);
            if (linkIndex) {
                format.setAnchor(true);
                format.setAnchorHref(QStringLiteral("%1:%2").arg(linkScheme).arg(*linkIndex));
            }
            cursor.insertText(span.text, format);
            break;
        }
        case PostSpan::Kind::image: insertImage(cursor, span, linkIndex); break;
        case PostSpan::Kind::link: {
            // For a link span, `text` is the address and the children are what the reader sees.
            // The address is stored before the children are written, so a link nested among them
            // gets the next index.
            const int index = int(links_.size());
            links_.append(span.text);
            insertSpans(cursor, span.children, index);
            break;
        }
        }
    }
}

// Reserves one character for the picture, with the loading ring in it, and records where it is.
// `loadImage` fetches the real picture later.
void PostTextView::insertImage(QTextCursor& cursor, const PostSpan& span, std::optional<int> linkIndex) {
    // An expandable image inside a text link keeps its own tap: it is not part of the link.
    const bool linked = linkIndex && !span.expandable;
    // An SVG is shown as a small text label with its alt text, or a fixed wording if that is
    // empty. It returns before `images_` is touched, so nothing is fetched for it.
    if (span.svg) {
        const QString alt = span.alt.value_or(QString());
        QTextCharFormat format = formatOf(*theme_, PostTextStyle::of(PostTextRole::labelMedium));
        format.setForeground(hintColor(*theme_));
        format.setBackground(theme_->colorScheme.surfaceContainerHighest);
        if (linked) {
            format.setAnchor(true);
            format.setAnchorHref(QStringLiteral("%1:%2").arg(linkScheme).arg(*linkIndex));
        }
        cursor.insertText(QStringLiteral(" %1 ").arg(alt.isEmpty() ? QStringLiteral("SVG Image") : alt), format);
        return;
    }
    const int index = int(images_.size());
    Image image;
    image.source = span.imageSource;
    image.alt = span.alt;
    image.expandable = span.expandable;
    // The image takes exactly one character at this position. `showImage` relies on that, so once
    // the text is in, nothing may be inserted or removed before an image.
    image.position = cursor.position();
    images_.append(image);
    const QUrl name(QStringLiteral("%1:%2").arg(imageScheme).arg(index));
    document()->addResource(QTextDocument::ImageResource, name, loadingPicture(hintColor(*theme_)));
    QTextImageFormat format;
    format.setName(name.toString());
    format.setWidth(40);
    format.setHeight(40);
    format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    format.setProperty(imageIndexProperty, index);
    if (linked) {
        format.setAnchor(true);
        format.setAnchorHref(QStringLiteral("%1:%2").arg(linkScheme).arg(*linkIndex));
    }
    cursor.insertImage(format);
}

// Fetches and decodes one picture without blocking, then shows it or its fallback. It returns at
// the first wait, and the images of a view settle in no fixed order.
void PostTextView::loadImage(int index) {
    const QPointer<PostTextView> self(this);
    const QString source = images_[index].source;
    // The lambda takes parameters and captures nothing: parameters live in the coroutine's frame,
    // while captures would go with the temporary lambda at the end of this statement. The
    // container is held by reference and must outlive the load.
    [](QPointer<PostTextView> view, ProviderContainer& container, QString address, int at) -> QCoro::Task<> {
        auto fetching = fetchModImageBytes(container, address);
        const std::optional<QByteArray> bytes = co_await fetching;
        // The dialog may have been closed or rebuilt during the wait. The pointer is then null,
        // and the view's members must not be touched; the same check follows the decoding.
        if (!view) co_return;
        std::optional<QImage> decoded;
        if (bytes) {
            auto decoding = runInBackground([data = *bytes] { return decodeModImage(data, std::nullopt); });
            decoded = co_await decoding;
        }
        if (!view) co_return;
        view->images_[at].picture = decoded;
        // A failed fetch and a failed decoding end alike, without a picture. `imageSettled` is
        // sent in both cases, so a listener can count on one signal per load while the view lives.
        view->images_[at].failed = !decoded;
        view->showImage(at);
        emit view->imageSettled(at);
    }(self, container_, source, index);
}

void PostTextView::showImage(int index) {
    Image& image = images_[index];
    const QUrl name(QStringLiteral("%1:%2").arg(imageScheme).arg(index));
    QSize shown;
    QTextImageFormat format;
    if (image.picture) {
        document()->addResource(QTextDocument::ImageResource, name, *image.picture);
        // An expanded image is shown at its natural size, even if that is wider than the view;
        // `fitHeight` then makes room for a scroll bar.
        shown = image.expanded ? image.picture->size() : limitedSize(image.picture->size());
    } else {
        const QString alt = image.alt.value_or(QString());
        QImage fallback;
        if (!alt.isEmpty()) {
            QFont font = fontOf(*theme_, PostTextStyle::of(PostTextRole::bodySmall));
            font.setItalic(true);
            const QFontMetrics metrics(font);
            // The alt text gets 2 pixels above and 2 below, so a font 16 pixels high gives a
            // picture of 20. Text wider than the inline limit is cut with an ellipsis.
            const QSize size(std::min(metrics.horizontalAdvance(alt), maxInlineImageWidth), metrics.height() + 4);
            fallback = QImage(size, QImage::Format_ARGB32_Premultiplied);
            fallback.fill(Qt::transparent);
            // The painter ends with this block, before the finished picture is handed to the
            // document.
            QPainter painter(&fallback);
            painter.setFont(font);
            painter.setPen(hintColor(*theme_));
            painter.drawText(QRect(QPoint(0, 2), QSize(size.width(), metrics.height())), Qt::AlignLeft,
                             metrics.elidedText(alt, Qt::ElideRight, size.width()));
        } else {
            fallback =
                iconPicture(QStringLiteral("broken-image"), withAlpha(theme_->colorScheme.onSurface, 0.38), 24, 4);
        }
        document()->addResource(QTextDocument::ImageResource, name, fallback);
        shown = fallback.size();
    }
    QTextCursor cursor(document());
    cursor.setPosition(image.position);
    cursor.setPosition(image.position + 1, QTextCursor::KeepAnchor);
    // Starting from the format already on the character keeps its name, index and link; a fresh
    // format would lose them, and with them the image's clicks.
    format = cursor.charFormat().toImageFormat();
    format.setWidth(shown.width());
    format.setHeight(shown.height());
    cursor.setCharFormat(format);
    fitHeight();
}

void PostTextView::toggleImage(int index) {
    // An image that is still loading or has failed has no picture to resize, so the toggle leaves
    // it alone.
    if (index < 0 || index >= images_.size() || !images_[index].expandable || !images_[index].picture) return;
    images_[index].expanded = !images_[index].expanded;
    showImage(index);
}

// Gives the index of the image under a point of the viewport, or none. The scroll offsets turn the
// point into document coordinates, which matters when a wide image has been scrolled sideways.
std::optional<int> PostTextView::imageAt(const QPoint& point) const {
    const QPointF inDocument = point + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const int position = document()->documentLayout()->hitTest(inDocument, Qt::ExactHit);
    if (position < 0) return std::nullopt;
    // A hit is a position between characters and can fall on either side of an image. For an image
    // at 5 it may be 5 or 6, so both the character after the hit and the one before it are tried.
    for (const int at : {position, position - 1}) {
        if (at < 0) continue;
        QTextCursor cursor(const_cast<QTextDocument*>(document()));
        cursor.setPosition(at);
        cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
        const QTextCharFormat format = cursor.charFormat();
        if (format.isImageFormat() && format.hasProperty(imageIndexProperty)) {
            return format.property(imageIndexProperty).toInt();
        }
    }
    return std::nullopt;
}

void PostTextView::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go after selecting text must not toggle an image that happens to lie under the
    // pointer.
    if (event->button() == Qt::LeftButton && !textCursor().hasSelection()) {
        // An expandable image takes the click for itself, so the browser does not see the release.
        // Any other image goes on to the browser, which opens its link if it has one.
        if (const auto index = imageAt(event->position().toPoint()); index && images_[*index].expandable) {
            toggleImage(*index);
            event->accept();
            return;
        }
    }
    QTextBrowser::mouseReleaseEvent(event);
}

void PostTextView::mouseMoveEvent(QMouseEvent* event) {
    // The browser sets its own cursor for text and links, so it has to run first; the resize
    // cursor then replaces that over an expandable image.
    QTextBrowser::mouseMoveEvent(event);
    if (const auto index = imageAt(event->position().toPoint());
        index && images_[*index].expandable && images_[*index].picture) {
        viewport()->setCursor(images_[*index].expanded ? Qt::SizeBDiagCursor : Qt::SizeFDiagCursor);
    }
}

void PostTextView::resizeEvent(QResizeEvent* event) {
    QTextBrowser::resizeEvent(event);
    // A new width wraps the lines differently and so changes the height the text needs.
    fitHeight();
}

void PostTextView::fitHeight() {
    // Setting the text width changes the document's size, and setting the height resizes the view.
    // Both lead back here, and this flag stops the recursion.
    if (fitting_) return;
    fitting_ = true;
    if (lineWrapMode() != QTextEdit::NoWrap) document()->setTextWidth(viewport()->width());
    int height = int(std::ceil(document()->size().height()));
    // A wide image or an unwrapped line brings up the horizontal scroll bar, which would cover the
    // last line without extra height. The 1 pixel of tolerance keeps rounding from counting as
    // overflow.
    if (document()->idealWidth() > viewport()->width() + 1 || lineWrapMode() == QTextEdit::NoWrap) {
        if (document()->size().width() > viewport()->width() + 1) height += horizontalScrollBar()->sizeHint().height();
    }
    if (this->height() != height) setFixedHeight(std::max(height, 1));
    fitting_ = false;
}

QSize PostTextView::sizeHint() const {
    return {QTextBrowser::sizeHint().width(), int(std::ceil(document()->size().height()))};
}

// Lets a layout make the view narrower than the browser's default minimum, so the text wraps
// instead of widening the whole post.
QSize PostTextView::minimumSizeHint() const { return {0, 0}; }

// A header button that folds its content away. The children pass to the body column, which owns
// them from then on.
SpoilerBlock::SpoilerBlock(const QString& title, QList<QWidget*> children, bool initiallyCollapsed,
                           const HalyxThemeData& theme, QWidget* parent)
    : QFrame(parent), arrowColor_(theme.colorScheme.onSurface), collapsed_(initiallyCollapsed) {
    auto* box = new PostBox(Qt::transparent, dividerColor(theme), 4, std::nullopt, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    auto* header = new QToolButton(box);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setAutoRaise(true);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    header->setText(title.isEmpty() ? appText("catalog.post.spoiler"_msg) : title);
    header->setFont(theme.textTheme.style(TextStyleRole::labelLarge).toFont(QFont()));
    header->setCursor(Qt::PointingHandCursor);
    header_ = header;
    layout->addWidget(header);
    body_ = column(children, box, 8);
    layout->addWidget(body_);
    connect(header, &QToolButton::clicked, this, [this] {
        collapsed_ = !collapsed_;
        apply();
    });
    // Sets the first icon and visibility from `initiallyCollapsed`; later calls come from the
    // header's clicks.
    apply();
}

// The one place that turns `collapsed_` into what is seen. A hidden body takes no room in the
// layout, so a collapsed spoiler shrinks to its header.
void SpoilerBlock::apply() {
    header_->setIcon(
        halyxIcon(collapsed_ ? QStringLiteral("expand-more") : QStringLiteral("expand-less"), arrowColor_, 16));
    body_->setVisible(!collapsed_);
}

// Returns before the post is parsed, so the view starts empty and `rendered` tells when its
// widgets exist. Their images may still be loading then.
ForumPostView::ForumPostView(ProviderContainer& container, const QString& html,
                             std::shared_ptr<const HalyxThemeData> theme, std::optional<QString> baseUrl,
                             PostLinkHandlers handlers, QWidget* parent)
    : QWidget(parent), container_(container), theme_(std::move(theme)), handlers_(std::move(handlers)),
      layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // Connected before the future is set, so that even a parse that ends at once is noticed. The
    // slot runs on the thread of the view, where widgets have to be created.
    connect(&watcher_, &QFutureWatcher<QList<PostBlock>>::finished, this, [this] {
        for (QWidget* view : buildBlocks(container_, watcher_.result(), theme_, handlers_)) layout_->addWidget(view);
        // Set before the signal, so a slot that asks the view already sees it as rendered.
        rendered_ = true;
        emit rendered();
    });
    // The task holds its own copies of the text, colours and base address and does not refer to
    // the view, which may therefore be destroyed while the parse is still running.
    watcher_.setFuture(QtConcurrent::run(&backgroundPool(), [html, postTheme = postThemeOf(*theme_), baseUrl] {
        return parseForumPost(html, postTheme, baseUrl);
    }));
}

#include "moc_forum_post_view.cpp"
