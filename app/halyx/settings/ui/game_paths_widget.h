#pragma once

// The game paths panel of the settings page: the game folder and the four paths the user may
// override (launcher, mods, saves, core data), over GamePathsSetupController.

#include "halyx/settings/game_paths_setup_controller.h"

#include <QWidget>

#include <functional>
#include <optional>

class Disable;
class ProviderContainer;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// One overridable path: a switch, the path's text field and a picker; while the override is on
// and the text differs from the saved path, "Apply" and "Discard change".
class CustomPathField final : public QWidget {
    Q_OBJECT

public:
    struct Config {
        QString label;
        QString defaultPath;
        std::optional<QString> customPath;
        bool useCustomPath = false;
        std::optional<QString> errorText;
        QString checkboxTooltip;
        QString textFieldTooltip;
        int maxWidth = 700;
        bool pickFolder = true;
        QString pickerStartFolder;
        QString pickerTitle;
        std::function<void(bool)> onToggle;
        std::function<void(const QString&)> onChange;
        std::function<void(const QString&)> onSubmit;
    };

    explicit CustomPathField(Config config, QWidget* parent = nullptr);
    ~CustomPathField() override;
    Q_DISABLE_COPY_MOVE(CustomPathField)

    // A new build of the panel: the text follows the switch when it changed, else stays.
    void setConfig(Config config);

    QString text() const;
    // The text changed against the saved path while the override is on.
    bool isChanged() const;

    QCheckBox* checkbox() const { return checkbox_; }
    QLineEdit* textField() const { return field_; }
    QLabel* errorLabel() const { return error_; }
    QToolButton* pickerButton() const { return picker_; }
    QPushButton* applyButton() const { return apply_; }
    QToolButton* discardButton() const { return discard_; }

private:
    void setText(const QString& text);
    void textEdited(const QString& text);
    void pick();
    void refresh();

    Config config_;
    CustomPathFieldText memory_;
    QCheckBox* checkbox_;
    QLabel* label_;
    QLineEdit* field_;
    QLabel* error_;
    QToolButton* picker_;
    Disable* disable_;
    QWidget* changedRow_;
    QPushButton* apply_;
    QToolButton* discard_;
};

class GamePathsWidget final : public QWidget {
    Q_OBJECT

public:
    explicit GamePathsWidget(ProviderContainer& container, QWidget* parent = nullptr);
    ~GamePathsWidget() override;
    Q_DISABLE_COPY_MOVE(GamePathsWidget)

    QLineEdit* gameFolderField() const { return gameField_; }
    QLabel* gameFolderError() const { return gameError_; }
    QToolButton* gameFolderPicker() const { return gamePicker_; }
    QPushButton* gameFolderApply() const { return gameApply_; }
    CustomPathField* launcherField() const { return launcher_; }
    CustomPathField* modsField() const { return mods_; }
    CustomPathField* savesField() const { return saves_; }
    CustomPathField* coreField() const { return core_; }

private:
    void show(const GamePathsSetupState& state);
    void refreshGameApply();
    QString pickerStartFolder() const;

    ProviderContainer& container_;
    GamePathsSetupController& controller_;
    GamePathsSetupState state_;
    QLineEdit* gameField_;
    QLabel* gameError_;
    QToolButton* gamePicker_;
    QPushButton* gameApply_;
    CustomPathField* launcher_;
    CustomPathField* mods_;
    CustomPathField* saves_;
    CustomPathField* core_;
};
