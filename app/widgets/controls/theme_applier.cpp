#include "widgets/controls/theme_applier.h"

#include "themes/theme_manager.h"
#include "widgets/controls/font_substitutions.h"

#include <QApplication>
#include <QEvent>
#include <QFont>

#include <memory>
#include <optional>

namespace {

// The platform's font before any theme changed it: each theme's font is built over it, so
// that switching themes never compounds one theme's font onto another's.
const QFont& platformFont() {
    static const QFont font = QApplication::font();
    return font;
}

// Hears the application's palette changes for its parent. The application hears of a change
// first, while every widget still has the old palette: what reads a widget's colours then gets
// the previous theme's. So the parent is told once the change has reached every widget.
class AppPaletteFollower final : public QObject {
public:
    AppPaletteFollower(QObject* parent, std::function<void()> apply) : QObject(parent), apply_(std::move(apply)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange && !pending_) {
            pending_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    pending_ = false;
                    apply_();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> apply_;
    bool pending_ = false;
};

}  // namespace

void applyThemeToApplication(const HalyxThemeData& themeData) {
    installFontSubstitutions();
    const QFont font = themeData.textTheme.style(TextStyleRole::bodyMedium).toFont(platformFont());
    QApplication::setPalette(themeData.palette());
    QApplication::setFont(font);
    // The style sheet last: it repolishes every widget with the palette and font above.
    qApp->setStyleSheet(themeData.styleSheet());
}

bool isAppThemeApplied() { return !qApp->styleSheet().isEmpty(); }

void followAppTheme(ProviderContainer& container, QObject* context) {
    // Loading keeps the previous state; only new theme data is worth a repolish of every widget.
    auto applied = std::make_shared<std::optional<HalyxThemeData>>();
    container.listen(
        AppState::themeData, context,
        [applied](const AsyncValue<ThemeState>& value) {
            const ThemeState* state = value.valueOrNull();
            if (state == nullptr || *applied == state->themeData) return;
            *applied = state->themeData;
            applyThemeToApplication(state->themeData);
        },
        /*fireImmediately=*/true);
}

void followThemeColors(ProviderContainer& container, QObject* context, std::function<void()> apply) {
    // A loading state keeps the theme in force: only another theme is worth a redraw.
    auto applied = std::make_shared<std::optional<HalyxThemeData>>();
    if (const ThemeState* state = container.read(AppState::themeData).valueOrNull()) *applied = state->themeData;
    apply();
    container.listen(AppState::themeData, context, [applied, apply](const AsyncValue<ThemeState>& value) {
        const ThemeState* state = value.valueOrNull();
        if (state == nullptr || *applied == state->themeData) return;
        *applied = state->themeData;
        apply();
    });
}

void followAppPalette(QObject* context, std::function<void()> apply) {
    apply();
    new AppPaletteFollower(context, std::move(apply));
}
