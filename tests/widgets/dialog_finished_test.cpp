/*
 * Checks that awaiting dialogFinished resumes both when a dialog is finished with a code and when
 * it is destroyed unfinished, with an empty optional telling the second case apart.
 */
#include "widgets/dialog_finished.h"

#include "support/test_support.h"

#include <QDialog>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace {

struct Outcome {
    bool done = false;
    std::optional<int> result;
};

// Runs up to the co_await when called, so the wait is already in place when the caller ends the
// dialog. The outcome is held by reference and must outlive the coroutine.
QCoro::Task<> waitFor(QDialog* dialog, Outcome& outcome) {
    auto finishing = dialogFinished(dialog);
    outcome.result = co_await finishing;
    outcome.done = true;
}

}  // namespace

TEST(DialogFinished, GivesTheResultCodeOfAFinishedDialog) {
    auto* dialog = new QDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    Outcome outcome;
    waitFor(dialog, outcome);
    dialog->done(QDialog::Accepted);
    // The event loop has to turn because the coroutine may resume later than done() returns.
    ASSERT_TRUE(runUntil([&] { return outcome.done; }));
    EXPECT_EQ(outcome.result, std::optional<int>(QDialog::Accepted));
}

TEST(DialogFinished, ADialogThatGoesWithItsParentEndsTheWait) {
    // A waiter on the finished signal alone would never resume here.
    auto* parent = new QWidget;
    auto* dialog = new QDialog(parent);
    dialog->open();
    Outcome outcome;
    waitFor(dialog, outcome);
    delete parent;
    ASSERT_TRUE(runUntil([&] { return outcome.done; }));
    EXPECT_EQ(outcome.result, std::nullopt);
}
