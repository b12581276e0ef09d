/*
 * Shows the RAM controls as a view over the vmparams manager's state and sends the user's changes
 * back to that manager. Each widget listens to vmparamsManagerProvider and redraws in showState or
 * rebuildRows when it fires; a click only starts an operation on the notifier, and the new amount
 * appears with the next state. ChangeRamWidget holds the summary and embeds a RamChanger, which
 * has its own listener. The dialog edits a private copy of the selection until it is saved. The
 * listeners fire at once during construction, so every widget they touch has to be created before
 * they are registered.
 */
#include "vmparams/ui/change_ram_widget.h"

#include "widgets/layout/halyx_card.h"
#include "halyx/state/game_folder_chain.h"
#include "l10n/app_localizations.h"
#include "widgets/controls/hint_font.h"
#include "widgets/controls/toolbar_style.h"
#include "utils/files/file_helpers.h"
#include "utils/logging.h"
#include "utils/state/run_in_background.h"
#include "vmparams/vmparams_manager.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/expansion_tile.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/layout/clear_layout.h"
#include "widgets/mod_controls/ui/mod_list_buttons.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "widgets/controls/theme_applier.h"

#include <QCheckBox>
#include <QDir>
#include <QDoubleValidator>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The same opaque colour is written as #FDD418 in the style sheet of RamChanger's message, so the
// two have to be changed together.
constexpr QRgb amber = 0xFFFDD418;

// Format 'g' with four significant digits drops trailing zeros: 1536 gives "1.5" and 11264 gives
// "11".
QString gigabytesText(int ramInMb) {
    const double gigabytes = ramInMb / 1024.0;
    return QString::number(gigabytes, 'g', 4);
}

// The text with its "<b>…</b>" parts bold and its line breaks kept.
QString boldMarkup(const QString& text) {
    // Escaping comes first so that any other markup in the text is shown literally. Only the exact
    // bold tags are turned back afterwards, and the line breaks are added last because an earlier
    // "<br>" would be escaped too.
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QStringLiteral("&lt;b&gt;"), QStringLiteral("<b>"));
    escaped.replace(QStringLiteral("&lt;/b&gt;"), QStringLiteral("</b>"));
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return escaped;
}

// The provider's value is itself optional, so there are two ways to get nothing: no data yet, or
// data that says no folder is set. Callers see both as nullopt.
std::optional<QString> gameFolderOf(ProviderContainer& container) {
    const auto& folder = container.read(GameFolderChain::gameFolder);
    return folder.hasData() ? *folder.valueOrNull() : std::nullopt;
}

// The error test comes first, so an errored value counts as not loaded whatever valueOrNull would
// give. The pointer refers into the value passed in and must not be kept beyond it.
const VmparamsManagerState* loadedState(const AsyncValue<VmparamsManagerState>& value) {
    return value.hasError() ? nullptr : value.valueOrNull();
}

}  // namespace

// The position in this list is also the index into presets_ and presetFrames_, so the three have
// to stay in step. The amounts must be unique, because the lookups use indexOf.
const QList<int>& ramPresetsInMb() {
    static const QList<int> presets{1536, 2048, 3072, 4096, 6144, 8192, 10240, 11264, 16384};
    return presets;
}

// ---- RamChanger ----------------------------------------------------------------------------

