#pragma once

// Rewriting a variant's declared game version in its mod_info.json as text, so that the
// author's comments, key order and layout stay as they were.

#include "utils/json.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The file's text with "gameVersion" set to `gameVersion` (added when missing) and, when the
// file has no "originalGameVersion" yet, that key added after it with `originalGameVersion`
// (JSON null when none). An existing "originalGameVersion" is kept: it records what the author
// declared, not an earlier forced value. Only the root object's own members are looked at.
// Gives none when the text cannot be edited safely (a form the scanner does not follow, or a
// result that does not read back as exactly those changes).
std::optional<QByteArray> withForcedGameVersion(const QByteArray& text, const QString& gameVersion,
                                                const std::optional<QString>& originalGameVersion);

// The same change on the parsed file, for a file the text edit cannot handle.
Json withForcedGameVersion(Json map, const QString& gameVersion, const std::optional<QString>& originalGameVersion);

// The file's new text for forcing the game version: the text edit where it works, else the
// changed file written as plain JSON. None when neither reads back as exactly that change (the
// reader takes a "#" after an odd number of double quotes on its line, escaped ones included,
// for the start of a comment), so that the file is left as it is rather than broken. Throws
// StarsectorJsonException when the file itself cannot be read.
std::optional<QByteArray> modInfoTextWithForcedGameVersion(const QByteArray& text, const QString& gameVersion,
                                                           const std::optional<QString>& originalGameVersion);
