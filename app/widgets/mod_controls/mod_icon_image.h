#pragma once

// The picture of a mod's icon: the file decoded at twice the shown size (for sharp drawing on
// high-density screens), scaled to cover that square and cropped to its middle.

#include <QImage>
#include <QString>

#include <optional>

// The side a mod icon shown at `size` is decoded at: twice the size, truncated.
int modIconDecodeSide(double size);

// None when the file is missing or cannot be decoded. Safe off the UI thread.
std::optional<QImage> decodeModIcon(const QString& path, double size);
