#pragma once

// One catalog entry in the catalog's grid: picture, name, authors, a short description, the
// forum thread's statistics and tags, the game-version badge, the installed status bar and the
// download button; a right-click opens the downloads, links, enabling and a debug view.

#include "catalog/catalog_mod.h"
#include "catalog/data/forum_data_manager.h"
#include "mod_manager/version_checker.h"
#include "widgets/context_menu/context_menu.h"
#include "widgets/mod_controls/ui/download_candidate_actions.h"

#include <QFrame>

#include <optional>

class CatalogDownloadButton;
class ProviderContainer;
class QLabel;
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

    const CatalogMod& catalogMod() const { return mod_; }
    QString nameText() const;
    // Empty when the row is not shown.
    QString tagsText() const;
    QLabel* ageLabel() const { return age_; }
    QWidget* versionBadge() const { return badge_; }
    QWidget* statusBar() const { return statusBar_; }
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
    QWidget* buildStatsRow();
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
    TextHalyx* name_ = nullptr;
    TextHalyx* tags_ = nullptr;
    QLabel* age_ = nullptr;
    QWidget* badge_ = nullptr;
    QWidget* statusBar_ = nullptr;
    QColor statusBarColor_;
    QWidget* bottomRight_ = nullptr;
    CatalogDownloadButton* button_ = nullptr;
};
