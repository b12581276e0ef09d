#include "gallery_sections.h"

#include <QLabel>

QWidget* buildLayoutSection(const GalleryOptions&) { return new QLabel(QStringLiteral("layouts")); }
