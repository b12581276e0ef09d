/*
 * Shows mod entries as rows of a list view that paints each row itself. setMods keeps the entries
 * in mods_ and mirrors them into a standard item model, one item per entry in the same order, so a
 * row number is valid in both. The delegate draws from the entry stored on the item, while the
 * item's plain text holds the same parts joined. Copying goes the other way, from the selected
 * rows back to mods_.
 */
#include "brannix/ui/mods_list.h"

#include "brannix/log_copy_text.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/font_substitutions.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

namespace {

// Holds the whole entry next to the item's display text, so the delegate can colour its parts
// separately.
constexpr int modEntryRole = Qt::UserRole + 1;
const QString separator = QStringLiteral(" • ");

// "RobotoMono", through the family that stands in for it here.
QFont monospacedFont(const QFont& base) {
    QFont font(substituteFontFamily(QStringLiteral("Roboto Mono")));
    font.setStyleHint(QFont::Monospace);
    // pixelSize() is -1 for a font sized in points, and then 13 is used.
    font.setPixelSize(base.pixelSize() > 0 ? base.pixelSize() : 13);
    return font;
}

// Paints a row in up to three colours and two fonts, which the stock delegate can't do with one
// display string. The id font is built once, from the view's font at construction.
class ModEntryDelegate final : public QStyledItemDelegate {
public:
    explicit ModEntryDelegate(QWidget* view) : QStyledItemDelegate(view), idFont_(monospacedFont(view->font())) {}

    // The 4 extra pixels are 2 above and 2 below the text, matching the baseline offset in paint:
    // a font 16 high gives rows of 20. The index is ignored, which the view's uniform item sizes
    // depend on.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return QSize(100, option.fontMetrics.height() + 4);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const ModEntry entry = index.data(modEntryRole).value<ModEntry>();
        const HalyxThemeData& theme = controlThemeData(option.widget);
        const QColor text = option.palette.color(QPalette::Text);
        painter->save();
        // The base paint isn't called, so the selection has to be drawn here, before the text that
        // goes over it.
        if (option.state & QStyle::State_Selected) {
            painter->fillRect(option.rect, colorWithOpacity(option.palette.color(QPalette::Highlight), 0.35));
        }
        int x = option.rect.left() + 4;
        const int baseline = option.rect.top() + 2 + option.fontMetrics.ascent();
        // Moves x on by the width of each piece, so the next starts where it ended: from x = 4, a
        // name 60 wide puts the separator at 64.
        const auto draw = [&](const QString& piece, const QColor& color, const QFont& font) {
            painter->setFont(font);
            painter->setPen(color);
            painter->drawText(x, baseline, piece);
            x += QFontMetrics(font).horizontalAdvance(piece);
        };
        const QColor dim = colorWithOpacity(text, 0.55);
        if (entry.modName) draw(*entry.modName, theme.colorScheme.secondary, option.font);
        // The separator belongs to the part after it, so an entry without a version reads name,
        // separator, id. entryText joins the parts by the same rule.
        if (entry.modVersion) {
            draw(separator, dim, option.font);
            draw(*entry.modVersion, text, option.font);
        }
        if (entry.modId) {
            draw(separator, dim, option.font);
            draw(*entry.modId, colorWithOpacity(text, 0.8), idFont_);
        }
        painter->restore();
    }

private:
    QFont idFont_;
};

}  // namespace

ModsList::ModsList(QList<ModEntry> mods, QWidget* parent) : QListView(parent) {
    setObjectName(QStringLiteral("modsList"));
    model_ = new QStandardItemModel(this);
    setModel(model_);
    setItemDelegate(new ModEntryDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    // Has to come after model_ is created, since setMods fills it.
    setMods(std::move(mods));
}

QString ModsList::entryText(const ModEntry& entry) {
    QString text = entry.modName.value_or(QString());
    if (entry.modVersion) text += separator + *entry.modVersion;
    if (entry.modId) text += separator + *entry.modId;
    return text;
}

void ModsList::setMods(QList<ModEntry> mods) {
    mods_ = std::move(mods);
    // Deletes the old items, which the model owns, and with them the selection.
    model_->clear();
    QList<QStandardItem*> items;
    items.reserve(mods_.size());
    for (const ModEntry& entry : mods_) {
        auto* item = new QStandardItem(entryText(entry));
        item->setData(QVariant::fromValue(entry), modEntryRole);
        items.append(item);
    }
    // One insert, not one per row.
    if (!items.isEmpty()) model_->invisibleRootItem()->appendRows(items);
}

void ModsList::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        QModelIndexList rows = selectionModel()->selectedRows();
        // Selected rows can come in the order they were picked; sorting makes the copied lines
        // follow the list.
        std::sort(rows.begin(), rows.end(),
                  [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        QStringList lines;
        for (const QModelIndex& row : rows) lines.append(modEntryCopyLine(mods_.value(row.row()), false));
        // With nothing selected the clipboard is left alone. The event is accepted even so,
        // because the base class would copy the current item's display text instead.
        if (!lines.isEmpty()) QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void ModsList::mouseReleaseEvent(QMouseEvent* event) {
    // The base class goes first, so the selection is settled before a listener reacts to the tap.
    QListView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) emit tapped();
}

#include "moc_mods_list.cpp"
