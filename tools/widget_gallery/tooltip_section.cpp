#include "gallery_sections.h"

#include <QLabel>

QWidget* buildTooltipSection(const GalleryOptions&) { return new QLabel(QStringLiteral("tooltips")); }
