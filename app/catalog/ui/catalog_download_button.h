#pragma once

// The action in a catalog card's corner: a pill for an installed mod without a pending update,
// else a download button that installs, updates or opens the download page, or a menu of
// equal downloads. A running download of the entry shows in the button.

#include "catalog/data/catalog_download_state.h"
#include "widgets/mod_controls/ui/download_candidate_actions.h"

#include <QPointer>
#include <QWidget>

class ContextMenuRoute;
struct HalyxThemeData;
class ModDownloadButton;
class ProviderContainer;

// The buttons' looks in the theme, set on each button.
QString catalogButtonStyleSheet(const HalyxThemeData& theme);

class CatalogDownloadButton final : public QWidget {
    Q_OBJECT

public:
    CatalogDownloadButton(ProviderContainer& container, const ModRepoEntry& entry,
                          const std::optional<Mod>& installedMod,
                          const std::optional<VersionCheckComparison>& updateCheck, CatalogOpenUrl openUrl,
                          const std::optional<ForumLlmMod>& llmMod, bool updateMuted, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(CatalogDownloadButton)

    const CatalogDownloadChoice& choice() const { return choice_; }
    // The button; null while the pill shows.
    ModDownloadButton* button() const { return button_; }
    QString label() const { return label_; }
    QString tooltipText() const { return tooltip_; }
    ContextMenuRoute* openedMenu() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void press();
    void run(const DownloadCandidate& candidate);
    void toggleMenu();

    ProviderContainer& container_;
    ModRepoEntry entry_;
    std::optional<VersionCheckComparison> updateCheck_;
    CatalogOpenUrl openUrl_;
    CatalogDownloadChoice choice_;
    QString label_;
    QString tooltip_;
    QColor background_;
    QColor foreground_;
    QString icon_;
    ModDownloadButton* button_ = nullptr;
    QPointer<ContextMenuRoute> menu_;
};
