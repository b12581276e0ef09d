#pragma once

// A theme change while the program runs, as the user makes it in the settings: the theme manager
// switches themes and the program puts the new one on the running application. Widgets that
// tint an icon once must tint it again then.

#include "themes/theme_conversion.h"
#include "themes/theme_manager.h"
#include "widgets/controls/controls_test_support.h"
#include "widgets/controls/theme_applier.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPixmap>

#include <cstdlib>
#include <functional>

// A root window over `container` in its first theme (the dark one), which follows the theme as
// the program's window does; or, given a root of the test's own, that root following it. Puts
// the application's palette, style sheet and font back when it goes: the next test of the same
// program starts from them.
class LiveThemeRoot {
public:
    explicit LiveThemeRoot(ProviderContainer& container, QWidget* ownRoot = nullptr)
        : container_(container), palette_(QApplication::palette()), styleSheet_(qApp->styleSheet()),
          font_(QApplication::font()) {
        if (ownRoot == nullptr) {
            owned_ = new ControlsTestRoot(container);
            owned_->resize(900, 600);
        }
        root = ownRoot != nullptr ? ownRoot : owned_;
        followAppTheme(container, root);
        first = waitForTask(container.future(AppState::themeData));
    }
    ~LiveThemeRoot() {
        delete owned_;
        qApp->setStyleSheet(styleSheet_);
        QApplication::setPalette(palette_);
        QApplication::setFont(font_);
    }
    LiveThemeRoot(const LiveThemeRoot&) = delete;
    LiveThemeRoot& operator=(const LiveThemeRoot&) = delete;

    HalyxThemeData firstTheme() const { return first.themeData; }
    // The built-in light theme, picked as in the settings' theme list.
    HalyxThemeData switchToLight() {
        const HalyxTheme daybreak = *first.availableThemes.find(QStringLiteral("Daybreak"));
        waitForTask(container_.notifier(AppState::themeData).switchThemes(daybreak));
        return convertToThemeData(daybreak);
    }

    QWidget* root = nullptr;
    ThemeState first;

private:
    ControlsTestRoot* owned_ = nullptr;
    ProviderContainer& container_;
    QPalette palette_;
    QString styleSheet_;
    QFont font_;
};

// The ink an icon shows now: a button's icon or a label's pixmap.
inline QColor liveIconInk(const QAbstractButton* button) {
    return controlsIconInk(button->icon().pixmap(button->iconSize()).toImage());
}
inline QColor liveIconInk(const QLabel* label) { return controlsIconInk(label->pixmap().toImage()); }
inline QColor liveIconInk(const QAction* action) { return controlsIconInk(action->icon().pixmap(16).toImage()); }

// Whether an icon's ink is `color`, up to the rounding of its smoothed edges.
inline bool liveInkIs(const QColor& ink, const QColor& color) {
    return ink.isValid() && std::abs(ink.red() - color.red()) + std::abs(ink.green() - color.green()) +
                                    std::abs(ink.blue() - color.blue()) <=
                                6;
}
