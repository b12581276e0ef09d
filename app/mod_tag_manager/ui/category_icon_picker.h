#pragma once

// The icon picker: every SVG icon of the palette and the whole named catalogue of the Material
// font, searched by name. The tiles are item views (icon mode): a keystroke only swaps the
// models' rows and the views draw just the tiles in sight, so typing never stalls on 2,000 icons.

#include "mod_tag_manager/models/category_icon.h"

#include <QAbstractListModel>
#include <QColor>
#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Tiles hand their icon to the views as a variant.
Q_DECLARE_METATYPE(CategoryIcon)

class Mod;
class QLabel;
class QLineEdit;
class QListView;
class QToolButton;

// One named glyph of the Material catalogue; aliases are separate entries sharing a glyph.
struct MaterialIconEntry {
    QString name;
    char32_t codePoint = 0;
    bool operator==(const MaterialIconEntry&) const = default;
};

// "assets/images/icon-account-box-outline.svg" → "account box outline".
QString svgIconDisplayName(const QString& assetPath);
// The Material catalogue in the font table's order, built once.
const QList<MaterialIconEntry>& allMaterialIconEntries();

// Tiles of icons: the icon, its tooltip, whether it is the picker's current icon.
class CategoryIconTileModel final : public QAbstractListModel {
    Q_OBJECT

public:
    struct Tile {
        CategoryIcon icon;
        QString tooltip;
    };
    static constexpr int iconRole = Qt::UserRole + 1;
    static constexpr int currentRole = Qt::UserRole + 2;
    // The colour of the icons and of the current one's border, when not the theme's.
    static constexpr int tintRole = Qt::UserRole + 3;

    explicit CategoryIconTileModel(std::optional<CategoryIcon> current, QObject* parent = nullptr);

    void setTiles(QList<Tile> tiles);
    void setTint(std::optional<QColor> tint) { tint_ = std::move(tint); }
    const QList<Tile>& tiles() const { return tiles_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<Tile> tiles_;
    std::optional<CategoryIcon> current_;
    std::optional<QColor> tint_;
};

class CategoryIconPickerDialog final : public QDialog {
    Q_OBJECT

public:
    using Chosen = std::function<void(std::optional<CategoryIcon>)>;

    CategoryIconPickerDialog(std::optional<CategoryIcon> current, const Mod& mod, Chosen chosen,
                             QWidget* parent = nullptr);

    // What the search field's text does; the field calls it on every change.
    void onSearchChanged(const QString& text);

    const QString& searchQuery() const { return searchQuery_; }
    const QList<CategoryIconTileModel::Tile>& filteredSvgIcons() const { return svgModel_->tiles(); }
    const QList<CategoryIconTileModel::Tile>& filteredMaterialIcons() const { return materialModel_->tiles(); }
    // How often the results were rebuilt (a query that trims to the same text does not).
    int rebuilds() const { return rebuilds_; }

    QLineEdit* searchField() const { return search_; }
    QListView* svgView() const { return svgView_; }
    QListView* materialView() const { return materialView_; }

private:
    void rebuild();
    void choose(std::optional<CategoryIcon> icon);

    Chosen chosen_;
    QString searchQuery_;
    int rebuilds_ = 0;
    QLineEdit* search_;
    QToolButton* clear_;
    QWidget* scroll_;
    QWidget* results_;
    QLabel* noIcons_;
    QLabel* customLabel_;
    QListView* svgView_;
    QLabel* noMaterial_;
    QListView* materialView_;
    CategoryIconTileModel* svgModel_;
    CategoryIconTileModel* materialModel_;
};

// A wrapping view of icon tiles (40 square, `gap` apart) that never scrolls itself: it is as
// tall as its rows at its width, inside a panel that scrolls.
QListView* categoryIconTileView(CategoryIconTileModel* model, int gap, QWidget* parent);

// Opens the picker over the window of `context` and returns it at once. `chosen` runs at most
// once: with the tile's icon, or none for "No Icon"; a dismissal calls nothing.
CategoryIconPickerDialog* showCategoryIconPicker(QWidget* context, std::optional<CategoryIcon> current,
                                                 const Mod& mod,
                                                 CategoryIconPickerDialog::Chosen chosen);
