#include "gallery_sections.h"

#include <QLabel>

QWidget* buildMenuSection(const GalleryOptions&) { return new QLabel(QStringLiteral("menus")); }