RamChanger::RamChanger(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("ramChanger"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 8, 4, 8);
    pages_ = new QStackedWidget;
    outer->addWidget(pages_);

    controls_ = new QWidget;
    auto* column = new QVBoxLayout(controls_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    for (int i = 0; i < ramPresetsInMb().size(); ++i) {
        const int ram = ramPresetsInMb().at(i);
        auto* button = new QPushButton(appText("launch.ram.preset"_msg).arg(gigabytesText(ram)));
        button->setObjectName(QStringLiteral("ramPreset%1").arg(ram));
        button->setFixedHeight(25);
        button->setCursor(Qt::PointingHandCursor);
        // The returned task is dropped on purpose: nothing here waits for it, and the buttons are
        // redrawn by the provider listener.
        connect(button, &QPushButton::clicked, this, [this, ram] {
            auto changing = container_.notifier(vmparamsManagerProvider).changeRamAmount(ram);
            Q_UNUSED(changing);
        });
        // Two buttons to a row, filled left to right: index 3 lands in row 1, column 1, and the
        // ninth preset stands alone in row 4.
        grid->addWidget(button, i / 2, i % 2);
        presets_.append(button);
        // Keeps the frame list as long as the button list, since showState assigns to it by index
        // without growing it.
        presetFrames_.append(std::nullopt);
    }
    column->addLayout(grid);

    customCard_ = new QWidget;
    customCard_->setObjectName(QStringLiteral("customRamCard"));
    // Lets this plain widget paint the background and border that restyle gives it through a style
    // sheet.
    customCard_->setAttribute(Qt::WA_StyledBackground);
    auto* card = new QVBoxLayout(customCard_);
    card->setContentsMargins(8, 8, 8, 8);
    auto* label = new QLabel(appText("launch.ram.custom"_msg));
    label->setFont(hintFont(label->font()));
    label->setAlignment(Qt::AlignHCenter);
    card->addWidget(label);
    auto* entry = new QHBoxLayout;
    entry->addStretch(1);
    customField_ = new QLineEdit;
    customField_->setObjectName(QStringLiteral("customRamField"));
    customField_->setFixedWidth(88);
    auto* suffix = new QLabel(appText("launch.ram.mb"_msg));
    apply_ = new QPushButton(appText("launch.ram.apply"_msg));
    apply_->setObjectName(QStringLiteral("customRamApply"));
    apply_->setFixedHeight(24);
    apply_->setCursor(Qt::PointingHandCursor);
    entry->addWidget(customField_);
    entry->addWidget(suffix);
    entry->addSpacing(8);
    entry->addWidget(apply_);
    entry->addStretch(1);
    card->addLayout(entry);
    column->addWidget(customCard_);
    connect(customField_, &QLineEdit::returnPressed, this, [this] { applyCustom(); });
    connect(apply_, &QPushButton::clicked, this, [this] { applyCustom(); });
    pages_->addWidget(controls_);

    message_ = new QLabel;
    message_->setObjectName(QStringLiteral("ramNotWritable"));
    message_->setWordWrap(true);
    message_->setStyleSheet(QStringLiteral("color: #FDD418;"));
    pages_->addWidget(message_);

    // Fires during construction, so the pages, the buttons and the custom field have to exist by
    // this point.
    container_.listen(
        vmparamsManagerProvider, static_cast<QObject*>(this),
        [this](const AsyncValue<VmparamsManagerState>& value) { showState(loadedState(value)); },
        /*fireImmediately=*/true);
    // The folder decides whether the widget is visible and how tooltip paths are shortened, so a
    // folder change redraws with the manager state read afresh.
    container_.listen(GameFolderChain::gameFolder, static_cast<QObject*>(this),
                      [this](const auto&) { showState(loadedState(container_.read(vmparamsManagerProvider))); });
    followThemeColors(container_, this, [this] { restyle(); });
}

// An amount that is not a preset gives nullptr, so callers have to check the result.
QPushButton* RamChanger::presetButton(int ramInMb) const {
    const qsizetype index = ramPresetsInMb().indexOf(ramInMb);
    return index < 0 ? nullptr : presets_.at(index);
}

// Nullopt covers both an amount that is no preset and a preset that no selected file uses.
std::optional<QColor> RamChanger::presetFrame(int ramInMb) const {
    const qsizetype index = ramPresetsInMb().indexOf(ramInMb);
    return index < 0 ? std::nullopt : presetFrames_.at(index);
}

// Runs for both Enter and the Apply button. Surrounding blanks are accepted, so " 3000 " sends
// 3000; empty text, "abc", "0" and "-5" are ignored without a message and the field keeps what was
// typed.
void RamChanger::applyCustom() {
    bool ok = false;
    const double ram = customField_->text().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(ram) || ram <= 0) return;
    auto changing = container_.notifier(vmparamsManagerProvider).changeRamAmount(ram);
    Q_UNUSED(changing);
}

