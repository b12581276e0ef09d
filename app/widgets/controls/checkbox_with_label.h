#pragma once

#include "widgets/controls/tappable_row.h"

#include <QColor>

#include <functional>
#include <optional>

class QLabel;

// A checkbox with its label in one row that reacts as a whole: a click anywhere moves the value
// on (not tristate: its negation; tristate: true → false → none → true), shows it and calls
// `onChanged` with it. The box itself takes no pointer input of its own.
class CheckboxWithLabel final : public TappableRow {
    Q_OBJECT

public:
    struct Options {
        QString labelText;
        // Shown instead of `labelText` when given (taken over).
        QWidget* labelWidget = nullptr;
        std::optional<bool> value = false;
        bool tristate = false;
        std::function<void(std::optional<bool>)> onChanged;
        std::optional<QFont> labelFont;
        QMargins labelPadding;
        // As wide as possible, else as narrow as the content.
        bool expand = true;
        // The label before the box.
        bool flipCheckbox = false;
        double checkboxScale = 1.0;
        std::optional<QColor> activeColor;
        // Wraps the box (given the box, returns what stands in its place), as a tooltip does.
        std::function<QWidget*(QWidget*)> checkWrapper;
        // A glow of the box under it.
        bool blurCheckbox = false;
        // Hover and press feedback; without it the row shows none.
        bool showSplash = false;
    };

    explicit CheckboxWithLabel(Options options, QWidget* parent = nullptr);

    std::optional<bool> value() const { return options_.value; }
    void setValue(std::optional<bool> value);
    // The value a click gives.
    std::optional<bool> nextValue() const;
    QWidget* checkbox() const;

protected:
    void tapped() override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    class Box;
    Options options_;
    Box* box_ = nullptr;
};
