#pragma once

// The details panel at the mods page's right edge for the mod the user opened: identity,
// versions, author, dates, description, dependencies with their state, and the mods that
// depend on it. It keeps nothing but its mod: every rebuild reads the watched providers.

#include "models/mod.h"

#include <QFrame>
#include <QStringList>

#include <functional>
#include <optional>

class ProviderContainer;
class QPushButton;
class QVBoxLayout;

// The lines of the mods that depend on one mod: "- " + name, and the version each wants.
class DependentsListWidget final : public QWidget {
    Q_OBJECT

public:
    DependentsListWidget(QList<Mod> dependents, QString dependencyModId, QList<Mod> allMods, double textOpacity,
                         QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(DependentsListWidget)

    QStringList lines() const;

private:
    QList<Mod> dependents_;
    QString dependencyModId_;
    QList<Mod> allMods_;
};

class ModSummaryPanel final : public QFrame {
    Q_OBJECT

public:
    static constexpr int panelWidth = 400;

    ModSummaryPanel(ProviderContainer& container, Mod mod, std::function<void()> onClose, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ModSummaryPanel)

    const Mod& mod() const { return mod_; }
    void setMod(Mod mod);
    // The icon of the displayed variant (first enabled, else highest), or none.
    std::optional<QString> getIconPath() const;

    // Every text the panel shows, top to bottom, for tests and copying.
    QStringList texts() const;
    QPushButton* closeButton() const { return close_; }
    // Null unless the version check names a forum thread.
    QPushButton* forumButton() const { return forum_; }

private:
    void rebuild();

    ProviderContainer& container_;
    Mod mod_;
    std::function<void()> onClose_;
    QWidget* content_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* forum_ = nullptr;
};
