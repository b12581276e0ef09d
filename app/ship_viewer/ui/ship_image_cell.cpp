/*
 * Takes a sprite path from first show to a painted thumbnail in asynchronous steps. Showing the
 * cell or changing its path starts an existence check, answered from a map shared by the cells or
 * else on the background pool. The answer fixes the picture's box from the ship's own dimensions,
 * then either builds a live blueprint or starts a decode whose result the paint code fits into
 * that box. Because the path can change while work is pending, a late existence check is matched
 * against the current path, and a late decode against a generation counter.
 */
#include "ship_viewer/ui/ship_image_cell.h"

#include "l10n/app_localizations.h"
#include "utils/background_pool.h"
#include "utils/files/decoded_image_cache.h"
#include "utils/platform/desktop_actions.h"
#include "widgets/context_menu/context_menu.h"
#include "widgets/context_menu/context_menu_region.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/game_data/ship_blueprint_view.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QClipboard>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QtConcurrent>

namespace {

constexpr int shipThumbSide = 40;

// Existence answers by path, shared by the cells. Only touch it on the GUI thread, as it has no
// lock; the pool task returns a bool and leaves the insert to the continuation.
QHash<QString, bool>& knownFiles() {
    static QHash<QString, bool> known;
    return known;
}

// Keeps one pixmap per colour, keyed after the alpha is halved, so cells of one theme colour
// render the icon once.
QPixmap missingImageIcon(QColor color) {
    color.setAlphaF(0.5);
    static QHash<QRgb, QPixmap> made;
    auto found = made.find(color.rgba());
    if (found == made.end()) {
        found = made.insert(color.rgba(), halyxIcon(QStringLiteral("image-not-supported"), color, 24).pixmap(24, 24));
    }
    return *found;
}

// Shows the sprite file in the file manager on a click of the picture.
class ShowFileOnClick final : public QObject {
public:
    // Parented to the widget it watches, so deleting the picture's widget also removes the filter.
    ShowFileOnClick(QWidget* target, QString file) : QObject(target), file_(std::move(file)) {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Taken, so that the row does not open its details as well.
            return mouse->button() == Qt::LeftButton;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Other buttons pass through, which leaves the right click to the context menu.
            if (mouse->button() != Qt::LeftButton) return false;
            // Qt delivers the release to the widget that took the press even when the pointer has
            // left it, so dragging off the picture before letting go cancels the click.
            if (static_cast<QWidget*>(watched)->rect().contains(mouse->position().toPoint())) showInExplorer(file_);
            return true;
        }
        return false;
    }

private:
    QString file_;
};

}  // namespace

// Touches no file: the existence check waits for the first show or for a new path. The context
// menu comes from a callback, so it reflects the path resolved when it is asked for, and the
// guarded pointer yields an empty menu once the cell is gone.
ShipImageCell::ShipImageCell(ProviderContainer& container, std::optional<QString> spriteFile, Ship ship,
                             bool containFit, bool forceEngineGlow, QWidget* parent)
    : QWidget(parent), container_(container), spriteFile_(std::move(spriteFile)), ship_(std::move(ship)),
      containFit_(containFit), forceEngineGlow_(forceEngineGlow) {
    setObjectName(QStringLiteral("shipImageCell"));
    setMinimumSize(shipThumbSide, shipThumbSide);
    new ContextMenuRegion(
        this,
        [self = QPointer<ShipImageCell>(this)]() -> ContextMenu { return self ? self->spriteMenu() : ContextMenu{}; },
        &container_);
}

void ShipImageCell::forgetKnownFilesForTests() { knownFiles().clear(); }

void ShipImageCell::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A cell without a resolved file asks again at each show, unless a check is still pending.
    if (!resolved_ && !resolving_) resolve();
}

void ShipImageCell::setSpriteFile(std::optional<QString> spriteFile) {
    if (spriteFile == spriteFile_) return;
    spriteFile_ = std::move(spriteFile);
    // Drops the pending check of the old path. This matters when the new path is answered at once,
    // since resolve() then leaves the flag off.
    resolving_ = false;
    resolve();
}

