#pragma once

// A forum post's blocks as views: selectable text with links and images, lists, quotes,
// preformatted text, tables, spoilers and video placeholders. The post's HTML is never handed
// to a rich-text widget: each text is built span by span from the read blocks.

#include "catalog/forum_post_blocks.h"

#include <QFrame>
#include <QFutureWatcher>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QTextBrowser>

#include <functional>
#include <memory>
#include <optional>

class ProviderContainer;
class QVBoxLayout;
struct HalyxThemeData;

struct PostLinkHandlers {
    // An address when the pointer enters a link, none when it leaves.
    std::function<void(const std::optional<QString>&)> onLinkHover;
    std::function<void(const QString&)> onLinkTap;
};

PostTheme postThemeOf(const HalyxThemeData& theme);

// The views of a post, read and built at once.
QList<QWidget*> htmlToWidgets(ProviderContainer& container, const QString& html, QWidget* context,
                              const std::optional<QString>& baseUrl, const PostLinkHandlers& handlers);
QList<QWidget*> buildPostWidgets(ProviderContainer& container, const QList<PostBlock>& blocks,
                                 const std::shared_ptr<const HalyxThemeData>& theme, const PostLinkHandlers& handlers);

// One run of selectable text. Links report hovering and taps; images load from the web,
// limited to 640 by 480 until a tap expands them to their own size.
class PostTextView final : public QTextBrowser {
    Q_OBJECT

public:
    PostTextView(ProviderContainer& container, const QList<PostSpan>& spans, const PostTextStyle& baseStyle,
                 PostAlign align, std::shared_ptr<const HalyxThemeData> theme, PostLinkHandlers handlers,
                 QWidget* parent = nullptr);
    // Preformatted text: one font, no wrapping, scrolling sideways.
    PostTextView(ProviderContainer& container, const QString& preformatted, const PostTextStyle& style,
                 std::shared_ptr<const HalyxThemeData> theme, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(PostTextView)

    struct Image {
        QString source;
        std::optional<QString> alt;
        bool expandable = true;
        int position = -1;
        std::optional<QImage> picture;
        bool failed = false;
        bool expanded = false;
    };
    const QList<Image>& images() const { return images_; }
    const QStringList& links() const { return links_; }
    // Flips an expandable image between its limited and its own size.
    void toggleImage(int index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // An image arrived or failed.
    void imageSettled(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void setUp();
    void followDocumentSize();
    void insertSpans(QTextCursor& cursor, const QList<PostSpan>& spans, std::optional<int> linkIndex);
    void insertImage(QTextCursor& cursor, const PostSpan& span, std::optional<int> linkIndex);
    void loadImage(int index);
    void showImage(int index);
    std::optional<int> imageAt(const QPoint& point) const;
    void fitHeight();

    ProviderContainer& container_;
    std::shared_ptr<const HalyxThemeData> theme_;
    PostLinkHandlers handlers_;
    QStringList links_;
    QList<Image> images_;
    bool fitting_ = false;
};

// A collapsible box; the header's tap opens and closes it.
class SpoilerBlock final : public QFrame {
    Q_OBJECT

public:
    SpoilerBlock(const QString& title, QList<QWidget*> children, bool initiallyCollapsed, const HalyxThemeData& theme,
                 QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(SpoilerBlock)

    bool isCollapsed() const { return collapsed_; }
    QAbstractButton* header() const { return header_; }

private:
    void apply();

    QAbstractButton* header_;
    QWidget* body_;
    QColor arrowColor_;
    bool collapsed_;
};

// A post read off the UI thread and shown when its views are built.
class ForumPostView final : public QWidget {
    Q_OBJECT

public:
    ForumPostView(ProviderContainer& container, const QString& html, std::shared_ptr<const HalyxThemeData> theme,
                  std::optional<QString> baseUrl, PostLinkHandlers handlers, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ForumPostView)

    bool isRendered() const { return rendered_; }

signals:
    void rendered();

private:
    ProviderContainer& container_;
    std::shared_ptr<const HalyxThemeData> theme_;
    PostLinkHandlers handlers_;
    QVBoxLayout* layout_;
    QFutureWatcher<QList<PostBlock>> watcher_;
    bool rendered_ = false;
};
