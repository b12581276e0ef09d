/*
 * Shows one forum thread's post in a dialog: a header with the mod's summary or title and its
 * downloads, the post below it, and a bar with the address of the hovered link. rebuild() discards
 * all of that and makes it again when the summary setting or fullscreen changes, so what must
 * survive is kept in the dialog's own fields. The header and the post hold callbacks into the
 * dialog, which does the downloading, opening and closing. A tapped link is first probed: a file
 * goes to the download confirmation, anything else to openUrl_. The size follows the content
 * within the parent's window.
 */
#include "catalog/ui/forum_post_dialog.h"

#include "catalog/data/catalog_matching.h"
#include "catalog/data/catalog_mods.h"
#include "catalog/data/catalog_page_controller.h"
#include "catalog/ui/catalog_mod_summary.h"
#include "catalog/ui/catalog_theme.h"
#include "catalog/ui/forum_post_view.h"
#include "halyx/downloads/download_engine.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/http_client_provider.h"
#include "l10n/app_localizations.h"
#include "utils/logging.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/controls/progress_indicators.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/mod_controls/ui/mod_download_button.h"
#include "widgets/open_web_address.h"
#include "widgets/tooltip/text_halyx.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

// One value shared by all these dialogs, so a post opened later starts in the mode the last toggle
// left.
bool ForumPostDialog::fullscreen_ = false;

namespace {

// Scales the alpha the colour already has instead of replacing it: 0.5 dimmed by 0.7 gives 0.35.
QColor dimmed(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QFont styleFont(const HalyxThemeData& theme, TextStyleRole role) { return theme.textTheme.style(role).toFont(QFont()); }

// A QLabel guesses by default whether its text is rich text. Names come from catalog data, so the
// format is fixed and angle brackets in a name appear as typed.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* caption(const QString& text, const HalyxThemeData& theme, QWidget* parent) {
    auto* label = plainLabel(text, parent);
    QFont font = styleFont(theme, TextStyleRole::labelSmall);
    font.setItalic(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, dimmed(theme.colorScheme.onSurface, 0.7));
    label->setPalette(palette);
    return label;
}

// The required mark wins over the role, so a required add-on is tagged as required. No value means
// that the group needs no tag, which buildDownloadSection() also uses to recognise the main mod.
std::optional<QString> roleTag(const DownloadGroup& group) {
    if (group.isRequired) return appText("catalog.post.roleRequired"_msg);
    if (group.role == LlmModRole::addon) return appText("catalog.post.roleAddon"_msg);
    if (group.role == LlmModRole::separate) return appText("catalog.post.roleSeparate"_msg);
    return std::nullopt;
}

// The colour is fixed in the icon when the button is made, so a button has to be built again to
// take on another one. An empty onClick leaves a button that does nothing.
QToolButton* iconButton(const QString& icon, const QString& tip, const QColor& color, const QString& name,
                        std::function<void()> onClick, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(halyxIcon(icon, color, 20));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    QObject::connect(button, &QToolButton::clicked, button, [onClick = std::move(onClick)] {
        if (onClick) onClick();
    });
    return button;
}

// The probe's ring: it cannot be dismissed, only closed by the probe itself.
class ProbeIndicator final : public QDialog {
public:
    explicit ProbeIndicator(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
        setObjectName(QStringLiteral("linkProbeIndicator"));
        setModal(true);
        setAttribute(Qt::WA_TranslucentBackground);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* ring = new ThemedCircularProgressIndicator(std::nullopt, 3, std::nullopt, Qt::SquareCap, this);
        ring->setFixedSize(48, 48);
        layout->addWidget(ring, 0, Qt::AlignCenter);
    }
    void finish() {
        // Must be set before close(), because closeEvent() refuses to close while it is false.
        finished_ = true;
        close();
    }
    // Escape arrives here and not in closeEvent(), so both ways out need the check.
    void reject() override {
        if (finished_) QDialog::reject();
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        if (!finished_) event->ignore();
    }

private:
    bool finished_ = false;
};

}  // namespace

