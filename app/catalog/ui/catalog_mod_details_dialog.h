#pragma once

// A catalog mod without a forum post of its own: the post reader's header with the entry's
// download choices, and, with the header's summary hidden, the mod's picture and description.

#include "catalog/catalog_mod.h"
#include "widgets/mod_controls/ui/download_candidate_actions.h"

#include <QDialog>

class ProviderContainer;
class QVBoxLayout;

class CatalogModDetailsDialog final : public QDialog {
    Q_OBJECT

public:
    CatalogModDetailsDialog(QWidget* context, ProviderContainer& container, bool builtInBrowserAvailable,
                            CatalogMod mod, CatalogOpenUrl openUrl);
    Q_DISABLE_COPY_MOVE(CatalogModDetailsDialog)

    // Each details dialog starts in its own window-sized frame, whatever the last one did.
    bool isFullscreen() const { return fullscreen_; }
    // Builds the header and the body again (full screen and the summary setting change them).
    void rebuild();

private:
    QWidget* body();

    ProviderContainer& container_;
    bool builtInBrowserAvailable_;
    CatalogMod mod_;
    CatalogOpenUrl openUrl_;
    QVBoxLayout* layout_;
    bool fullscreen_ = false;
};

CatalogModDetailsDialog* showCatalogModDetailsDialog(QWidget* context, ProviderContainer& container,
                                                     bool builtInBrowserAvailable, const CatalogMod& mod,
                                                     const CatalogOpenUrl& openUrl);