// Asks the file system about the selected files only when the state differs from the last one
// checked, since showState also runs for folder changes that leave the state equal. The result
// stays in notWritable_, which isWritable reads.
void RamChanger::checkWritability(const VmparamsManagerState& state) {
    if (checkedState_ && *checkedState_ == state) return;
    checkedState_ = state;
    notWritable_.clear();
    for (const QString& file : state.selectedVmparamsFiles) {
        // A file that does not exist is not reported.
        if (QFileInfo::exists(file) && isNotWritable(file)) notWritable_.append(file);
    }
}

// Redraws everything from one state; nullptr means not loaded or failed. In that case the last
// writability result is kept, while the frames and tooltips are cleared.
void RamChanger::showState(const VmparamsManagerState* state) {
    setVisible(gameFolderOf(container_).has_value());
    if (state) checkWritability(*state);
    // One unwritable file is enough to replace all controls with the message. The early return
    // also leaves lastRam_ and lastMismatch_ alone, so the field is compared with the last amount
    // handled here once the controls come back.
    if (!isWritable()) {
        message_->setText(appText("launch.ram.cannotWrite"_msg).arg(notWritable_.join(QLatin1Char('\n'))));
        pages_->setCurrentWidget(message_);
        return;
    }
    pages_->setCurrentWidget(controls_);

    const bool mismatch = state && state->isRamMismatch;
    std::optional<QString> current = state ? state->currentRamInMb : std::nullopt;
    bool numeric = false;
    // The amount arrives as text and may exceed the range of int; toInt then reports failure and
    // the amount is not treated as custom.
    const int currentRam = current ? current->toInt(&numeric) : 0;
    // A custom amount is one agreed amount outside the presets: 3000 frames the custom card, 4096
    // frames its preset button. With a mismatch the card stays unframed, because there is no
    // single amount to show.
    const bool isCustom = !mismatch && numeric && !ramPresetsInMb().contains(currentRam);

    // The field follows the state only when the state changed; the user's typing stays.
    if (!seenFirst_ || current != lastRam_ || mismatch != lastMismatch_) {
        // seenFirst_ forces the first pass through here even when the state equals the initial
        // members, that is, no amount and no mismatch.
        seenFirst_ = true;
        lastRam_ = current;
        lastMismatch_ = mismatch;
        const QString text = isCustom ? QString::number(currentRam) : QString();
        // The text is set on the next pass of the event loop rather than during this redraw.
        // Having this widget as the context cancels the call if the widget is destroyed first, and
        // the text is captured by value because the local is gone by then.
        QTimer::singleShot(0, this, [this, text] { customField_->setText(text); });
    }

    const HalyxColorScheme& scheme = controlThemeData(this).colorScheme;
    const std::optional<QString> gameFolder = gameFolderOf(container_);
    for (int i = 0; i < ramPresetsInMb().size(); ++i) {
        const QString ram = QString::number(ramPresetsInMb().at(i));
        // Gathers the selected files that use this preset. An empty list means no frame and no
        // tooltip, which is also the outcome for each preset when no state is loaded.
        QStringList lines;
        if (state) {
            for (const QString& file : state->selectedVmparamsFiles) {
                // Amounts are compared as text, and a file without a known amount holds nullopt,
                // which equals no preset.
                if (state->ramInMbPerFile.value(file) != ram) continue;
                const QString shown = gameFolder ? QDir(*gameFolder).relativeFilePath(file) : file;
                lines << appText("launch.ram.presetTooltipLine"_msg).arg(ram, shown);
            }
        }
        // With a mismatch several presets can be framed at once: files at 2048 and 4096 frame both
        // buttons in the secondary colour, while a single agreed amount uses the primary one.
        presetFrames_[i] =
            lines.isEmpty() ? std::nullopt : std::optional<QColor>(mismatch ? scheme.secondary : scheme.primary);
        presets_[i]->setToolTip(lines.join(QLatin1Char('\n')));
        // showState runs many times for the same buttons, so the moving tooltip is attached once,
        // when a button first has text to show.
        if (!lines.isEmpty() && !MovingTooltip::of(presets_[i])) MovingTooltip::followToolTip(presets_[i], &container_);
    }
    // Has to be stored before restyle, which reads it to choose the card's border.
    customFramed_ = isCustom;
    restyle();
}

