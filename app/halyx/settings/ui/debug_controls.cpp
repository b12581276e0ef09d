/*
 * Builds the themed buttons and panels of the debug section, with helpers to log a caught error
 * and to choose where a notice goes. A button takes its icon from debugIcon() inside a theme
 * callback, so a change of colours draws it anew. Buttons and panels read their colours through
 * controlThemeData() when they need them and store none.
 */
#include "halyx/settings/ui/debug_controls.h"

#include "halyx/app_state.h"
#include "widgets/controls/control_theme.h"
#include "widgets/icons/halyx_icons.h"
#include "utils/logging.h"
#include "widgets/controls/theme_applier.h"

#include <QGuiApplication>
#include <QPainter>
#include <QVBoxLayout>

QIcon debugIcon(const QString& name, const QColor& color, int size) {
    // The program's own icons win over a Material glyph of the same name.
    if (findHalyxIcon(name)) return halyxIcon(name, color, size);
    const std::optional<IconGlyph> glyph = materialIconNamed(name);
    if (!glyph) return {};
    // Without a QGuiApplication there is no pixel ratio to ask for, so 1.0 is used.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    return QIcon(renderIconPicture(*glyph, color, size, ratio));
}

QPushButton* createDebugButton(ProviderContainer& container, const QString& iconName, const QString& text,
                               QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("debugButton"));
    button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    followThemeColors(container, button, [button, iconName] {
        button->setIcon(debugIcon(iconName, controlThemeData(button).colorScheme.primary));
    });
    return button;
}

void reportUncaughtError(std::exception_ptr error) {
    const LoggedError logged(error);
    Fimber::e(QStringLiteral("Error :  ") + logged.text(), logged);
}

DebugSettingsGroup::DebugSettingsGroup(QWidget* child, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(child);
}

void DebugSettingsGroup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(controlThemeData(this).colorScheme.surfaceContainerLow);
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

QWidget* rootNoticeContext(ProviderContainer& container, QWidget* fallback) {
    // qobject_cast gives null for a null pointer and for an object that is not a widget; both lead
    // to the fallback.
    if (auto* root = qobject_cast<QWidget*>(container.read(AppState::appContext).data())) return root;
    return fallback;
}

#include "moc_debug_controls.cpp"
