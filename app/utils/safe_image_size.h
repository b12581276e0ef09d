#pragma once

// The size an image is decoded at so that it fits a limit: pure, so the rule is tested without
// an image.

#include <QSize>

// The image's own `size` scaled down to fit `maxWidth` × `maxHeight`, keeping its aspect ratio:
// never enlarged, and neither side below one pixel (a 1 × 5000 image under 64 × 64 stays 1 wide).
QSize calculateSafeImageSize(const QSize& size, int maxWidth, int maxHeight);
