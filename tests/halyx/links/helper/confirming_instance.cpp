// A running Halyx for the install-link test from start to end: the program's own start-up,
// window and event loop (halyxMain), plus a stand-in for the user. When the install-link
// confirmation shows, it writes the dialog's title and entries to standard output and presses
// the confirm button. It is built under the program's own name, "Halyx", since a second
// start takes the lock's owner for alive only when that owner runs a program of its name.

#include "halyx/links/ui/deep_link_confirmation_dialog.h"
#include "halyx_main.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

void standInForTheUser() {
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, [] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<DeepLinkConfirmationDialog*>(window);
            if (dialog == nullptr || !dialog->isVisible() || dialog->property("answered").toBool()) continue;
            if (!dialog->confirmButton()->isEnabled()) continue;
            dialog->setProperty("answered", true);
            QStringList names;
            for (const ResolvedModEntry& entry : dialog->chosenEntries()) names << entry.entry.url.toString();
            std::printf("confirmation: %s | %s\n", qPrintable(dialog->titleLabel()->text()),
                        qPrintable(names.join(QLatin1Char(' '))));
            std::fflush(stdout);
            dialog->confirmButton()->click();
        }
    });
    timer->start();
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(standInForTheUser)

int main(int argc, char* argv[]) {
    return halyxMain(argc, argv);
}
