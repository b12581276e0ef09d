#pragma once

// A settings row's own field as a provider, for rows that name their field at run time.

#include "halyx/settings/app_settings_notifier.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>

// As settingsSelector, for a part a settings row names at run time: one selector per row name,
// made on first use and kept for the whole run, so a name stands for one part. The row's
// widgets then hear only of their own field.
template <class Part>
const Provider<Part>& settingsRowSelector(const QString& rowName, std::function<Part(const Settings&)> part) {
    static std::map<QString, std::unique_ptr<Provider<Part>>> rows;
    std::unique_ptr<Provider<Part>>& row = rows[rowName];
    if (!row)
        row = std::make_unique<Provider<Part>>(
            QStringLiteral("appSettings (") + rowName + QStringLiteral(")"),
            [part = std::move(part)](Ref& ref) { return part(ref.watch(appSettings)); });
    return *row;
}
