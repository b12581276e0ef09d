#pragma once

// The raised buttons of the settings page's debug section and its buttons' icons: each names a
// Material icon by its glyph name ("system_update") or one of the program's icon names.

#include <QIcon>
#include <QPushButton>
#include <QString>

#include <exception>

class ProviderContainer;

// The icon in the colour, `size` pixels; a null icon when no font or table names it.
QIcon debugIcon(const QString& name, const QColor& color, int size = 18);

// A raised button with its icon ahead of its text; the icon follows the theme's colours.
QPushButton* createDebugButton(ProviderContainer& container, const QString& iconName, const QString& text,
                               QWidget* parent = nullptr);

// What the program does with an error that no one caught in a control's handler: logged as an
// error, "Error :  " and the error. It never reaches the event loop.
void reportUncaughtError(std::exception_ptr error);

// A group of the debug section drawn on the theme's low surface-container colour, 8 pixels
// inside, corners rounded by 6.
class DebugSettingsGroup final : public QWidget {
    Q_OBJECT

public:
    explicit DebugSettingsGroup(QWidget* child, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(DebugSettingsGroup)

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Where a notice goes that may outlive its page: the application's root, else `fallback`.
QWidget* rootNoticeContext(ProviderContainer& container, QWidget* fallback);
