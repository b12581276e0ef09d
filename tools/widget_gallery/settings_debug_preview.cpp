// The settings page's debug section alone. Nothing here answers the release list or the forum
// data, so the picker stays empty and the forum line says "Not cached" (run it without network).

#include "gallery_sections.h"

#include "halyx/settings/ui/settings_debug_section.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

QWidget* buildSettingsDebugPreview(const GalleryOptions& options, bool scrolledToEnd) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(new SettingsDebugSection(*options.container));
    if (scrolledToEnd) {
        QTimer::singleShot(300, scroll, [scroll] { scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum()); });
    }
    return scroll;
}
