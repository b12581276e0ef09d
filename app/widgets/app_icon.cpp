/*
 * Keeps one picture choice and one fallback colour in step with the theme and the settings, and
 * draws them at a fixed size. Both listeners run the same refresh, which reads the two sources
 * afresh and hands the result to setPicture; that stores it, starts or stops the rainbow's
 * animation and asks for a repaint. paintEvent only reads this stored state. The application's
 * active state also drives the animation, so it runs only while the rainbow is the picture.
 */
#include "widgets/app_icon.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/app_state.h"
#include "themes/theme_manager.h"
#include "utils/constants.h"

#include <QDir>
#include <QGraphicsBlurEffect>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QtMath>

namespace {

// The emblem: a hexagonal ring around a bar, on a 100 by 100 grid.
QPainterPath emblemPath(const QRectF& area) {
    QPainterPath ring;
    QPolygonF outer;
    QPolygonF inner;
    for (int i = 0; i < 6; ++i) {
        // The -90 puts the first corner at the top: for i = 0 the outer point is (50, 2) and the
        // inner one (50, 16).
        const double angle = qDegreesToRadians(60.0 * i - 90);
        outer << QPointF(50 + 48 * std::cos(angle), 50 + 48 * std::sin(angle));
        inner << QPointF(50 + 34 * std::cos(angle), 50 + 34 * std::sin(angle));
    }
    ring.addPolygon(outer);
    ring.closeSubpath();
    ring.addPolygon(inner);
    ring.closeSubpath();
    ring.addRect(QRectF(30, 44, 40, 12));
    ring.addRect(QRectF(30, 26, 10, 48));
    ring.addRect(QRectF(60, 26, 10, 48));
    // Odd-even filling cuts the hole: (50, 10) lies in one shape and is filled, (50, 30) in two
    // and stays empty, (50, 50) in three and is filled again.
    ring.setFillRule(Qt::OddEvenFill);
    QTransform scale;
    // Called first but applied last: points are scaled, then moved. In a 48 wide area starting at
    // 0, x = 50 lands on 24.
    scale.translate(area.left(), area.top());
    scale.scale(area.width() / 100.0, area.height() / 100.0);
    return scale.map(ring);
}

}  // namespace

HalyxAppIcon::HalyxAppIcon(ProviderContainer& container, int width, int height, std::optional<QColor> color,
                           std::optional<double> blurSigma, QWidget* parent)
    : QWidget(parent), color_(std::move(color)) {
    setObjectName(QStringLiteral("halyxAppIcon"));
    setFixedSize(width, height);
    if (blurSigma) {
        auto* blur = new QGraphicsBlurEffect(this);
        blur->setBlurRadius(*blurSigma * 2);
        setGraphicsEffect(blur);
    }
    // Until the theme has a value, the palette's highlight stands in and no extension is passed.
    // The container is captured by reference, so it must outlive every call.
    auto refresh = [this, &container] {
        std::optional<HalyxThemeExtension> extension;
        QColor primary = palette().color(QPalette::Highlight);
        if (const ThemeState* state = container.read(AppState::themeData).valueOrNull()) {
            extension = state->themeData.extension;
            primary = state->themeData.colorScheme.primary;
        }
        const ThemeModifiers modifiers = themeModifiersFromJson(container.read(appSettings).themeModifiers);
        setPicture(appIconPicture(modifiers.appIconOverride, extension, color_.has_value()), primary);
    };
    container.listen(AppState::themeData, this, [refresh](const AsyncValue<ThemeState>&) { refresh(); });
    container.listen(settingsSelector<&Settings::themeModifiers>(), this, [refresh](const Json&) { refresh(); });
    // Sets the picture at once instead of waiting for a first change.
    refresh();
    followLifecycle();
}

