#include "widgets/layout/layout_icons.h"

#include <QApplication>
#include <QStyle>

QIcon layoutIcon(LayoutIcon icon) {
    QStyle* style = QApplication::style();
    switch (icon) {
        case LayoutIcon::edit: return style->standardIcon(QStyle::SP_FileDialogDetailedView);
        case LayoutIcon::check: return style->standardIcon(QStyle::SP_DialogApplyButton);
        case LayoutIcon::close: return style->standardIcon(QStyle::SP_DialogCancelButton);
        case LayoutIcon::chevronLeft: return style->standardIcon(QStyle::SP_ArrowLeft);
        case LayoutIcon::chevronRight: return style->standardIcon(QStyle::SP_ArrowRight);
        case LayoutIcon::refresh: return style->standardIcon(QStyle::SP_BrowserReload);
        case LayoutIcon::search: return style->standardIcon(QStyle::SP_FileDialogContentsView);
        case LayoutIcon::clear: return style->standardIcon(QStyle::SP_LineEditClearButton);
    }
    return {};
}
