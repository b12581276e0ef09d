/*
 * Builds the modal profile window for one faction, from its tinted header down to its sources,
 * along with the fleet section inside it. The dialog constructor copies the faction, derives a
 * palette from its colour, then builds header and body once. After that, data arriving in the
 * provider container replaces just parts of the window: the dialog refills its spawn weight
 * holder, and the fleet section rebuilds its own groups. Both do so from a queued turn of the
 * event loop. The free functions in the middle hold the rules without widgets: which ids a faction
 * knows, how they group by source, where portraits are searched and how a flag reads. Images load
 * through futures, so each label is placed first and gets its picture later.
 */
#include "faction_viewer/ui/faction_profile_dialog.h"
#include "widgets/controls/scaled_font.h"

#include "faction_viewer/faction_viewer_controller.h"
#include "faction_viewer/spawn_weights/spawn_weight_calculator.h"
#include "faction_viewer/ui/vanilla_share_bar.h"
#include "fighter_viewer/wings_manager.h"
#include "halyx/state/mod_state.h"
#include "hullmod_viewer/hullmods_manager.h"
#include "l10n/app_localizations.h"
#include "ship_viewer/ship_manager.h"
#include "ship_viewer/ship_spoiler_level.h"
#include "themes/color_scheme.h"
#include "utils/files/decoded_image_cache.h"
#include "viewer_cache/graphics_index.h"
#include "weapon_viewer/weapons_manager.h"
#include "weapon_viewer/weapons_page_controller.h"
#include "widgets/controls/control_theme.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/controls/dropdowns.h"
#include "widgets/controls/expansion_tile.h"
#include "widgets/context_menu/overflow_menu.h"
#include "widgets/controls/labelled_rows.h"
#include "widgets/game_data/hullmod_codex_card.h"
#include "widgets/game_data/ship_codex_card.h"
#include "widgets/game_data/weapon_codex_card.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/layout/flow_layout.h"
#include "widgets/mod_controls/ui/mod_link_menu_items.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "widgets/tooltip/text_halyx.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>

namespace {

// Sizes are in logical pixels; the pictures themselves are prepared at twice these sizes for sharp
// display on dense screens. `portraitTiles` is a count, and it caps male and female portraits
// together.
constexpr int logoBox = 48;
constexpr int chipThumb = 20;
constexpr int portraitTiles = 20;

QLabel* plainLabel(const QString& text, const QColor& color, double scale = 1.0, bool italic = false) {
    return factionPlainLabel(text, color, scale, italic);
}

const HalyxColorScheme& appScheme(const QWidget* widget) { return controlThemeData(widget).colorScheme; }

QLabel* sectionTitle(const QString& text, const QWidget* owner) {
    QLabel* title = plainLabel(text, appScheme(owner).primary, 1.05);
    title->setObjectName(QStringLiteral("profileSectionTitle"));
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    return title;
}

// Lays the widgets out in a wrapping flow without outer margins. The box comes back without a
// parent, so the caller has to put it into a layout or a tile that takes it over.
QWidget* flowOf(const QList<QWidget*>& children, int spacing = 6) {
    auto* box = new QWidget;
    auto* flow = new FlowLayout(spacing, spacing, box);
    flow->setContentsMargins(0, 0, 0, 0);
    for (QWidget* child : children) flow->addWidget(child);
    return box;
}

QPixmap iconPixmap(const QString& name, const QColor& color, int size) {
    return halyxIcon(name, color, size).pixmap(size, size);
}

// A small thumbnail of an image file, fitted into the square; the image-not-available icon when
// there is no file or it does not decode.
QLabel* thumbnail(const std::optional<QString>& file, int size, const QColor& iconColor, const char* missingIcon) {
    auto* label = new QLabel;
    label->setFixedSize(size, size);
    label->setAlignment(Qt::AlignCenter);
    // Shared by the two ways to end without a picture: no such file, and a file that fails to
    // decode. Everything is captured by value because the second case runs after this function has
    // returned. The property lets other code tell the fallback icon from a real image.
    const auto showMissing = [label, size, iconColor, missingIcon] {
        label->setProperty("missingImage", true);
        label->setPixmap(iconPixmap(QString::fromLatin1(missingIcon), iconColor, size));
    };
    if (!file || !QFileInfo(*file).isFile()) {
        showMissing();
        return label;
    }
    // The label is handed over as the context of the continuation, which ties the raw pointer
    // captured inside to the label's lifetime. A rebuild may delete the label before the image has
    // been decoded.
    loadDecodedImage(*file, QSize(size * 2, size * 2))
        .then(label, [label, size, showMissing](const DecodedImage& image) {
            if (!image || image->isNull()) {
                showMissing();
                return;
            }
            // With a size of 20, a picture of 100 by 50 is scaled to 40 by 20 real pixels. The
            // pixel ratio of 2 then makes it draw as 20 by 10 logical ones, centred in the square.
            QPixmap pixmap =
                QPixmap::fromImage(*image).scaled(size * 2, size * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            pixmap.setDevicePixelRatio(2);
            label->setPixmap(pixmap);
        });
    return label;
}

// Five pips in `colour` up to the value, the rest in the neutral surface colour.
class DoctrinePipsBar final : public QWidget {
public:
    // The `filled` property is clamped to 0 to 5, while painting compares the raw value: 7 fills
    // all five pips and -1 fills none, so both agree. The width is five steps of 12 pixels, each a
    // pip of 10 and a gap of 2.
    DoctrinePipsBar(qint64 value, QColor filled, QColor empty) : value_(value), filled_(filled), empty_(empty) {
        setObjectName(QStringLiteral("profileDoctrinePips"));
        setProperty("filled", int(std::clamp<qint64>(value, 0, 5)));
        setFixedSize(5 * 12, 8);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (int pip = 0; pip < 5; ++pip) {
            painter.fillRect(QRect(pip * 12, 1, 10, 6), pip < value_ ? filled_ : empty_);
        }
    }

private:
    qint64 value_;
    QColor filled_;
    QColor empty_;
};

// Wraps a chip so that a left click on it runs an action. Without an action the wrapper keeps the
// normal cursor and ignores clicks. A release outside the wrapper's rectangle doesn't count, so a
// press can be cancelled by dragging away.
class ClickableChip final : public QWidget {
public:
    ClickableChip(QWidget* chip, std::function<void()> onClick) : onClick_(std::move(onClick)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(chip);
        if (onClick_) setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && onClick_ && rect().contains(event->position().toPoint())) {
            // The action runs in the next turn of the event loop, once this handler has returned,
            // because it opens a whole dialog. With the chip as the timer's context, a chip
            // deleted in between, for instance by a rebuild of the fleet, drops the action.
            QTimer::singleShot(0, this, onClick_);
        }
    }

private:
    std::function<void()> onClick_;
};

// One item of a fleet group as the chips need it.
struct FleetItem {
    // The id is what the faction's lists are matched against. For a fighter it is the wing's id,
    // while the label and image come from the wing's hull, so id and label can belong to different
    // records.
    QString id;
    QString label;
    QStringList tags;
    std::optional<QString> image;
    // Whether it may be shown at the current spoiler level.
    bool passes = true;
    // Both callbacks receive the widget they act for. They outlive the item, since the chips copy
    // or install them, so they must own or share whatever they use and must not refer to locals of
    // the rebuild.
    std::function<void(QWidget*)> attachTooltip;
    std::function<void(QWidget*)> open;
};

// The dialog frame the item dialogs share: the card in a scrolling column and a "Close" button.
void showItemDialog(QWidget* context, QWidget* content, int maxWidth, const QString& name) {
    // The parent is the window around the chip and not the chip itself. Chips are deleted whenever
    // the fleet section rebuilds, and a dialog parented to one would vanish with it while the user
    // reads it.
    auto* dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(name);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setMaximumWidth(maxWidth);
    auto* column = new QVBoxLayout(dialog);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    auto* close = new QPushButton(appText("factionsPage.fleet.close"_msg));
    close->setObjectName(QStringLiteral("itemDialogClose"));
    close->setFlat(true);
    // Buttons in a dialog are auto-default unless told otherwise, so without this the Enter key
    // could press "Close".
    close->setAutoDefault(false);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    column->addWidget(close, 0, Qt::AlignRight);
    // The starting width is 600 at most and never above the dialog's maximum: a limit of 800 opens
    // at 600, limits of 500 and 400 open at just those widths.
    dialog->resize(std::min(maxWidth, 600), 560);
    dialog->show();
}

// Gives callers a list to read even when the shared pointer is null. The result is a reference, to
// the shared list or to the static empty one, so the caller's pointer has to stay alive while it
// is used.
const QStringList& listOrEmpty(const SharedStringList& list) {
    static const QStringList empty;
    return list ? *list : empty;
}

// Translates the section's own level into the one the ship viewer tests with. The full level skips
// that test and lets every ship through.
bool shipPassesSpoilers(const Ship& ship, FactionFleetSection::ShipSpoilers level) {
    switch (level) {
    case FactionFleetSection::ShipSpoilers::showNone: return shipMatchesSpoilerLevel(ship, SpoilerLevel::showNone);
    case FactionFleetSection::ShipSpoilers::showSlightSpoilers:
        return shipMatchesSpoilerLevel(ship, SpoilerLevel::showSlightSpoilers);
    case FactionFleetSection::ShipSpoilers::showAllSpoilers: break;
    }
    return true;
}

}  // namespace

