/*
 * Edits the game folder and four paths that can override the defaults derived for it.
 * GamePathsWidget owns the game folder row and four CustomPathField rows, which know nothing of
 * the controller and report through the callbacks in their Config. Edits go to the controller, and
 * the state it publishes comes back through the container's listener, which gives each row a fresh
 * Config. A row's look follows from its Config and the text in its field, so refresh() has to run
 * after either changes. Typing only reports a change; Enter, the apply button or the picker
 * submits it.
 */
#include "halyx/settings/ui/game_paths_widget.h"
#include "widgets/controls/scaled_font.h"

#include "halyx/settings/app_settings_notifier.h"
#include "l10n/app_localizations.h"
#include "utils/files/file_path.h"
#include "utils/game/game_folder_paths.h"
#include "utils/state/provider_container.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/disable.h"
#include "widgets/controls/highlightable.h"
#include "widgets/controls/hint_font.h"
#include "widgets/dialogs/file_pickers.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/controls/theme_applier.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Error borders and texts of the path rows: a missing override path is a warning, not a fault.
const QColor pathWarningColor(0xFD, 0xD4, 0x18);
constexpr int rowMaxWidth = 700;

// An empty path stays empty and is not passed to normalizePath().
QString normalizedForCompare(const QString& path) { return path.isEmpty() ? QString() : normalizePath(path); }

// The colour goes into the style sheet as a hex name: pathWarningColor gives "color: #fdd418;
// font-size: 11px;".
void styleErrorText(QLabel* label, const QColor& color) {
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(color.name()));
}

// Each call replaces the field's whole style sheet, which is why the padding is stated in both
// forms. Passing no colour removes an earlier error border.
void styleFieldBorder(QLineEdit* field, std::optional<QColor> errorColor) {
    field->setStyleSheet(errorColor
                             ? QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 4px; padding: 4px; }")
                                   .arg(errorColor->name())
                             : QStringLiteral("QLineEdit { padding: 4px; }"));
}

QToolButton* makeFolderButton(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIconSize(QSize(20, 20));
    // The icon is drawn in a theme colour and can't recolour itself, so it is set again when the
    // palette changes.
    followAppPalette(button, [button] {
        const HalyxThemeData& theme = controlThemeData(button);
        button->setIcon(halyxIcon(QStringLiteral("assets/images/icon-folder-open.svg"), theme.iconColor, 20));
    });
    return button;
}

QPushButton* makeApplyButton(QWidget* parent) {
    auto* button = new QPushButton(appText("gamePaths.apply"_msg), parent);
    followAppPalette(button, [button] {
        const HalyxThemeData& theme = controlThemeData(button);
        button->setIcon(halyxIcon(QStringLiteral("check"), theme.colorScheme.primary, 18));
    });
    return button;
}

QFont smallerFont(const QFont& font) { return scaledFont(font, 0.85); }

QLabel* smallLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(smallerFont(label->font()));
    return label;
}

// What differs between the four overridable paths.
struct PathRow {
    // The rows hold message ids, not texts; pathRowConfig() looks the texts up each time it builds
    // a Config.
    MessageId label;
    MessageId textFieldTooltip;
    MessageId pickerTitle;
    // True opens a folder picker, false a file picker.
    bool pickFolder;
    // Pointers to members, so that one function can serve all four rows: this one picks the row's
    // part of the state, the next three the controller methods for switching, editing and
    // submitting. All four must name the same path, or a row would show one path and change
    // another.
    CustomPathFieldState GamePathsSetupState::*state;
    void (GamePathsSetupController::*toggle)(bool);
    void (GamePathsSetupController::*update)(const QString&);
    void (GamePathsSetupController::*submit)(const QString&);
};

using Paths = GamePathsSetupController;
using PathsState = GamePathsSetupState;

// The one row that picks a file; the other three pick folders.
const PathRow launcherRow{"gamePaths.launcher"_msg,
                          "gamePaths.launcherTooltip"_msg,
                          "gamePaths.launcherPicker"_msg,
                          false,
                          &PathsState::customExecutablePathState,
                          &Paths::toggleUseCustomExecutable,
                          &Paths::updateCustomExecutablePath,
                          &Paths::submitCustomExecutablePath};
