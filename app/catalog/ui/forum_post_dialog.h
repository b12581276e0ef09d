#pragma once

// The reader of a catalog mod's first forum post: a header with the mod's name, its buttons
// and its download choices, the post itself, and a bar showing the link under the pointer.
// A post link that leads to a file downloads it; any other link opens through `openUrl`.

#include "catalog/catalog_mod.h"
#include "catalog/data/download_candidates.h"
#include "catalog/forum_data.h"
#include "catalog/forum_mod_index.h"
#include "catalog/mod_repo_entry.h"
#include "widgets/mod_controls/ui/download_candidate_actions.h"

#include <QDialog>
#include <QFrame>
#include <QPointer>

#include <functional>
#include <optional>

class ForumPostView;
class ProviderContainer;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The header shared by the catalog's two mod dialogs.
class ForumPostHeader final : public QFrame {
    Q_OBJECT

public:
    struct Options {
        CatalogMod mod;
        bool showSummary = true;
        std::function<void()> onToggleSummary;
        std::function<void()> onOpenInBrowser;
        std::function<void()> onOpenInBuiltInBrowser;
        std::function<void()> onToggleFullscreen;
        bool isFullscreen = false;
        std::function<void()> onClose;
        QList<DownloadGroup> downloadGroups;
        std::function<void(const DownloadCandidate&, const QString&)> onDownload;
    };

    ForumPostHeader(ProviderContainer& container, Options options, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ForumPostHeader)

private:
    QWidget* buildButtons();
    QWidget* buildDownloadSection();
    QWidget* buildRow(const DownloadGroup& group, bool showName);
    QWidget* buildSplitButton(const QList<DownloadCandidate>& candidates, const QString& name);

    ProviderContainer& container_;
    Options options_;
};

class ForumPostDialog final : public QDialog {
    Q_OBJECT

public:
    ForumPostDialog(QWidget* context, ProviderContainer& container, bool builtInBrowserAvailable,
                    ForumModDetails details, std::optional<ForumModIndex> index, CatalogOpenUrl openUrl,
                    ModRepoEntry entry);
    Q_DISABLE_COPY_MOVE(ForumPostDialog)

    // Shared by every forum post dialog of the run: the next one opens as the last was left.
    static bool isFullscreen() { return fullscreen_; }
    static void setFullscreen(bool fullscreen) { fullscreen_ = fullscreen; }

    const std::optional<QString>& hoveredLink() const { return hoveredLink_; }
    ForumPostView* postView() const { return post_; }
    // The link probe's indicator while a tapped link is followed.
    QDialog* probeIndicator() const { return probe_; }
    void tapLink(const QString& address);
    // Builds the header and the post again (full screen and the summary setting change them).
    void rebuild();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitToWindow();
    void showHoveredLink(const std::optional<QString>& address);
    QList<DownloadGroup> downloadGroups() const;
    void download(const DownloadCandidate& candidate, const QString& name);
    std::optional<QString> topicAddress() const;

    ProviderContainer& container_;
    bool builtInBrowserAvailable_;
    ForumModDetails details_;
    std::optional<ForumModIndex> index_;
    CatalogOpenUrl openUrl_;
    ModRepoEntry entry_;
    CatalogMod mod_;
    std::optional<QString> hoveredLink_;
    QVBoxLayout* layout_;
    QScrollArea* scroll_ = nullptr;
    ForumPostView* post_ = nullptr;
    QLabel* linkBar_ = nullptr;
    QPointer<QDialog> probe_;
    static bool fullscreen_;
};

// Rebuilds the dialog on the next turn of the event loop, while it lives: the button that asks
// is part of what is rebuilt.
template <typename Dialog>
void rebuildOnNextTurn(const QPointer<Dialog>& dialog) {
    QMetaObject::invokeMethod(
        dialog,
        [dialog] {
            if (dialog) dialog->rebuild();
        },
        Qt::QueuedConnection);
}

// Shows or hides the summary in the header of both mod dialogs.
void toggleDialogHeaderSummary(ProviderContainer& container);
// A catalog dialog's frame: the window's whole area in full screen; else 24 pixels inside its
// edges, 400 to 900 pixels wide, at most 90 % of its height, and no higher than its content.
void fitCatalogDialog(QDialog* dialog, bool fullscreen, int contentHeight);

// Shows the reader of `details` and returns at once; a press outside it closes it.
ForumPostDialog* showForumPostDialog(QWidget* context, ProviderContainer& container, bool builtInBrowserAvailable,
                                     const ForumModDetails& details, const std::optional<ForumModIndex>& index,
                                     const CatalogOpenUrl& openUrl, const ModRepoEntry& entry);