// The text is forced to plain because names come from game and mod data: with QLabel's automatic
// detection, a name holding markup would be rendered as rich text. The colour goes into the
// palette of this one label, and the font is scaled just when the factor differs from 1.
QLabel* factionPlainLabel(const QString& text, const QColor& color, double scale, bool italic) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    if (scale != 1.0) font = scaledFont(font, scale);
    font.setItalic(italic);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// Puts a space at each place where a lower-case letter meets a capital, and lowers that capital:
// "offersFleetJobs" becomes "offers fleet jobs". The text between matches is copied through `at`.
// In a run of capitals just the first one is split off, so "isAIFleet" becomes "is aIFleet".
QString formatFlagName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("([a-z])([A-Z])"));
    QString result;
    qsizetype at = 0;
    for (auto match = pattern.globalMatch(name); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        result += name.mid(at, found.capturedStart() - at);
        result += found.captured(1) + QLatin1Char(' ') + found.captured(2).toLower();
        at = found.capturedEnd();
    }
    result += name.mid(at);
    return result;
}

// A boolean keeps its value apart from the text, as a mark that the caller draws as an icon. A
// number becomes part of the text and has no mark. Strings, lists, objects and null give no chip
// at all, and the caller leaves them out.
std::optional<FlagChip> flagChip(const QString& name, const Json& value) {
    const QString label = formatFlagName(name);
    if (value.is_boolean()) return FlagChip{label, value.get<bool>()};
    // Integers have to be tested before the general number case, which would accept them too and
    // send them through a double, where values above 2^53 can lose digits. Unsigned values are
    // read as such so that those beyond the signed range don't turn negative.
    if (value.is_number_integer()) {
        const QString digits =
            value.is_number_unsigned() ? QString::number(value.get<quint64>()) : QString::number(value.get<qint64>());
        // Both values go into one `arg` call, which fills the places in a single pass. With two
        // chained calls, a "%1" inside a flag's name could be taken for a place to fill.
        return FlagChip{appText("factionsPage.profile.flagValue"_msg).arg(label, digits), std::nullopt};
    }
    if (value.is_number()) {
        // The shortest text that reads back as the same number, as the game's reader wrote it.
        char digits[64];
        // `to_chars` writes no terminating zero, so the length is taken from the returned pointer:
        // 0.25 gives four characters. The shortest form of a double needs at most 24 characters,
        // so the buffer of 64 can't overflow.
        const auto written = std::to_chars(digits, digits + sizeof digits, value.get<double>());
        return FlagChip{appText("factionsPage.profile.flagValue"_msg)
                            .arg(label, QString::fromLatin1(digits, int(written.ptr - digits))),
                        std::nullopt};
    }
    return std::nullopt;
}

// Combines the ids a faction lists outright with the items that carry one of its tags. Listed ids
// come first, in their order and even when no item has them; tagged items follow in item order.
// With ids a and b, the tag "Rare", and items a tagged "rare", c tagged "RARE" and d without tags,
// the result is a, b, c. Tags are compared without regard to case, ids exactly.
QStringList effectiveFleetIds(const QStringList& ids, const QStringList& tags, const QList<FleetItemTags>& items) {
    if (tags.isEmpty()) return ids;
    QSet<QString> tagSet;
    for (const QString& tag : tags) tagSet.insert(tag.toLower());
    QStringList result = ids;
    QSet<QString> seen(ids.begin(), ids.end());
    for (const FleetItemTags& item : items) {
        // Skips items that were listed outright as well as those an earlier item already added, so
        // the tag step never adds an id twice.
        if (seen.contains(item.id)) continue;
        const bool tagged = std::any_of(item.tags.begin(), item.tags.end(),
                                        [&](const QString& tag) { return tagSet.contains(tag.toLower()); });
        if (!tagged) continue;
        result.append(item.id);
        seen.insert(item.id);
    }
    return result;
}

// Sorts ids under the source that brought them. Groups follow the order of the contributions, and
// ids keep their order within a group. Given the contributions Core and ModA, with x attributed to
// ModA, y to ModB and z to nobody, the result is Core with z, ModA with x, then ModB with y. A
// source that isn't among the contributions gets a group at the end.
QList<QPair<QString, QStringList>> groupFleetIds(const QList<SourceContribution>& attributions,
                                                 const QHash<QString, QString>& itemSources, const QStringList& ids) {
    QList<QPair<QString, QStringList>> groups;
    for (const SourceContribution& contribution : attributions) {
        const bool known = std::any_of(groups.begin(), groups.end(),
                                       [&](const auto& group) { return group.first == contribution.source; });
        if (!known) groups.append({contribution.source, {}});
    }
    // Taken before the loop, which may append groups. Otherwise, with no contributions at all, an
    // id without a source would land under whatever source an earlier id happened to add; this way
    // it goes to the group with the empty name.
    const qsizetype listed = groups.size();
    for (const QString& id : ids) {
        const auto named = itemSources.constFind(id);
        const QString source = named != itemSources.cend() ? *named : listed > 0 ? groups.first().first : QString();
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == source; });
        if (group == groups.end()) {
            groups.append({source, {}});
            group = groups.end() - 1;
        }
        group->second.append(id);
    }
    // Empty groups go last of all, because the first contribution must stay in place as the
    // fallback for ids without a source until each id has been assigned.
    groups.removeIf([](const auto& group) { return group.second.isEmpty(); });
    return groups;
}

