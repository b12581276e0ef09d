#pragma once

// The catalog's grid of cards: as many equal columns of at least the minimum width as fit,
// rows of one height, and only the rows in view built, so a catalog of thousands of entries
// costs a screenful of cards. A new list keeps the scroll position unless the search changed.

#include "catalog/catalog_mod.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>

#include <functional>

class LazyTileColumn;

class CatalogCardGrid final : public QScrollArea {
    Q_OBJECT

public:
    using CardBuilder = std::function<QWidget*(const CatalogMod& mod, QWidget* parent)>;
    static constexpr int cardHeight = 140;

    CatalogCardGrid(CardBuilder builder, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(CatalogCardGrid)

    void setMods(QList<CatalogMod> mods, bool backToTop);
    void setSpacing(int minItemWidth, int spacing);
    // Builds the cards in view again where they are, as for a new theme: each card draws in the
    // colours in force when it was built.
    void rebuildInPlace();
    // The cards built now (those of the rows in view).
    QList<QWidget*> builtCards() const;
    int columns() const { return columns_; }
    const QList<CatalogMod>& mods() const { return mods_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int columnsForWidth(int width) const;
    void rebuild();
    QWidget* buildRow(int row);

    CardBuilder builder_;
    QList<CatalogMod> mods_;
    int minItemWidth_ = 390;
    int spacing_ = 4;
    int columns_ = 1;
    QPointer<LazyTileColumn> column_;
};
