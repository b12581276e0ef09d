/*
 * Creates and styles the labels of the VRAM views, reads the estimator's state, and stores
 * selector settings before asking the estimator to check its results.
 */
#include "vram_estimator/ui/vram_ui_support.h"

#include "halyx/app_state.h"
#include "halyx/settings/app_settings_notifier.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/theme_applier.h"

#include <QPointer>

QFont vramMonospaceFont(const QFont& base, int pointSize) {
    QFont font = base;
    font.setFamilies({QStringLiteral("Roboto Mono"), QStringLiteral("Courier"), QStringLiteral("Courier New"),
                      QStringLiteral("Consolas"), QStringLiteral("Monaco"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSize(pointSize);
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    // Font features exist from Qt 6.6 on; older versions rely on the fixed pitch alone.
    font.setFeature(QFont::Tag("tnum"), 1);
#endif
    return font;
}

void styleVramLabel(QLabel* label, const VramLabelStyle& style, QWidget* themeSource) {
    const HalyxThemeData& theme = controlThemeData(themeSource ? themeSource : label);
    QFont font = theme.textTheme.style(style.role).toFont(label->font());
    // QFont::pointSize is -1 for a font sized in pixels, so the lower bound of 8 also covers that
    // case.
    if (style.monospace) font = vramMonospaceFont(font, style.pointSize.value_or(std::max(8, font.pointSize())));
    if (style.pointSize) font.setPointSize(*style.pointSize);
    // Weight and slant come last, so they apply on top of the text style and the monospace font.
    if (style.weight > 0) font.setWeight(QFont::Weight(style.weight));
    font.setItalic(style.italic);
    label->setFont(font);
    const QColor color = colorWithOpacity(style.color.value_or(theme.colorScheme.onSurface), style.opacity);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QLabel* vramLabel(const QString& text, const VramLabelStyle& style, QWidget* themeSource) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    styleVramLabel(label, style, themeSource);
    // A colour of the theme shown is taken again when the theme changes while the page shows.
    if (!style.color) {
        // The QPointer turns null if the theme source is deleted first, and the label's own theme
        // is used then. A label with a fixed colour is not restyled.
        followAppPalette(label, [label, style, source = QPointer<QWidget>(themeSource)] {
            styleVramLabel(label, style, source.data());
        });
    }
    return label;
}

const VramEstimatorManagerState* vramState(ProviderContainer& container) {
    return container.read(AppState::vramEstimatorProvider).valueOrNull();
}

void changeVramSelectorSettings(ProviderContainer& container, std::function<void(Settings&)> change) {
    // The container and the change are passed as parameters, not captured: a coroutine keeps
    // copies of its parameters, while the captures of this temporary lambda would be gone after
    // the first suspension.
    [](ProviderContainer* state, std::function<void(Settings&)> apply) -> QCoro::Task<> {
        // The container stays while this runs; given up meanwhile, the estimator is not asked.
        const ProviderComputationHold hold = state->holdWhileRunning();
        auto writing = state->notifier(appSettings).update([apply](const Settings& current) {
            Settings next = current;
            apply(next);
            return next;
        });
        // The write has to finish first, so that the estimator compares its results with the new
        // settings.
        co_await writing;
        if (state->isRetired()) co_return;
        auto checking = state->notifier(AppState::vramEstimatorProvider).onSelectorOrConfigChanged();
        co_await checking;
    }(&container, std::move(change));
}
