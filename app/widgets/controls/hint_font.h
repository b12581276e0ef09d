#pragma once

// Hint lines are set in italics, except in Chinese: the CJK fonts have no italic face, so the
// glyphs would only be slanted synthetically, which reads badly.

#include <QFont>

// Whether hint lines are italic in the active language.
bool hintsInItalics();

// `font` in italics when the active language sets hints so; otherwise unchanged.
QFont hintFont(QFont font);
