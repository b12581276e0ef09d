#pragma once

// The rules hot reload and its indicator in one: an eye that glows while the mods' rules.csv
// files are watched, with the caption "rules.csv" under it. It watches exactly while it is
// enabled and shown; every installed mod's rules file is polled, and a change touches the game
// core's rules.csv (see rules_autofresh/rules_hot_reload.h). The bars' toggle buttons host it
// and flip the setting; it takes no pointer input itself.

#include "rules_autofresh/rules_hot_reload.h"

#include <QWidget>

class ProviderContainer;
class QLabel;

class RulesHotReload final : public QWidget {
    Q_OBJECT

public:
    RulesHotReload(ProviderContainer& container, bool showLabel,
                   int pollIntervalMillis = RulesHotReloadWatcher::defaultIntervalMillis, QWidget* parent = nullptr);

    bool isEnabledSetting() const { return enabled_; }
    const RulesHotReloadWatcher& watcher() const { return *watcher_; }
    void setShowLabel(bool showLabel);
    // The colour the eye and the caption are drawn in now.
    QColor currentColor() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Starts the polls over the current files, or stops them (disabled, hidden).
    void rebuild();
    void restyle();

    ProviderContainer& container_;
    RulesHotReloadWatcher* watcher_;
    QLabel* caption_ = nullptr;
    bool enabled_ = false;
};
