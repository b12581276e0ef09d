/*
 * Drains a layout from the front of its removable range, disposing of each item's widget and
 * recursing into nested layouts before the item itself is deleted.
 */
#include "widgets/layout/clear_layout.h"

#include <QLayout>
#include <QWidget>

namespace {

void letGo(QWidget* widget, bool deleteNow) {
    if (deleteNow) {
        delete widget;
        return;
    }
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

}  // namespace

void clearLayout(QLayout* layout, ClearLayoutOptions options) {
    while (layout->count() > options.keepFirst + options.keepLast) {
        // Later items move down after each take: with five items and one kept at each end, index 1
        // is taken three times.
        QLayoutItem* item = layout->takeAt(options.keepFirst);
        if (QWidget* widget = item->widget()) letGo(widget, options.deleteNow);
        if (QLayout* nested = item->layout()) clearLayout(nested, {.deleteNow = options.deleteNow});
        delete item;
    }
}
