/*
 * Holds the one set of actions the bars' buttons call and supplies the default set. Callers go
 * through ShellActions::instance(), which reads the owner kept in current(); setInstance swaps
 * that owner's content. The default forwards to the real dialogs and the platform where it can,
 * and otherwise opens a plain message box.
 */
#include "toolbar/shell_actions.h"

#include "halyx/changelog/ui/changelog_dialog.h"
#include "l10n/app_localizations.h"
#include "utils/logging.h"
#include "utils/platform/platform.h"
#include "about/ui/about_dialog.h"
#include "widgets/dialogs/common_dialogs.h"

#include <QMessageBox>
#include <QUuid>
#include <QWidget>

namespace {

void showPlaceholder(QWidget* from, const QString& title, const QString& text) {
    // open() returns at once, so the box lives on the heap and deletes itself when closed. Without
    // a source widget it has no parent.
    auto* box =
        new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Close, from ? from->window() : nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

class DefaultShellActions final : public ShellActions {
public:
    void showAboutDialog(QWidget* from, const QString& appName) override {
        auto showing = showHalyxAboutDialog(from, appName);
        Q_UNUSED(showing);
    }
    void showChangelogDialog(ProviderContainer& container, QWidget* from, const Version& version) override {
        showHalyxChangelogDialog(container, from, version);
    }
    void showChatbotDialog(QWidget* from) override {
        showPlaceholder(from, QStringLiteral("Dezuz Aded"), appText("chatbot.placeholder"_msg));
    }
    QString prepareBugReport(QWidget*) override { return QUuid::createUuid().toString(QUuid::Id128); }
    void showBugReportForm(QWidget* from, const QString& eventId) override {
        Fimber::i(QStringLiteral("Bug report form for event ") + eventId);
        showPlaceholder(from, appText("toolbar.reportBug"_msg), eventId);
    }
    void openUrl(const QString& url) override { Platform::instance().openWithDefaultHandler(url); }
};

// Built on first use, which avoids depending on the order in which globals are initialised.
std::unique_ptr<ShellActions>& current() {
    static std::unique_ptr<ShellActions> actions = std::make_unique<DefaultShellActions>();
    return actions;
}

}  // namespace

ShellActions& ShellActions::instance() { return *current(); }

std::unique_ptr<ShellActions> ShellActions::setInstance(std::unique_ptr<ShellActions> actions) {
    auto previous = std::move(current());
    // Null puts the default back, so instance() has an object to refer to. A reference taken from
    // instance() earlier belongs to the returned owner and ends with it.
    current() = actions ? std::move(actions) : std::make_unique<DefaultShellActions>();
    return previous;
}
