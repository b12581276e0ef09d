#include "ui/app_shell.h"
#include "mod_manager/install/download_hand_off.h"

#include "changelogs/mod_changelogs.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/app_state.h"
#include "halyx/shell/navigation.h"
#include "halyx/shell/shell_pages.h"
#include "mod_manager/install/batch_installation.h"
#include "mod_manager/ui/force_game_version_warning_dialog.h"
#include "mod_manager/mod_list_export.h"
#include "mod_manager/ui/mod_install_dialogs.h"
#include "mod_profiles/mod_profile_manager.h"
#include "mod_records/mod_records_store.h"
#include "themes/theme_manager.h"
#include "widgets/controls/toolbar_style.h"
#include "toolbar/toolbar_buttons.h"
#include "toolbar/top_bars.h"
#include "ui/activity_panel_frame.h"
#include "halyx/activity/ui/companion_mod_update_toast.h"
#include "halyx/activity/download_activity.h"
#include "ui/app_sidebar.h"
#include "ui/config_write_failure_toast.h"
#include "ui/drag_drop_handler.h"
#include "ui/page_parts.h"
#include "ui/page_table.h"
#include "ui/ui_scale.h"
#include "utils/logging.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/layout/lazy_indexed_stack.h"
#include "widgets/controls/theme_applier.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/mod_controls/ui/changelogs_view.h"
#include "widgets/mod_controls/ui/mod_list_buttons.h"
#include "widgets/mod_controls/ui/mod_version_check_actions.h"
#include "widgets/toast_displayer.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The pages' column, on the theme's surface colour.
class ShellSurface final : public QWidget {
public:
    explicit ShellSurface(ProviderContainer& container) : container_(container) {
        followThemeColors(container_, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), toolbarColors(container_).surface);
    }

private:
    ProviderContainer& container_;
};

// The settings notifier's task runs on; its failure is logged rather than lost.
QCoro::Task<> storeDefaultTool(ProviderContainer& container, HalyxTools tool) {
    try {
        auto updating = container.notifier(appSettings).update([tool](const Settings& settings) {
            Settings changed = settings;
            changed.defaultTool = tool;
            return changed;
        });
        co_await updating;
    } catch (...) {
        Fimber::e(QStringLiteral("Error setting default tool: "), std::current_exception());
    }
}

QCoro::Task<> flipSidebarCollapsed(ProviderContainer& container) {
    try {
        auto updating = container.notifier(appSettings).update([](const Settings& settings) {
            Settings changed = settings;
            changed.isSidebarCollapsed = !settings.isSidebarCollapsed;
            return changed;
        });
        co_await updating;
    } catch (...) {
        Fimber::e(QStringLiteral("Couldn't store whether the sidebar is collapsed."), std::current_exception());
    }
}

}  // namespace

HalyxTools AppShell::storedDefaultTool(ProviderContainer& container) {
    try {
        return container.read(appSettings).defaultTool;
    } catch (const std::exception& ex) {
        Fimber::i(QStringLiteral("No default tool found in settings: ") + QString::fromUtf8(ex.what()));
    }
    return HalyxTools::dashboard;
}

void AppShell::drawIconsAhead(ProviderContainer& container) {
    try {
        const bool useTopToolbar = container.read(appSettings).useTopToolbar;
        QList<HalyxIconRequest> requests = barButtonIconRequests(container, useTopToolbar);
        if (!useTopToolbar) requests += AppSidebar::iconsAhead(container, storedDefaultTool(container));
        drawHalyxIconsAhead(requests);
        AppBrandHeader::drawIconAhead(/*compact=*/!useTopToolbar);
    } catch (...) {
        // The shell draws them itself as it is built.
        Fimber::w(QStringLiteral("Error drawing the bars' icons ahead."), std::current_exception());
    }
}

