#pragma once

#include <QString>

#include <optional>

// Finding files that a mod's own data names by a relative path. Such paths are written on
// Windows: with "\" or "/", in any letter case, and sometimes pointing where they should not.

// The absolute, cleaned path of `relative` below `folder` ("\" read as "/"); none when the
// path is empty, absolute, or leads out of the folder.
std::optional<QString> resolveInsideFolder(const QString& folder, const QString& relative);

// The existing file or folder that `relative` names below `folder`: the exact spelling when
// it exists, else the entry whose every segment matches in any letter case (the first in
// name order when several do). None when it leaves the folder or nothing matches.
std::optional<QString> findExistingInsideFolder(const QString& folder, const QString& relative);