// Ends in showResolved() either synchronously, for no path or an already known one, or later
// through the pool. A caller must therefore expect resolved() to be emitted before this returns.
void ShipImageCell::resolve() {
    if (!spriteFile_ || spriteFile_->isEmpty()) {
        showResolved(std::nullopt);
        return;
    }
    const QString path = *spriteFile_;
    const auto known = knownFiles().constFind(path);
    if (known != knownFiles().cend()) {
        showResolved(*known ? std::optional(path) : std::nullopt);
        return;
    }
    resolving_ = true;
    QtConcurrent::run(&backgroundPool(), [path] {
        return QFileInfo::exists(path);
    }).then(this, [this, path](bool exists) {
        // Recorded before the test for a stale answer, so a check this cell no longer needs still
        // serves other cells.
        knownFiles().insert(path, exists);
        // A later path asked meanwhile decides instead.
        if (!resolving_ || spriteFile_ != path) return;
        resolving_ = false;
        showResolved(exists ? std::optional(path) : std::nullopt);
    });
}

void ShipImageCell::showResolved(std::optional<QString> path) {
    // The same outcome keeps the current picture and its decoded image, but listeners still hear
    // that the path was settled.
    if (path == resolved_ && (!pictureSize_.isEmpty() || !path)) {
        emit resolved();
        return;
    }
    resolved_ = std::move(path);
    // Deletes the live view too, since thumbnail_ then points to the same widget; its click filter
    // goes with it.
    delete thumbnail_;
    liveView_ = nullptr;
    image_ = QImage();
    pictureSize_ = QSize();
    // Raised even when no picture follows, so that a decode still running for the previous one
    // cannot fill image_.
    ++pictureGeneration_;
    if (resolved_) {
        // The box comes from the ship's data, so it is known before decoding. A 200 by 100 ship
        // gets 40 by 20. A 30 by 20 ship keeps its size, or becomes 40 by 27 with containFit_.
        QSizeF size(ship_.width.value_or(shipThumbSide), ship_.height.value_or(shipThumbSide));
        if (containFit_ || size.width() > shipThumbSide || size.height() > shipThumbSide) {
            size.scale(shipThumbSide, shipThumbSide, Qt::KeepAspectRatio);
        }
        // At least one pixel each way: a 400 by 3 hull scales to a height of 0.3, which would
        // round to 0 and make the box count as empty.
        pictureSize_ = QSize(std::max(1, qRound(size.width())), std::max(1, qRound(size.height())));
        // Only glowing engines need the live blueprint; every other row paints the sprite.
        if (forceEngineGlow_ && !ship_.engineSlotsParsed().empty()) {
            liveView_ = ShipBlueprintView::minimal(container_, ship_, shipThumbSide, false, true, {}, this);
            thumbnail_ = liveView_;
            liveView_->setObjectName(QStringLiteral("shipThumbnail"));
            liveView_->setFixedSize(pictureSize_);
            liveView_->move(pictureRect().topLeft());
            attachPictureActions(liveView_);
            liveView_->show();
        } else {
            loadImage(*resolved_);
        }
    }
    update();
    emit resolved();
}

QRect ShipImageCell::pictureRect() const {
    if (pictureSize_.isEmpty()) return {};
    return {QPoint((width() - pictureSize_.width()) / 2, (height() - pictureSize_.height()) / 2), pictureSize_};
}

// Needs resolved_ to be set, as it is dereferenced here. The preview callback holds its own copy
// of the ship and a pointer to the container, which must outlive the picture's widget.
void ShipImageCell::attachPictureActions(QWidget* picture) {
    picture->setCursor(Qt::PointingHandCursor);
    new ShowFileOnClick(picture, *resolved_);
    ProviderContainer* container = &container_;
    const Ship ship = ship_;
    MovingTooltip::framed(
        picture,
        [container, ship]() -> QWidget* {
            // The hull at its natural size.
            auto* preview = ShipBlueprintView::minimal(*container, ship);
            preview->setFixedSize(int(ship.width.value_or(80)), int(ship.height.value_or(80)));
            return preview;
        },
        MovingTooltip::FramedOptions{.backgroundColor = QColor::fromRgbF(0.05, 0.05, 0.05),
                                     .position = TooltipPosition::bottomRight,
                                     .container = &container_});
}

void ShipImageCell::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // A live view already carries these actions, and an earlier entry's widget is reused until the
    // picture changes.
    if (thumbnail_ || !resolved_ || pictureSize_.isEmpty()) return;
    // A bare widget over the painted picture: it paints nothing and carries what the pointer
    // finds there. Qt sends it the entry at the pointer's next move.
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("shipThumbnail"));
    area->setGeometry(pictureRect());
    thumbnail_ = area;
    attachPictureActions(area);
    area->show();
}

