#pragma once

// The three selectors of the mods page's toolbar: Group By, Then By and the mod profile. Each
// shows a title above its current choice and opens a popup list of the choices; a choice is
// stored through the settings (or handed to the profiles), never kept here.

#include "mod_manager/mods_toolbar_rules.h"
#include "widgets/context_menu/context_menu.h"
#include "widgets/mod_controls/toolbar_profile_source.h"

#include <QAbstractButton>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class ProviderContainer;

// One choice of a selector's popup.
struct ToolbarSelectorChoice {
    QString label;
    bool isCurrent = false;
    std::function<void()> onChosen;
};

// A popup button 36 high: the title in the medium label style above the current choice at
// size 8; its popup's items are 48 high with a 24-wide check slot when `showsChecks`.
class ToolbarSelector final : public QAbstractButton {
    Q_OBJECT
public:
    ToolbarSelector(QString title, QString current, QString tooltip, ProviderContainer* container,
                    QWidget* parent = nullptr);

    QString title() const { return title_; }
    QString current() const { return current_; }
    void setCurrent(QString current);
    void setChoices(QList<ToolbarSelectorChoice> choices, bool showsChecks);
    const QList<ToolbarSelectorChoice>& choices() const { return choices_; }
    // The popup as it opens.
    ContextMenu popupMenu() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    QString current_;
    QList<ToolbarSelectorChoice> choices_;
    bool showsChecks_ = false;
    ProviderContainer* container_;
};

// Group By over the page's groupings; follows and writes `modsGridState`.
ToolbarSelector* buildGroupBySelector(ProviderContainer& container, QList<ToolbarGrouping> groupings,
                                      QWidget* parent = nullptr);
// Then By; hidden while there is no second level to offer.
ToolbarSelector* buildThenBySelector(ProviderContainer& container, QList<ToolbarGrouping> groupings,
                                     QWidget* parent = nullptr);

ToolbarSelector* buildProfileSelector(ProviderContainer& container, ToolbarProfileSource source,
                                      QWidget* parent = nullptr);
