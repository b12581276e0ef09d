#pragma once

// What a page's profile selector reads from the profiles, in plain types, so that the page
// and the profiles meet here instead of in each other's ui/.

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// A mod profile as the selector lists it.
struct ToolbarProfile {
    QString id;
    QString name;
    // The mod variants the profile enables.
    int modCount = 0;
};
// What the profiles give the selector: their list (none while not loaded), the active one's id,
// and the activation dialog, which alone changes anything.
struct ToolbarProfileSource {
    std::function<std::optional<QList<ToolbarProfile>>()> profiles;
    std::function<std::optional<QString>()> activeProfileId;
    std::function<void(const QString& profileId)> showActivateDialog;
};
