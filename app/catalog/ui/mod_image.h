#pragma once

// A catalog mod's picture at a display size, with a large preview on hover, or the default
// picture when there is none or it fails to load.

#include "catalog/catalog_mod.h"

#include <QImage>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class ProviderContainer;
class QLabel;

class ModImage final : public QWidget {
    Q_OBJECT

public:
    ModImage(ProviderContainer& container, const CatalogMod& mod, int size, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ModImage)

    // Shows another mod's picture; one still loading for the mod before is dropped.
    void setMod(const CatalogMod& mod);

    // The decoded picture; none while it loads, and when the default picture shows.
    const std::optional<QImage>& image() const { return image_; }
    bool showsDefaultPicture() const { return showsDefault_; }

    QSize sizeHint() const override;

signals:
    // The picture arrived, or the default picture took its place.
    void finished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> load(ModImageSource source, quint64 generation);
    void showDefaultPicture();
    void showScaled();
    QWidget* buildPreview();

    ProviderContainer& container_;
    std::optional<ModImageSource> source_;
    int size_;
    QLabel* label_;
    std::optional<QImage> image_;
    bool showsDefault_ = false;
    // Counts the pictures asked for, so a load finishing late knows it is no longer wanted.
    quint64 generation_ = 0;
};

// The bytes of a picture on the web, at most the picture limit; none on failure.
QCoro::Task<std::optional<QByteArray>> fetchModImageBytes(ProviderContainer& container, QString url);
