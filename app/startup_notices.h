#pragma once

// What start-up queues for the shell's first frame: the settings-reset notice, the first-run
// set-up, the install-link prompt, the post-update notice and the seasonal toast.

#include "halyx/startup/startup_sequence.h"

#include <QFrame>
#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

// A card in the window's toast area (bottom right, 450 wide).
class StartupToast final : public QFrame {
    Q_OBJECT

public:
    struct Button {
        QString objectName;
        QString label;
        std::function<void()> onPressed;  // the toast closes after it
    };

    // Shows itself in the toast area of `window`; closes by itself after `autoCloseSeconds`
    // when given.
    StartupToast(QWidget* window, const QString& title, const QString& text, const QList<Button>& buttons,
                 std::optional<int> autoCloseSeconds);
};

// Opens the first-run set-up over the window of `context`; ends when it closes.
QCoro::Task<> showOnboarding(QPointer<QObject> context);

// The action of one kind; `errorText` is the settings read's failure (the reset notice).
AppLoadedAction makeFirstFrameAction(FirstFrameAction kind, const QString& errorText);
