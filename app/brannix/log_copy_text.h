#pragma once

// The texts the log analyser puts on the clipboard for a forum post. English in every language.

#include "brannix/log_parser.h"

#include <QString>

// One mod as a line of the Mods text: "<name>  v<version>  [<id>]", or minified "<id> <version>";
// an entry with neither id nor version (rebuilt from CSV lines) is its bare name.
QString modEntryCopyLine(const ModEntry& entry, bool minify);

// "Game: ", "Java: " and "OS: " lines, a missing value as "Not found in log.".
QString createSystemCopyString(const LogChips& chips);
// "Mods (<n>)" and one line per entry.
QString createModsCopyString(const LogChips& chips, bool minify = false);
// "Line: Error message" and one "<number>: <line>" per error line.
QString createErrorsCopyString(const LogChips& chips);
// System, Mods and Errors, a blank line between them.
QString createCopyAllString(const LogChips& chips);
