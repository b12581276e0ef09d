#include "gallery_sections.h"

#include <QLabel>

QWidget* buildControlSection(const GalleryOptions&) { return new QLabel(QStringLiteral("controls")); }