// The buttons sit in the summary's widget when the summary is shown and beside the title
// otherwise. options_ is filled before anything is built, because the build methods read it and
// the buttons' callbacks call into it later.
ForumPostHeader::ForumPostHeader(ProviderContainer& container, Options options, QWidget* parent)
    : QFrame(parent), container_(container), options_(std::move(options)) {
    setObjectName(QStringLiteral("forumPostHeader"));
    const HalyxThemeData& theme = catalogTheme(container_, this);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, dimmed(theme.colorScheme.surfaceContainer, 0.6));
    setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);

    if (options_.showSummary) {
        layout->addWidget(
            new CatalogModSummary(container_, options_.mod, ModSummaryConfig::full(), buildButtons(), this));
    } else {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* title = new TextHalyx(options_.mod.name.isEmpty() ? QStringLiteral("???") : options_.mod.name, this);
        title->setObjectName(QStringLiteral("forumPostTitle"));
        QFont titleFont = styleFont(theme, TextStyleRole::titleLarge);
        titleFont.setBold(true);
        title->setFont(titleFont);
        row->addWidget(title, 1);
        row->addWidget(buildButtons());
        layout->addLayout(row);
    }
    // buildDownloadSection() takes the first group without checking, so an empty list has to be
    // stopped here.
    if (!options_.downloadGroups.isEmpty()) layout->addWidget(buildDownloadSection());
}

// The two browser buttons exist only when their callback was given; the summary, fullscreen and
// close buttons are there in every case. The first and the fullscreen button show what a click
// would do, not the present state: a visible summary gets the collapse icon.
QWidget* ForumPostHeader::buildButtons() {
    const QColor color = catalogTheme(container_, this).colorScheme.onSurface;
    auto* holder = new QWidget(this);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(iconButton(
        options_.showSummary ? QStringLiteral("assets/images/icon-collapse.svg")
                             : QStringLiteral("assets/images/icon-expand.svg"),
        options_.showSummary ? appText("catalog.post.hideSummary"_msg) : appText("catalog.post.showSummary"_msg), color,
        QStringLiteral("summaryToggle"), options_.onToggleSummary, holder));
    if (options_.onOpenInBuiltInBrowser) {
        row->addWidget(iconButton(QStringLiteral("assets/images/icon-web.svg"), appText("catalog.post.openBuiltIn"_msg),
                                  color, QStringLiteral("openInBuiltInBrowser"), options_.onOpenInBuiltInBrowser,
                                  holder));
    }
    if (options_.onOpenInBrowser) {
        row->addWidget(iconButton(QStringLiteral("open-in-new"), appText("catalog.post.openBrowser"_msg), color,
                                  QStringLiteral("openInBrowser"), options_.onOpenInBrowser, holder));
    }
    row->addWidget(iconButton(
        options_.isFullscreen ? QStringLiteral("fullscreen-exit") : QStringLiteral("fullscreen"),
        options_.isFullscreen ? appText("catalog.post.exitFullscreen"_msg) : appText("catalog.post.fullscreen"_msg),
        color, QStringLiteral("fullscreenToggle"), options_.onToggleFullscreen, holder));
    row->addWidget(iconButton(QStringLiteral("close"), appText("catalog.post.close"_msg), color,
                              QStringLiteral("closeButton"), options_.onClose, holder));
    return holder;
}

QWidget* ForumPostHeader::buildDownloadSection() {
    const HalyxThemeData& theme = catalogTheme(container_, this);
    auto* section = new QWidget(this);
    section->setObjectName(QStringLiteral("downloadSection"));
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(caption(appText("catalog.post.downloads"_msg), theme, section));
    const DownloadGroup& first = options_.downloadGroups.first();
    // The viewed main mod's name is the dialog's own title.
    layout->addWidget(buildRow(first, !(first.isViewedMod && !roleTag(first))));
    if (options_.downloadGroups.size() > 1) {
        layout->addWidget(caption(appText("catalog.post.alsoInThread"_msg), theme, section));
        for (qsizetype i = 1; i < options_.downloadGroups.size(); ++i) {
            layout->addWidget(buildRow(options_.downloadGroups[i], true));
        }
    }
    return section;
}

