#pragma once

// What start-up queues for the shell's first frame: the settings-reset notice, the first-run
// set-up, the install-link prompt, the post-update notice and the seasonal toast.

#include "halyx/startup_sequence.h"

#include <QFrame>
#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

// A card at the bottom right of the window, 450 wide, above the pages.
class StartupToast final : public QFrame {
    Q_OBJECT

public:
    struct Button {
        QString objectName;
        QString label;
        std::function<void()> onPressed;  // the toast closes after it
    };

    // Closes by itself after `autoCloseSeconds` when given.
    StartupToast(QWidget* window, const QString& title, const QString& text, const QList<Button>& buttons,
                 std::optional<int> autoCloseSeconds);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
};

// The action of one kind; `errorText` is the settings read's failure (the reset notice).
AppLoadedAction makeFirstFrameAction(FirstFrameAction kind, const QString& errorText);
