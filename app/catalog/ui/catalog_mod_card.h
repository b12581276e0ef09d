#pragma once

// One catalog entry in the catalog's grid: picture, name, authors, a short description, the
// forum thread's statistics and tags, the game-version badge, the installed status bar and the
// download button; a right-click opens the downloads, links, enabling and a debug view. A card
// can be bound to another entry: the grid reuses the cards that scroll out of view.

#include "catalog/catalog_mod.h"
#include "catalog/data/forum_data_manager.h"
#include "mod_manager/version_checker.h"
#include "widgets/context_menu/context_menu.h"
#include "widgets/mod_controls/ui/download_candidate_actions.h"

#include <QFrame>

#include <optional>

class CatalogDownloadButton;
class CatalogVersionBadge;
class ModImage;
class ProviderContainer;
class QLabel;
class QToolButton;
class QVBoxLayout;
class TextHalyx;

// The badge's look: the normalised version shown, the tooltip and whether it warns.
struct CatalogVersionBadgeText {
    QString shown;
    QString tooltip;
    bool mismatch = false;
};
CatalogVersionBadgeText catalogVersionBadgeText(const QString& required, const std::optional<QString>& installed);

class CatalogModCard final : public QFrame {
    Q_OBJECT

public:
    CatalogModCard(ProviderContainer& container, CatalogMod mod, CatalogOpenUrl openUrl, bool isSelected,
                   std::optional<VersionCheckComparison> updateCheck, bool builtInBrowserAvailable,
                   QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(CatalogModCard)

    // Shows another entry, as a card built for it would.
    void bind(CatalogMod mod, CatalogOpenUrl openUrl, std::optional<VersionCheckComparison> updateCheck);

    const CatalogMod& catalogMod() const { return mod_; }
    QString nameText() const;
    // Empty when the row is not shown.
    QString tagsText() const;
    // Null while the entry has no such part.
    QLabel* ageLabel() const;
    QWidget* versionBadge() const;
    QWidget* statusBar() const;
    CatalogDownloadButton* downloadButton() const { return button_; }
    bool isUpdateMuted() const { return updateMuted_; }
    // The right-click menu as it opens now.
    ContextMenu contextMenu();
    // Whether hovering shows the summary and a click opens the reader or the details; read
    // from the forum data as it is now.
    bool hasPreview() const;
    // The mod with its forum post's data when the post is known, else the mod given.
    CatalogMod previewMod() const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct StatsSegment {
        QWidget* part = nullptr;
        QLabel* icon = nullptr;
        QLabel* text = nullptr;
    };
    void buildParts();
    QWidget* buildStatsRow();
    StatsSegment buildStatsSegment(QWidget* row, const QString& icon);
    void bindStats();
    void bindCorner();
    void placeOverlays();
    QWidget* buildPreview() const;
    // The topic's first post, when it is known and not a stand-in.
    std::optional<ForumModDetails> forumPost() const;
    void setModEnabled(bool enable);
    void showDebugDialog();
    // The forum post reader when the entry's first post is known, else the details dialog.
    void openDetailsDialog();

    ProviderContainer& container_;
    CatalogMod mod_;
    CatalogOpenUrl openUrl_;
    bool isSelected_;
    std::optional<VersionCheckComparison> updateCheck_;
    bool builtInBrowserAvailable_;
    bool updateMuted_ = false;
    // Keeps the forum posts parsed while the card shows, so a click finds its post.
    ForumPostsLease postsLease_;
    ModImage* image_ = nullptr;
    TextHalyx* name_ = nullptr;
    TextHalyx* authors_ = nullptr;
    QWidget* partLine_ = nullptr;
    TextHalyx* part_ = nullptr;
    QLabel* sparkle_ = nullptr;
    TextHalyx* description_ = nullptr;
    QVBoxLayout* bottom_ = nullptr;
    QWidget* stats_ = nullptr;
    StatsSegment views_;
    StatsSegment replies_;
    StatsSegment age_;
    QToolButton* sourceCode_ = nullptr;
    QToolButton* license_ = nullptr;
    QWidget* tagsRow_ = nullptr;
    TextHalyx* tags_ = nullptr;
    CatalogVersionBadge* badge_ = nullptr;
    QWidget* statusBar_ = nullptr;
    QColor statusBarColor_;
    QWidget* bottomRight_ = nullptr;
    QWidget* bell_ = nullptr;
    CatalogDownloadButton* button_ = nullptr;
};