const PathRow modsRow{"gamePaths.mods"_msg,
                      "gamePaths.modsTooltip"_msg,
                      "gamePaths.modsPicker"_msg,
                      true,
                      &PathsState::customModsPathState,
                      &Paths::toggleUseCustomModsPath,
                      &Paths::updateCustomModsPath,
                      &Paths::submitCustomModsPath};
const PathRow savesRow{"gamePaths.saves"_msg,
                       "gamePaths.savesTooltip"_msg,
                       "gamePaths.savesPicker"_msg,
                       true,
                       &PathsState::customSavesPathState,
                       &Paths::toggleUseCustomSavesPath,
                       &Paths::updateCustomSavesPath,
                       &Paths::submitCustomSavesPath};
const PathRow coreRow{"gamePaths.core"_msg,
                      "gamePaths.coreTooltip"_msg,
                      "gamePaths.corePicker"_msg,
                      true,
                      &PathsState::customCorePathState,
                      &Paths::toggleUseCustomCorePath,
                      &Paths::updateCustomCorePath,
                      &Paths::submitCustomCorePath};

// Turns one path's state into the Config of its row. It is called when the row is built and again
// for each new state, so it must fill every field that the row reads.
CustomPathField::Config pathRowConfig(const PathRow& row, const GamePathsSetupState& state,
                                      GamePathsSetupController& controller, const QString& pickerStartFolder) {
    const CustomPathFieldState& path = state.*row.state;
    CustomPathField::Config config;
    config.label = appText(row.label);
    config.defaultPath = path.defaultPath;
    config.customPath = path.customPath;
    config.useCustomPath = path.useCustomPath;
    // Set whether or not the override is on; CustomPathField::refresh() keeps it hidden while it
    // is off.
    if (!path.pathExists) config.errorText = appText("gamePaths.pathMissing"_msg);
    config.checkboxTooltip = appText("gamePaths.overrideTooltip"_msg);
    config.textFieldTooltip = appText(row.textFieldTooltip);
    config.maxWidth = rowMaxWidth;
    config.pickFolder = row.pickFolder;
    config.pickerStartFolder = pickerStartFolder;
    config.pickerTitle = appText(row.pickerTitle);
    // The callbacks hold the controller by reference, so it must outlive the row. The member
    // pointers are copied, so nothing refers back to `row`.
    config.onToggle = [&controller, toggle = row.toggle](bool on) { (controller.*toggle)(on); };
    config.onChange = [&controller, update = row.update](const QString& text) { (controller.*update)(text); };
    config.onSubmit = [&controller, submit = row.submit](const QString& text) { (controller.*submit)(text); };
    return config;
}

}  // namespace

