/*
 * Adds nothing to QFrame but its own meta-object, whose class name a style sheet's type selector
 * matches.
 */
#include "widgets/layout/halyx_card.h"

HalyxCard::HalyxCard(QWidget* parent) : QFrame(parent) {}

#include "moc_halyx_card.cpp"