AppShell::AppShell(ProviderContainer& container, PageFactory pageFactory, QWidget* parent)
    : QWidget(parent), container_(container), pageFactory_(std::move(pageFactory)) {
    setObjectName(QStringLiteral("appShell"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    body_ = new ShellSurface(container_);
    body_->setObjectName(QStringLiteral("shellBody"));
    auto* bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    const HalyxTools first = storedDefaultTool(container_);
    // Each page is built the first time it is shown and kept from then on.
    QList<LazyIndexedStack::PageBuilder> builders;
    for (const HalyxTools tool : shellPageOrder) {
        builders.append([this, tool](QWidget* slot) {
            QWidget* page = pageFactory_ ? pageFactory_(tool) : nullptr;
            if (!page) page = createShellPage(container_, tool, slot);
            page->setObjectName(QStringLiteral("page-") + HalyxToolsMapper::encode(tool));
            return page;
        });
    }
    currentPage_ = first;
    // The first page is built last (by the tab change below), inside its slot of the finished
    // frame: every widget moved into another is styled again with all that it holds.
    pages_ = new LazyIndexedStack(std::move(builders), shellPageIndex(first), nullptr, /*buildFirst=*/false);
    pages_->setObjectName(QStringLiteral("pages"));
    auto* bodyRow = new ShellBodyRow(container_, pages_);
    // A dropped game log is shown by the log analysis; dropped mods install without a page switch.
    dropHandler_ = new DragDropHandler(container_, [this](const QString&) { changeTab(HalyxTools::brannix); });
    dropHandler_->setContent(bodyRow);
    bodyLayout->addWidget(dropHandler_, 1);
    // The toast area lies over the pages, below the activity panel when that overlays them.
    toasts_ = new ToastDisplayer(pages_->parentWidget());
    toasts_->stackUnder(bodyRow->panelBox());

    // The mod records fill themselves from the installed mods for as long as the shell lives:
    // reading the store creates it, and the container keeps it.
    try {
        (void)container_.read(AppState::modRecordsStore);
    } catch (...) {
        Fimber::e(QStringLiteral("Error starting the mod records."), std::current_exception());
    }

    // The active mod profile follows the enabled mods for as long as the shell lives.
    try {
        (void)container_.read(modProfilesProvider);
    } catch (...) {
        Fimber::e(QStringLiteral("Error starting the mod profiles."), std::current_exception());
    }

    // What pages open of one another's features, before the first page is built.
    provideFeatureParts(container_);

    // Notifiers show their dialogs and toasts over the shell.
    if (!container_.read(AppState::appContext)) container_.notifier(AppState::appContext).set(QPointer<QObject>(this));
    container_.notifier(batchInstallationProvider).setDialogPresenter(std::make_shared<WidgetInstallDialogPresenter>());
    connectDownloadsToInstaller(container_);
    // Finished downloads enter the activity history, running ones the activity button.
    connectDownloadsToActivity(container_, this);
    connectBatchToActivity(container_, this);
    // Once per run: the offer to update an outdated companion mod.
    offerCompanionModUpdates(container_, this);
    // Once per run: Halyx's own files could not be written, so changes would be lost.
    showConfigWriteFailures(container_, this);
    installForceGameVersionWarningDialog(container_);
    // The mod list's copy notice is a snack bar over the window it came from (the shell's when
    // the caller is no widget); the bar's own display time is the notice's 4 seconds.
    container_.notifier(modListExportHooks)
        .set({{},
              [shell = QPointer<QWidget>(this)](QObject* context, const QString& message, std::chrono::milliseconds) {
                  auto* widget = qobject_cast<QWidget*>(context);
                  if (!widget) widget = shell;
                  if (widget) showSnackBar(widget, message);
                  else
                      Fimber::i(message);
              }});
    // Every page's update icon and changelog entries show the changelogs' own view.
    container_.notifier(modChangelogView).set([](ProviderContainer& owner, const Mod& mod, bool withVersionChips) {
        return new Changelogs(owner, mod, withVersionChips);
    });
    // A refresh of the mods also fetches the changelogs of mods that have none yet.
    container_.notifier(refreshChangelogInvalidator).set([](ProviderContainer& owner) {
        owner.invalidate(changelogsProvider);
    });

    // The strips of the top bars keep their scroll position across bar switches.
    scrollController_ = new StripScrollController(this);
    followUiScaleFactor(container_, this);

    buildLayout(container_.read(appSettings).useTopToolbar);
    changeTab(first);

    container_.listen(settingsSelector<&Settings::useTopToolbar>(), this, [this](bool useTopToolbar) {
        if (useTopToolbar != usesTopToolbar_) buildLayout(useTopToolbar);
    });
    // The sidebar's right border is left out for themes with the rainbow accent.
    container_.listen(AppState::themeData, this, [this](const AsyncValue<ThemeState>&) {
        if (sidebar_) sidebar_->setDrawBorder(!toolbarColors(container_).rainbowAccent);
    });
    followNavigationRequests(container_, this, [this](HalyxTools tool) { changeTab(tool); });
}

void AppShell::buildLayout(bool useTopToolbar) {
    usesTopToolbar_ = useTopToolbar;
    // The body (with the pages built so far) moves into the new frame; the old bars go.
    body_->setParent(nullptr);
    if (frame_) {
        frame_->hide();
        frame_->setParent(nullptr);
        frame_->deleteLater();
    }
    sidebar_ = nullptr;
    compactTopBar_ = nullptr;
    fullTopBar_ = nullptr;
    auto* frame = new QWidget(this);
    frame->setObjectName(useTopToolbar ? QStringLiteral("topToolbarLayout") : QStringLiteral("sidebarLayout"));
    // The page frame lies on the theme's window colour (the palette's), which the bars' animated
    // backgrounds draw over; the pages' own column paints the surface colour.
    frame->setAutoFillBackground(true);
    if (useTopToolbar) {
        auto* column = new QVBoxLayout(frame);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // Built inside the frame: a bar moved into it would be styled again with all it holds.
        fullTopBar_ = new FullTopBar(
            container_, [this](HalyxTools tool) { changeTab(tool); }, frame, scrollController_);
        column->addWidget(fullTopBar_);
        column->addWidget(body_, 1);
    } else {
        auto* row = new QHBoxLayout(frame);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        sidebar_ = new AppSidebar(
            container_, [this](HalyxTools tool) { changeTab(tool); },
            [this] { auto storing = flipSidebarCollapsed(container_); }, currentPage_, frame);
        sidebar_->setDrawBorder(!toolbarColors(container_).rainbowAccent);
        row->addWidget(sidebar_);
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        compactTopBar_ = new CompactTopBar(container_, frame, scrollController_);
        column->addWidget(compactTopBar_);
        column->addWidget(body_, 1);
        row->addLayout(column, 1);
    }
    body_->show();
    frame_ = frame;
    layout()->addWidget(frame);
    if (sidebar_) sidebar_->setCurrentPage(currentPage_);
    if (fullTopBar_) fullTopBar_->setCurrentPage(currentPage_);
}

void AppShell::rebuildForNewLanguage() {
    pages_->rebuildPages();
    buildLayout(usesTopToolbar_);
}

void AppShell::changeTab(HalyxTools tool) {
    showPage(tool);
    auto storing = storeDefaultTool(container_, currentPage_);
}

void AppShell::showPage(HalyxTools tool) {
    currentPage_ = tool;
    pages_->setCurrentIndex(shellPageIndex(tool));
    if (sidebar_) sidebar_->setCurrentPage(tool);
    if (fullTopBar_) fullTopBar_->setCurrentPage(tool);
}

QWidget* AppShell::pageWidget(HalyxTools tool) const { return pages_->page(shellPageIndex(tool)); }

QWidget* AppShell::currentPageWidget() const { return pageWidget(currentPage_); }

#include "moc_app_shell.cpp"