// Turns the stored frames and customFramed_ into style sheets without looking at the manager's
// state, so a theme change can call it on its own.
void RamChanger::restyle() {
    const HalyxThemeData& theme = controlThemeData(this);
    for (int i = 0; i < presets_.size(); ++i) {
        const std::optional<QColor>& frame = presetFrames_.at(i);
        // An empty style sheet removes an earlier frame and returns the button to its inherited
        // look.
        presets_[i]->setStyleSheet(frame ? QStringLiteral("QPushButton { border: 2px solid %1; border-radius: 6px; }")
                                               .arg(frame->name(QColor::HexArgb))
                                         : QString());
    }
    // A theme without a valid card colour falls back to the surface colour, darkened in the same
    // way.
    const QColor cardColor = darken(theme.cardColor.isValid() ? theme.cardColor : theme.colorScheme.surface, 1);
    // The id selector keeps the border off the label, field and button inside the card. The
    // unframed card has a transparent border of the same 2px width, so its content does not shift
    // when the frame comes and goes.
    customCard_->setStyleSheet(
        QStringLiteral("#customRamCard { background: %1; border-radius: 6px; border: %2; }")
            .arg(cardColor.name(QColor::HexArgb),
                 customFramed_ ? QStringLiteral("2px solid %1").arg(theme.colorScheme.primary.name(QColor::HexArgb))
                               : QStringLiteral("2px solid transparent")));
}

// ---- ChangeRamWidget -----------------------------------------------------------------------

