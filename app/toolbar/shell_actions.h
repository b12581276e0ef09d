#pragma once

// What the bars' buttons hand over to other parts of Halyx: the about and
// changelog dialogs, the assistant, the crash-report client's side of a bug report, and the
// activity tiles' cancel action. Where that part is not built yet the default shows a
// placeholder or does the least the button needs; tests install their own. Nothing here
// touches application state: what changes state goes through the notifiers of the container
// the button was built on.

#include "halyx/activity/activity_state.h"
#include "models/version.h"

#include <QString>

#include <memory>

class ProviderContainer;
class QWidget;

class ShellActions {
public:
    virtual ~ShellActions() = default;

    virtual void showAboutDialog(QWidget* from, const QString& appName) = 0;
    virtual void showChangelogDialog(ProviderContainer& container, QWidget* from, const Version& version) = 0;
    virtual void showChatbotDialog(QWidget* from) = 0;
    // The crash-report client's event for a bug report (after taking its screenshot of
    // `window`): its last event, else a new message event, else a fresh random id.
    virtual QString prepareBugReport(QWidget* window) = 0;
    virtual void showBugReportForm(QWidget* from, const QString& eventId) = 0;
    virtual void openUrl(const QString& url) = 0;

    static ShellActions& instance();
    // Replaces the actions (tests); returns the previous ones.
    static std::unique_ptr<ShellActions> setInstance(std::unique_ptr<ShellActions> actions);
};
