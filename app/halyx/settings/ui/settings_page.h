#pragma once

// The shell's settings page: one scrolling column of titled sections, each control showing one
// field of the settings and writing a change at once (there is no save step).

#include <QWidget>

#include <optional>

class ProviderContainer;
class QLineEdit;
class QScrollArea;

// The scale factor the page applies for a typed text: the number the text spells divided by
// 100, when it lies from 0.5 to 3.0; none otherwise. `lastNumber` is the factor of the last
// text that was a number.
double scaleFactorOfText(const QString& text, double lastNumber);
std::optional<double> applicableScaleFactor(double factor);
// "125.0" for 1.25.
QString scaleTextOf(double factor);

class SettingsPage final : public QWidget {
    Q_OBJECT

public:
    explicit SettingsPage(ProviderContainer& container, int pageMargin = 8, QWidget* parent = nullptr);

    QLineEdit* scaleField() const { return scaleField_; }
    double pendingScaleFactor() const { return pendingScaleFactor_; }
    QScrollArea* scrollArea() const { return scroll_; }

private:
    QWidget* updatesSection();
    QWidget* interfaceSection();
    QWidget* aiSection();
    QWidget* debuggingTile();
    QWidget* scaleRow();
    void applyScale();

    ProviderContainer& container_;
    QScrollArea* scroll_;
    QLineEdit* scaleField_ = nullptr;
    double pendingScaleFactor_ = 1.0;
};
