/*
 * Builds the debug card from the current settings and writes each toggle straight back to them.
 * rebuild() throws the old card away and makes a new one, carrying over only whether its tile was
 * open; the toggle handlers do not call it themselves. The multithreading box updates the app
 * settings directly, while the parser chips and the suppress box store a whole selector config
 * through changeVramSelectorSettings. Those handlers read the config afresh before editing it, so
 * changes made one after another add up.
 */
#include "vram_estimator/ui/reference_scan_debug_panel.h"

#include "halyx/app_state.h"
#include "halyx/settings/app_settings_notifier.h"
#include "l10n/app_localizations.h"
#include "utils/json/record_mapping.h"
#include "vram_estimator/selectors/vram_selector.h"
#include "vram_estimator/ui/vram_ui_support.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/expansion_tile.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A stored value that fromJson rejects, such as one without "enabledParserIds", gives the
// defaults. The settings are left as they are here; the next chip or suppress change writes a full
// config over them.
ReferencedAssetsSelectorConfig readConfig(const Settings& settings) {
    try {
        return ReferencedAssetsSelectorConfig::fromJson(settings.referencedAssetsSelectorConfig);
    } catch (const RecordMappingException&) {
        return ReferencedAssetsSelectorConfig::defaults();
    }
}

// The JSON is made before the call and held by the lambda, so the update does not depend on the
// caller's local config.
void updateConfig(ProviderContainer& container, const ReferencedAssetsSelectorConfig& config) {
    changeVramSelectorSettings(container,
                               [stored = config.toJson()](Settings& s) { s.referencedAssetsSelectorConfig = stored; });
}

}  // namespace

ReferenceScanDebugPanel::ReferenceScanDebugPanel(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("referenceScanDebugPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void ReferenceScanDebugPanel::rebuild() {
    // Has to be read before the delete below, which destroys the tile. On the first call content_
    // is null, so the tile starts closed.
    const bool wasExpanded = content_ && content_->findChild<HalyxExpansionTile*>() &&
                             content_->findChild<HalyxExpansionTile*>()->isExpanded();
    // The child controls go with the card. chips_ and suppress_ are cleared because they are
    // filled again only for the referenced selector; multithreaded_ is replaced on each rebuild.
    delete content_;
    chips_.clear();
    suppress_ = nullptr;
    const Settings& settings = container_.read(appSettings);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(12, 4, 12, 8);

    multithreaded_ = new QCheckBox(appText("vramPage.multithreaded"_msg));
    multithreaded_->setObjectName(QStringLiteral("vramMultithreaded"));
    // Set before the signal is connected, so showing the stored value does not write it back. The
    // chips and the suppress box below keep the same order.
    multithreaded_->setChecked(settings.vramEstimatorMultithreaded);
    MovingTooltip::text(multithreaded_, appText("vramPage.multithreadedTip"_msg));
    // The handlers capture the container, not the panel, and each connection has its own control
    // as context, so it ends when the card is deleted.
    ProviderContainer* owner = &container_;
    // Read by the next run only: the estimator is not told.
    connect(multithreaded_, &QCheckBox::toggled, multithreaded_, [owner](bool on) {
        owner->notifier(appSettings).updateUnawaited([on](const Settings& current) {
            Settings next = current;
            next.vramEstimatorMultithreaded = on;
            return next;
        });
    });
    column->addWidget(multithreaded_);
    column->addWidget(
        vramLabel(appText("vramPage.multithreadedSub"_msg), {.role = TextStyleRole::bodySmall, .opacity = 0.7}, this));

    // Only the referenced selector takes these options. With the folder scan parserChips() is
    // empty and suppressSwitch() is null, and a change of selector shows here after the next
    // rebuild().
    if (settings.vramEstimatorSelectorId == VramSelectorId::referenced) {
        const ReferencedAssetsSelectorConfig config = readConfig(settings);
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        column->addWidget(divider);
        column->addWidget(vramLabel(appText("vramPage.enabledSources"_msg), {.role = TextStyleRole::titleSmall}, this));
        auto* grid = new QGridLayout;
        int index = 0;
        for (const ReferenceParser* parser : registeredReferenceParsers()) {
            auto* chip = new QPushButton(parser->displayName());
            chip->setObjectName(QStringLiteral("vramParserChip"));
            chip->setCheckable(true);
            chip->setChecked(config.isEnabled(parser->id()));
            MovingTooltip::text(chip, parser->description());
            connect(chip, &QPushButton::toggled, chip, [owner, id = parser->id()](bool selected) {
                // Starts from the settings as they are at the click, not from the config this card
                // was built with, which would undo changes made since. Removing the id first
                // prevents duplicates: with a, b, c, switching b off and on again gives a, c and
                // then a, c, b, which compares equal because order does not count.
                ReferencedAssetsSelectorConfig next = readConfig(owner->read(appSettings));
                next.enabledParserIds.removeAll(id);
                if (selected) next.enabledParserIds.append(id);
                updateConfig(*owner, next);
            });
            // Four chips to a row: index 5 lands in row 1, column 1.
            grid->addWidget(chip, index / 4, index % 4);
            chips_.append(chip);
            ++index;
        }
        column->addLayout(grid);
        suppress_ = new QCheckBox(appText("vramPage.suppressUnreferenced"_msg));
        suppress_->setObjectName(QStringLiteral("vramSuppressUnreferenced"));
        suppress_->setChecked(config.suppressUnreferenced);
        MovingTooltip::text(suppress_, appText("vramPage.suppressUnreferencedTip"_msg));
        connect(suppress_, &QCheckBox::toggled, suppress_, [owner](bool on) {
            ReferencedAssetsSelectorConfig next = readConfig(owner->read(appSettings));
            next.suppressUnreferenced = on;
            updateConfig(*owner, next);
        });
        column->addWidget(suppress_);
    }

    HalyxExpansionTile::Options tile;
    auto* icon = new QLabel;
    icon->setPixmap(halyxIcon(QStringLiteral("tune"), controlThemeData(this).iconColor, 20).pixmap(20, 20));
    tile.leading = icon;
    tile.title = appText("vramPage.debugTitle"_msg);
    tile.children = {body};
    tile.initiallyExpanded = wasExpanded;
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("vramDebugCard"));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(new HalyxExpansionTile(tile));
    content_ = card;
    layout()->addWidget(card);
}
