/*
 * Lays out a content widget, a 32-pixel strip of tabs and, while one is open, a panel in the
 * splitter between them. A tab click or a finished divider drag leaves the stored state alone: it
 * goes out through a callback, and the owner answers with setState(), which keeps the open id and
 * the width, marks the tabs and builds, sizes or removes the panel. tabs_ is filled in the order
 * of panels_, so one index serves both lists. Callbacks that were left empty are skipped.
 */
#include "catalog/ui/catalog_side_rail.h"

#include "l10n/app_localizations.h"
#include "widgets/controls/control_theme.h"
#include "widgets/icons/halyx_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A 32-wide tab: the icon, and under it the label read from bottom to top.
class SideRailTab final : public QToolButton {
public:
    SideRailTab(const SideRailPanel& panel, QWidget* parent) : QToolButton(parent), panel_(panel) {
        setFixedWidth(32);
        setCursor(Qt::PointingHandCursor);
        setCheckable(true);
        const QFontMetrics metrics(font());
        // The sum follows the layout in paintEvent(): 8 above, the icon's 18, a gap of 6, the
        // text, 8 below. A label 100 pixels wide gets 116, so the tab is 156 tall; one 200 wide is
        // held to 160, so the tab is 200 tall and the text is elided.
        setFixedHeight(8 + 18 + 6 + std::min(160, metrics.horizontalAdvance(panel.label) + 16) + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const HalyxThemeData& theme = controlThemeData(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fore = theme.colorScheme.onSurface;
        if (isChecked()) {
            QColor tint = theme.colorScheme.primary;
            tint.setAlphaF(0.12);
            painter.fillRect(rect(), tint);
            fore = theme.colorScheme.primary;
        } else {
            fore.setAlphaF(0.7);
        }
        painter.drawPixmap((width() - 18) / 2, 8, halyxIconPixmap(panel_.icon, fore, 18, devicePixelRatioF()));
        QFont label = font();
        if (isChecked()) label.setWeight(QFont::DemiBold);
        painter.setFont(label);
        painter.setPen(fore);
        // The origin goes to the foot of the tab and turns a quarter to the left, so x then runs
        // up the tab and y across it.
        painter.translate(width() / 2.0 + painter.fontMetrics().ascent() / 2.0 - 2, height() - 8);
        painter.rotate(-90);
        // Takes the constructor's fixed parts off again: a tab 200 tall leaves 160 for the text.
        // The two sums must change together.
        const int room = height() - 8 - 18 - 6 - 8;
        painter.drawText(QRect(0, -painter.fontMetrics().ascent(), room, painter.fontMetrics().height()), Qt::AlignLeft,
                         painter.fontMetrics().elidedText(panel_.label, Qt::ElideRight, room));
    }

private:
    SideRailPanel panel_;
};

// The strip's low surface with a thin line along its left edge, in the theme of the moment.
class SideRailStrip final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        const HalyxThemeData& theme = controlThemeData(this);
        QPainter painter(this);
        painter.fillRect(rect(), theme.colorScheme.surfaceContainerLow);
        painter.fillRect(QRect(0, 0, 1, height()), theme.colorScheme.outlineVariant);
    }
};

}  // namespace