// Lists the folders to search for a portrait, the most important first, without empty or repeated
// entries. The faction's sources are walked backwards, so with sources in /a and then /b the order
// is /b, /a and then the game's own folder: the file of a later source wins over an earlier one.
// The installed mods are used just when the faction names no sources.
QStringList factionPortraitFolders(const Faction& faction, const std::optional<QString>& gameCoreFolder,
                                   const QStringList& installedModFolders) {
    QStringList folders;
    const auto add = [&](const std::optional<QString>& folder) {
        if (folder && !folder->isEmpty() && !folders.contains(*folder)) folders.append(*folder);
    };
    if (!faction.sources.isEmpty()) {
        for (auto source = faction.sources.crbegin(); source != faction.sources.crend(); ++source) {
            add(Faction::sourceFolder(*source, gameCoreFolder));
        }
    } else {
        for (const QString& folder : installedModFolders) add(folder);
    }
    // The game's folder goes last as the common fallback. If a source has already brought it in,
    // `add` skips it and it keeps its earlier place.
    add(gameCoreFolder);
    return folders;
}

// ---- The fleet section ------------------------------------------------------------------------

FactionFleetSection::FactionFleetSection(ProviderContainer& container, Faction faction,
                                         std::optional<QString> gameCoreFolder, bool onlyEnabledMods, QWidget* parent)
    : QWidget(parent), container_(container), faction_(std::move(faction)), gameCoreFolder_(std::move(gameCoreFolder)),
      onlyEnabledMods_(onlyEnabledMods) {
    setObjectName(QStringLiteral("profileFleet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const HalyxColorScheme& scheme = appScheme(this);

    // Makes a labelled dropdown for spoiler levels. The entry values have to run from 0 in list
    // order, because the setters compare them with the dropdown's index and the icons depend on
    // them: 0 gets the crossed-out eye, the last value the outlined one and those between the
    // plain one. A list of two therefore has no plain eye.
    const auto picker = [&](const QString& label, QList<std::pair<int, QString>> entries, int current,
                            std::function<void(int)> onChange, const char* name) {
        auto* box = new QWidget;
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(plainLabel(label, scheme.onSurface));
        QList<DropdownEntry<int>> items;
        for (const auto& [value, text] : entries) {
            const QString icon = value == 0                           ? QStringLiteral("eye-off")
                                 : (value == int(entries.size()) - 1) ? QStringLiteral("eye-outline")
                                                                      : QStringLiteral("eye");
            items.append({text, value, halyxIcon(icon, scheme.onSurfaceVariant, 18)});
        }
        auto* dropdown = new HalyxDropdownMenu<int>(items, current, [onChange](const int& value) { onChange(value); });
        dropdown->setObjectName(QString::fromLatin1(name));
        row->addWidget(dropdown);
        return std::pair<QWidget*, QComboBox*>{box, dropdown};
    };
    QPointer<FactionFleetSection> self(this);
    // The chosen value is cast straight to the enum, so these numbers must match the order of the
    // enumerators. Index 0, the strictest choice, is preselected. The callback goes through a
    // guarded pointer, so it does nothing once the section is gone.
    auto [shipBox, shipPicker] = picker(
        appText("factionsPage.fleet.shipSpoilers"_msg),
        {{0, appText("factionsPage.fleet.noSpoilers"_msg)},
         {1, appText("factionsPage.fleet.slightSpoilers"_msg)},
         {2, appText("factionsPage.fleet.allSpoilers"_msg)}},
        0,
        [self](int value) {
            if (self) self->setShipSpoilers(ShipSpoilers(value));
        },
        "fleetShipSpoilers");
    auto [weaponBox, weaponPicker] = picker(
        appText("factionsPage.fleet.weaponSpoilers"_msg),
        {{0, appText("factionsPage.fleet.noSpoilers"_msg)}, {1, appText("factionsPage.fleet.allSpoilers"_msg)}}, 0,
        [self](int value) {
            if (self) self->setWeaponSpoilers(WeaponSpoilers(value));
        },
        "fleetWeaponSpoilers");
    shipPicker_ = shipPicker;
    weaponPicker_ = weaponPicker;
    column->addWidget(flowOf({shipBox, weaponBox}, 12));
    auto* groups = new QWidget;
    groups_ = new QVBoxLayout(groups);
    groups_->setContentsMargins(0, 0, 0, 0);
    groups_->setSpacing(2);
    column->addWidget(groups);

    // Puts the rebuild off to the next turn of the event loop, so that replacing widgets and
    // reading the providers happen after the notification has returned. The section is checked
    // when the notification comes and again when the timer fires, as it may be closed in between.
    const auto later = [self](const auto&) {
        if (self)
            QTimer::singleShot(0, self, [self] {
                if (self) self->rebuild();
            });
    };
    // The item lists can arrive after the window has opened. The rebuild at the end shows what is
    // there by then: an id whose item isn't loaded yet appears as a bare chip, and the
    // notification for its list later brings the name, image and tooltip.
    container_.listen(shipListNotifierProvider(onlyEnabledMods_), this, later);
    container_.listen(weaponListNotifierProvider(onlyEnabledMods_), this, later);
    container_.listen(wingListNotifierProvider, this, later);
    container_.listen(hullmodListNotifierProvider, this, later);
    container_.listen(shipSystemsByIdProvider, this, later);
    rebuild();
}

// Serves the dropdown as well as calls from code, so it also brings the dropdown in line with the
// level. The level is stored first and the index is set just when it differs, so if that calls
// back here, the second call finds them equal and goes no further round.
void FactionFleetSection::setShipSpoilers(ShipSpoilers level) {
    shipLevel_ = level;
    if (shipPicker_->currentIndex() != int(level)) shipPicker_->setCurrentIndex(int(level));
    rebuild();
}

void FactionFleetSection::setWeaponSpoilers(WeaponSpoilers level) {
    weaponLevel_ = level;
    if (weaponPicker_->currentIndex() != int(level)) weaponPicker_->setCurrentIndex(int(level));
    rebuild();
}

void FactionFleetSection::rebuild() {
    // `takeAt` hands over the layout item but not the widget, so each is disposed of separately.
    // The old tiles are hidden at once because `deleteLater` removes them in a later turn, and
    // until then they would be drawn over the new ones. Deleting them directly could pull a widget
    // from under an event handler that is still running.
    while (QLayoutItem* item = groups_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const HalyxColorScheme& scheme = appScheme(this);
    const QList<Ship> ships = shipsOf(container_.read(shipListNotifierProvider(onlyEnabledMods_)));
    const QList<Weapon> weapons = weaponsOf(container_.read(weaponListNotifierProvider(onlyEnabledMods_)));
    const auto& wingValue = container_.read(wingListNotifierProvider);
    // A list that is still loading or has failed counts as empty here, so the section can always
    // be built.
    const QList<Wing> wings = wingValue.valueOrNull() ? *wingValue.valueOrNull() : QList<Wing>{};
    const auto& hullmodValue = container_.read(hullmodListNotifierProvider);
    const QList<Hullmod> hullmods = hullmodValue.valueOrNull() ? *hullmodValue.valueOrNull() : QList<Hullmod>{};
    const std::shared_ptr<GameFileResolver> resolver = container_.read(gameFileResolverProvider(onlyEnabledMods_));
    // The chips capture this pointer and not the section, so their callbacks don't depend on it.
    // The container itself must outlive the chips.
    ProviderContainer* container = &container_;
    const ShipSystemsById systems = container_.read(shipSystemsByIdProvider);
    const WeaponsById weaponsById = container_.read(weaponsByIdProvider(onlyEnabledMods_));

    // Holds pointers into `ships`, which is why that list is a local copy that stays unchanged to
    // the end of this function. Nothing that outlives the rebuild may keep one of them.
    QHash<QString, const Ship*> shipsById;
    for (const Ship& ship : ships) shipsById.insert(ship.id, &ship);
    // Describes a ship under an id that the caller chooses, so a fighter wing can appear as its
    // hull and still be matched by its own id and tags. The callbacks copy the ship, since they
    // run on hover or click, long after the local lists are gone.
    const auto shipItem = [&](const Ship& ship, const QString& id, const QStringList& tags) {
        FleetItem item;
        item.id = id;
        item.label = ship.name.value_or(ship.id);
        item.tags = tags;
        item.image = ship.spriteFile;
        item.passes = shipPassesSpoilers(ship, shipLevel_);
        item.attachTooltip = [ship, container, systems, weaponsById](QWidget* chip) {
            ShipCodexCard::tooltip(chip, *container, ship, systems, weaponsById);
        };
        item.open = [ship, container, onlyEnabled = onlyEnabledMods_](QWidget* chip) {
            // The lists as they are when the dialog opens.
            ShipCodexCardOptions options;
            options.useAbbreviations = false;
            ShipCodexCard* card = ShipCodexCard::create(*container, ship, container->read(shipSystemsByIdProvider),
                                                        container->read(weaponsByIdProvider(onlyEnabled)), options);
            showItemDialog(chip, card, 800, QStringLiteral("fleetShipDialog"));
        };
        return item;
    };

    // Adds one group to the section: a plain line when nothing can be shown, otherwise an
    // expandable tile of chips. The key selects the group's entries in the faction's attribution
    // maps. `spoilerTested` is false for groups that don't follow the spoiler pickers.
    const auto tile = [&](const QString& title, const QStringList& ids, const QStringList& tags,
                          const QList<FleetItem>& items, const QString& attributionKey, bool spoilerTested) {
        QHash<QString, const FleetItem*> byId;
        QList<FleetItemTags> tagged;
        for (const FleetItem& item : items) {
            // Points into the caller's `items`, which is enough for the duration of this call. If
            // two items share an id, the later one is used for the chip.
            byId.insert(item.id, &item);
            tagged.append({item.id, item.tags});
        }
        const QStringList all = effectiveFleetIds(ids, tags, tagged);
        QStringList shown;
        for (const QString& id : all) {
            const FleetItem* item = byId.value(id);
            // An id without an item stays visible, as there is nothing to test it by. With five
            // known ids of which two fail the level, three are shown and the title carries both 5
            // and 3.
            if (!spoilerTested || !item || item->passes) shown.append(id);
        }
        const auto n = all.size();
        const auto m = shown.size();
        // Keeps two cases apart: a faction that knows nothing in this group gets a plain count of
        // 0, while one whose items are all hidden by the level gets the full count next to 0
        // shown. Neither gets a tile, which would open onto nothing.
        if (m == 0) {
            QLabel* line = plainLabel(n > 0 ? appText("factionsPage.fleet.countShown"_msg).arg(title).arg(n).arg(0)
                                            : appText("factionsPage.fleet.count"_msg).arg(title).arg(0),
                                      scheme.onSurface);
            line->setObjectName(QStringLiteral("fleetGroupLine"));
            groups_->addWidget(line);
            return;
        }
        const auto wrap = [&](const QStringList& wrapIds) {
            QList<std::pair<QString, const FleetItem*>> pairs;
            for (const QString& id : wrapIds) {
                const FleetItem* item = byId.value(id);
                pairs.append({item ? item->label : id, item});
            }
            // Sorted by the visible label without regard to case. The sort is stable, so items
            // with equal names, such as two wings of one hull, keep the order of their ids.
            std::stable_sort(pairs.begin(), pairs.end(),
                             [](const auto& a, const auto& b) { return a.first.toLower() < b.first.toLower(); });
            QList<QWidget*> chips;
            for (const auto& [label, item] : pairs) {
                QLabel* thumb = thumbnail(item ? item->image : std::nullopt, chipThumb, scheme.onSurfaceVariant,
                                          "image-not-supported");
                auto* chip = new DisplayChip(thumb, label);
                chip->setObjectName(QStringLiteral("fleetChip"));
                // Without an item there is no card to open and no tooltip to attach, so the chip
                // goes in bare, labelled with its id.
                if (!item) {
                    chips.append(chip);
                    continue;
                }
                // The callback is copied out of the item, because the item lives in a list that is
                // gone when the rebuild ends while the chip stays clickable.
                auto* clickable = new ClickableChip(chip, [open = item->open, chip] {
                    if (open) open(chip);
                });
                clickable->setObjectName(QStringLiteral("fleetChipClickable"));
                clickable->setProperty("itemId", item->id);
                if (item->attachTooltip) item->attachTooltip(clickable);
                chips.append(clickable);
            }
            return flowOf(chips, 4);
        };
        QList<QWidget*> children;
        const QList<SourceContribution> attributions = faction_.sectionAttributions.value(attributionKey);
        // Headings appear once at least two contributions exist; with a single one, they would
        // just repeat the same source. The ids are grouped after filtering, so a source whose
        // items are all hidden gets no heading.
        if (attributions.size() > 1) {
            for (const auto& [source, sourceIds] :
                 groupFleetIds(attributions, faction_.itemAttributions.value(attributionKey), shown)) {
                QLabel* heading = plainLabel(source, scheme.onSurfaceVariant, 0.85);
                heading->setObjectName(QStringLiteral("fleetSourceHeading"));
                children.append(heading);
                children.append(wrap(sourceIds));
            }
        } else {
            children.append(wrap(shown));
        }
        HalyxExpansionTile::Options options;
        options.title = m == n ? appText("factionsPage.fleet.count"_msg).arg(title).arg(n)
                               : appText("factionsPage.fleet.countShown"_msg).arg(title).arg(n).arg(m);
        options.children = children;
        options.tilePadding = QMargins(4, 2, 4, 2);
        options.childrenPadding = QMargins(16, 0, 4, 6);
        auto* expansion = new HalyxExpansionTile(options);
        expansion->setObjectName(QStringLiteral("fleetGroupTile"));
        expansion->setProperty("title", options.title);
        groups_->addWidget(expansion);
    };

    QList<FleetItem> shipItems;
    for (const Ship& ship : ships) shipItems.append(shipItem(ship, ship.id, listOrEmpty(ship.tags)));
    tile(appText("factionsPage.fleet.knownShips"_msg), faction_.knownShipIds, faction_.knownShipTags, shipItems,
         QStringLiteral("knownShips.hulls"), true);

    QList<FleetItem> weaponItems;
    for (const Weapon& weapon : weapons) {
        FleetItem item;
        item.id = weapon.id;
        item.label = weapon.name.value_or(weapon.id);
        item.tags = QStringList(weapon.tagsAsSet().begin(), weapon.tagsAsSet().end());
        // The turret sprite is preferred and the hardpoint sprite steps in when there is none.
        // Without a game folder the item has no image and its chip shows the missing icon.
        if (gameCoreFolder_) item.image = weapon.turretSprite ? weapon.turretSprite : weapon.hardpointSprite;
        item.passes = weaponMatchesSpoilerLevel(weapon, weaponLevel_ == WeaponSpoilers::showAllSpoilers
                                                            ? WeaponSpoilerLevel::showAllSpoilers
                                                            : WeaponSpoilerLevel::noSpoilers);
        item.attachTooltip = [container, weapon](QWidget* chip) { WeaponCodexCard::tooltip(chip, *container, weapon); };
        item.open = [container, weapon](QWidget* chip) {
            showItemDialog(chip, WeaponCodexCard::create(*container, weapon), 500, QStringLiteral("fleetWeaponDialog"));
        };
        weaponItems.append(std::move(item));
    }
    tile(appText("factionsPage.fleet.knownWeapons"_msg), faction_.knownWeaponIds, faction_.knownWeaponTags, weaponItems,
         QStringLiteral("knownWeapons.weapons"), true);

    // Fighter entries name wings: each wing shows as the ship of its hull.
    QList<FleetItem> fighterItems;
    for (const Wing& wing : wings) {
        // A wing's tags come as one comma-separated string, and the spaces around them must go
        // before they can match: "a, b,,c" gives a, b and c.
        const QStringList tags = wing.tags ? wing.tags->split(QLatin1Char(','), Qt::SkipEmptyParts) : QStringList{};
        QStringList trimmed;
        for (const QString& tag : tags) trimmed.append(tag.trimmed());
        const Ship* hull = wing.hullId ? shipsById.value(*wing.hullId) : nullptr;
        // The wing borrows its hull's name, sprite, tooltip and dialog, and also its spoiler test,
        // so the ship picker governs fighters too. A wing without a known hull keeps the default
        // of passing and is shown at each level.
        if (hull) {
            fighterItems.append(shipItem(*hull, wing.id, trimmed));
        } else {
            FleetItem item;
            item.id = wing.id;
            item.label = wing.id;
            item.tags = trimmed;
            fighterItems.append(std::move(item));
        }
    }
    // A wing without a known hull counts for the tags and shows as a plain chip of its id.
    tile(appText("factionsPage.fleet.knownFighters"_msg), faction_.knownFighterIds, faction_.knownFighterTags,
         fighterItems, QStringLiteral("knownFighters.fighters"), true);

    QList<FleetItem> hullmodItems;
    for (const Hullmod& hullmod : hullmods) {
        FleetItem item;
        item.id = hullmod.id;
        item.label = hullmod.name.value_or(hullmod.id);
        item.tags = QStringList(hullmod.tagsAsSet().begin(), hullmod.tagsAsSet().end());
        // The sprite is a path from the game data and has to be resolved to a real file first, so
        // it needs both the game folder and the resolver. No spoiler result is set for hullmods,
        // which matches the `false` passed to the tile below.
        if (gameCoreFolder_ && resolver) item.image = resolver->resolve(hullmod.sprite);
        item.attachTooltip = [container, hullmod](QWidget* chip) {
            HullmodCodexCard::tooltip(*container, chip, hullmod);
        };
        item.open = [container, hullmod](QWidget* chip) {
            showItemDialog(chip, HullmodCodexCard::create(*container, hullmod), 400,
                           QStringLiteral("fleetHullmodDialog"));
        };
        hullmodItems.append(std::move(item));
    }
    tile(appText("factionsPage.fleet.knownHullmods"_msg), faction_.knownHullModIds, faction_.knownHullModTags,
         hullmodItems, QStringLiteral("knownHullMods.hullMods"), false);
}

// ---- The dialog ---------------------------------------------------------------------------------

FactionProfileDialog::FactionProfileDialog(ProviderContainer& container, Faction faction,
                                           std::optional<QString> gameCoreFolder, bool onlyEnabledMods, QWidget* parent)
    : QDialog(parent), container_(container), faction_(std::move(faction)), gameCoreFolder_(std::move(gameCoreFolder)),
      onlyEnabledMods_(onlyEnabledMods) {
    setObjectName(QStringLiteral("factionProfileDialog"));
    // The dialog frees itself once closed, so pointers to it are valid just until then. Callbacks
    // that may run later therefore hold it through a QPointer or use it as their context.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setMaximumWidth(700);

    // The dialog's surface follows a scheme made from the faction's colour.
    const HalyxColorScheme& app = appScheme(this);
    const HalyxColorScheme scheme = HalyxColorScheme::fromSeed(faction_.factionColor(), app.brightness);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, scheme.surfaceContainerLow);
    palette.setColor(QPalette::Base, scheme.surfaceContainer);
    palette.setColor(QPalette::Button, scheme.surfaceContainerHigh);
    palette.setColor(QPalette::Highlight, scheme.primary);
    // Text keeps the app's own colour while the surfaces take the faction's tint. That works
    // because the tinted scheme is made with the app's brightness: a dark app gets dark surfaces
    // under its light text.
    palette.setColor(QPalette::WindowText, app.onSurface);
    palette.setColor(QPalette::Text, app.onSurface);
    palette.setColor(QPalette::ButtonText, app.onSurface);
    setPalette(palette);
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("profileBody"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(scroll_, 1);
    scroll_->setWidget(buildBody());

    QPointer<FactionProfileDialog> self(this);
    const auto later = [self](const auto&) {
        if (self) self->scheduleRebuild();
    };
    // These two feed the spawn weight part alone. The fleet section listens for its own lists, so
    // an update there doesn't pass through the dialog.
    container_.listen(spawnWeightsReadyProvider(onlyEnabledMods_), this, later);
    container_.listen(factionSpawnSummariesProvider(onlyEnabledMods_), this, later);
    resize(680, 720);
}

// Merges several notifications into one rebuild: if the ready state and the summaries both change
// in the same turn, the second call finds the flag set and returns. The flag is cleared before
// rebuilding so that a change arriving during the rebuild can queue another one. The dialog is the
// timer's context, so closing it cancels the work.
void FactionProfileDialog::scheduleRebuild() {
    if (rebuildScheduled_) return;
    rebuildScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        rebuildScheduled_ = false;
        rebuildBody();
    });
}

// Replaces just what is inside the spawn weight holder, found by the object name that `buildBody`
// gives it; the two names must stay equal or updates silently stop. The rest of the body is left
// alone, so fleet tiles the user has opened stay open.
void FactionProfileDialog::rebuildBody() {
    auto* holder = findChild<QWidget*>(QStringLiteral("profileSpawnWeights"));
    if (!holder) return;
    auto* layout = holder->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    layout->addWidget(buildSpawnWeightsSection());
}

QWidget* FactionProfileDialog::buildHeader() {
    const HalyxColorScheme& app = appScheme(this);
    auto* band = new QFrame;
    band->setObjectName(QStringLiteral("profileHeader"));
    band->setAutoFillBackground(true);
    QPalette palette = band->palette();
    QColor tint = faction_.factionColor();
    tint.setAlphaF(0.25f);
    // Blended over the surface so the band is opaque and readable in either theme.
    const QColor surface = app.surfaceContainerLow;
    // Each channel is three quarters surface and one quarter faction colour: a surface value of
    // 0.2 under a tint of 1.0 gives 0.15 + 0.25 = 0.4.
    const double a = 0.25;
    palette.setColor(QPalette::Window, QColor::fromRgbF(float(surface.redF() * (1 - a) + tint.redF() * a),
                                                        float(surface.greenF() * (1 - a) + tint.greenF() * a),
                                                        float(surface.blueF() * (1 - a) + tint.blueF() * a)));
    band->setPalette(palette);
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(12, 10, 8, 10);
    row->setSpacing(10);

    auto* logo = new QLabel;
    logo->setObjectName(QStringLiteral("profileLogo"));
    logo->setFixedSize(logoBox, logoBox);
    logo->setAlignment(Qt::AlignCenter);
    const QColor iconColor = app.onSurfaceVariant;
    // Used both when no logo file resolves and when the file turns out not to decode, which is
    // known just after loading. It captures by value for that later call.
    const auto showFlag = [logo, iconColor] {
        logo->setProperty("flagIcon", true);
        logo->setPixmap(iconPixmap(QStringLiteral("flag"), iconColor, 36));
    };
    if (const std::optional<QString> file = faction_.resolveImageFile(faction_.logo, gameCoreFolder_)) {
        MovingTooltip::image(logo, *file);
        loadDecodedImage(*file, QSize(logoBox * 2, logoBox * 2))
            .then(logo, [logo, showFlag](const DecodedImage& image) {
                if (!image || image->isNull()) {
                    showFlag();
                    return;
                }
                QPixmap pixmap = QPixmap::fromImage(*image).scaled(logoBox * 2, logoBox * 2, Qt::KeepAspectRatio,
                                                                   Qt::SmoothTransformation);
                pixmap.setDevicePixelRatio(2);
                logo->setPixmap(pixmap);
            });
    } else {
        showFlag();
    }
    row->addWidget(logo);

    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = new TextHalyx(faction_.displayNameBest());
    name->setObjectName(QStringLiteral("profileName"));
    name->setMaxLines(2);
    QFont big = name->font();
    big = scaledFont(big, 1.3);
    big.setBold(true);
    name->setFont(big);
    names->addWidget(name);
    if (faction_.shipNamePrefix) {
        QLabel* prefix = plainLabel(appText("factionsPage.profile.shipPrefix"_msg).arg(*faction_.shipNamePrefix),
                                    app.onSurfaceVariant, 0.9);
        prefix->setObjectName(QStringLiteral("profilePrefix"));
        names->addWidget(prefix);
    }
    row->addLayout(names, 1);

    auto* swatch = new QLabel;
    swatch->setObjectName(QStringLiteral("profileColorSwatch"));
    swatch->setFixedSize(20, 20);
    QPixmap fill(20, 20);
    fill.fill(faction_.factionColor());
    swatch->setPixmap(fill);
    MovingTooltip::text(swatch, appText("factionsPage.profile.factionColor"_msg));
    row->addWidget(swatch);

    const QList<Faction::SourceFile> files = faction_.factionFiles(gameCoreFolder_);
    if (!files.isEmpty()) {
        // The menu actions keep a guarded pointer to the dialog, which may have been closed and
        // deleted by the time they run.
        QPointer<QWidget> host(this);
        ContextMenuEntries entries;
        int index = 0;
        for (const Faction::SourceFile& file : files) {
            if (!entries.isEmpty()) entries.append(std::make_shared<MenuDivider>());
            // The source's name is added to the entries just when there are several files to tell
            // apart.
            const QString suffix =
                files.size() >= 2 ? appText("factionsPage.profile.sourceSuffix"_msg).arg(file.sourceName) : QString();
            entries.append(OverflowMenuItem{
                appText("factionsPage.openFactionFile"_msg) + suffix,
                halyxIcon(QStringLiteral("open-in-new"), iconColor, 18), [host, path = file.file] {
                    openLocalPathOrExplain(host, path, "factionsPage.fileMissing"_msg);
                }}.toEntry(index++));
            // `index` counts the entries and skips the dividers, so the first file takes 0 and 1
            // and the second takes 2 and 3.
            entries.append(OverflowMenuItem{
                appText("factionsPage.openFactionFolder"_msg) + suffix,
                halyxIcon(QStringLiteral("folder"), iconColor, 18),
                [host, folder = QFileInfo(file.file).absolutePath()] {
                    openLocalPathOrExplain(host, folder, "modMenus.folderMissing"_msg);
                }}.toEntry(index++));
        }
        auto* more = new OverflowMenuButton(std::move(entries), &container_);
        more->setObjectName(QStringLiteral("profileMoreOptions"));
        row->addWidget(more);
    }

    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("profileClose"));
    close->setAutoRaise(true);
    close->setIcon(halyxIcon(QStringLiteral("close"), iconColor, 20));
    connect(close, &QToolButton::clicked, this, &QDialog::close);
    row->addWidget(close);
    return band;
}

