#pragma once

// The dashboard's launch card: the launch button, which executable, game version and mods
// folder a launch uses, "Skip Launcher", and with it the display settings the direct launch
// passes to the game (stored launch settings over the game launcher's own preferences).

#include "models/launch_settings.h"

#include <QWidget>

#include <functional>
#include <optional>

class CheckboxWithLabel;
class ProviderContainer;
class QCheckBox;
class QGraphicsOpacityEffect;
class QLabel;
class QLineEdit;
class QPropertyAnimation;
class QPushButton;

class LaunchWithSettings final : public QWidget {
    Q_OBJECT

public:
    // `readPreferences` reads the game launcher's preferences (the platform's by default); a
    // failure leaves them absent. `launchButton` makes the button under the switches (the
    // launcher's, which the shell hands in); none leaves it out.
    LaunchWithSettings(ProviderContainer& container,
                       std::function<StarsectorVanillaLaunchPreferences()> readPreferences = {},
                       const std::function<QWidget*()>& launchButton = {}, QWidget* parent = nullptr);

    void setGameRunning(bool running);

    CheckboxWithLabel* skipLauncherBox() const { return skipLauncher_; }
    QLabel* experimentalIcon() const { return experimental_; }
    // The card's opacity: 1, or 0.5 while the game runs (reached through a 200 ms cross-fade).
    double opacity() const;
    QWidget* customBlock() const { return custom_; }
    QWidget* notes() const { return notes_; }
    QCheckBox* fullscreenBox() const { return fullscreen_; }
    QCheckBox* soundBox() const { return sound_; }
    QLineEdit* widthField() const { return width_; }
    QLineEdit* heightField() const { return height_; }
    QPushButton* clearButton() const { return clear_; }
    QLabel* executableLabel() const { return executable_; }

private:
    void showSettings();
    void syncControllerTexts();
    void storeLaunchSettings(const std::function<void(LaunchSettings&)>& change);
    void storeResolution();

    ProviderContainer& container_;
    std::optional<StarsectorVanillaLaunchPreferences> preferences_;
    QGraphicsOpacityEffect* fade_ = nullptr;
    QPropertyAnimation* fading_ = nullptr;
    CheckboxWithLabel* skipLauncher_ = nullptr;
    QGraphicsOpacityEffect* skipLauncherFade_ = nullptr;
    QLabel* experimental_ = nullptr;
    QLabel* executable_ = nullptr;
    QLabel* version_ = nullptr;
    QLabel* modsFolder_ = nullptr;
    QWidget* custom_ = nullptr;
    QWidget* notes_ = nullptr;
    QCheckBox* fullscreen_ = nullptr;
    QCheckBox* sound_ = nullptr;
    QLineEdit* width_ = nullptr;
    QLineEdit* height_ = nullptr;
    QPushButton* clear_ = nullptr;
};