SideRail::SideRail(QList<SideRailPanel> panels, QWidget* content, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), panels_(std::move(panels)), callbacks_(std::move(callbacks)), content_(content) {
    setObjectName(QStringLiteral("sideRail"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    // A drag cannot squeeze either side to nothing; closing by drag is decided in dragEndedAt()
    // instead.
    splitter_->setChildrenCollapsible(false);
    splitter_->setHandleWidth(16);
    content->setMinimumWidth(minimumContentWidth);
    splitter_->addWidget(content);
    splitter_->setStretchFactor(0, 1);
    layout->addWidget(splitter_, 1);

    auto* strip = new SideRailStrip(this);
    strip->setObjectName(QStringLiteral("sideRailStrip"));
    strip->setFixedWidth(32);
    auto* column = new QVBoxLayout(strip);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const SideRailPanel& panel : panels_) {
        auto* tab = new SideRailTab(panel, strip);
        const QString id = panel.id;
        // The click has already flipped the checkable button. refreshTabs() sets it back to the
        // stored state, so the mark moves when the owner calls setState() and not before.
        connect(tab, &QToolButton::clicked, this, [this, id] {
            refreshTabs();
            if (callbacks_.onPanelToggled) callbacks_.onPanelToggled(id);
        });
        column->addWidget(tab);
        tabs_.append(tab);
    }
    column->addStretch(1);
    layout->addWidget(strip);
    refreshTabs();
}

void SideRail::setState(const std::optional<QString>& activePanelId, double panelWidth) {
    active_ = activePanelId;
    width_ = panelWidth;
    refreshTabs();
    // Closing discards the panel's widget, so opening the same panel again runs its builder anew.
    if (!active_) {
        if (panelContent_) panelContent_->deleteLater();
        panelContent_ = nullptr;
        panelBuiltFor_.clear();
        return;
    }
    const auto shown = std::find_if(panels_.cbegin(), panels_.cend(),
                                    [&](const SideRailPanel& panel) { return panel.id == *active_; });
    // The fallback to the first panel needs a list that is not empty.
    const SideRailPanel& panel = shown != panels_.cend() ? *shown : panels_.first();
    // The same panel at a new width keeps its widget, and with it whatever the user has done
    // inside.
    if (!panelContent_ || panelBuiltFor_ != panel.id) {
        if (panelContent_) panelContent_->deleteLater();
        panelContent_ = panel.builder ? panel.builder(splitter_) : new QWidget(splitter_);
        panelContent_->setObjectName(QStringLiteral("sideRailPanel"));
        panelBuiltFor_ = panel.id;
        splitter_->addWidget(panelContent_);
        splitter_->setStretchFactor(1, 0);
        splitter_->handle(1)->installEventFilter(this);
    }
    // With a splitter 1200 wide and a panel of 500, total is 1200 and the sizes become 684 and
    // 500, the handle's 16 making up the rest.
    const int total = std::max(splitter_->width(), minimumContentWidth + int(width_) + splitter_->handleWidth());
    // When the two do not fit, the panel gives way first.
    const int panel_ =
        std::max(0, std::min(int(std::lround(width_)), total - minimumContentWidth - splitter_->handleWidth()));
    splitter_->setSizes({total - panel_ - splitter_->handleWidth(), panel_});
}

void SideRail::refreshTabs() {
    for (qsizetype i = 0; i < tabs_.size(); ++i) {
        const bool open = active_ && panels_.at(i).id == *active_;
        tabs_.at(i)->setChecked(open);
        tabs_.at(i)->setToolTip(
            (open ? appText("catalog.rail.hide"_msg) : appText("catalog.rail.show"_msg)).arg(panels_.at(i).label));
    }
}

// A panel left at 399 is closed and one left at 420 is reported as the new width. A difference of
// half a pixel or less counts as no change. width_ stays as it is until the owner calls
// setState().
void SideRail::dragEndedAt(double panelWidth) {
    if (panelWidth < minimumPanelWidth) {
        if (callbacks_.onPanelClosed) callbacks_.onPanelClosed();
    } else if (std::abs(panelWidth - width_) > 0.5) {
        if (callbacks_.onPanelWidthChanged) callbacks_.onPanelWidthChanged(panelWidth);
    }
}

bool SideRail::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && splitter_->count() > 1 && watched == splitter_->handle(1)) {
        dragEndedAt(splitter_->sizes().value(1, int(width_)));
    }
    // The release is passed on, so the handle still ends its own drag.
    return QWidget::eventFilter(watched, event);
}

#include "moc_catalog_side_rail.cpp"
