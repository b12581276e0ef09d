#include "gallery_sections.h"

#include <QLabel>

QWidget* buildIconSection(const GalleryOptions&) { return new QLabel(QStringLiteral("icons")); }