QWidget* FactionProfileDialog::buildBody() {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("profileContent"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(6);
    // Adds a title, its content and some space below. The column takes over the widgets, which is
    // why the builders can return them without a parent.
    const auto section = [&](const QString& title, QWidget* content) {
        column->addWidget(sectionTitle(title, this));
        column->addWidget(content);
        column->addSpacing(8);
    };
    if (faction_.doctrine) section(appText("factionsPage.profile.doctrine"_msg), buildDoctrineSection());
    fleet_ = new FactionFleetSection(container_, faction_, gameCoreFolder_, onlyEnabledMods_);
    section(appText("factionsPage.profile.fleet"_msg), fleet_);
    // The holder stays for the life of the dialog while its content is exchanged by `rebuildBody`.
    // It is created even before the weights are ready, since otherwise the later result would have
    // no place to go.
    auto* spawn = new QWidget;
    spawn->setObjectName(QStringLiteral("profileSpawnWeights"));
    auto* spawnLayout = new QVBoxLayout(spawn);
    spawnLayout->setContentsMargins(0, 0, 0, 0);
    spawnLayout->addWidget(buildSpawnWeightsSection());
    section(appText("factionsPage.profile.spawnWeights"_msg), spawn);
    if (!faction_.malePortraits.isEmpty() || !faction_.femalePortraits.isEmpty()) {
        section(appText("factionsPage.profile.portraits"_msg), buildPortraitsSection());
    }
    if (!faction_.customFlags.empty()) section(appText("factionsPage.profile.behavior"_msg), buildBehaviorSection());
    section(appText("factionsPage.profile.sources"_msg), buildSourceSection());
    column->addStretch(1);
    return body;
}

QWidget* FactionProfileDialog::buildDoctrineSection() {
    // Needs a doctrine to be present; `buildBody` checks that before calling.
    const FactionDoctrine& doctrine = *faction_.doctrine;
    const HalyxColorScheme& app = appScheme(this);
    const struct {
        MessageId label;
        qint64 value;
    } bars[] = {
        {"factionsPage.profile.warships"_msg, doctrine.warships},
        {"factionsPage.profile.officerQuality"_msg, doctrine.officerQuality},
        {"factionsPage.profile.shipSize"_msg, doctrine.shipSize},
        {"factionsPage.profile.carriers"_msg, doctrine.carriers},
        {"factionsPage.profile.shipQuality"_msg, doctrine.shipQuality},
        {"factionsPage.profile.aggression"_msg, doctrine.aggression},
        {"factionsPage.profile.phase"_msg, doctrine.phaseShips},
        {"factionsPage.profile.fleetSize"_msg, doctrine.numShips},
    };
    QList<QWidget*> widgets;
    for (const auto& bar : bars) {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("profileDoctrineBar"));
        // The fixed width makes the bars line up in columns when the flow wraps them.
        box->setFixedWidth(200);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        const QString label = appText(bar.label);
        QLabel* text = plainLabel(label, app.onSurface, 0.9);
        text->setMinimumWidth(96);
        row->addWidget(text);
        // The pips stop at five but the number beside them is the raw value, so a stat of 7 shows
        // five filled pips and "7".
        row->addWidget(new DoctrinePipsBar(bar.value, faction_.factionColor(), app.surfaceContainerHighest));
        QLabel* value = plainLabel(QString::number(bar.value), app.onSurfaceVariant, 0.9);
        value->setObjectName(QStringLiteral("profileDoctrineValue"));
        row->addWidget(value);
        row->addStretch(1);
        const QString tooltip = appText("factionsPage.profile.doctrineTooltip"_msg).arg(label).arg(bar.value);
        box->setProperty("tooltipText", tooltip);
        MovingTooltip::text(box, tooltip);
        widgets.append(box);
    }
    return flowOf(widgets, 8);
}

