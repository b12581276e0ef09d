#pragma once

// The settings page's "Mod Organization" section: how installs name mod folders, whether an
// update switches an enabled mod to the new version, how many versions of a mod to keep (with
// the clean-up of the others) and how many archives a batch extracts at once.

#include <QWidget>

#include <optional>

class ProviderContainer;

// The version limit the section works with: none without a limit, else the stored limit
// raised to at least 1.
std::optional<qint64> effectiveVersionLimit(std::optional<qint64> stored);

// The section, titled; it rebuilds its controls whenever one of its four fields changes.
QWidget* createModOrganizationSection(ProviderContainer& container, QWidget* parent = nullptr);
