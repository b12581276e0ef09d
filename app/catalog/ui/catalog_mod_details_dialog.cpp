/*
 * Puts one catalog entry into a dialog made of a ForumPostHeader and, when the summary setting is
 * off, a body with the picture and texts. rebuild() makes these pieces from mod_, the settings and
 * fullscreen_; it runs at the end of the constructor, when one of the two watched values changes
 * and after the full-screen toggle. The header's buttons act through callbacks that rebuild() sets
 * up anew with each header. showCatalogModDetailsDialog() creates and shows the dialog, which
 * deletes itself on closing.
 */
#include "catalog/ui/catalog_mod_details_dialog.h"

#include "catalog/data/catalog_mods.h"
#include "catalog/data/catalog_page_controller.h"
#include "catalog/data/download_candidates.h"
#include "catalog/ui/catalog_theme.h"
#include "catalog/ui/forum_post_dialog.h"
#include "catalog/ui/mod_image.h"
#include "halyx/settings/app_settings_notifier.h"
#include "l10n/app_localizations.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/open_web_address.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The label has no parent until the caller puts it in a layout. Plain text format keeps markup in
// a catalog text from being rendered. The opacity replaces the alpha of the theme colour instead
// of scaling it.
QLabel* bodyText(const QString& text, const HalyxThemeData& theme, TextStyleRole role, double opacity, bool italic) {
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("detailsText"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = theme.textTheme.style(role).toFont(QFont());
    font.setItalic(italic);
    label->setFont(font);
    QColor color = theme.colorScheme.onSurface;
    color.setAlphaF(float(opacity));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace

CatalogModDetailsDialog::CatalogModDetailsDialog(QWidget* context, ProviderContainer& container,
                                                 bool builtInBrowserAvailable, CatalogMod mod, CatalogOpenUrl openUrl)
    : QDialog(context), container_(container), builtInBrowserAvailable_(builtInBrowserAvailable), mod_(std::move(mod)),
      openUrl_(std::move(openUrl)), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("catalogModDetailsDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // Both listeners ignore the value they are handed, because rebuild() and body() read the
    // current values themselves.
    container_.listen(
        settingsSelector<&Settings::catalogShowDialogHeaderSummary>(), this, [this](const auto&) { rebuild(); }, false);
    container_.listen(
        effectiveCatalogAiSummaryModeProvider, this, [this](const auto&) { rebuild(); }, false);
    rebuild();
}

// Returns a widget without a parent; the scroll area in rebuild() takes ownership of it. Called
// only while the header's summary is hidden.
QWidget* CatalogModDetailsDialog::body() {
    const HalyxThemeData& theme = catalogTheme(container_, this);
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("detailsBody"));
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    auto* image = new ModImage(container_, mod_, 300, holder);
    image->setMaximumHeight(300);
    column->addWidget(image, 0, Qt::AlignLeft);
    column->addSpacing(16);
    // A missing result and an empty text both count as no author text. That flag helps decide
    // whether the AI paragraph appears, and the "no description" line is used only when there is
    // neither author text nor an AI part to show.
    const std::optional<ResolvedSummary> author = resolveAuthorText(mod_);
    const bool hasAuthorText = author && !author->text.isEmpty();
    const bool showAi =
        shouldShowAiWithAuthorText(mod_, container_.read(effectiveCatalogAiSummaryModeProvider), hasAuthorText);
    if (hasAuthorText) {
        column->addWidget(bodyText(author->text, theme, TextStyleRole::bodyMedium, 1, false));
    } else if (!showAi) {
        column->addWidget(
            bodyText(appText("catalog.card.noDescription"_msg), theme, TextStyleRole::bodyMedium, 0.6, true));
    }
    if (showAi && mod_.aiParagraph) {
        column->addSpacing(16);
        column->addWidget(bodyText(mod_.aiParagraph->trimmed(), theme, TextStyleRole::bodyMedium, 1, false));
        column->addSpacing(8);
        column->addWidget(bodyText(appText("catalog.summary.noteAi"_msg), theme, TextStyleRole::labelSmall, 0.6, true));
    }
    column->addStretch();
    return holder;
}

// The old widgets are deleted at once, not later, so a callback stored in the header must not call
// this directly. Each layout item is deleted along with its widget, since takeAt() hands the item
// over to the caller.
void CatalogModDetailsDialog::rebuild() {
    while (QLayoutItem* item = layout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Becomes null when the dialog is destroyed, so the callbacks that capture it can check
    // whether the dialog still exists.
    const QPointer<CatalogModDetailsDialog> self(this);
    const QString web = mod_.entry.getBestWebsiteUrl().value_or(QString());
    const bool showSummary = container_.read(appSettings).catalogShowDialogHeaderSummary;
    ForumPostHeader::Options options;
    options.mod = mod_;
    options.showSummary = showSummary;
    options.onToggleSummary = [this] { toggleDialogHeaderSummary(container_); };
    // Without a website address neither browser callback is set. The built-in one also needs the
    // browser to be available, and tests openUrl_ at the click because the function may be empty.
    if (!web.isEmpty()) {
        options.onOpenInBrowser = [this, web] { openWebAddress(this, web, QString()); };
        if (builtInBrowserAvailable_) {
            options.onOpenInBuiltInBrowser = [this, web] {
                if (openUrl_) openUrl_(web);
            };
        }
    }
    options.isFullscreen = fullscreen_;
    // The header that holds this callback is deleted by rebuild(), so the new build is handed to
    // rebuildOnNextTurn() after the flag is flipped.
    options.onToggleFullscreen = [self] {
        if (!self) return;
        self->fullscreen_ = !self->fullscreen_;
        rebuildOnNextTurn(self);
    };
    options.onClose = [self] {
        if (self) self->close();
    };
    container_.read(catalogPageControllerProvider);
    CatalogPageController& controller = container_.notifier(catalogPageControllerProvider);
    DownloadGroupsRequest request;
    request.catalogMod = mod_.entry;
    // The predicate tells the group builder whether the page controller has a status for a mod
    // name.
    options.downloadGroups = buildDownloadGroups(
        [&controller](const QString& name) { return controller.statusForModName(name).has_value(); }, request);
    options.onDownload = [self](const DownloadCandidate& candidate, const QString& name) {
        if (!self) return;
        DownloadSourceHint hint;
        hint.modName = name;
        executeDownloadCandidate(self, self->container_, candidate, self->openUrl_, name, hint);
    };

    auto* header = new ForumPostHeader(container_, std::move(options), this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With the summary on, the header itself becomes the scrolled content, so a long summary can
    // scroll. Otherwise it stays fixed above and only the body scrolls.
    if (showSummary) {
        // The summary takes the body's place.
        scroll->setWidget(header);
    } else {
        layout_->addWidget(header);
        scroll->setWidget(body());
    }
    layout_->addWidget(scroll, 1);
    // The header's height is added only when it sits outside the scroll area. A header of 120 over
    // a body of 500 asks for 620; a header of 700 inside the scroll area is already the content
    // height, and adding it again would count it twice.
    fitCatalogDialog(this, fullscreen_,
                     scroll->widget()->sizeHint().height() + (showSummary ? 0 : header->sizeHint().height()));
}

// The returned pointer is valid only until the dialog closes, as closing deletes it; a caller that
// keeps it longer needs a QPointer.
CatalogModDetailsDialog* showCatalogModDetailsDialog(QWidget* context, ProviderContainer& container,
                                                     bool builtInBrowserAvailable, const CatalogMod& mod,
                                                     const CatalogOpenUrl& openUrl) {
    auto* dialog = new CatalogModDetailsDialog(context, container, builtInBrowserAvailable, mod, openUrl);
    closeOnClickOutside(dialog);
    showDialog(dialog);
    return dialog;
}

#include "moc_catalog_mod_details_dialog.cpp"
