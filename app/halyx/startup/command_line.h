#pragma once

#include <QStringList>

// The process's arguments without the program path, each read as UTF-8. An argument that is
// not valid UTF-8 becomes an empty text, so the others keep their positions.
QStringList commandLineArgumentsUtf8(int argc, const char* const argv[]);
