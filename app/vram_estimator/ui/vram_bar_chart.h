#pragma once

// The scanned mods as a lazily built list of cards, largest first: name, megabytes, a bar
// against the largest mod, the unreferenced share and a rescan button. A click opens the
// mod's breakdown; hovering shows its heaviest images.

#include "vram_estimator/vram_page_model.h"

#include <QWidget>

#include <functional>

class OxleGridScrollView;
class ProviderContainer;

class VramBarChart final : public QWidget {
public:
    using OpenBreakdown = std::function<void(const VramModPtr& mod)>;

    VramBarChart(ProviderContainer& container, OpenBreakdown openBreakdown, QWidget* parent = nullptr);

    // The mods to show, in order; rebuilt cards only where what they show changed.
    void setMods(QList<VramModPtr> mods);
    const QList<VramModPtr>& mods() const { return mods_; }
    OxleGridScrollView* list() const { return list_; }
    // The card of the mod at `index` while it is built, else null.
    QWidget* card(int index) const;

private:
    QWidget* buildCard(int index);

    ProviderContainer& container_;
    OpenBreakdown openBreakdown_;
    QList<VramModPtr> mods_;
    qint64 most_ = 0;
    OxleGridScrollView* list_ = nullptr;
    QWidget* empty_ = nullptr;
};

// The rescan of one mod that the charts and the breakdown offer: the variant the mod list
// shows for it, when there is one.
void rescanVramMod(ProviderContainer& container, const VramMod& mod);
