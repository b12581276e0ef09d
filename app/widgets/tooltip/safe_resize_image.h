#pragma once

// An image file shown decoded no larger than a limit, keeping its aspect ratio and never
// enlarged (utils/safe_image_size.h), through the shared decoded-image cache: every view of one
// file under one limit shares one decoded bitmap. The decoding runs off the UI thread; the
// widget draws the picture, fitted into its area, once it is ready.

#include <QHashFunctions>
#include <QImage>
#include <QString>
#include <QWidget>

// What the cache keeps one entry per.
struct SafeResizeImageKey {
    QString path;
    int maxWidth = 0;
    int maxHeight = 0;

    bool operator==(const SafeResizeImageKey&) const = default;
    friend size_t qHash(const SafeResizeImageKey& key, size_t seed = 0) {
        return qHashMulti(seed, key.path, key.maxWidth, key.maxHeight);
    }
    // "SafeResizeImageKey(<path>, <width>x<height>)".
    QString toString() const;
};

class SafeResizeImage final : public QWidget {
    Q_OBJECT

public:
    SafeResizeImage(const QString& path, int maxWidth, int maxHeight, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(SafeResizeImage)

    SafeResizeImageKey key() const { return key_; }
    // Null until decoded, and for a file that is missing or not an image.
    QImage image() const { return image_; }
    bool isFinished() const { return finished_; }

    QSize sizeHint() const override;

signals:
    // The decoding ended (with a picture or without one).
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SafeResizeImageKey key_;
    QImage image_;
    bool finished_ = false;
};
