#pragma once

// The settings page's "Companion Mod" section (whether Halyx's own small mod is installed and
// enabled, installing it and opening its folder) and its "Misc" section (three sliders, error
// reporting, the launch precheck, the game-running check and install links).

#include <QWidget>

#include <functional>

class ProviderContainer;

// What "Restart Now" calls once the error-reporting choice is written: Halyx's own restart;
// tests put a recorder in its place.
std::function<void()>& errorReportingRestart();

QWidget* createCompanionModSection(ProviderContainer& container, QWidget* parent = nullptr);
// `linkRegistration` is placed at the end of the section.
QWidget* createMiscSection(ProviderContainer& container, QWidget* linkRegistration, QWidget* parent = nullptr);
