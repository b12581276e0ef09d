/*
 * Draws the small pictures around mods and works out how much room they take. A mod's icon passes
 * through a background decode: the worker returns an image, the UI thread stores it and asks for a
 * repaint, and painting only draws what is stored. The type mark and the broken-image picture ask
 * the theme for their icon colour at each paint. The spinner leaves the drawing to a child
 * indicator, which it places and feeds with progress.
 */
#include "widgets/mod_controls/ui/mod_pictures.h"

#include "l10n/app_localizations.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/progress_indicators.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/mod_controls/mod_icon_image.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "utils/background_pool.h"

#include <QFutureWatcher>
#include <QPainter>
#include <QPointer>
#include <QSvgRenderer>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

ModIcon::ModIcon(std::optional<QString> path, double size, QMargins inset, QWidget* parent)
    : QWidget(parent), path_(std::move(path)), size_(size), inset_(inset) {
    setFixedSize(sizeHint());
    // With no file to read the icon counts as decoded from the start and decodedChanged is not
    // emitted, so a caller has to ask isDecoded() before it waits for the signal.
    if (!path_ || path_->isEmpty()) {
        decoded_ = true;
        return;
    }
    // A child of the icon: if the icon is destroyed first, the watcher and its connection go with
    // it and a late result is dropped.
    auto* watcher = new QFutureWatcher<std::optional<QImage>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        // A failed decode gives no value and becomes a null image, which paintEvent skips.
        // decoded_ still turns true: it means finished, not successful.
        image_ = watcher->result().value_or(QImage());
        decoded_ = true;
        watcher->deleteLater();
        update();
        emit decodedChanged();
    });
    // The worker gets copies, since the widget may be gone while it runs. The signal is connected
    // before setFuture so that a quick finish is not missed.
    const QString file = *path_;
    const double side = size_;
    watcher->setFuture(QtConcurrent::run(&backgroundPool(), [file, side] { return decodeModIcon(file, side); }));
}

ModIcon* ModIcon::fromVariant(const std::optional<ModVariant>& variant, double size, std::optional<QMargins> padding,
                              QWidget* parent) {
    std::optional<QString> path = variant ? variant->iconFilePath() : std::nullopt;
    return new ModIcon(std::move(path), size, padding.value_or(QMargins()), parent);
}

QSize ModIcon::sizeHint() const {
    // Rounded up so that a fractional size still fits: size 20.5 with insets of 2 left and 3 right
    // gives 21 + 5 = 26 wide.
    const int side = int(std::ceil(size_));
    return QSize(side + inset_.left() + inset_.right(), side + inset_.top() + inset_.bottom());
}

void ModIcon::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(inset_.left(), inset_.top(), size_, size_), image_);
}

std::optional<QString> ModTypeIcon::iconName(const ModVariant& variant) {
    // A variant with both flags counts as a total conversion. getTooltipText tests in the same
    // order; if the two differed, mark and tooltip would disagree.
    if (variant.modInfo.isTotalConversion) return QStringLiteral("assets/images/icon-death-star.svg");
    if (variant.modInfo.isUtility) return QStringLiteral("assets/images/icon-utility-mod.svg");
    return std::nullopt;
}

QString ModTypeIcon::getTooltipText(const ModVariant& variant) {
    if (variant.modInfo.isTotalConversion) return appText("modControls.totalConversion"_msg);
    if (variant.modInfo.isUtility) return appText("modControls.utility"_msg);
    return {};
}

ModTypeIcon::ModTypeIcon(const ModVariant& variant, QWidget* parent) : QWidget(parent), iconName_(iconName(variant)) {
    if (!iconName_) {
        setFixedSize(0, 0);
        return;
    }
    setFixedSize(24, 24);
    MovingTooltip::text(this, getTooltipText(variant));
}

QSize ModTypeIcon::sizeHint() const { return iconName_ ? QSize(24, 24) : QSize(0, 0); }

void ModTypeIcon::paintEvent(QPaintEvent*) {
    if (!iconName_) return;
    QPainter painter(this);
    painter.setOpacity(0.7);
    const QColor color = controlThemeData(this).iconColor;
    painter.drawPixmap(rect(), halyxIconPixmap(*iconName_, color, 24, devicePixelRatioF()));
}

ModDownloadSpinner::ModDownloadSpinner(double size, std::optional<double> progress, std::optional<QColor> color,
                                       QWidget* parent)
    : QWidget(parent), size_(size),
      indicator_(new ThemedCircularProgressIndicator(progress, 2, color, Qt::SquareCap, this)) {
    setFixedSize(sizeHint());
    indicator_->setGeometry(rect());
}

void ModDownloadSpinner::setProgress(std::optional<double> progress) { indicator_->setValue(progress); }
std::optional<double> ModDownloadSpinner::progress() const { return indicator_->value(); }
bool ModDownloadSpinner::isSpinning() const { return !indicator_->value().has_value(); }

QSize ModDownloadSpinner::sizeHint() const {
    const int side = int(std::ceil(size_));
    return {side, side};
}

// The indicator is in no layout, so it has to be fitted to the box by hand.
void ModDownloadSpinner::resizeEvent(QResizeEvent*) { indicator_->setGeometry(rect()); }

BrokenShipImageWidget::BrokenShipImageWidget(QWidget* parent)
    : QWidget(parent), banana_(new QSvgRenderer(QString::fromLatin1(picturePath), this)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    MovingTooltip::text(this, appText("modControls.brokenImage"_msg));
}

QSize BrokenShipImageWidget::sizeHint() const { return banana_->defaultSize(); }

QRectF BrokenShipImageWidget::pictureRect() const {
    QSizeF picture = banana_->defaultSize();
    // A picture without a size has no proportions to scale. The null rectangle gives iconRect no
    // size either, and paintEvent then leaves out the icon.
    if (picture.isEmpty()) return {};
    // A 200 by 100 picture in a 300 by 300 widget becomes 300 by 150 and lies at (0, 75).
    picture.scale(size(), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - picture.width()) / 2, (height() - picture.height()) / 2), picture);
}

QRectF BrokenShipImageWidget::iconRect() const {
    const QRectF picture = pictureRect();
    // Shrunk around the picture's centre: 300 by 150 at (0, 75) gives a 270 by 135 box at (15,
    // 82.5).
    const QSizeF icon = picture.size() * 0.9;
    return QRectF(picture.center() - QPointF(icon.width() / 2, icon.height() / 2), icon);
}

void BrokenShipImageWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    banana_->render(&painter, pictureRect());
    const QRectF icon = iconRect();
    // The icon is square: it fits the 90 % box, centred.
    const int side = static_cast<int>(std::min(icon.width(), icon.height()));
    // The cast drops fractions, so a box less than one pixel wide or high also ends here.
    if (side <= 0) return;
    painter.setOpacity(0.85);
    const QPixmap broken =
        halyxIconPixmap(QStringLiteral("broken-image"), controlThemeData(this).iconColor, side, devicePixelRatioF());
    painter.drawPixmap(QPointF(icon.center().x() - side / 2.0, icon.center().y() - side / 2.0), broken);
}

ModColorBar::ModColorBar(QColor color, QWidget* parent) : QWidget(parent), color_(color) { setFixedSize(4, 16); }

void ModColorBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    // Radius 2 is half the width of 4, which makes each end a half circle.
    painter.drawRoundedRect(rect(), 2, 2);
}

#include "moc_mod_pictures.cpp"
