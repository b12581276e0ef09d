#include "ui/activity_panel_frame.h"

#include "halyx/activity/activity_state.h"
#include "halyx/activity/ui/activity_panel.h"
#include "halyx/settings/app_settings_notifier.h"
#include "themes/theme_manager.h"
#include "l10n/app_localizations.h"
#include "toolbar/activity_icon_button.h"
#include "toolbar/toolbar_buttons.h"
#include "widgets/controls/toolbar_style.h"
#include "widgets/controls/theme_applier.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace {

// Where the panel lies, whether it is open and how wide: the settings the row follows.
auto panelPlaceSettings(const Settings& s) {
    return std::tuple(s.activityPanelMode, s.isActivityPanelOpen, s.activityPanelWidth);
}

}  // namespace

double resizedActivityPanelWidth(double width, double dx) { return std::clamp(width - dx, 230.0, 400.0); }

ActivityResizeHandle::ActivityResizeHandle(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("activityResizeHandle"));
    setFixedWidth(8);
    setCursor(Qt::SplitHCursor);
    // Painted in the theme's colour: a new theme is a new picture.
    followThemeColors(container_, this, [this] { update(); });
}

void ActivityResizeHandle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int barHeight = hovered_ ? 48 : 40;
    const QColor colour = withOpacity(toolbarColors(container_).onSurface, hovered_ ? 0.6 : 0.2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(2, (height() - barHeight) / 2.0, 4, barHeight), 2, 2);
}

void ActivityResizeHandle::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    hovered_ = true;
    update();
}

void ActivityResizeHandle::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hovered_ = false;
    update();
}

void ActivityResizeHandle::mousePressEvent(QMouseEvent* event) { lastX_ = event->globalPosition().x(); }

void ActivityResizeHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const double dx = event->globalPosition().x() - lastX_;
    lastX_ = event->globalPosition().x();
    const double width = resizedActivityPanelWidth(container_.read(appSettings).activityPanelWidth, dx);
    // Read back at once by the next movement, so it goes straight into the notifier's state.
    changeSettings(container_, [width](Settings& s) { s.activityPanelWidth = width; });
}

ShellBodyRow::ShellBodyRow(ProviderContainer& container, QWidget* pages, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("shellBodyRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    stack_ = new QWidget;
    auto* stackLayout = new QVBoxLayout(stack_);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    stackLayout->addWidget(pages);
    row->addWidget(stack_, 1);

    panelBox_ = new QWidget;
    panelBox_->setObjectName(QStringLiteral("activityPanelBox"));
    auto* boxLayout = new QHBoxLayout(panelBox_);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->setSpacing(0);
    boxLayout->addWidget(new ActivityResizeHandle(container_));
    panelBox_->hide();
    row->addWidget(panelBox_);

    qApp->installEventFilter(this);
    container_.listen(
        settingsSelector<&panelPlaceSettings>(), static_cast<QObject*>(this), [this](const auto&) { apply(); },
        /*fireImmediately=*/true);
}

void ShellBodyRow::apply() {
    const Settings& settings = container_.read(appSettings);
    const bool overlay = settings.activityPanelMode == ActivityPanelMode::overlay;
    open_ = settings.isActivityPanelOpen;
    width_ = static_cast<int>(std::clamp(settings.activityPanelWidth, 230.0, 400.0)) + 8;
    if (overlay != overlay_ || panelBox_->parentWidget() == nullptr) {
        overlay_ = overlay;
        if (overlay_) {
            layout()->removeWidget(panelBox_);
            panelBox_->setParent(stack_);
            auto* shadow = new QGraphicsDropShadowEffect(panelBox_);
            shadow->setColor(QColor(0, 0, 0, 77));
            shadow->setOffset(-2, 2);
            shadow->setBlurRadius(16);
            panelBox_->setGraphicsEffect(shadow);
        } else {
            panelBox_->setGraphicsEffect(nullptr);
            static_cast<QHBoxLayout*>(layout())->addWidget(panelBox_);
        }
    }
    panelBox_->setFixedWidth(width_);
    // Most starts never open it: its tiles and icons are not built before the first frame.
    if (open_ && !panelBuilt_) {
        panelBuilt_ = true;
        static_cast<QHBoxLayout*>(panelBox_->layout())->addWidget(new ActivityPanel(container_, panelBox_), 1);
    }
    panelBox_->setVisible(open_);
    if (overlay_) {
        panelBox_->setGeometry(stack_->width() - width_ - 8, 4, width_, std::max(0, stack_->height() - 12));
        panelBox_->raise();
    }
}

void ShellBodyRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (overlay_) apply();
}

bool ShellBodyRow::eventFilter(QObject* watched, QEvent* event) {
    // Overlay mode: a press anywhere over the pages but on the panel closes it, and still
    // reaches what was pressed.
    if (event->type() == QEvent::MouseButtonPress && overlay_ && open_) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // A press on the panel rises to the stack too: only presses that start below the stack
        // and outside the panel count (isAncestorOf also holds for the widget itself).
        if (widget && widget != stack_ && stack_->isAncestorOf(widget) && !panelBox_->isAncestorOf(widget)) {
            open_ = false;
            changeSettings(container_, [](Settings& s) { s.isActivityPanelOpen = false; });
        }
    }
    return QWidget::eventFilter(watched, event);
}

#include "moc_activity_panel_frame.cpp"
