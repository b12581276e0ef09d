#pragma once

// The first rows of the settings page's "Interface" section: the colour theme with its four
// actions (random, copy as JSON, open the user themes file, reload), the font and the
// language. They keep no setting of their own: they show what the theme manager and the
// settings hold and write every choice through them.

#include "themes/halyx_theme.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class ProviderContainer;
class QHBoxLayout;
template <class T>
class HalyxDropdownMenu;

class ThemeDropdownRow final : public QWidget {
    Q_OBJECT

public:
    explicit ThemeDropdownRow(ProviderContainer& container, QWidget* parent = nullptr);

    HalyxDropdownMenu<QString>* dropdown() const { return dropdown_; }

private:
    void rebuild();
    QCoro::Task<> pickRandom();
    QCoro::Task<> copyCurrent();
    QCoro::Task<> reload();

    ProviderContainer& container_;
    QHBoxLayout* layout_;
    HalyxDropdownMenu<QString>* dropdown_ = nullptr;
    // The theme shown as chosen; none: take the theme manager's current one at the next build.
    std::optional<HalyxTheme> remembered_;
    // The theme last picked from the list: the list goes on showing it when the switch builds
    // it again, until a random pick or a reload takes the theme manager's current one.
    std::optional<QString> picked_;
    // The theme manager's current theme at the last build: a change to another theme than the
    // one picked here came from elsewhere.
    std::optional<QString> shownCurrent_;
};

QWidget* createFontDropdownRow(ProviderContainer& container, QWidget* parent = nullptr);
QWidget* createLanguageDropdownRow(ProviderContainer& container, QWidget* parent = nullptr);