QWidget* FactionProfileDialog::buildSpawnWeightsSection() {
    const HalyxColorScheme& app = appScheme(this);
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const SpawnSummaries summaries = container_.read(factionSpawnSummariesProvider(onlyEnabledMods_));
    // Both are needed: the ready state alone doesn't promise summaries, and summaries may be there
    // before the state is ready. Until both hold, a waiting line stands in, and the listeners set
    // up in the constructor bring the section back here.
    if (!container_.read(spawnWeightsReadyProvider(onlyEnabledMods_)) || !summaries) {
        QLabel* text = plainLabel(appText("factionsPage.spawn.calculating"_msg), app.onSurfaceVariant, 0.85, true);
        text->setObjectName(QStringLiteral("profileSpawnCalculating"));
        column->addWidget(text);
        return box;
    }
    const FactionSpawnSummary summary = summaries->value(faction_.mergeKey);
    // Written as a negated comparison so that a total that is not a number ends here as well as
    // zero. The shares further down divide by this total.
    if (!(summary.total > 0)) {
        QLabel* text = plainLabel(appText("factionsPage.profile.noWarships"_msg), app.onSurfaceVariant);
        text->setObjectName(QStringLiteral("profileNoWarships"));
        column->addWidget(text);
        return box;
    }
    column->addWidget(
        new VanillaShareBar(container_, summary, 10, faction_.factionColor(), faction_.displayName, false));
    QList<QPair<QString, double>> sources;
    for (auto it = summary.bySource.cbegin(); it != summary.bySource.cend(); ++it)
        sources.append({it.key(), it.value()});
    // Largest weight first; sources of equal weight keep the order in which the summary lists
    // them.
    std::stable_sort(sources.begin(), sources.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    // Shows five sources at most. With seven there are five rows, and the line below counts the
    // other 2. A source with 30 of a total of 120 gets a share of 0.25.
    for (qsizetype index = 0; index < std::min<qsizetype>(5, sources.size()); ++index) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("profileSpawnSource"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* name = new TextHalyx(sources.at(index).first);
        name->setMaxLines(1);
        name->setOverflow(Qt::ElideRight);
        line->addWidget(name, 1);
        line->addWidget(plainLabel(formatShare(sources.at(index).second / summary.total), app.onSurfaceVariant));
        column->addWidget(row);
    }
    if (sources.size() > 5) {
        QLabel* more =
            plainLabel(appText("factionsPage.profile.more"_msg).arg(sources.size() - 5), app.onSurfaceVariant, 0.9);
        more->setObjectName(QStringLiteral("profileSpawnMore"));
        column->addWidget(more);
    }
    auto* seeAll = new QPushButton(halyxIcon(QStringLiteral("list"), app.primary, 18),
                                   appText("factionsPage.profile.seeAllShips"_msg));
    seeAll->setObjectName(QStringLiteral("profileSeeAllShips"));
    seeAll->setFlat(true);
    seeAll->setAutoDefault(false);
    QPointer<FactionProfileDialog> self(this);
    connect(seeAll, &QPushButton::clicked, this, [self] {
        if (!self) return;
        // The container and the key are taken out before closing, because closing marks the dialog
        // for deletion and nothing after it should read its members. Closing first also leaves the
        // viewer free to show the spawn weights without a modal window in front.
        ProviderContainer& container = self->container_;
        const QString key = self->faction_.mergeKey;
        self->close();
        container.notifier(factionViewerControllerProvider).showSpawnWeightsFor(key);
    });
    column->addWidget(seeAll, 0, Qt::AlignLeft);
    return box;
}

QWidget* FactionProfileDialog::buildPortraitsSection() {
    const HalyxColorScheme& app = appScheme(this);
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    QLabel* counts = plainLabel(appText("factionsPage.profile.portraitCounts"_msg)
                                    .arg(faction_.malePortraits.size())
                                    .arg(faction_.femalePortraits.size()),
                                app.onSurface);
    counts->setObjectName(QStringLiteral("profilePortraitCounts"));
    column->addWidget(counts);
    QStringList installed;
    // The mod folders are gathered just for a faction without sources, the one case in which
    // `factionPortraitFolders` looks at them. Each mod adds one variant, so older versions of the
    // same mod aren't searched.
    if (faction_.sources.isEmpty()) {
        for (const Mod& mod : container_.read(ModState::mods)) {
            if (const std::optional<ModVariant> shown = mod.findFirstEnabledOrHighestVersion()) {
                installed.append(shown->modFolder);
            }
        }
    }
    const QStringList folders = factionPortraitFolders(faction_, gameCoreFolder_, installed);
    // With nowhere to search, the section ends after the counts and shows no placeholder tiles.
    if (folders.isEmpty()) return box;
    // Male portraits come first and share the limit of 20 with the female ones: 15 and 12 give 15
    // male and 5 female tiles, and the line below counts 7 more.
    const QStringList portraits = faction_.malePortraits + faction_.femalePortraits;
    QList<QWidget*> tiles;
    for (qsizetype index = 0; index < std::min<qsizetype>(portraitTiles, portraits.size()); ++index) {
        const QString& relative = portraits.at(index);
        std::optional<QString> found;
        // Only relative paths inside a folder: a path from game data never leads out of it.
        const bool safe = !QDir::isAbsolutePath(relative) &&
                          !relative.split(QRegularExpression(QStringLiteral("[/\\\\]"))).contains(QStringLiteral(".."));
        // The first folder that has the file wins, so the order from `factionPortraitFolders`
        // decides whose version of a portrait is shown.
        for (const QString& folder : folders) {
            if (!safe) break;
            const QString candidate = QDir(folder).filePath(relative);
            if (QFileInfo(candidate).isFile()) {
                found = candidate;
                break;
            }
        }
        auto* tile = new QLabel;
        tile->setObjectName(QStringLiteral("profilePortrait"));
        tile->setFixedSize(40, 50);
        tile->setAlignment(Qt::AlignCenter);
        if (found) {
            tile->setProperty("file", *found);
            MovingTooltip::image(tile, *found);
            // The colour scheme is captured as a copy, because the reference above belongs to this
            // call and the image may be ready long after it.
            loadDecodedImage(*found, QSize(80, 100)).then(tile, [tile, app](const DecodedImage& image) {
                if (!image || image->isNull()) {
                    tile->setPixmap(iconPixmap(QStringLiteral("person"), app.onSurfaceVariant, 32));
                    return;
                }
                // Cropped to fill the tile.
                const QImage scaled = image->scaled(80, 100, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
                // The picture was scaled to cover 80 by 100, so at most one side sticks out, and
                // the middle is kept. An image of 160 by 160 becomes 100 by 100 and loses 10
                // columns on each side. At a pixel ratio of 2 the result fills the 40 by 50 tile.
                QPixmap pixmap =
                    QPixmap::fromImage(scaled.copy((scaled.width() - 80) / 2, (scaled.height() - 100) / 2, 80, 100));
                pixmap.setDevicePixelRatio(2);
                tile->setPixmap(pixmap);
            });
        } else {
            tile->setProperty("personIcon", true);
            tile->setPixmap(iconPixmap(QStringLiteral("person"), app.onSurfaceVariant, 32));
        }
        tiles.append(tile);
    }
    column->addWidget(flowOf(tiles, 4));
    if (portraits.size() > portraitTiles) {
        QLabel* more = plainLabel(appText("factionsPage.profile.more"_msg).arg(portraits.size() - portraitTiles),
                                  app.onSurfaceVariant, 0.9);
        more->setObjectName(QStringLiteral("profilePortraitsMore"));
        column->addWidget(more);
    }
    return box;
}

QWidget* FactionProfileDialog::buildBehaviorSection() {
    const HalyxColorScheme& app = appScheme(this);
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    QList<QWidget*> chips;
    for (auto it = faction_.customFlags.begin(); it != faction_.customFlags.end(); ++it) {
        const std::optional<FlagChip> chip = flagChip(fromStd(it.key()), it.value());
        // Flags whose value can't be put into a chip are left out without a trace.
        if (!chip) continue;
        QWidget* leading = nullptr;
        // There are three cases: a true flag gets a check, a false one a cross in the error
        // colour, and a number has no mark and therefore no icon. The optional has to be tested
        // for presence here, as its value may well be false.
        if (chip->mark) {
            auto* icon = new QLabel;
            icon->setPixmap(iconPixmap(*chip->mark ? QStringLiteral("check") : QStringLiteral("close"),
                                       *chip->mark ? app.primary : app.error, 16));
            leading = icon;
        }
        auto* view = new DisplayChip(leading, chip->text);
        view->setObjectName(QStringLiteral("profileFlagChip"));
        view->setProperty("flagText", chip->text);
        // A chip without a mark gets an invalid QVariant, which keeps "no mark" distinct from a
        // mark that is false.
        view->setProperty("mark", chip->mark ? QVariant(*chip->mark) : QVariant());
        chips.append(view);
    }
    column->addWidget(flowOf(chips, 4));
    if (!faction_.illegalCommodities.isEmpty()) {
        QLabel* illegal = plainLabel(appText("factionsPage.profile.illegalCommodities"_msg)
                                         .arg(faction_.illegalCommodities.join(QStringLiteral(", "))),
                                     app.onSurface, 0.9);
        illegal->setObjectName(QStringLiteral("profileIllegal"));
        illegal->setWordWrap(true);
        column->addWidget(illegal);
    }
    return box;
}

QWidget* FactionProfileDialog::buildSourceSection() {
    const HalyxColorScheme& app = appScheme(this);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("profileSources"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    // Without sources nothing can be said about who added the faction, so the box stays empty
    // under its title.
    if (faction_.sources.isEmpty()) return box;
    // A faction can have sources that change it and yet none that adds it. The first line then
    // says so in place of a name, and the changing sources are still listed below.
    const std::optional<FactionSource> adder = faction_.addedBy();
    QLabel* added =
        plainLabel(adder ? appText("factions.addedBy"_msg) + adder->name : appText("factions.notAddedByEnabledMod"_msg),
                   app.onSurface);
    added->setObjectName(QStringLiteral("profileAddedBy"));
    added->setWordWrap(true);
    column->addWidget(added);
    const QList<FactionSource> modifiers = faction_.modifiedBy();
    if (!modifiers.isEmpty()) {
        QStringList names;
        for (const FactionSource& source : modifiers) names.append(source.name);
        QLabel* modified =
            plainLabel(appText("factions.modifiedBy"_msg) + names.join(QStringLiteral(", ")), app.onSurface);
        modified->setObjectName(QStringLiteral("profileModifiedBy"));
        modified->setWordWrap(true);
        column->addWidget(modified);
    }
    return box;
}

QDialog* showFactionProfileDialog(QWidget* context, ProviderContainer& container, const Faction& faction,
                                  std::optional<QString> gameCoreFolder, bool onlyEnabledMods) {
    // The dialog works on its own copy of the faction, so the caller's object may go away. Showing
    // doesn't block, and this returns while the window is open. The pointer becomes invalid after
    // closing, so a caller that keeps it needs a QPointer.
    auto* dialog = new FactionProfileDialog(container, faction, std::move(gameCoreFolder), onlyEnabledMods,
                                            context ? context->window() : nullptr);
    dialog->show();
    return dialog;
}

#include "moc_faction_profile_dialog.cpp"
