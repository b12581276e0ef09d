#include "support/catalog_test_support.h"
#include "support/crash_backtrace.h"
#include "support/off_the_network.h"
#include "widgets/dialogs/dialog_focus.h"
#include "widgets/plain_text_guard.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    installCrashBacktrace();
    // No test asks the real release list; children started by a test inherit this.
    qputenv("HALYX_NO_UPDATE_CHECK", "1");
    keepCatalogOffTheNetwork();
    keepTestsOffTheNetwork();
    // Discovery runs the binary without the tests' environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    // As the program does: labels and tooltips are plain text unless made rich on purpose.
    installPlainTextGuard(application);
    installDialogFocus(application);
    const int result = RUN_ALL_TESTS();
    // What the tests left queued (a file watch ending, a waiter resuming, a deferred delete)
    // runs before exit, so the leak check at exit sees only what nothing would ever free.
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return result;
}
