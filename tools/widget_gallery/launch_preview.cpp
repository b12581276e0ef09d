// The launch controls over the gallery's made-up game folder (see game_paths_section.cpp): the
// launch button as the sidebar, the top bar and the launch card show it, the game icon's looks,
// the rules.csv eye, the RAM card, and the precheck and vmparams dialogs.

#include "gallery_sections.h"

#include "l10n/app_localizations.h"
#include "launcher/ui/launch_precheck_dialog.h"
#include "launcher/ui/launcher_button.h"
#include "rules_autofresh/ui/rules_hot_reload_view.h"
#include "vmparams/ui/change_ram_widget.h"
#include "widgets/dialogs/common_dialogs.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel* caption(const char* text) {
    auto* label = new QLabel(QString::fromLatin1(text));
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    return label;
}

// Fills in just the id, name and version; the rest of the variant keeps its defaults.
ModVariant sampleVariant(const char* id, const char* name, const char* version) {
    ModVariant variant;
    variant.modInfo.id = QString::fromLatin1(id);
    variant.modInfo.name = QString::fromLatin1(name);
    variant.modInfo.version = Version::parse(QString::fromLatin1(version));
    return variant;
}

}  // namespace

QWidget* buildLaunchPreview(const GalleryOptions& options) {
    ProviderContainer& container = *options.container;
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);

    auto* left = new QGridLayout;
    left->setVerticalSpacing(12);
    // The grid row being filled. A caption uses it as it stands and the control beside it then
    // advances it, so both share a row.
    int line = 0;
    left->addWidget(caption("Sidebar"), line, 0);
    left->addWidget(new LauncherButton(container, LauncherButtonConfig::sidebar()), line++, 1, Qt::AlignLeft);
    left->addWidget(caption("Top bar"), line, 0);
    // Kept in a variable because the tooltip step below needs this button.
    auto* topBar = new LauncherButton(container, LauncherButtonConfig::topBar());
    left->addWidget(topBar, line++, 1, Qt::AlignLeft);
    left->addWidget(caption("Launch card"), line, 0);
    left->addWidget(new LauncherButton(container, LauncherButtonConfig::card()), line++, 1, Qt::AlignLeft);

    // Sets the hover look directly as a style, so it shows without a pointer over the icon.
    StarsectorIconStyle hovered;
    hovered.glowRadius = 10;
    hovered.letterSize = 30;
    hovered.height = 38;
    hovered.width = 42;
    left->addWidget(caption("Hovered"), line, 0);
    left->addWidget(new StarsectorIcon(hovered), line++, 1, Qt::AlignLeft);
    // Starts from the hovered sizes and changes only the glow and the rainbow.
    StarsectorIconStyle pride = hovered;
    pride.glowRadius = 2;
    pride.rainbow = true;
    left->addWidget(caption("Pride"), line, 0);
    left->addWidget(new StarsectorIcon(pride), line++, 1, Qt::AlignLeft);
    left->addWidget(caption("rules.csv (on)"), line, 0);
    left->addWidget(new RulesHotReload(container, /*showLabel=*/true), line++, 1, Qt::AlignLeft);
    // After six controls `line` is 6, an empty row that takes the spare height and keeps the
    // others together at the top.
    left->setRowStretch(line, 1);
    row->addLayout(left);
    row->addSpacing(24);

    auto* ram = new ChangeRamWidget(container);
    ram->setFixedWidth(350);
    row->addWidget(ram);
    row->addStretch(1);

    if (options.showTooltip) {
        // Waits 1.2 seconds so the window can be shown and laid out, because the icon's size and
        // screen position are read when this runs. The button as context cancels it if the button
        // is gone.
        QTimer::singleShot(1200, topBar, [topBar] {
            QWidget* icon = topBar->tooltipTarget();
            const QPoint local(icon->width() / 2, icon->height() / 2);
            // Moves the real pointer to the icon's centre as well as sending the event, so that
            // the cursor position agrees with the enter event.
            QCursor::setPos(icon->mapToGlobal(local));
            // The same point is given three times: relative to the icon, to its window and to the
            // screen.
            QEnterEvent enter(local, icon->mapTo(icon->window(), local), icon->mapToGlobal(local));
            QApplication::sendEvent(icon, &enter);
        });
    }
    return page;
}

bool showLaunchDialog(const QString& name, ProviderContainer& container, QWidget* window) {
    if (name == QLatin1String("precheck")) {
        // All three problems are reported against this one mod; the second variant serves as the
        // disabled dependency.
        const ModVariant alpha = sampleVariant("alpha", "Alpha Fleet", "1.2.0");
        const ModVariant lazylib = sampleVariant("lw_lazylib", "LazyLib", "3.0.0");
        // The three problems cover different fixes: forcing compatibility, enabling a dependency,
        // and none. Only the disabled dependency carries an id and a variant, which name the mod
        // to enable.
        LaunchPrecheckError incompatible{
            QStringLiteral("Mod Alpha Fleet requires game version 0.97a and is not compatible with 0.98a-RC8."), alpha,
            LaunchPrecheckError::Fix::forceCompatibility, {}, std::nullopt};
        LaunchPrecheckError disabled{QStringLiteral("Dependency LazyLib is disabled"), alpha,
                                     LaunchPrecheckError::Fix::enableDependency, QStringLiteral("lw_lazylib"), lazylib};
        LaunchPrecheckError missing{QStringLiteral("Dependency MagicLib is missing"), alpha,
                                    LaunchPrecheckError::Fix::none, {}, std::nullopt};
        // Iterates over pointers so that the new texts reach the three variables themselves, and
        // tells the problems apart by address. This has to happen before the list for the dialog
        // is built, because that list holds copies.
        for (LaunchPrecheckError* problem : {&incompatible, &disabled, &missing}) {
            // The messages in the active language, as the precheck words them.
            if (problem == &incompatible) {
                // The arguments fill the placeholders in the order mod name, required game
                // version, current game version.
                problem->message = appText("launch.precheck.incompatible"_msg)
                                       .arg(QStringLiteral("Alpha Fleet"), QStringLiteral("0.97a"), QStringLiteral("0.98a-RC8"));
            } else if (problem == &disabled) {
                problem->message = appText("launch.precheck.disabled"_msg).arg(QStringLiteral("LazyLib"));
            } else {
                problem->message = appText("launch.precheck.missing"_msg).arg(QStringLiteral("MagicLib"));
            }
        }
        showDialog(createLaunchPrecheckDialog(container, window, {incompatible, disabled, missing}));
        return true;
    }
    if (name == QLatin1String("vmparams")) {
        auto* dialog = new VmparamsFileSelectorDialog(container, window);
        // The dialog deletes itself once closed; open() returns at once, so nothing here could
        // delete it afterwards.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        return true;
    }
    return false;
}
