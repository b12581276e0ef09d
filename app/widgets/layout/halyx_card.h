#pragma once

#include <QFrame>

// A card panel: the theme's card colour with rounded corners. The app style sheet styles this
// type by name, so that the widgets that are not cards never look up a property of their own
// while they are styled.
class HalyxCard final : public QFrame {
    Q_OBJECT

public:
    explicit HalyxCard(QWidget* parent = nullptr);
};