ChangeRamWidget::ChangeRamWidget(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("changeRamWidget"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("ramCardContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);

    auto* header = new QGridLayout;
    auto* title = new QLabel(appText("launch.ram.title"_msg));
    title->setObjectName(QStringLiteral("ramTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setFont(controlThemeData(this).textTheme.style(TextStyleRole::titleLarge).toFont(title->font()));
    settings_ = new QPushButton;
    settings_->setObjectName(QStringLiteral("ramFilesButton"));
    settings_->setFlat(true);
    settings_->setFixedSize(32, 32);
    settings_->setIconSize(QSize(20, 20));
    settings_->setCursor(Qt::PointingHandCursor);
    settings_->setToolTip(appText("launch.ram.chooseFiles"_msg));
    MovingTooltip::followToolTip(settings_, &container_);
    connect(settings_, &QPushButton::clicked, this, [this] {
        // The dialog deletes itself when closed, and open() returns at once, so no pointer to it
        // is kept here.
        auto* dialog = new VmparamsFileSelectorDialog(container_, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });
    // The title spans all three columns and the button shares the last one, which keeps the title
    // centred on the full width instead of on the space left of the button.
    header->addWidget(title, 0, 0, 1, 3);
    header->addWidget(settings_, 0, 2, Qt::AlignRight);
    column->addLayout(header);

    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addStretch(1);
    warning_ = new QLabel;
    warning_->setObjectName(QStringLiteral("ramMismatchIcon"));
    warning_->setPixmap(
        halyxIconPixmap(QStringLiteral("assets/images/icon-warning.svg"), QColor(amber), 24, devicePixelRatioF()));
    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("ramSummary"));
    // Rich text is needed for the tags that boldMarkup produces.
    summary_->setTextFormat(Qt::RichText);
    summary_->setAlignment(Qt::AlignCenter);
    summary_->setFont(controlThemeData(this).textTheme.style(TextStyleRole::labelLarge).toFont(summary_->font()));
    row->addWidget(warning_);
    row->addWidget(summary_);
    row->addStretch(1);
    column->addLayout(row);

    changer_ = new RamChanger(container_);
    column->addWidget(changer_, 0, Qt::AlignHCenter);

    auto* hint = new QLabel(appText("launch.ram.hint"_msg));
    hint->setObjectName(QStringLiteral("ramHint"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    hint->setFont(hintFont(hint->font()));
    column->addWidget(hint);
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    // The card's colour shows through the scrolling content.
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    auto* card = new HalyxCard;
    card->setObjectName(QStringLiteral("ramCard"));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(scroll);
    // The wrapper returned here, not the card itself, goes into the layout.
    outer->addWidget(disableIfCannotWriteGameFolder(container_, card));

    followThemeColors(container_, this, [this] {
        settings_->setIcon(halyxIcon(QStringLiteral("settings"), controlThemeData(this).colorScheme.onSurface, 20));
    });
    // Registered last because it calls showState immediately, which uses warning_ and summary_.
    container_.listen(
        vmparamsManagerProvider, static_cast<QObject*>(this),
        [this](const AsyncValue<VmparamsManagerState>& value) { showState(loadedState(value)); },
        /*fireImmediately=*/true);
}

// Updates only the summary line, its icon and its tooltip; the embedded RamChanger follows the
// same provider by itself.
void ChangeRamWidget::showState(const VmparamsManagerState* state) {
    const bool mismatch = state && state->isRamMismatch;
    warning_->setVisible(mismatch);
    QString text;
    // A missing state and a state without any readable amount give the same text. The mismatch
    // branch may follow this test because a mismatch takes two amounts, so currentRamInMb is then
    // set.
    if (!state || !state->currentRamInMb) {
        text = appText("launch.ram.noFile"_msg);
    } else if (mismatch) {
        text = appText("launch.ram.mismatch"_msg);
    } else {
        // The first placeholder is the amount, the second the number of files found in the folder,
        // whether selected or not.
        text = appText("launch.ram.assigned"_msg).arg(*state->currentRamInMb).arg(state->allVmparamsFiles.size());
    }
    summary_->setText(boldMarkup(text));
    QStringList names;
    // Without a state the tooltip consists of its heading alone.
    if (state) {
        for (const QString& file : state->allVmparamsFiles) names << QFileInfo(file).fileName();
    }
    summary_->setToolTip(appText("launch.ram.filesTooltip"_msg) + names.join(QLatin1Char('\n')));
    // Attached on the first call only, as showState runs for each new state.
    if (!MovingTooltip::of(summary_)) MovingTooltip::followToolTip(summary_, &container_);
}

// ---- VmparamsFileSelectorDialog --------------------------------------------------------------

VmparamsFileSelectorDialog::VmparamsFileSelectorDialog(ProviderContainer& container, QWidget* parent)
    : QDialog(parent ? parent->window() : nullptr), container_(container) {
    setObjectName(QStringLiteral("vmparamsFileSelectorDialog"));
    setWindowTitle(appText("launch.vmparams.title"_msg));
    setFixedWidth(500);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    auto* title = new QLabel(appText("launch.vmparams.title"_msg));
    title->setFont(controlThemeData(this).textTheme.style(TextStyleRole::headlineSmall).toFont(title->font()));
    column->addWidget(title);
    auto* intro = new QLabel(appText("launch.vmparams.intro"_msg));
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto* info = new QLabel(appText("launch.vmparams.moreInfoText"_msg).arg(appNameWithModifiers(container_)));
    info->setObjectName(QStringLiteral("vmparamsMoreInfoText"));
    info->setWordWrap(true);
    info->setTextFormat(Qt::PlainText);
    auto* leading = new QLabel;
    leading->setPixmap(halyxIconPixmap(QStringLiteral("assets/images/icon-info.svg"),
                                       controlThemeData(this).colorScheme.onSurface, 20, devicePixelRatioF()));
    HalyxExpansionTile::Options more;
    more.leading = leading;
    more.title = appText("launch.vmparams.moreInfo"_msg);
    more.children = {info};
    more.childrenPadding = QMargins(12, 4, 12, 8);
    column->addWidget(new HalyxExpansionTile(more));
    column->addSpacing(16);

    auto* progress = new QProgressBar;
    // Equal minimum and maximum make Qt show a busy bar without a percentage, as the scan reports
    // no progress.
    progress->setRange(0, 0);
    progress->setFixedHeight(4);
    progress->setTextVisible(false);
    progress_ = progress;
    column->addWidget(progress_);
    empty_ = new QLabel(appText("launch.vmparams.none"_msg));
    empty_->setObjectName(QStringLiteral("vmparamsNoFiles"));
    column->addWidget(empty_);
    auto* list = new QWidget;
    rowsLayout_ = new QVBoxLayout(list);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    // This stretch has to remain the last item: rebuildRows keeps it when clearing and inserts the
    // rows in front of it.
    rowsLayout_->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("vmparamsList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(300);
    scroll->setWidget(list);
    column->addWidget(scroll);

    auto* actions = new QHBoxLayout;
    rescan_ = new QPushButton(appText("launch.vmparams.rescan"_msg));
    rescan_->setObjectName(QStringLiteral("vmparamsRescan"));
    rescan_->setIcon(
        halyxIcon(QStringLiteral("assets/images/icon-refresh.svg"), controlThemeData(this).colorScheme.primary, 18));
    cancel_ = new QPushButton(appText("launch.vmparams.cancel"_msg));
    cancel_->setObjectName(QStringLiteral("vmparamsCancel"));
    save_ = new QPushButton(appText("launch.vmparams.save"_msg));
    save_->setObjectName(QStringLiteral("vmparamsSave"));
    actions->addWidget(rescan_);
    actions->addStretch(1);
    actions->addWidget(cancel_);
    actions->addWidget(save_);
    column->addLayout(actions);
    connect(rescan_, &QPushButton::clicked, this, [this] { rescan(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, [this] {
        // Hands over the paths in the form they were edited in, relative to the game folder when
        // one is set. The dialog closes without waiting for the task.
        auto saving = container_.notifier(vmparamsManagerProvider).setSelectedFiles(selectedPaths_);
        Q_UNUSED(saving);
        accept();
    });

    // Read once and before the listener is registered, because the immediate call reaches
    // takeState and displayPath, which need it. The dialog keeps this folder for as long as it is
    // open.
    gameFolder_ = gameFolderOf(container_);
    container_.listen(
        vmparamsManagerProvider, static_cast<QObject*>(this),
        [this](const AsyncValue<VmparamsManagerState>& value) {
            // A loading or failed value leaves the copied list as it was, but the rows are still
            // rebuilt because their subtitles depend on the current state.
            if (const VmparamsManagerState* state = loadedState(value)) takeState(*state);
            rebuildRows();
        },
        /*fireImmediately=*/true);
}

void VmparamsFileSelectorDialog::takeState(const VmparamsManagerState& state) {
    // The selection is copied once (again only while it is empty); the dialog edits its copy.
    if (selectedPaths_.isEmpty() && gameFolder_) {
        for (const QString& file : state.selectedVmparamsFiles)
            selectedPaths_ << QDir(*gameFolder_).relativeFilePath(file);
    }
    // Replaced on each loaded state, though rebuildRows prefers the result of a rescan once there
    // is one.
    copied_ = state.allVmparamsFiles;
}

// The result is more than a label: it is also the key under which a file is kept in
// selectedPaths_, so it has to be built the same way as the paths in takeState.
QString VmparamsFileSelectorDialog::displayPath(const QString& file) const {
    return gameFolder_ ? QDir(*gameFolder_).relativeFilePath(file) : file;
}

// Finds the boxes by the object name that rebuildRows gives them, so no second list has to be kept
// in step.
QList<QCheckBox*> VmparamsFileSelectorDialog::rows() const {
    return findChildren<QCheckBox*>(QStringLiteral("vmparamsRow"));
}

// Discards all rows and builds them again from the rescan result or, before any rescan, from the
// copied list. Ticks survive because they live in selectedPaths_ and not in the boxes.
void VmparamsFileSelectorDialog::rebuildRows() {
    clearLayout(rowsLayout_, {.keepLast = 1});
    QStringList shown;
    if (rescanned_) {
        shown = *rescanned_;
    } else if (copied_) {
        shown = *copied_;
    }
    progress_->setVisible(rescanning_);
    empty_->setVisible(!rescanning_ && shown.isEmpty());
    rescan_->setEnabled(!rescanning_);
    // The old rows are already gone here, so during a scan only the busy bar remains and nothing
    // can be ticked.
    if (rescanning_) return;
    // Read here instead of being passed in, because rescan also calls this outside the provider's
    // listener.
    const AsyncValue<VmparamsManagerState>& value = container_.read(vmparamsManagerProvider);
    const VmparamsManagerState* state = loadedState(value);
    for (int i = 0; i < shown.size(); ++i) {
        const QString file = shown.at(i);
        const QString path = displayPath(file);
        const std::optional<QString> ram = state ? state->ramInMbPerFile.value(file) : std::nullopt;
        const QString subtitle =
            ram ? appText("launch.vmparams.ram"_msg).arg(*ram) : appText("launch.vmparams.ramNotDetected"_msg);
        auto* row = new QCheckBox(path + QLatin1Char('\n') + subtitle);
        row->setObjectName(QStringLiteral("vmparamsRow"));
        row->setProperty("vmparamsPath", path);
        // Set before the signal is connected, so restoring a tick does not run the handler below.
        row->setChecked(selectedPaths_.contains(path));
        // Ticking appends, so selectedPaths_ follows the order of ticking and not that of the
        // list; the contains test keeps a path from being entered twice.
        connect(row, &QCheckBox::toggled, this, [this, path](bool checked) {
            if (checked && !selectedPaths_.contains(path)) selectedPaths_.append(path);
            if (!checked) selectedPaths_.removeAll(path);
        });
        rowsLayout_->insertWidget(i, row);
    }
}

// Scans the folder again for this dialog only: the result goes into rescanned_ and the manager's
// state is not touched. Without a game folder, or while a scan is running, it does nothing.
void VmparamsFileSelectorDialog::rescan() {
    if (!gameFolder_ || rescanning_) return;
    rescanning_ = true;
    // Called with the flag already set, which clears the rows, shows the busy bar and disables the
    // rescan button.
    rebuildRows();
    const QString folder = *gameFolder_;
    QPointer<VmparamsFileSelectorDialog> self(this);
    // The lambda captures nothing and takes its values as parameters, because a coroutine copies
    // its parameters into its own frame, while captures would belong to the temporary lambda,
    // which is gone after this statement.
    [](QPointer<VmparamsFileSelectorDialog> self, QString folder) -> QCoro::Task<> {
        auto scanning = runInBackground([folder] { return scanForVmparamsFiles(folder); });
        const QStringList found = co_await scanning;
        // The dialog may have been closed and deleted while the scan ran; the guarded pointer is
        // then null and the result is dropped.
        if (!self) co_return;
        self->rescanned_ = found;
        // Has to be reset before rebuildRows, which otherwise returns early and leaves the list
        // empty.
        self->rescanning_ = false;
        self->rebuildRows();
    }(self, folder);
}

#include "moc_change_ram_widget.cpp"
