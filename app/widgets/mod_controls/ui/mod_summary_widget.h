#pragma once

// The body of a mod's hover card: icon, name, id and version, an update notice, author,
// description, game versions, required mods with their state, and warnings. Empty until the
// installed variants and the enabled mods are known.

#include "models/dependency_checks.h"
#include "models/mod_variant.h"

#include <QColor>
#include <QWidget>

class ProviderContainer;
class QVBoxLayout;

class ModSummaryWidget final : public QWidget {
    Q_OBJECT

public:
    ModSummaryWidget(ProviderContainer& container, ModVariant variant, QColor compatibilityColor,
                     GameCompatibility compatibility, bool showIconTip, QWidget* parent = nullptr);

    // The texts shown, top to bottom (for tests and the tooltip's plain form).
    QStringList texts() const;

private:
    void rebuild();

    ProviderContainer& container_;
    ModVariant variant_;
    QColor compatibilityColor_;
    GameCompatibility compatibility_;
    bool showIconTip_;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
};
