#include "widgets/controls/theme_applier.h"

#include "themes/theme_manager.h"
#include "widgets/controls/font_substitutions.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QPointer>

#include <list>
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
    AppPaletteFollower(QObject* parent, std::function<void()> apply);
    ~AppPaletteFollower() override;

    void paletteChanged() {
        if (pending_) return;
        pending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                pending_ = false;
                apply_();
            },
            Qt::QueuedConnection);
    }

private:
    std::function<void()> apply_;
    bool pending_ = false;
    // Its watch, gone with the application, and its place there.
    QPointer<class AppPaletteWatch> watch_;
    std::list<AppPaletteFollower*>::iterator place_;
};

// One event filter on the application for every follower: each filter there sees every event
// of every widget, and a page of rows holds hundreds of followers.
class AppPaletteWatch final : public QObject {
public:
    static AppPaletteWatch& instance() {
        static QPointer<AppPaletteWatch> watch;
        if (!watch) {
            watch = new AppPaletteWatch(qApp);
            qApp->installEventFilter(watch);
        }
        return *watch;
    }
    // The newest first, in the order the application told its filters before.
    std::list<AppPaletteFollower*>::iterator add(AppPaletteFollower* follower) {
        followers_.push_front(follower);
        return followers_.begin();
    }
    void remove(std::list<AppPaletteFollower*>::iterator place) { followers_.erase(place); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
            // A follower may go or come while the others are told: each is told through a
            // guard, and those that come now hear of the next change.
            QList<QPointer<AppPaletteFollower>> told;
            told.reserve(qsizetype(followers_.size()));
            for (AppPaletteFollower* follower : followers_) told.append(follower);
            for (const QPointer<AppPaletteFollower>& follower : told) {
                if (follower) follower->paletteChanged();
            }
        }
        return false;
    }

private:
    using QObject::QObject;
    std::list<AppPaletteFollower*> followers_;
};

AppPaletteFollower::AppPaletteFollower(QObject* parent, std::function<void()> apply)
    : QObject(parent), apply_(std::move(apply)), watch_(&AppPaletteWatch::instance()), place_(watch_->add(this)) {}

AppPaletteFollower::~AppPaletteFollower() {
    if (watch_) watch_->remove(place_);
}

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
