#pragma once

// Small pictures around mods: a mod's icon, the mark of a total conversion or utility mod, the
// round spinner of the download and update buttons, and the picture of a missing ship image.

#include "models/mod_variant.h"

#include <QColor>
#include <QImage>
#include <QMargins>
#include <QWidget>

#include <optional>

class QSvgRenderer;
class ThemedCircularProgressIndicator;

// The mod's icon file at size by size, cropped to cover, inside the inset. Decoded off the UI
// thread at twice the size; a missing path or an unreadable file leaves an empty box.
class ModIcon final : public QWidget {
    Q_OBJECT

public:
    ModIcon(std::optional<QString> path, double size, QMargins inset = {}, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ModIcon)

    // The icon of the variant (none: an icon that draws nothing).
    static ModIcon* fromVariant(const std::optional<ModVariant>& variant, double size,
                                std::optional<QMargins> padding = std::nullopt, QWidget* parent = nullptr);

    const std::optional<QString>& path() const { return path_; }
    // Null until decoded, and for no file or an unreadable one.
    QImage image() const { return image_; }
    bool isDecoded() const { return decoded_; }

    QSize sizeHint() const override;

signals:
    void decodedChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QString> path_;
    double size_;
    QMargins inset_;
    QImage image_;
    bool decoded_ = false;
};

// The user's colour for a mod (from its metadata): a bar 4 wide and 16 high with rounded ends.
class ModColorBar final : public QWidget {
    Q_OBJECT

public:
    explicit ModColorBar(QColor color, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ModColorBar)

    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};

// The mark of a mod that declares itself a total conversion or a utility mod; nothing, taking
// no room, for other mods.
class ModTypeIcon final : public QWidget {
    Q_OBJECT

public:
    explicit ModTypeIcon(const ModVariant& variant, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ModTypeIcon)

    // The explanation of the variant's type; empty for neither.
    static QString getTooltipText(const ModVariant& variant);
    // The icon's name in the icon source; none for neither.
    static std::optional<QString> iconName(const ModVariant& variant);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QString> iconName_;
};

// A round progress indicator of stroke 2 centred in a size by size box; no progress spins.
class ModDownloadSpinner final : public QWidget {
    Q_OBJECT

public:
    ModDownloadSpinner(double size, std::optional<double> progress = std::nullopt,
                       std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ModDownloadSpinner)

    void setProgress(std::optional<double> progress);
    std::optional<double> progress() const;
    bool isSpinning() const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    double size_;
    ThemedCircularProgressIndicator* indicator_;
};

// In place of a ship image that cannot be loaded: our banana with the theme's broken-image
// icon over it (90 % of the picture's width and height, 85 % opacity), scaled to fit the space
// the caller gives it, with the tooltip "Image not found. This is a banana.".
class BrokenShipImageWidget final : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* picturePath = ":/icons/banana.svg";

    explicit BrokenShipImageWidget(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(BrokenShipImageWidget)

    // The picture's own size.
    QSize sizeHint() const override;
    // Where the picture lies in the widget: as large as fits with its proportions, centred.
    QRectF pictureRect() const;
    // Where the icon lies over it.
    QRectF iconRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSvgRenderer* banana_;
};
