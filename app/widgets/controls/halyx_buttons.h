#pragma once

#include <QPushButton>
#include <QToolButton>

// The theme's button kinds. The app style sheet styles them by type: a rule that tests a
// property makes Qt look that property up on every push and tool button it styles, and a list
// row holds several of them.

// A transparent button with a thin border in the outline colour.
class HalyxOutlinedButton final : public QPushButton {
    Q_OBJECT

public:
    using QPushButton::QPushButton;
};

// A button on a raised surface, its label in the primary colour.
class HalyxElevatedButton final : public QPushButton {
    Q_OBJECT

public:
    using QPushButton::QPushButton;
};

// The floating action button: a rounded square in the primary container colour.
class HalyxFabButton final : public QToolButton {
    Q_OBJECT

public:
    using QToolButton::QToolButton;
};