void ShipImageCell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only the position depends on the cell's size; the painted sprite recentres itself through
    // pictureRect().
    if (thumbnail_) thumbnail_->move(pictureRect().topLeft());
}

void ShipImageCell::loadImage(const QString& path) {
    // Decoded at the picture's size in device pixels: rows of one sprite share the bitmap.
    const QSize limit = pictureSize_ * devicePixelRatioF();
    const int generation = pictureGeneration_;
    // Rows of one sprite wait on one shared decoding, which holds a single continuation: each
    // row watches it instead.
    auto* watcher = new QFutureWatcher<DecodedImage>(this);
    connect(watcher, &QFutureWatcher<DecodedImage>::finished, this, [this, watcher, generation] {
        // Ahead of the generation test, so that watchers of dropped decodes are freed as well.
        watcher->deleteLater();
        // A later path or a live view took the picture's place meanwhile.
        if (generation != pictureGeneration_) return;
        const QFuture<DecodedImage> done = watcher->future();
        // A cancelled future holds no result to read. That case and a failed decode both leave a
        // null image, and imageReady() is still emitted.
        image_ = done.isValid() && done.resultCount() > 0 ? done.result().value_or(QImage()) : QImage();
        update(pictureRect());
        emit imageReady();
    });
    // Set after connecting, so that a decode that is already finished is not missed.
    watcher->setFuture(loadDecodedImage(path, limit));
}

void ShipImageCell::paintEvent(QPaintEvent*) {
    if (liveView_) return;
    QPainter painter(this);
    // Also the look of a cell whose existence check is still pending.
    if (!resolved_) {
        const QPointF centre = QRectF(rect()).center();
        painter.drawPixmap(centre - QPointF(12, 12), missingImageIcon(controlThemeData(this).iconColor));
        return;
    }
    // The file exists but is not decoded yet, or could not be: the box stays blank instead of
    // showing the icon.
    if (image_.isNull()) return;
    // The decoded sprite fitted into the picture's box, its aspect kept.
    const QRectF box(pictureRect());
    QSizeF size(image_.size());
    // The file's proportions may differ from the ship's: a square image in a 40 by 20 box is drawn
    // 20 by 20, 10 pixels in from the left.
    size.scale(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.topLeft() + QPointF((box.width() - size.width()) / 2, (box.height() - size.height()) / 2),
                        size);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image_);
}

ContextMenu ShipImageCell::spriteMenu() {
    ContextMenu menu;
    if (!resolved_) return menu;
    const QColor iconColor = controlThemeData(this).iconColor;
    QPointer<ShipImageCell> self(this);
    menu.entries.append(std::make_shared<MenuItem>(
        appText("shipsPage.copySprite"_msg),
        [self] {
            // Copies whatever sprite is resolved at the click, whereas the folder entry keeps the
            // path from when the menu was built.
            if (self) self->copySprite();
        },
        halyxIcon(QStringLiteral("assets/images/icon-copy.svg"), iconColor, 20)));
    const QString file = *resolved_;
    menu.entries.append(std::make_shared<MenuItem>(
        appText("shipsPage.openSpriteFolder"_msg), [file] { showInExplorer(file); },
        halyxIcon(QStringLiteral("assets/images/icon-folder-open.svg"), iconColor, 20)));
    return menu;
}

void ShipImageCell::copySprite() {
    if (!resolved_) return;
    // Reads the file again at full size, because image_ is only decoded for the thumbnail and is
    // null while a live view is shown.
    QImageReader reader(*resolved_);
    const QImage image = reader.read();
    if (image.isNull()) {
        const QString reason =
            reader.errorString().isEmpty() ? appText("shipsPage.spriteUnreadable"_msg) : reader.errorString();
        showSnackBar(this, appText("shipsPage.copySpriteFailed"_msg) + reason, SnackBarType::error);
        return;
    }
    // Qt offers the image as PNG (and the platform's other image forms) whatever the file held.
    QGuiApplication::clipboard()->setImage(image);
    showSnackBar(this, appText("shipsPage.copiedSprite"_msg), SnackBarType::info);
}

#include "moc_ship_image_cell.cpp"