// Builds one group's line: the install button, then name, tag and a second line of dependencies.
// The name handed to the download is the first one present of group.name, group.displayName and
// the dialog's mod name, and so can differ from the name on screen, which is displayName.
QWidget* ForumPostHeader::buildRow(const DownloadGroup& group, bool showName) {
    const HalyxThemeData& theme = catalogTheme(container_, this);
    const QString name = group.name.value_or(group.displayName.value_or(options_.mod.name));
    auto* holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("downloadRow"));
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(buildSplitButton(group.candidates, name));
    column->addLayout(row);
    // A group without a display name gets the button alone; the tag and the dependency line are
    // left out as well.
    if (!group.displayName) {
        row->addStretch();
        return holder;
    }
    if (showName) {
        auto* label = new TextHalyx(*group.displayName, holder);
        label->setObjectName(QStringLiteral("downloadGroupName"));
        QFont font = styleFont(theme, TextStyleRole::labelLarge);
        font.setBold(true);
        label->setFont(font);
        row->addWidget(label);
    }
    if (const auto tag = roleTag(group)) {
        auto* label = plainLabel(*tag, holder);
        label->setObjectName(QStringLiteral("roleTag"));
        label->setFont(styleFont(theme, TextStyleRole::labelSmall));
        label->setContentsMargins(6, 1, 6, 1);
        label->setAutoFillBackground(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, theme.colorScheme.secondaryContainer);
        palette.setColor(QPalette::WindowText, theme.colorScheme.onSecondaryContainer);
        label->setPalette(palette);
        row->addWidget(label);
    }
    row->addStretch();
    // An install link brings its own dependencies.
    if (!group.primaryIsInstallLink && !group.dependencies.isEmpty()) {
        auto* line = new QWidget(holder);
        line->setObjectName(QStringLiteral("dependencyLine"));
        auto* lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        lineLayout->setSpacing(6);
        const QColor dim = dimmed(theme.colorScheme.onSurface, 0.7);
        const auto small = [&](QLabel* label) {
            label->setFont(styleFont(theme, TextStyleRole::labelSmall));
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, dim);
            label->setPalette(palette);
            return label;
        };
        lineLayout->addWidget(small(plainLabel(appText("catalog.post.alsoNeeds"_msg), line)));
        for (const DependencyStatus& dependency : group.dependencies) {
            auto* item = small(plainLabel(dependency.name, line));
            const QString tip = dependency.isInstalled ? appText("catalog.post.alreadyInstalled"_msg)
                                                       : appText("catalog.post.notInstalled"_msg);
            item->setToolTip(tip);
            lineLayout->addWidget(item);
            if (dependency.isInstalled) {
                auto* check = new QLabel(line);
                check->setPixmap(halyxIcon(QStringLiteral("check"), theme.extension.success, 12).pixmap(12, 12));
                check->setToolTip(tip);
                lineLayout->addWidget(check);
            }
        }
        lineLayout->addStretch();
        column->addWidget(line);
    }
    return holder;
}

