/*
 * Paints small menu marks into pixmaps and can put off making an icon until something asks about
 * it. The mark functions pass a lambda to paintedIcon, which calls it with a ready painter and the
 * requested size, so the shapes are given as fractions of that size. iconWhenShown works apart
 * from them: it wraps a maker function in an icon engine whose clones share one result.
 */
#include "widgets/context_menu/menu_icons.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Drawn at twice the size so that the marks stay sharp on scaled screens.
QIcon paintedIcon(int size, const std::function<void(QPainter&, double)>& paint) {
    // A size of 24 gives a pixmap of 48 by 48 pixels marked with ratio 2, so `paint` still draws
    // in units from 0 to 24.
    constexpr double scale = 2;
    QPixmap pixmap(int(size * scale), int(size * scale));
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is handed to the icon.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter, double(size));
    }
    return QIcon(pixmap);
}

// At size 24 the tick runs from about (6.7, 12.5) down to (10.3, 16.1) and up to (17.8, 8.4).
QPainterPath tickPath(double s) {
    QPainterPath tick;
    tick.moveTo(s * 0.28, s * 0.52);
    tick.lineTo(s * 0.43, s * 0.67);
    tick.lineTo(s * 0.74, s * 0.35);
    return tick;
}

}  // namespace

QIcon menuCheckBoxIcon(bool checked, const QColor& color, int size, bool rounded) {
    return paintedIcon(size, [checked, color, rounded](QPainter& painter, double s) {
        const QRectF box(s * 0.125, s * 0.125, s * 0.75, s * 0.75);
        const double radius = rounded ? s * 0.16 : s * 0.08;
        if (checked) {
            QPainterPath shape;
            shape.addRoundedRect(box, radius, radius);
            // The tick is widened into an outline and cut out of the box, so the background shows
            // through it and no second colour is needed. The pen gives just its width, caps and
            // joins; its black is not drawn.
            QPainterPath tick = QPainterPathStroker(QPen(Qt::black, s * 0.1, Qt::SolidLine, Qt::RoundCap,
                                                         Qt::RoundJoin))
                                    .createStroke(tickPath(s));
            painter.fillPath(shape.subtracted(tick), color);
        } else {
            painter.setPen(QPen(color, s * 0.085));
            // Moved in by about half the pen's width, so that the outer edge of the empty box
            // lines up with the filled one.
            painter.drawRoundedRect(box.adjusted(s * 0.04, s * 0.04, -s * 0.04, -s * 0.04), radius, radius);
        }
    });
}

QIcon menuCheckMarkIcon(const QColor& color, int size) {
    return paintedIcon(size, [color](QPainter& painter, double s) {
        painter.setPen(QPen(color, s * 0.11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(tickPath(s));
    });
}

QIcon menuSubmenuArrowIcon(const QColor& color, int size) {
    return paintedIcon(size, [color](QPainter& painter, double s) {
        painter.setPen(QPen(color, s * 0.11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath chevron;
        chevron.moveTo(s * 0.4, s * 0.27);
        chevron.lineTo(s * 0.63, s * 0.5);
        chevron.lineTo(s * 0.4, s * 0.73);
        painter.drawPath(chevron);
    });
}

QIcon moreOptionsIcon(const QColor& color, int size) {
    return paintedIcon(size, [color](QPainter& painter, double s) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // At size 24 the dots have a radius of about 2 and stand at heights 6, 12 and 18.
        for (const double y : {0.25, 0.5, 0.75}) painter.drawEllipse(QPointF(s * 0.5, s * y), s * 0.085, s * 0.085);
    });
}

namespace {

// Hands every question to the icon it makes on the first one. At ratio 1 the icon's own answers
// are what its engine gives, so the pixels are the same as the icon's.
class IconWhenShownEngine final : public QIconEngine {
public:
    // One record for an engine and its clones: it holds the maker until the first question and the
    // finished icon after that.
    struct Shared {
        std::function<QIcon()> make;
        std::optional<QIcon> icon;
    };
    explicit IconWhenShownEngine(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, 1.0, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("IconWhenShownEngine"); }
    // QIcon clones its engine when a copy detaches. The clone shares the record, so the maker
    // still runs only once.
    QIconEngine* clone() const override { return new IconWhenShownEngine(shared_); }

private:
    const QIcon& icon() {
        if (!shared_->icon) {
            // Without a maker a null icon is stored, which also counts as made.
            shared_->icon = shared_->make ? shared_->make() : QIcon();
            // Letting go of the function frees whatever it had captured.
            shared_->make = nullptr;
        }
        return *shared_->icon;
    }

    std::shared_ptr<Shared> shared_;
};

}  // namespace

QIcon iconWhenShown(std::function<QIcon()> make) {
    // Qt gives the highest ratio among the screens here, so a single scaled screen is enough to
    // have the icon made at once.
    if (qGuiApp == nullptr || qGuiApp->devicePixelRatio() != 1.0) return make ? make() : QIcon();
    auto shared = std::make_shared<IconWhenShownEngine::Shared>();
    shared->make = std::move(make);
    // The icon takes ownership of the engine.
    return QIcon(new IconWhenShownEngine(std::move(shared)));
}