CustomPathField::CustomPathField(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setMaximumWidth(config_.maxWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto* row = new QHBoxLayout();
    row->setSpacing(0);
    checkbox_ = new QCheckBox(this);
    checkbox_->setToolTip(config_.checkboxTooltip);
    row->addWidget(checkbox_, 0, Qt::AlignVCenter);

    // The field and its picker go half-transparent and deaf together while the override is off.
    auto* editable = new QWidget(this);
    auto* editableRow = new QHBoxLayout(editable);
    editableRow->setContentsMargins(0, 0, 0, 0);
    editableRow->setSpacing(4);
    auto* fieldColumn = new QVBoxLayout();
    fieldColumn->setSpacing(2);
    label_ = smallLabel(config_.label, editable);
    field_ = new QLineEdit(editable);
    field_->setToolTip(config_.textFieldTooltip);
    error_ = new QLabel(editable);
    styleErrorText(error_, pathWarningColor);
    fieldColumn->addWidget(label_);
    fieldColumn->addWidget(field_);
    fieldColumn->addWidget(error_);
    editableRow->addLayout(fieldColumn, 1);
    picker_ = makeFolderButton(editable);
    editableRow->addWidget(picker_, 0, Qt::AlignVCenter);
    // Only the field and picker are wrapped. The checkbox stays outside, or an override that is
    // off could not be switched on again.
    disable_ = new Disable(editable, config_.useCustomPath, this);
    row->addWidget(disable_, 1);
    column->addLayout(row);

    // The line with the apply and discard buttons, shown by refresh() only while the text differs
    // from the path in use.
    changedRow_ = new QWidget(this);
    auto* changed = new QHBoxLayout(changedRow_);
    changed->setContentsMargins(24, 0, 0, 0);
    apply_ = makeApplyButton(changedRow_);
    discard_ = new QToolButton(changedRow_);
    discard_->setAutoRaise(true);
    discard_->setToolTip(appText("gamePaths.discardChange"_msg));
    discard_->setIconSize(QSize(20, 20));
    followAppPalette(discard_, [this] {
        const HalyxThemeData& theme = controlThemeData(discard_);
        discard_->setIcon(halyxIcon(QStringLiteral("undo"), theme.colorScheme.primary, 20));
    });
    changed->addWidget(apply_);
    changed->addWidget(discard_);
    changed->addStretch(1);
    column->addWidget(changedRow_);

    checkbox_->setChecked(config_.useCustomPath);
    field_->setText(CustomPathFieldText::initialText(
        CustomPathFieldState{config_.useCustomPath, config_.defaultPath, config_.customPath, true}));

    // `clicked` fires for the user's action and not for setChecked(), so setConfig() can set the
    // box without reporting a toggle back to the controller.
    connect(checkbox_, &QCheckBox::clicked, this, [this](bool checked) {
        if (config_.onToggle) config_.onToggle(checked);
    });
    // `textEdited`, unlike `textChanged`, stays silent when setText() is called, so text coming
    // from the state isn't reported as the user's typing.
    connect(field_, &QLineEdit::textEdited, this, &CustomPathField::textEdited);
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        if (config_.onSubmit) config_.onSubmit(field_->text());
    });
    connect(apply_, &QPushButton::clicked, this, [this] {
        if (config_.onSubmit) config_.onSubmit(field_->text());
    });
    connect(discard_, &QToolButton::clicked, this, [this] {
        const QString saved = config_.customPath.value_or(QString());
        setText(saved);
        // setText() doesn't fire textEdited, so the controller has to be told here that the typed
        // text was dropped.
        if (config_.onChange) config_.onChange(saved);
    });
    connect(picker_, &QToolButton::clicked, this, &CustomPathField::pick);
    refresh();
}

CustomPathField::~CustomPathField() = default;

// Takes a new Config without losing what the user is typing: memory_ decides whether the field's
// text has to change. The tooltips and maximum width are not applied again and keep their values
// from the constructor; the picker's settings are read when it opens.
void CustomPathField::setConfig(Config config) {
    // Must be read before config_ is replaced, as memory_ needs the switch position from before
    // and after the change.
    const bool wasOn = config_.useCustomPath;
    config_ = std::move(config);
    // No value means the field keeps its text, so a new state, perhaps caused by another row, need
    // not overwrite a half-typed path.
    if (const std::optional<QString> text = memory_.textAfterChange(
            wasOn, CustomPathFieldState{config_.useCustomPath, config_.defaultPath, config_.customPath, true})) {
        setText(*text);
    }
    checkbox_->setChecked(config_.useCustomPath);
    label_->setText(config_.label);
    refresh();
}

QString CustomPathField::text() const { return field_->text(); }

// Compares the field with the stored custom path or, if there is none, with the default. With no
// custom path and a default of "/g/mods", a field reading "/g/mods" is unchanged and "/g/mods2" is
// changed. A row whose override is off never counts as changed.
bool CustomPathField::isChanged() const {
    if (!config_.useCustomPath) return false;
    // Both sides are normalized, so two spellings that normalizePath() makes equal don't bring up
    // the apply button.
    return normalizedForCompare(field_->text()) !=
           normalizedForCompare(config_.customPath.value_or(config_.defaultPath));
}