// Makes the main button and, when there is a choice, the arrow beside it. The main button acts on
// the primary candidate, or on the first one when none counts as primary; its label then offers to
// open the download page instead of installing.
QWidget* ForumPostHeader::buildSplitButton(const QList<DownloadCandidate>& candidates, const QString& name) {
    auto* holder = new QWidget(this);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // An empty holder keeps the row's structure, and candidates.first() below needs at least one
    // entry.
    if (candidates.isEmpty()) return holder;
    const std::optional<DownloadCandidate> primary = primaryCandidate(candidates);
    const DownloadCandidate shown = primary.value_or(candidates.first());
    const DownloadTarget target{std::nullopt, shown.url, name, name};
    QStringList tip{shown.label, shown.url};
    if (const QString subtitle = downloadCandidateSubtitle(shown); !subtitle.isEmpty()) tip << subtitle;
    // The button takes a QIcon but the candidate's picture comes as a widget, so the widget is
    // drawn once into a pixmap. It has no parent or layout, hence the resize by hand before the
    // grab and the delete after it.
    QWidget* iconWidget = downloadCandidateIconWidget(container_, shown, nullptr);
    iconWidget->resize(iconWidget->sizeHint());
    const QIcon icon(iconWidget->grab());
    delete iconWidget;
    ModDownloadButtonOptions options;
    options.label = primary ? appText("catalog.post.install"_msg) : appText("catalog.post.openDownloadPage"_msg);
    options.idleIcon = icon;
    options.variant = ModDownloadButtonVariant::elevated;
    options.tooltipText = tip.join(QLatin1Char('\n'));
    options.spinnerSize = 20;
    // Without a primary candidate the click just opens a page, so the button is told not to mark a
    // download as pending.
    options.marksPending = primary.has_value();
    options.onPressed = [this, shown, name] {
        if (options_.onDownload) options_.onDownload(shown, name);
    };
    auto* button = new ModDownloadButton(container_, target, std::move(options), holder);
    button->setObjectName(QStringLiteral("downloadMainButton"));
    row->addWidget(button);
    // With a single candidate the menu would repeat the main button.
    if (candidates.size() >= 2) {
        const QColor color = catalogTheme(container_, this).colorScheme.onSurface;
        // Remembers the open menu from one click to the next. The pointer is shared because the
        // click handler is called as a const object and could not change a plain copy; the
        // QPointer inside turns null when the menu is destroyed in some other way.
        auto menu = std::make_shared<QPointer<ContextMenuRoute>>();
        QToolButton* arrow = nullptr;
        arrow = iconButton(
            QStringLiteral("arrow-drop-down"), appText("catalog.post.otherOptions"_msg), color,
            QStringLiteral("downloadMenuButton"),
            [this, candidates, target, name, menu, holder] {
                // A click while the menu is open closes it and opens no second one.
                if (*menu) {
                    (*menu)->close();
                    *menu = nullptr;
                    return;
                }
                ContextMenu entries;
                for (const DownloadCandidate& candidate : candidates) {
                    // The entries share the target made from the main button's candidate,
                    // whichever of them is chosen. The menu is not part of the header and a
                    // rebuild may delete the header while it is open, so each entry checks the
                    // guard before it touches options_.
                    entries.entries.append(std::make_shared<DownloadCandidateMenuItem>(
                        container_, candidate, target, [this, candidate, name, guard = QPointer(this)] {
                            if (guard && options_.onDownload) options_.onDownload(candidate, name);
                        }));
                }
                // The lower left corner of the buttons in the coordinates of their window: a
                // holder at 100, 40 that is 32 tall puts the menu at 100, 72.
                entries.position = QPointF(holder->mapTo(holder->window(), QPoint(0, holder->height())));
                *menu = openContextMenu(holder, std::move(entries), {}, &container_);
            },
            holder);
        row->addWidget(arrow);
    }
    return holder;
}

// layout_ is created in the initialiser list, as the first rebuild() already empties and fills it.
ForumPostDialog::ForumPostDialog(QWidget* context, ProviderContainer& container, bool builtInBrowserAvailable,
                                 ForumModDetails details, std::optional<ForumModIndex> index, CatalogOpenUrl openUrl,
                                 ModRepoEntry entry)
    : QDialog(context), container_(container), builtInBrowserAvailable_(builtInBrowserAvailable),
      details_(std::move(details)), index_(std::move(index)), openUrl_(std::move(openUrl)), entry_(std::move(entry)),
      layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("forumPostDialog"));
    // The dialog deletes itself once closed, which is why the callbacks made in rebuild() and the
    // probe hold guarded pointers to it.
    setAttribute(Qt::WA_DeleteOnClose);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // Gathered once, so a later rebuild() shows the same mod data, while the download groups are
    // worked out again each time.
    mod_ = gatherCatalogMod(index_, container_.read(catalogLinksProvider).modForEntry(entry_), entry_, details_);
    // Listening to this one setting keeps other settings changes from rebuilding the post.
    container_.listen(
        settingsSelector<&Settings::catalogShowDialogHeaderSummary>(), this, [this](const auto&) { rebuild(); }, false);
    // The dialog sizes itself by its parent's window and so has to hear when that window is
    // resized; see eventFilter().
    if (QWidget* window = context ? context->window() : nullptr) window->installEventFilter(this);
    rebuild();
}

