#include "widgets/controls/halyx_buttons.h"

#include "moc_halyx_buttons.cpp"