// For text that was not typed: it updates the field and the row's look but tells neither memory_
// nor the controller. Callers that need those do it themselves, as pick() does.
void CustomPathField::setText(const QString& text) {
    field_->setText(text);
    refresh();
}

void CustomPathField::textEdited(const QString& text) {
    // Remembered together with the switch position, for setConfig() to draw on when the override
    // is switched.
    memory_.typed(text, config_.useCustomPath);
    if (config_.onChange) config_.onChange(text);
    refresh();
}

// A picked path is submitted at once, without waiting for the apply button.
void CustomPathField::pick() {
    QString chosen;
    if (config_.pickFolder) {
        chosen = filePickers().pickFolder(this, config_.pickerTitle, config_.pickerStartFolder);
        // Only folders are normalized; a picked file is passed on as the picker gave it. The check
        // keeps a cancelled choice empty, so that the return below catches it.
        if (!chosen.isEmpty()) chosen = normalizePath(chosen);
    } else {
        chosen = filePickers().pickFile(this, config_.pickerTitle, config_.pickerStartFolder, {});
    }
    if (chosen.isEmpty()) return;
    setText(chosen);
    memory_.typed(chosen, config_.useCustomPath);
    // Takes the same route as typing and then Enter: the change is reported first, then submitted.
    if (config_.onChange) config_.onChange(chosen);
    if (config_.onSubmit) config_.onSubmit(chosen);
}

// Brings the row in line with config_ and the field's text. It calls no callback, so it can run at
// any time without changing the state.
void CustomPathField::refresh() {
    const bool on = config_.useCustomPath;
    disable_->setChildEnabled(on);
    // Read-only and without focus, the field can't be reached by keyboard either while the
    // override is off.
    field_->setReadOnly(!on);
    field_->setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
    picker_->setEnabled(on);
    // A missing path matters only while it is in use: with the override off, the text is cleared
    // and the border goes back to plain even if errorText is set.
    const bool showError = on && config_.errorText.has_value();
    error_->setText(showError ? *config_.errorText : QString());
    error_->setVisible(showError);
    styleFieldBorder(field_, showError ? std::optional<QColor>(pathWarningColor) : std::nullopt);
    changedRow_->setVisible(isChanged());
}

