#pragma once

// The catalog's grid of cards: as many equal columns of at least the minimum width as fit,
// rows of one height, and cards only where the view shows one, so a catalog of thousands of
// entries costs a screenful of cards. Cards that scroll out of view are kept and bound to the
// entries that scroll in, instead of being deleted and built anew; each turn of the event loop
// binds cards for a few milliseconds at most and leaves the rest to the next turns, so
// scrolling or a new list never holds the screen. A new list keeps the scroll position unless
// the search changed.

#include "catalog/catalog_mod.h"

#include <QList>
#include <QScrollArea>

#include <functional>
#include <map>

class CatalogCardGrid final : public QScrollArea {
    Q_OBJECT

public:
    using CardBuilder = std::function<QWidget*(const CatalogMod& mod, QWidget* parent)>;
    // Shows another entry on a card the builder made; false when the card cannot, and a new
    // one is built instead.
    using CardBinder = std::function<bool(QWidget* card, const CatalogMod& mod)>;
    static constexpr int cardHeight = 140;
    // How long one turn of the event loop spends on cards before it lets the screen update.
    static constexpr int turnBudgetMs = 12;

    explicit CatalogCardGrid(CardBuilder builder, CardBinder binder = {}, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(CatalogCardGrid)

    void setMods(QList<CatalogMod> mods, bool backToTop);
    void setSpacing(int minItemWidth, int spacing);
    // Builds the cards anew where they are, as for a new theme: each card draws in the colours
    // in force when it was built.
    void rebuildInPlace();
    // The cards showing an entry of the list now (those in view), in list order.
    QList<QWidget*> builtCards() const;
    // Whether every card in view shows its entry.
    bool isComplete() const { return !fillPending_ && missingInView() == 0; }
    int columns() const { return columns_; }
    const QList<CatalogMod>& mods() const { return mods_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int columnsForWidth(int width) const;
    void relayout();
    // The list positions in view, first and last (last < first when none).
    std::pair<qsizetype, qsizetype> indexesInView() const;
    QRect cardRect(qsizetype index) const;
    int missingInView() const;
    // Sets the cards for the positions in view, within the turn's budget.
    void fill();
    void scheduleFill();
    void retire(QWidget* card);

    CardBuilder builder_;
    CardBinder binder_;
    QList<CatalogMod> mods_;
    int minItemWidth_ = 390;
    int spacing_ = 4;
    int columns_ = 1;
    QWidget* canvas_ = nullptr;
    // The cards showing an entry, by list position.
    std::map<qsizetype, QWidget*> shown_;
    // Cards waiting to show an entry again, hidden.
    QList<QWidget*> spare_;
    bool fillPending_ = false;
};
