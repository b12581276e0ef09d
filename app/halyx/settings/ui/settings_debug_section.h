#pragma once

// The body of the settings page's "Debugging" group: developer switches, the run's logging
// levels, actions that drive other parts of Halyx on demand, the forum data tool and the
// diagnostics card. It keeps no state of its own besides the release picker's: every control
// reads the settings or another provider, every action calls another part's operation.

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class CheckboxWithLabel;
class ProviderContainer;
class QLabel;
class QPushButton;
class ReleasePickerRow;

// Opens the first-run set-up again over the window of `from`. The application root sets it, as
// the set-up lies above the pages; without it "Re-open Onboarding dialog" does nothing.
std::function<void(QWidget* from)>& onboardingReopener();

class SettingsDebugSection final : public QWidget {
    Q_OBJECT

public:
    // Where "Read Starsector installer" looks; a fixed file of the developer's machine.
    static constexpr const char* installerTestArchive = "F:/Downloads/starsector_install-0.97a-RC11.exe";

    explicit SettingsDebugSection(ProviderContainer& container, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(SettingsDebugSection)

    ReleasePickerRow* releasePicker() const { return releasePicker_; }
    // The forum cache's status line as shown.
    QString forumStatusText() const;

private:
    QWidget* buildForumDataGroup();
    void showSettings();
    void showForumStatus();
    void redownloadMagicLib();
    void testNotificationGrouping();
    void showModAddedToast();
    void confirmWipeSettings();
    void confirmResetCategories();
    void reopenOnboarding();
    void runUpdateScript();
    void showDetectedVmparams();
    void showForumData();
    QCoro::Task<> readGameVersion();
    QCoro::Task<> readStarsectorInstaller();
    QCoro::Task<> replaceCompanionMod();
    QCoro::Task<> refreshForumData();
    void clearForumCache();
    void readViewerData();

    ProviderContainer& container_;
    CheckboxWithLabel* debugMode_ = nullptr;
    CheckboxWithLabel* allowInsecure_ = nullptr;
    CheckboxWithLabel* engineTrails_ = nullptr;
    CheckboxWithLabel* forceAprilFools_ = nullptr;
    ReleasePickerRow* releasePicker_ = nullptr;
    QLabel* forumStatus_ = nullptr;
};