GamePathsWidget::GamePathsWidget(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), controller_(container.notifier(gamePathsControllerProvider)) {
    // Read before the rows are built, as the field's text and the first four Configs come from it.
    state_ = container.read(gamePathsControllerProvider);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* gameRow = new QWidget(this);
    gameRow->setMaximumWidth(rowMaxWidth);
    auto* gameLayout = new QHBoxLayout(gameRow);
    gameLayout->setContentsMargins(0, 0, 0, 0);
    gameLayout->setSpacing(4);
    auto* gameColumn = new QVBoxLayout();
    gameColumn->setSpacing(2);
    gameColumn->addWidget(smallLabel(appText("gamePaths.gameFolder"_msg), gameRow));
    gameField_ = new QLineEdit(state_.gamePathText, gameRow);
    gameError_ = new QLabel(appText("gamePaths.gameNotFound"_msg), gameRow);
    gameColumn->addWidget(gameField_);
    gameColumn->addWidget(gameError_);
    gameLayout->addLayout(gameColumn, 1);
    gamePicker_ = makeFolderButton(gameRow);
    gameLayout->addWidget(gamePicker_, 0, Qt::AlignVCenter);
    gameApply_ = makeApplyButton(gameRow);
    gameLayout->addWidget(gameApply_, 0, Qt::AlignVCenter);
    column->addWidget(gameRow);
    // The error colour is written into style sheets, which don't follow the palette, so both are
    // set again when it changes. The callback reads state_, so the border matches the latest
    // state.
    followAppPalette(gameError_, [this] {
        const HalyxThemeData& theme = controlThemeData(gameError_);
        styleErrorText(gameError_, theme.colorScheme.error);
        styleFieldBorder(gameField_, state_.gamePathExists ? std::nullopt : std::optional(theme.colorScheme.error));
    });

    // `textChanged` also fires for setText(), so the apply button is checked again after a picked
    // folder as well as after typing.
    connect(gameField_, &QLineEdit::textChanged, this, &GamePathsWidget::refreshGameApply);
    connect(gameApply_, &QPushButton::clicked, this,
            [this] { controller_.updateGameRootFolderPath(gameField_->text()); });
    // A cancelled picker changes nothing; a chosen folder is applied at once.
    connect(gamePicker_, &QToolButton::clicked, this, [this] {
        const QString chosen = filePickers().pickFolder(this, QString(), QString());
        if (chosen.isEmpty()) return;
        gameField_->setText(chosen);
        controller_.updateGameRootFolderPath(chosen);
    });

    column->addSpacing(24);
    // The four rows differ only in their PathRow; each is kept in a member so that the listener
    // below can hand it new Configs.
    launcher_ = new CustomPathField(pathRowConfig(launcherRow, state_, controller_, pickerStartFolder()), this);
    // The launch panel asks the settings page to flash this row when the launcher is missing.
    column->addWidget(new Highlightable(container, QStringLiteral("settings.starsectorLauncher"), launcher_, 8, this));
    column->addSpacing(16);
    mods_ = new CustomPathField(pathRowConfig(modsRow, state_, controller_, pickerStartFolder()), this);
    column->addWidget(mods_);
    column->addSpacing(16);
    saves_ = new CustomPathField(pathRowConfig(savesRow, state_, controller_, pickerStartFolder()), this);
    column->addWidget(saves_);
    column->addSpacing(16);
    core_ = new CustomPathField(pathRowConfig(coreRow, state_, controller_, pickerStartFolder()), this);
    column->addWidget(core_);
    auto* note = new QLabel(appText("gamePaths.note"_msg), this);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setFont(hintFont(smallerFont(note->font())));
    note->setContentsMargins(48, 16, 0, 0);
    column->addWidget(note);
    // Takes up the spare height, so the rows stay together at the top.
    column->addStretch(1);

    // The listener handles later states; this call shows the one already read.
    show(state_);
    container.listen(gamePathsControllerProvider, this, [this](const GamePathsSetupState& state) {
        // Stored first, because refreshGameApply(), which show() calls, compares against state_
        // and not against its argument.
        state_ = state;
        // All four rows get a new Config for any change of state, as a new game folder can alter
        // their defaults and the picker's start folder.
        launcher_->setConfig(pathRowConfig(launcherRow, state, controller_, pickerStartFolder()));
        mods_->setConfig(pathRowConfig(modsRow, state, controller_, pickerStartFolder()));
        saves_->setConfig(pathRowConfig(savesRow, state, controller_, pickerStartFolder()));
        core_->setConfig(pathRowConfig(coreRow, state, controller_, pickerStartFolder()));
        show(state);
    });
}

GamePathsWidget::~GamePathsWidget() = default;

// Updates the game folder row only and has nothing to do with making the widget visible. It leaves
// the text of the field alone, so an edit that has not been applied survives a new state.
void GamePathsWidget::show(const GamePathsSetupState& state) {
    gameError_->setVisible(!state.gamePathExists);
    styleFieldBorder(gameField_,
                     state.gamePathExists ? std::nullopt : std::optional(controlThemeData(this).colorScheme.error));
    refreshGameApply();
}

// An exact comparison, unlike CustomPathField::isChanged(): with "/g/game" stored, typing
// "/g/game/" already shows the button.
void GamePathsWidget::refreshGameApply() { gameApply_->setVisible(gameField_->text() != state_.gamePathText); }

// Where the rows' pickers open: the game folder from the settings, else the default game path,
// else an empty string. The result is copied into each Config, so it is as fresh as the last
// state.
QString GamePathsWidget::pickerStartFolder() const {
    const std::optional<QString> game = container_.read(appSettings).gameDir;
    if (game && !game->isEmpty()) return *game;
    return defaultGamePath().value_or(QString());
}

#include "moc_game_paths_widget.cpp"
