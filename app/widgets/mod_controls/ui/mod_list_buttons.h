#pragma once

// The mods page's refresh and add buttons, and the wrappers that switch a control off while
// Halyx cannot write to the game's folders.

#include "utils/state/provider_container.h"

#include <QMargins>
#include <QToolButton>
#include <QWidget>

#include <functional>

class Disable;
class QVariantAnimation;

// Busy while the mod variants or the version checks load, or while the caller says so (a
// profile switch): then its icon turns and it cannot be pressed. A press drops the version
// checker's cache at its next check, forgets the mods' icon files and reloads every variant.
// What a refresh also fetches again besides the mods: the changelogs, whose folder lies above the
// shared controls. The shell fills it on its container; nothing until then.
extern const StateProvider<std::function<void(ProviderContainer&)>> refreshChangelogInvalidator;

class RefreshModsButton final : public QToolButton {
    Q_OBJECT

public:
    RefreshModsButton(ProviderContainer& container, bool keepStandardSize = false, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(RefreshModsButton)

    void setCallerBusy(bool busy);
    bool isBusy() const { return busy_; }
    // The icon's turn now, in degrees.
    double rotation() const { return rotation_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshBusy();
    void refresh();

    ProviderContainer& container_;
    QVariantAnimation* turning_;
    double rotation_ = 0;
    bool callerBusy_ = false;
    bool busy_ = false;
};

// Write guards: the child unchanged while the folder can be written (or its check has not
// ended), else the child switched off under a tooltip that says why: a missing folder is named
// with where to pick the right one, else the user is asked for write permission.
// `canWrite` replaces the folder's check (tests); the application's when null.
QWidget* disableIfCannotWriteMods(ProviderContainer& container, QWidget* child,
                                  const AsyncProvider<bool>* canWrite = nullptr);
QWidget* disableIfCannotWriteGameFolder(ProviderContainer& container, QWidget* child,
                                        const AsyncProvider<bool>* canWrite = nullptr);

// Picks archives and mod_info.json files to install. Disabled while the game runs and while
// the mods folder cannot be written.
class AddNewModsButton final : public QWidget {
    Q_OBJECT

public:
    struct Options {
        QString label;
        QMargins inset;
        // Replace the application's game check and mods folder check (tests) when set.
        const AsyncProvider<bool>* isGameRunning = nullptr;
        const AsyncProvider<bool>* canWriteMods = nullptr;
    };
    AddNewModsButton(ProviderContainer& container, Options options, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(AddNewModsButton)

    QAbstractButton* button() const { return button_; }

private:
    void refreshGameRunning();
    void pickAndInstall();

    ProviderContainer& container_;
    Options options_;
    QAbstractButton* button_;
};
