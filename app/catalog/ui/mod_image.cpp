/*
 * Shows one picture scaled to fit a widget, loading and decoding it without blocking the UI, and
 * falls back to a shared faded icon. setMod starts each change: it raises generation_, clears the
 * old picture and either shows the default or starts load, which goes on after its waits only if
 * the widget still exists and the generation still matches. The decoded image stays in image_,
 * from which showScaled redraws the label at each resize. buildPreview fetches and decodes the
 * source again for the hover preview, independently of image_.
 */
#include "catalog/ui/mod_image.h"

#include "catalog/mod_image_decoding.h"
#include "halyx/state/http_client_provider.h"
#include "utils/state/run_in_background.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QLabel>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <memory>

namespace {

// The picture of a mod without one, at half opacity: drawn once and shared, as an opacity
// effect would draw it again off screen at every paint of every card.
QPixmap fadedDefaultPicture() {
    const QString key = QStringLiteral("halyx-mod-image-default-faded");
    QPixmap faded;
    if (QPixmapCache::find(key, &faded)) return faded;
    const QPixmap icon = halyxIcon(QStringLiteral("image-not-supported"), Qt::gray, 64).pixmap(64, 64);
    faded = QPixmap(icon.size());
    // With a ratio of 2 an icon of 128 by 128 device pixels measures 64 by 64; without the same
    // ratio the copy would measure 128 by 128 and the icon would fill a quarter of it.
    faded.setDevicePixelRatio(icon.devicePixelRatio());
    faded.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is copied into the cache and
        // returned.
        QPainter painter(&faded);
        painter.setOpacity(0.5);
        painter.drawPixmap(0, 0, icon);
    }
    QPixmapCache::insert(key, faded);
    return faded;
}

}  // namespace

ModImage::ModImage(ProviderContainer& container, const CatalogMod& mod, int size, QWidget* parent)
    : QWidget(parent), container_(container), size_(size), label_(new QLabel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label_);
    label_->setAlignment(Qt::AlignCenter);
    setMod(mod);
    // Shows nothing while there is no picture of the mod's own.
    MovingTooltip::framed(this, [this] { return buildPreview(); });
}

void ModImage::setMod(const CatalogMod& mod) {
    ++generation_;
    source_ = mod.image;
    showsDefault_ = false;
    image_.reset();
    label_->clear();
    // Undoes the fixed 192 by 160 of an earlier default picture. The explicit minimum of 1 by 1
    // also lets the label shrink below the size of its pixmap.
    label_->setMinimumSize(1, 1);
    label_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    updateGeometry();
    if (!source_) {
        showDefaultPicture();
        return;
    }
    load(*source_, generation_);
}

QSize ModImage::sizeHint() const {
    if (showsDefault_) return QSize(192, 160);
    return QSize(size_, size_);
}

QCoro::Task<> ModImage::load(ModImageSource source, quint64 generation) {
    const QPointer<ModImage> self(this);
    const int bound = 2 * size_;
    std::optional<QImage> decoded;
    if (const auto* web = std::get_if<WebModImage>(&source.value)) {
        auto fetching = fetchModImageBytes(container_, web->url);
        const std::optional<QByteArray> bytes = co_await fetching;
        // The widget may be gone or show another mod by now, so self is tested before its member
        // is read.
        if (!self || self->generation_ != generation) co_return;
        if (bytes) {
            auto decoding = runInBackground([data = *bytes, bound] { return decodeModImage(data, bound); });
            decoded = co_await decoding;
        }
    } else {
        const QString path = std::get<FileModImage>(source.value).path;
        auto decoding = runInBackground([path, bound] { return decodeModImageFile(path, bound); });
        decoded = co_await decoding;
    }
    // Checked again because decoding was a further wait; a dropped load emits no finished signal.
    if (!self || self->generation_ != generation) co_return;
    if (!decoded) {
        showDefaultPicture();
    } else {
        image_ = decoded;
        showScaled();
    }
    emit finished();
}

void ModImage::showDefaultPicture() {
    showsDefault_ = true;
    image_.reset();
    label_->setFixedSize(192, 160);
    label_->setPixmap(fadedDefaultPicture());
    updateGeometry();
}

void ModImage::showScaled() {
    if (!image_) return;
    // Scaled down to the space given, never enlarged, its aspect ratio kept.
    const QSize room = label_->size().boundedTo(image_->size());
    // Scaling starts from image_, not from the pixmap shown, so repeated resizing loses no detail.
    // A 400 by 200 picture in a 100 by 100 label becomes 100 by 50; a 50 by 40 one keeps its size.
    label_->setPixmap(QPixmap::fromImage(image_->scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void ModImage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    showScaled();
}

QWidget* ModImage::buildPreview() {
    if (!source_ || showsDefault_) return nullptr;
    auto* preview = new QLabel;
    const QWidget* window = this->window();
    const QSize box(window->width() * 9 / 10, window->height() * 9 / 10);
    preview->setMaximumSize(box);
    preview->setAlignment(Qt::AlignCenter);
    const QPointer<QLabel> shown(preview);
    const ModImageSource source = *source_;
    // The lambda captures nothing: its closure is gone once this statement ends, while the
    // parameters live on in the coroutine's frame across the waits. The QPointer turns null if the
    // preview is deleted meanwhile, and the result is then discarded.
    [](QPointer<QLabel> label, ModImageSource from, QSize fit, ProviderContainer& container) -> QCoro::Task<> {
        std::optional<QImage> full;
        if (const auto* web = std::get_if<WebModImage>(&from.value)) {
            auto fetching = fetchModImageBytes(container, web->url);
            const std::optional<QByteArray> bytes = co_await fetching;
            if (bytes) {
                auto decoding = runInBackground([data = *bytes] { return decodeModImage(data, std::nullopt); });
                full = co_await decoding;
            }
        } else {
            const QString path = std::get<FileModImage>(from.value).path;
            auto decoding = runInBackground([path] { return decodeModImageFile(path, std::nullopt); });
            full = co_await decoding;
        }
        if (!label || !full) co_return;
        const QSize room = fit.boundedTo(full->size());
        label->setPixmap(QPixmap::fromImage(full->scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }(shown, source, box, container_);
    return preview;
}

QCoro::Task<std::optional<QByteArray>> fetchModImageBytes(ProviderContainer& container, QString url) {
    const std::shared_ptr<HalyxHttpClient> client = container.read(halyxHttpClient);
    auto received = std::make_shared<QByteArray>();
    auto abort = std::make_shared<HttpAbortHandle>();
    HttpGetOptions options;
    options.abortHandle = abort;
    // Both callbacks share ownership of the buffer. The first empties it for a response; the
    // second appends a piece and aborts once the size has passed the limit, so the buffer can
    // exceed the limit by part of a piece.
    options.bodySink = HttpBodySink{[received](const HalyxHttpResponse&) { received->clear(); },
                                    [received, abort](const QByteArray& piece) {
                                        received->append(piece);
                                        if (received->size() > maxModImageBytes) abort->abort();
                                    }};
    try {
        auto getting = client->get(url, options);
        const HalyxHttpResponse response = co_await getting;
        if (response.statusCode < 200 || response.statusCode >= 300) co_return std::nullopt;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    co_return *received;
}

#include "moc_mod_image.cpp"