// A missing index and an empty address both give no value, and the browser buttons then do nothing
// when clicked.
std::optional<QString> ForumPostDialog::topicAddress() const {
    if (!index_ || index_->topicUrl.isEmpty()) return std::nullopt;
    return index_->topicUrl;
}

QList<DownloadGroup> ForumPostDialog::downloadGroups() const {
    // Read first, so the controller's links are those of the catalog now.
    container_.read(catalogPageControllerProvider);
    CatalogPageController& controller = container_.notifier(catalogPageControllerProvider);
    DownloadGroupsRequest request;
    request.dialogMod = mod_.llmMod;
    request.index = index_;
    request.scrapedLinks = details_.links;
    // A mod name is reported as present when the controller has a status for it.
    return buildDownloadGroups(
        [&controller](const QString& name) { return controller.statusForModName(name).has_value(); }, request);
}

// The hint carries the mod's name and, when the thread is known from the index, its topic id as
// text, so that the source goes along with the download.
void ForumPostDialog::download(const DownloadCandidate& candidate, const QString& name) {
    DownloadSourceHint hint;
    hint.modName = name;
    if (index_) hint.forumThreadId = QString::number(index_->topicId);
    executeDownloadCandidate(this, container_, candidate, openUrl_, name, hint);
}

void ForumPostDialog::rebuild() {
    // takeAt() hands over the layout item but does not delete the widget in it, so both are
    // deleted here.
    while (QLayoutItem* item = layout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The old bar was deleted in the loop above. showHoveredLink() and fitToWindow() test this
    // pointer and leave the bar out until the new one is made.
    linkBar_ = nullptr;
    const QPointer<ForumPostDialog> self(this);
    const bool showSummary = container_.read(appSettings).catalogShowDialogHeaderSummary;
    ForumPostHeader::Options options;
    options.mod = mod_;
    options.showSummary = showSummary;
    options.onToggleSummary = [this] { toggleDialogHeaderSummary(container_); };
    options.onOpenInBrowser = [this] {
        if (const auto address = topicAddress()) openWebAddress(this, *address, QString());
    };
    // An empty callback makes the header leave the button out.
    if (builtInBrowserAvailable_) {
        options.onOpenInBuiltInBrowser = [this] {
            if (const auto address = topicAddress(); address && openUrl_) openUrl_(*address);
        };
    }
    options.isFullscreen = fullscreen_;
    // A rebuild deletes the very button whose click is being handled, so it goes through
    // rebuildOnNextTurn() instead of running here. The flag changes at once and is read by that
    // rebuild.
    options.onToggleFullscreen = [self] {
        if (!self) return;
        fullscreen_ = !fullscreen_;
        rebuildOnNextTurn(self);
    };
    options.onClose = [self] {
        if (self) self->close();
    };
    options.downloadGroups = downloadGroups();
    options.onDownload = [self](const DownloadCandidate& candidate, const QString& name) {
        if (self) self->download(candidate, name);
    };

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("forumPostScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll_);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new ForumPostHeader(container_, std::move(options), content));
    // catalogTheme() returns a reference to data kept elsewhere. The post view gets shared
    // ownership of a copy, which stays as it is for as long as the view holds it.
    auto theme = std::make_shared<const HalyxThemeData>(catalogTheme(container_, this));
    // The border that sets the header off from the post.
    auto* border = new QWidget(content);
    border->setFixedHeight(1);
    border->setAutoFillBackground(true);
    QPalette line = border->palette();
    line.setColor(QPalette::Window, theme->colorScheme.outlineVariant);
    border->setPalette(line);
    column->addWidget(border);
    std::optional<QString> base;
    if (index_) base = index_->topicUrl;
    PostLinkHandlers handlers{[self](const std::optional<QString>& address) {
                                  if (self) self->showHoveredLink(address);
                              },
                              [self](const QString& address) {
                                  if (self) self->tapLink(address);
                              }};
    post_ = new ForumPostView(container_, details_.contentHtml(), theme, base, handlers, content);
    auto* padded = new QWidget(content);
    auto* paddedLayout = new QVBoxLayout(padded);
    paddedLayout->setContentsMargins(16, 8, 16, 16);
    paddedLayout->addWidget(post_);
    column->addWidget(padded);
    column->addStretch();
    scroll_->setWidget(content);
    layout_->addWidget(scroll_, 1);
    // Once the post's texts have been laid out at the dialog's width.
    connect(post_, &ForumPostView::rendered, this, [self] {
        QMetaObject::invokeMethod(
            self,
            [self] {
                if (self) self->fitToWindow();
            },
            Qt::QueuedConnection);
    });

    linkBar_ = new QLabel(this);
    linkBar_->setObjectName(QStringLiteral("hoveredLinkBar"));
    linkBar_->setTextFormat(Qt::PlainText);
    QFont barFont = font();
    barFont.setPointSize(16);
    linkBar_->setFont(barFont);
    linkBar_->setContentsMargins(12, 6, 12, 6);
    linkBar_->setStyleSheet(
        QStringLiteral("QLabel { border-top: 1px solid %1; }").arg(theme->colorScheme.outlineVariant.name()));
    layout_->addWidget(linkBar_);
    // The new bar takes over the address hovered before the rebuild, or is hidden when there was
    // none.
    showHoveredLink(hoveredLink_);
    // A first fit with the sizes known now; the rendered signal above brings another.
    fitToWindow();
}

// The address is stored even while there is no bar, so that the next rebuild() can show it.
void ForumPostDialog::showHoveredLink(const std::optional<QString>& address) {
    hoveredLink_ = address;
    if (!linkBar_) return;
    linkBar_->setVisible(address.has_value());
    if (address) {
        // The 24 are the bar's left and right margins of 12: a dialog 900 wide leaves 876 for the
        // address. The floor of 40 keeps the room positive in a very narrow dialog.
        linkBar_->setText(linkBar_->fontMetrics().elidedText(*address, Qt::ElideRight, std::max(40, width() - 24)));
    }
}

// Flips the value found when the update runs, not one remembered from the click. No dialog is
// touched directly: each open one listens to the setting and rebuilds itself.
void toggleDialogHeaderSummary(ProviderContainer& container) {
    container.notifier(appSettings).updateUnawaited([](const Settings& current) {
        Settings next = current;
        next.catalogShowDialogHeaderSummary = !current.catalogShowDialogHeaderSummary;
        return next;
    });
}

// Centres a dialog over its parent's window, or over the screen when it has no parent. In a window
// of 1200 by 800 the width is 900 and the height at most 720: content of 500 gives 900 by 500 at
// an offset of 150, 150, and content of 1000 is cut to 720 and scrolls.
void fitCatalogDialog(QDialog* dialog, bool fullscreen, int contentHeight) {
    const QWidget* window = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    // The dialog is a window of its own, so the parent's corner has to be turned into screen
    // coordinates.
    const QRect area = window ? QRect(window->mapToGlobal(QPoint(0, 0)), window->size())
                              : (dialog->screen() ? dialog->screen()->availableGeometry() : QRect(0, 0, 1280, 800));
    // Fullscreen means the whole area of the parent's window, not of the screen, unless there is
    // no parent.
    if (fullscreen) {
        dialog->setGeometry(area);
        return;
    }
    // The minimum wins over the margin: a window 420 wide leaves 372, yet the dialog is 400.
    const int width = std::max(400, std::min(900, area.width() - 48));
    const int maxHeight = int(area.height() * 0.9);
    // std::clamp needs an upper bound no smaller than the lower one. A window 200 high would give
    // 180, so the bound is raised to 200.
    const int height = std::clamp(contentHeight, 200, std::max(200, maxHeight));
    dialog->setGeometry(
        QRect(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2, width, height));
}

void ForumPostDialog::fitToWindow() {
    // Shrunk to the content: the scrolled column and the link bar below it.
    int wanted = scroll_ && scroll_->widget() ? scroll_->widget()->sizeHint().height() + 2 : 0;
    // isHidden() tells whether the bar itself was hidden. isVisible() would also be false before
    // the dialog is first shown, and the bar's height would be missing from the first fit.
    if (linkBar_ && !linkBar_->isHidden()) wanted += linkBar_->sizeHint().height();
    fitCatalogDialog(this, fullscreen_, wanted);
}

bool ForumPostDialog::eventFilter(QObject* watched, QEvent* event) {
    // Without a parent the comparison is with null, which no watched object equals.
    if (event->type() == QEvent::Resize && watched == (parentWidget() ? parentWidget()->window() : nullptr)) {
        fitToWindow();
    }
    return QDialog::eventFilter(watched, event);
}

void ForumPostDialog::tapLink(const QString& address) {
    // One probe at a time: further taps are dropped until probe_ is cleared, as are taps that
    // arrive when the dialog is not visible.
    if (!isVisible() || probe_) return;
    auto* indicator = new ProbeIndicator(this);
    probe_ = indicator;
    indicator->setAttribute(Qt::WA_DeleteOnClose);
    indicator->open();
    // The lambda captures nothing and takes all it needs as parameters. It is a temporary that is
    // gone after the first suspension, and captures would go with it, while parameters live on in
    // the coroutine.
    [](QPointer<ForumPostDialog> self, ProviderContainer* container, QString tapped) -> QCoro::Task<> {
        // Read before the first wait and held by a shared pointer, so the client lasts through
        // both requests.
        const std::shared_ptr<HalyxHttpClient> client = container->read(halyxHttpClient);
        std::optional<QString> fileAddress;
        // The first request follows the link to its end, the second asks whether a file is there.
        // An error in either leaves fileAddress empty, and the link is then opened like an
        // ordinary page.
        try {
            auto following = DownloadManager::fetchFinalUrlAndHeaders(tapped, client);
            const UrlResponse response = co_await following;
            auto asking = DownloadManager::isDownloadableFile(response.url, response.headers, client);
            if (co_await asking) fileAddress = response.url;
        } catch (const std::exception& error) {
            Fimber::d(QStringLiteral("Error checking if link is downloadable: ") + QString::fromUtf8(error.what()));
        }
        // The dialog may have been closed and deleted during the requests. Its indicator is a
        // child and went with it, so there is nothing left to finish.
        if (!self) co_return;
        // The cast holds because tapLink() is where probe_ is set, and it stores a ProbeIndicator.
        if (auto* indicator = static_cast<ProbeIndicator*>(self->probe_.data())) indicator->finish();
        // Closed now, deleted later: the next tap must not wait for the deletion.
        self->probe_ = nullptr;
        if (fileAddress) {
            // A post without a title lends the download the tapped address as its name.
            const QString name = self->details_.title.isEmpty() ? tapped : self->details_.title;
            DownloadSourceHint hint;
            hint.modName = name;
            if (self->index_) hint.forumThreadId = QString::number(self->index_->topicId);
            // The user sees the address the link ended at before anything is fetched.
            confirmAndDownloadModViaManager(self, *container, *fileAddress, name, false, hint, true);
            co_return;
        }
        // A page is opened by the address in the post, not by the one the requests ended at.
        if (self->openUrl_) self->openUrl_(tapped);
    }(QPointer(this), &container_, address);
}

// The pointer returned is good only until the dialog closes, because the dialog then deletes
// itself. A caller that keeps it longer needs a QPointer.
ForumPostDialog* showForumPostDialog(QWidget* context, ProviderContainer& container, bool builtInBrowserAvailable,
                                     const ForumModDetails& details, const std::optional<ForumModIndex>& index,
                                     const CatalogOpenUrl& openUrl, const ModRepoEntry& entry) {
    auto* dialog = new ForumPostDialog(context, container, builtInBrowserAvailable, details, index, openUrl, entry);
    closeOnClickOutside(dialog);
    showDialog(dialog);
    return dialog;
}

#include "moc_forum_post_dialog.cpp"