void HalyxAppIcon::setPicture(const AppIconPicture& picture, const QColor& primary) {
    picture_ = picture;
    primary_ = primary;
    if (picture_.kind == AppIconPicture::Kind::rainbowEmblem) {
        // Made once and then reused. It loops until stopped, one turn in six seconds, and each new
        // value repaints the widget.
        if (!animation_) {
            animation_ = new QVariantAnimation(this);
            animation_->setStartValue(0.0);
            animation_->setEndValue(1.0);
            animation_->setDuration(6000);
            animation_->setLoopCount(-1);
            connect(animation_, &QVariantAnimation::valueChanged, this, [this] { QWidget::update(); });
        }
        // In the background it is left stopped; followLifecycle starts it on activation. Starting
        // a running animation does nothing, so a refresh doesn't make the rainbow jump.
        if (QGuiApplication::applicationState() == Qt::ApplicationActive || !qobject_cast<QGuiApplication*>(qApp)) {
            animation_->start();
        }
    } else if (animation_) {
        animation_->stop();
    }
    QWidget::update();
}

void HalyxAppIcon::followLifecycle() {
    // The rainbow stands still while the app is in the background.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Without the check on the kind, returning to the app would restart an animation that
        // setPicture stopped for another picture.
        if (!animation_ || picture_.kind != AppIconPicture::Kind::rainbowEmblem) return;
        if (state == Qt::ApplicationActive) {
            if (animation_->state() != QAbstractAnimation::Running) animation_->start();
        } else {
            // The value reached is kept, so a repaint in the background shows the same angle; the
            // next start begins again from 0.
            animation_->stop();
        }
    });
}

bool HalyxAppIcon::isAnimating() const { return animation_ && animation_->state() == QAbstractAnimation::Running; }

void HalyxAppIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    using Kind = AppIconPicture::Kind;
    if (picture_.kind == Kind::crest || picture_.kind == Kind::themeImage) {
        // Drops the path's first segment: "a/b/c.png" becomes "b/c.png" under the assets folder.
        // An image that fails to load falls through to the plain emblem.
        const QPixmap image(QDir(getAssetsPath()).filePath(picture_.asset.section(QLatin1Char('/'), 1)));
        if (!image.isNull()) {
            painter.drawPixmap(area.toRect(), image);
            return;
        }
    }
    const QPainterPath emblem = emblemPath(area);
    switch (picture_.kind) {
    case Kind::rainbowEmblem: {
        // Only the gradient's ends turn about the centre, the emblem stays upright. At 0.25 the
        // end from the top has moved to the right.
        const double turn = animation_ ? animation_->currentValue().toDouble() : 0.0;
        QTransform rotation;
        rotation.translate(area.center().x(), area.center().y());
        rotation.rotateRadians(2 * M_PI * turn);
        rotation.translate(-area.center().x(), -area.center().y());
        QLinearGradient gradient(rotation.map(QPointF(area.center().x(), area.top())),
                                 rotation.map(QPointF(area.center().x(), area.bottom())));
        const int count = static_cast<int>(std::size(appRainbow));
        // Spreads the colours evenly from 0 to 1; five would sit 0.25 apart. The division needs at
        // least two.
        for (int i = 0; i < count; ++i) gradient.setColorAt(double(i) / (count - 1), QColor::fromRgba(appRainbow[i]));
        painter.fillPath(emblem, gradient);
        break;
    }
    case Kind::triColourEmblem: {
        QLinearGradient gradient(QPointF(area.center().x(), area.top()), QPointF(area.center().x(), area.bottom()));
        gradient.setColorAt(0.0, QColor::fromRgba(0xFFD60270));
        gradient.setColorAt(0.4, QColor::fromRgba(0xFFD60270));
        // A stop just after the previous one makes a hard edge instead of a blend; at height 48
        // the edges fall near 19.2 and 31.2.
        gradient.setColorAt(0.40001, QColor::fromRgba(0xFF9B4F96));
        gradient.setColorAt(0.65, QColor::fromRgba(0xFF9B4F96));
        gradient.setColorAt(0.65001, QColor::fromRgba(0xFF0038A8));
        gradient.setColorAt(1.0, QColor::fromRgba(0xFF0038A8));
        painter.fillPath(emblem, gradient);
        break;
    }
    default: painter.fillPath(emblem, color_.value_or(primary_)); break;
    }
}

#include "moc_app_icon.cpp"
