#pragma once

// The user's scale factor for the whole user interface (the settings' windowScaleFactor).

class ProviderContainer;
class QObject;
class QString;

// The factor that is installed: a factor that is not a number, not positive or out of
// 0.5..4 would make the interface unusable (or divide by zero) and is limited to that range,
// 1 for the unusable ones.
double usableUiScaleFactor(double requested);

// The factor in force.
double installedUiScaleFactor();

// Installs `factor` (made usable) as the global scale factor of every window: everything is
// drawn that many times larger and laid out again at once. Returns the factor installed.
double installUiScaleFactor(double factor);

// Installs the settings' factor now ("Scale factor set to ") and again whenever it changes
// ("Scale factor changed to "), for as long as `owner` lives.
void followUiScaleFactor(ProviderContainer& container, QObject* owner);

// A factor as the log shows it: "1.0", "1.25".
QString scaleFactorText(double factor);
