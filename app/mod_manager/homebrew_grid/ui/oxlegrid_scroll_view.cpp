#include "mod_manager/homebrew_grid/ui/oxlegrid_scroll_view.h"

#include "mod_manager/homebrew_grid/ui/oxlegrid_frozen_overlay.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_scroll_controller.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/disable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBackingStore>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Entries built beyond the visible band, so a small scroll finds its rows ready.
constexpr int cacheExtent = 120;
// Built entries kept after they scroll out of view, for scrolling back.
constexpr int spareLimit = 48;
// One notch of the wheel: three steps of 20 pixels, as the platform's lists scroll.
constexpr int wheelNotchPixels = 60;

int measuredHeight(QWidget* widget, int width, int fallback) {
    const int height = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    return height > 0 ? height : fallback;
}

// Marks a control of an entry, taken out of the window's Tab chain; holds its own policy.
constexpr const char* entryControlProperty = "oxleGridEntryControl";
// Set by a control that draws its own focus frame.
constexpr const char* drawsOwnFocusProperty = "halyxDrawsFocus";

// The frame around the focused entry or control, drawn over the entries; the pointer passes.
class OxleGridFocusFrame final : public QWidget {
public:
    explicit OxleGridFocusFrame(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("oxleGridFocusFrame"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(controlThemeData(this).colorScheme.primary, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
};

// The view's last frame, shown over it while the entries in view are being built: a copy of
// the pixels the window last painted there. Opaque, it keeps the entries below it from painting
// meanwhile, and holding it touches none of their widgets (turning the viewport's updates off
// walks every entry's tree, twice).
class OxleGridHeldFrame final : public QWidget {
public:
    explicit OxleGridHeldFrame(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("oxleGridHeldFrame"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

    // Whether the window's pixels can be read here; else the caller holds the frame otherwise.
    bool canHold() const { return painted() != nullptr; }
    // Lays the copy over the view. Until the window paints again its pixels are the last frame,
    // so this waits until a turn ends with the view still held: most changes build the rows in
    // view at once and copy nothing. False when the pixels cannot be read.
    bool hold() {
        if (isVisible()) return true;
        const QImage* window = painted();
        if (window == nullptr) return false;
        frame_ = window->copy(*source(*window));
        frame_.setDevicePixelRatio(window->devicePixelRatio());
        setGeometry(parentWidget()->rect());
        raise();
        show();
        return true;
    }
    void release() {
        hide();
        frame_ = QImage();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        const QRect area = event->rect();
        const qreal ratio = frame_.devicePixelRatio();
        painter.drawImage(QRectF(area), frame_, QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
    }

private:
    // The window's pixels, when the view lies inside them.
    const QImage* painted() const {
        const QWidget* viewport = parentWidget();
        if (!viewport->isVisible()) return nullptr;
        QBackingStore* store = viewport->window()->backingStore();
        const QPaintDevice* device = store != nullptr ? store->paintDevice() : nullptr;
        if (device == nullptr || device->devType() != QInternal::Image) return nullptr;
        const auto* window = static_cast<const QImage*>(device);
        return source(*window) ? window : nullptr;
    }
    // Where the view lies in the window's pixels.
    std::optional<QRect> source(const QImage& window) const {
        const QWidget* viewport = parentWidget();
        const qreal ratio = window.devicePixelRatio();
        const QRect area(viewport->mapTo(viewport->window(), QPoint(0, 0)), viewport->size());
        const QRect rect = QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio).toAlignedRect();
        if (rect.isEmpty() || !window.rect().contains(rect)) return std::nullopt;
        return rect;
    }

    QImage frame_;
};

// The keys of a focused button of an entry: Enter presses it as Space does; the up and down
// keys, which a button takes as Tab, move between the entries as they do on the list.
class OxleGridEntryButtonKeys final : public QObject {
public:
    static OxleGridEntryButtonKeys* instance() {
        static auto* keys = new OxleGridEntryButtonKeys(qApp);
        return keys;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button == nullptr || (key->modifiers() & ~Qt::KeypadModifier)) return false;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!button->isEnabled() || isDisabledByWrapper(button)) return false;
            button->animateClick();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            for (QWidget* at = button->parentWidget(); at != nullptr; at = at->parentWidget()) {
                if (auto* view = qobject_cast<OxleGridScrollView*>(at)) {
                    QCoreApplication::sendEvent(view, key);
                    return true;
                }
            }
            return false;
        default: return false;
        }
    }

private:
    using QObject::QObject;
};

// Holds the entries built in one pass. It draws nothing and no style rule names it: its polish
// would only search the style sheet to change nothing.
class OxleGridEntryHolder final : public QWidget {
public:
    explicit OxleGridEntryHolder(QWidget* canvas) : QWidget(canvas) {
        setObjectName(QStringLiteral("oxleGridEntryHolder"));
        // Hidden until its entries are in: shown then, they show as part of it.
        hide();
        resize(canvas->size());
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Polish) {
            setAttribute(Qt::WA_WState_Polished);
            return true;
        }
        return QWidget::event(event);
    }
};

bool barWanted(ScrollbarVisibility visibility, bool needed) {
    switch (visibility) {
    case ScrollbarVisibility::always: return true;
    case ScrollbarVisibility::automatic: return needed;
    case ScrollbarVisibility::never: return false;
    }
    return false;
}

}  // namespace

OxleGridScrollView::OxleGridScrollView(QWidget* parent)
    : QWidget(parent),
      vertical_(new OxleGridScrollController(this)),
      horizontal_(new OxleGridScrollController(this)),
      viewport_(new QWidget(this)),
      line_(new QWidget(viewport_)),
      canvas_(new QWidget(line_)) {
    setObjectName(QStringLiteral("oxleGridScrollView"));
    viewport_->setObjectName(QStringLiteral("oxleGridViewport"));
    line_->setObjectName(QStringLiteral("oxleGridLine"));
    canvas_->setObjectName(QStringLiteral("oxleGridEntries"));
    vertical_->attach();
    horizontal_->attach();
    viewport_->installEventFilter(this);
    connect(vertical_, &OxleGridScrollController::offsetChanged, this, [this] { placeEntries(); });
    connect(horizontal_, &OxleGridScrollController::offsetChanged, this, [this](int offset) {
        line_->move(-offset, 0);
        placeFocusFrame();
    });
    rebindBars();
    setFocusPolicy(Qt::StrongFocus);
    focusFrame_ = new OxleGridFocusFrame(viewport_);
    heldFrame_ = new OxleGridHeldFrame(viewport_);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { followFocus(now); });
}

void OxleGridScrollView::setScrollbarConfig(ScrollbarConfig config) {
    if (config == config_) return;
    config_ = config;
    rebindBars();
    relayout();
}

void OxleGridScrollView::rebindBars() {
    const auto remake = [](QScrollBar*& bar, bool wanted, Qt::Orientation orientation, QWidget* parent,
                           OxleGridScrollController* controller, const char* name) {
        if (!wanted) {
            delete bar;
            bar = nullptr;
            return;
        }
        if (bar != nullptr) return;
        bar = new QScrollBar(orientation, parent);
        bar->setObjectName(QLatin1String(name));
        controller->bindScrollBar(bar);
    };
    remake(leftBar_, config_.leftVertical != ScrollbarVisibility::never, Qt::Vertical, line_, vertical_,
           "oxleGridLeftBar");
    remake(rightBar_, config_.rightVertical != ScrollbarVisibility::never, Qt::Vertical, this, vertical_,
           "oxleGridRightBar");
    remake(bottomBar_, config_.horizontal != ScrollbarVisibility::never, Qt::Horizontal, this, horizontal_,
           "oxleGridBottomBar");
}

void OxleGridScrollView::setContentWidth(int contentWidth) {
    if (contentWidth == contentWidth_) return;
    contentWidth_ = contentWidth;
    relayout();
}

int OxleGridScrollView::visibleWidth() const { return viewport_->width(); }

void OxleGridScrollView::setHeader(QWidget* header) {
    if (header_ != nullptr && header_ != header) {
        header_->hide();
        header_->deleteLater();
    }
    header_ = header;
    if (header_ != nullptr) {
        header_->setParent(line_);
        header_->setGeometry(0, 0, lineWidth_, headerHeight_);
        header_->show();
        header_->raise();
    }
    if (leftBar_ != nullptr) leftBar_->raise();
}

void OxleGridScrollView::setHeaderHeight(int height) {
    if (height == headerHeight_) return;
    headerHeight_ = std::max(0, height);
    relayout();
}

void OxleGridScrollView::setEntries(QVector<Entry> entries, EntryBuilder builder, qint64 spentNs) {
    // What the user looks at stays where it is: the entries in view, by identity, with how far
    // the view is scrolled past each. Pixels alone would move it whenever entries above change
    // their number or height (an install, a version check, rows measured again).
    QVector<std::pair<QString, int>> anchors;
    if (const int first = firstVisibleEntry(); first >= 0 && vertical_->offset() > 0) {
        const int offset = vertical_->offset();
        const int visibleHeight = std::max(0, viewport_->height() - headerHeight_);
        for (int i = first; i < entries_.size() && tops_.at(i) < offset + std::max(1, visibleHeight); ++i) {
            anchors.append({entries_.at(i).identity, offset - tops_.at(i)});
        }
    }
    // Should the current entry go (or move to another group), the next one still listed after it
    // becomes current, else the one before it.
    QStringList currentFollowers;
    if (const int current = currentEntry(); current >= 0) {
        for (int i = current + 1; i < entries_.size() && i <= current + 20; ++i)
            currentFollowers << entries_.at(i).identity;
        for (int i = current - 1; i >= 0 && i >= current - 20; --i) currentFollowers << entries_.at(i).identity;
    }
    QHash<QString, int> seen;
    for (Entry& entry : entries) {
        const int repeat = seen[entry.identity]++;
        if (repeat > 0) entry.identity += QStringLiteral("#%1").arg(repeat);
    }
    entries_ = std::move(entries);
    builder_ = std::move(builder);

    QHash<QString, int> indexOf;
    indexOf.reserve(entries_.size());
    heights_.resize(entries_.size());
    QHash<QString, std::pair<std::uint64_t, int>> keptMeasures;
    for (int i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_.at(i);
        indexOf.insert(entry.identity, i);
        if (entry.height) {
            heights_[i] = *entry.height;
            continue;
        }
        const auto measure = measured_.constFind(entry.identity);
        if (measure != measured_.constEnd() && measure->first == entry.stamp) {
            heights_[i] = measure->second;
            keptMeasures.insert(entry.identity, *measure);
        } else if (measure != measured_.constEnd()) {
            // Shown anew, most likely as high as before: the best guess until it is measured.
            heights_[i] = measure->second;
            keptMeasures.insert(entry.identity, *measure);
        } else {
            heights_[i] = entry.estimatedHeight;
        }
    }
    measured_ = std::move(keptMeasures);
    // Before any widget goes: a focused control that goes hands the focus to the new current entry.
    if (!currentFollowers.isEmpty() && !indexOf.contains(currentIdentity_)) {
        const auto follower = std::find_if(currentFollowers.cbegin(), currentFollowers.cend(),
                                           [&indexOf](const QString& identity) { return indexOf.contains(identity); });
        currentIdentity_ = follower != currentFollowers.cend() ? *follower : QString();
    }

    // Nothing of the change shows before the entries in view are built for it. A view whose last
    // frame showed no entry has nothing to hold: its entries in view are built at once.
    if (drawn_ && rowsShown_) freezeFrame();
    // Widgets of entries that are gone go now; the others learn their new place (one that shows
    // something else stays until it is built again).
    for (auto it = built_.begin(); it != built_.end();) {
        const auto index = indexOf.constFind(it.key());
        if (index == indexOf.constEnd()) {
            retire(*it);
            it = built_.erase(it);
        } else {
            it->index = *index;
            ++it;
        }
    }
    for (auto it = spare_.begin(); it != spare_.end();) {
        const auto index = indexOf.constFind(it->first);
        if (index == indexOf.constEnd() || entries_.at(*index).stamp != it->second.stamp) {
            retire(it->second);
            it = spare_.erase(it);
        } else {
            it->second.index = *index;
            ++it;
        }
    }
    recomputeTops();
    carriedNs_ = std::max<qint64>(0, spentNs);
    for (const auto& [identity, past] : std::as_const(anchors)) {
        const auto index = indexOf.constFind(identity);
        if (index == indexOf.constEnd()) continue;
        placeFrame();
        vertical_->setOffset(tops_.at(*index) + past);
        break;
    }
    relayout();
    keepFrameHeld();
    // Charged to this turn only.
    carriedNs_ = 0;
}

int OxleGridScrollView::firstVisibleEntry() const {
    if (entries_.isEmpty()) return -1;
    const int offset = vertical_->offset();
    const auto after = std::upper_bound(tops_.cbegin(), tops_.cend(), offset);
    int index = std::max(0, int(after - tops_.cbegin()) - 1);
    // An entry that ends at the offset (or takes no room) is not in view.
    while (index + 1 < entries_.size() && tops_.at(index) + heights_.at(index) <= offset) ++index;
    return index;
}

void OxleGridScrollView::freezeFrame() {
    if (frozen_) return;
    frozen_ = true;
    heldByCopy_ = static_cast<OxleGridHeldFrame*>(heldFrame_)->canHold();
    // Out of sight (or without the window's pixels) the viewport holds still itself.
    if (!heldByCopy_) viewport_->setUpdatesEnabled(false);
}

void OxleGridScrollView::keepFrameHeld() {
    if (!frozen_ || !heldByCopy_ || static_cast<OxleGridHeldFrame*>(heldFrame_)->hold()) return;
    heldByCopy_ = false;
    viewport_->setUpdatesEnabled(false);
}

bool OxleGridScrollView::inSightNeedsBuilding() const {
    const int offset = vertical_->offset();
    const int visibleHeight = std::max(0, viewport_->height() - headerHeight_);
    const auto first = std::upper_bound(tops_.cbegin(), tops_.cend(), offset);
    for (int i = std::max(0, int(first - tops_.cbegin()) - 1);
         i < entries_.size() && tops_.at(i) < offset + visibleHeight; ++i) {
        const Entry& entry = entries_.at(i);
        // Measuring an entry can move the others into view: only known heights can be told now.
        if (!entry.height) return true;
        if (tops_.at(i) + heights_.at(i) <= offset) continue;
        const auto live = built_.constFind(entry.identity);
        if (live != built_.constEnd() && live->widget != nullptr && live->stamp == entry.stamp) continue;
        const auto spare = std::find_if(spare_.cbegin(), spare_.cend(), [&](const auto& kept) {
            return kept.first == entry.identity && kept.second.widget != nullptr && kept.second.stamp == entry.stamp;
        });
        if (spare == spare_.cend()) return true;
    }
    return false;
}

void OxleGridScrollView::thawFrame() {
    if (!frozen_) return;
    frozen_ = false;
    // Paints the whole view once, with every entry in sight built.
    if (std::exchange(heldByCopy_, false)) {
        static_cast<OxleGridHeldFrame*>(heldFrame_)->release();
    } else {
        viewport_->setUpdatesEnabled(true);
    }
}

QWidget* OxleGridScrollView::entryWidget(int index) const {
    if (index < 0 || index >= entries_.size()) return nullptr;
    const auto built = built_.constFind(entries_.at(index).identity);
    return built != built_.constEnd() ? built->widget.data() : nullptr;
}

QRect OxleGridScrollView::entryRect(int index) const {
    if (index < 0 || index >= entries_.size()) return {};
    return {0, headerHeight_ + tops_.at(index), lineWidth_, heights_.at(index)};
}

QVector<int> OxleGridScrollView::builtEntries() const {
    QVector<int> indexes;
    for (const Built& built : built_) indexes << built.index;
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

void OxleGridScrollView::recomputeTops() {
    tops_.resize(heights_.size());
    int top = 0;
    for (int i = 0; i < heights_.size(); ++i) {
        tops_[i] = top;
        top += heights_.at(i);
    }
}

int OxleGridScrollView::totalHeight() const { return tops_.isEmpty() ? 0 : tops_.back() + heights_.back(); }

void OxleGridScrollView::retire(Built built) {
    if (built.widget == nullptr) return;
    built.widget->hide();
    // Later: the entry may be the one whose click or hover led here.
    built.widget->deleteLater();
}

void OxleGridScrollView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void OxleGridScrollView::wheelEvent(QWheelEvent* event) {
    QPoint delta = event->pixelDelta();
    if (delta.isNull()) delta = event->angleDelta() * wheelNotchPixels / 120;
    if ((event->modifiers() & Qt::ShiftModifier) && delta.x() == 0) delta = QPoint(delta.y(), 0);
    vertical_->scrollBy(-delta.y());
    horizontal_->scrollBy(-delta.x());
    event->accept();
}

void OxleGridScrollView::relayout() {
    placeFrame();
    placeEntries();
}

void OxleGridScrollView::placeFrame() {
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int listHeight = headerHeight_ + totalHeight() + bottomGap;
    bool rightShown = rightBar_ != nullptr && config_.rightVertical == ScrollbarVisibility::always;
    bool bottomShown = bottomBar_ != nullptr && config_.horizontal == ScrollbarVisibility::always;
    int visibleWidth = width();
    int visibleHeight = height();
    // Each bar's room can make the other one needed: two rounds settle it.
    for (int round = 0; round < 2; ++round) {
        visibleWidth = std::max(0, width() - (rightShown ? extent : 0));
        visibleHeight = std::max(0, height() - (bottomShown ? extent : 0));
        rightShown = rightBar_ != nullptr && barWanted(config_.rightVertical, listHeight > visibleHeight);
        bottomShown = bottomBar_ != nullptr && barWanted(config_.horizontal, contentWidth_ > visibleWidth);
    }
    visibleWidth = std::max(0, width() - (rightShown ? extent : 0));
    visibleHeight = std::max(0, height() - (bottomShown ? extent : 0));

    viewport_->setGeometry(0, 0, visibleWidth, visibleHeight);
    if (rightBar_ != nullptr) {
        rightBar_->setGeometry(visibleWidth, 0, extent, visibleHeight);
        rightBar_->setVisible(rightShown);
    }
    if (bottomBar_ != nullptr) {
        bottomBar_->setGeometry(0, visibleHeight, visibleWidth, extent);
        bottomBar_->setVisible(bottomShown);
    }

    const int lineWidth = std::max(contentWidth_, visibleWidth);
    const bool widthChanged = lineWidth != lineWidth_;
    lineWidth_ = lineWidth;
    horizontal_->setRange(lineWidth - visibleWidth, visibleWidth);
    vertical_->setRange(listHeight - visibleHeight, std::max(0, visibleHeight - headerHeight_));
    line_->setGeometry(-horizontal_->offset(), 0, lineWidth, visibleHeight);
    if (header_ != nullptr) header_->setGeometry(0, 0, lineWidth, headerHeight_);
    if (leftBar_ != nullptr) {
        leftBar_->setGeometry(0, headerHeight_, extent, std::max(0, visibleHeight - headerHeight_));
        leftBar_->setVisible(barWanted(config_.leftVertical, listHeight > visibleHeight));
        leftBar_->raise();
    }
    if (widthChanged) {
        // Heights measured at another width may no longer hold.
        measured_.clear();
        emit lineWidthChanged(lineWidth_);
    }
}

bool OxleGridScrollView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == viewport_ && event->type() == QEvent::Paint) {
        drawn_ = true;
        rowsShown_ = !built_.isEmpty();
        // The entries around the view follow the frame that first shows the ones in it.
        if (std::exchange(bandAfterFrame_, false)) queueContinuation();
    }
    return QWidget::eventFilter(watched, event);
}

void OxleGridScrollView::placeEntries() {
    if (placing_) return;
    placing_ = true;
    // Until a frame has shown entries, those in view are built in one go, for the next frame to
    // show whole, and those around the view after that frame: nothing the first frame does not
    // show delays it. Afterwards the entries in view come first, within the budget, and the view
    // keeps its last frame until every entry in view is built.
    const bool budgeted = drawn_ && rowsShown_;
    const bool firstEntries = !rowsShown_;
    if (budgeted && !frozen_ && inSightNeedsBuilding()) freezeFrame();
    bool inSightDeferred = false;
    const bool continuing = continuing_;
    continuing_ = false;
    QElapsedTimer spent;
    spent.start();
    const qint64 carried = std::exchange(carriedNs_, 0);
    int builtNow = 0;
    bool deferred = false;
    const int visibleHeight = std::max(0, viewport_->height() - headerHeight_);
    QHash<QString, Built> inView;
    // About as many entries as are built now: the table is not grown step by step.
    inView.reserve(built_.size() + 8);
    // Measuring can change heights, which moves the band: a few rounds settle it.
    for (int round = 0; round < 4; ++round) {
        const int offset = vertical_->offset();
        // The entries in view first, then the nearest ones: a turn whose budget runs out has
        // built what the user looks at.
        const auto first = std::upper_bound(tops_.cbegin(), tops_.cend(), offset - cacheExtent);
        const int begin = std::max(0, int(first - tops_.cbegin()) - 1);
        QVector<std::pair<int, int>> band;
        band.reserve(inView.capacity());
        for (int i = begin; i < entries_.size() && tops_.at(i) < offset + visibleHeight + cacheExtent; ++i) {
            const int distance =
                std::max({0, offset - (tops_.at(i) + heights_.at(i)), tops_.at(i) - (offset + visibleHeight)});
            band.append({distance, i});
        }
        std::stable_sort(band.begin(), band.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        int anchorShift = 0;
        bool heightsChanged = false;
        for (const auto& near : std::as_const(band)) {
            const int i = near.second;
            const Entry& entry = entries_.at(i);
            Built built;
            bool fresh = false;
            if (auto it = inView.find(entry.identity); it != inView.end()) {
                built = *it;
            } else if (auto live = built_.find(entry.identity); live != built_.end()) {
                built = *live;
                built_.erase(live);
            } else {
                const auto spare = std::find_if(spare_.begin(), spare_.end(),
                                                [&](const auto& kept) { return kept.first == entry.identity; });
                if (spare != spare_.end()) {
                    built = spare->second;
                    spare_.erase(spare);
                }
            }
            if (built.widget == nullptr || built.stamp != entry.stamp) {
                const bool inSight = tops_.at(i) + heights_.at(i) > offset && tops_.at(i) < offset + visibleHeight;
                const bool overBudget = builtNow > 0 && carried + spent.nsecsElapsed() > buildBudgetNs;
                if (((budgeted || firstEntries) && !inSight && !continuing) ||
                    ((budgeted || continuing) && overBudget)) {
                    // Built on a later turn; a stale widget stays meanwhile.
                    deferred = true;
                    inSightDeferred = inSightDeferred || inSight;
                    if (inSight) freezeFrame();
                    if (built.widget != nullptr) {
                        built.index = i;
                        inView.insert(entry.identity, built);
                    }
                    continue;
                }
                ++builtNow;
                retire(built);
                if (batch_ == nullptr) {
                    batch_ = new OxleGridEntryHolder(canvas_);
                    holders_.append(batch_);
                }
                built = Built{builder_ ? builder_(i) : nullptr, entry.stamp, i};
                if (built.widget == nullptr) built.widget = new QWidget(batch_);
                if (built.widget->parentWidget() != batch_) built.widget->setParent(batch_);
                takeEntryControls(built.widget);
                fresh = true;
            }
            built.index = i;
            inView.insert(entry.identity, built);
            if (!entry.height) {
                const auto known = measured_.constFind(entry.identity);
                int height = 0;
                if (known != measured_.constEnd() && known->first == entry.stamp) {
                    height = known->second;
                } else {
                    height = measuredHeight(built.widget, lineWidth_, entry.estimatedHeight);
                    measured_.insert(entry.identity, {entry.stamp, height});
                }
                if (height != heights_.at(i)) {
                    // Keep what the user looks at in place when an entry above it changes.
                    if (tops_.at(i) + heights_.at(i) <= offset) anchorShift += height - heights_.at(i);
                    heights_[i] = height;
                    heightsChanged = true;
                }
            }
            if (fresh) {
                // Shown (polished, laid out) while the budget runs: showing a row of many cells
                // costs about as much as building it. Its holder is still hidden, so it becomes
                // visible with the holder.
                built.widget->setGeometry(0, tops_.at(i), lineWidth_, heights_.at(i));
                built.widget->show();
            }
        }
        if (!heightsChanged) break;
        recomputeTops();
        placeFrame();
        vertical_->setOffset(vertical_->offset() + anchorShift);
    }

    // What left the band is kept a while, hidden; the oldest spare goes first.
    for (auto it = built_.begin(); it != built_.end(); ++it) {
        if (it->widget == nullptr) continue;
        it->widget->hide();
        spare_.append({it.key(), *it});
    }
    while (spare_.size() > spareLimit) {
        retire(spare_.front().second);
        spare_.pop_front();
    }
    built_ = std::move(inView);

    canvas_->setGeometry(0, headerHeight_ - vertical_->offset(), lineWidth_, totalHeight());
    fitHolders();
    for (const Built& built : std::as_const(built_)) built.widget->show();
    // Its entries show with it, and the pointer is looked up once for all of them.
    if (QWidget* batch = std::exchange(batch_, nullptr); batch != nullptr) batch->show();
    placing_ = false;
    if (!restoreIdentity_.isEmpty()) restoreFocusLater(QString(), restoreControlX_);
    placeFocusFrame();
    if (!inSightDeferred) thawFrame();
    keepFrameHeld();
    if (!deferred) return;
    if (firstEntries && !inSightDeferred) {
        // A view not shown yet gets its first frame when it shows.
        bandAfterFrame_ = true;
        if (viewport_->isVisible()) viewport_->update();
    } else {
        queueContinuation();
    }
}

void OxleGridScrollView::fitHolders() {
    QHash<QWidget*, QRegion> shown;
    for (const Built& built : std::as_const(built_)) {
        shown[built.widget->parentWidget()] += QRect(0, tops_.at(built.index), lineWidth_, heights_.at(built.index));
    }
    QSet<QWidget*> kept;
    for (const auto& spare : std::as_const(spare_)) {
        if (spare.second.widget != nullptr) kept.insert(spare.second.widget->parentWidget());
    }
    for (auto it = holders_.begin(); it != holders_.end();) {
        QWidget* holder = *it;
        const auto region = shown.constFind(holder);
        if (holder == nullptr || (region == shown.constEnd() && !kept.contains(holder) && holder != batch_)) {
            // Its entries are retired, to be deleted later: so is it.
            if (holder != nullptr) {
                holder->hide();
                holder->deleteLater();
            }
            it = holders_.erase(it);
            continue;
        }
        ++it;
        // A holder of spares only takes no room: it must not catch the pointer over other rows.
        const QRect bounds = region == shown.constEnd() ? QRect() : region->boundingRect();
        if (holder->geometry() != bounds) holder->setGeometry(bounds);
        if (region == shown.constEnd()) continue;
        // Entries of other holders may lie between its own ones (an entry new among kept ones).
        const QRegion mask = region->translated(-bounds.topLeft());
        if (mask.rectCount() > 1) {
            if (holder->mask() != mask) holder->setMask(mask);
        } else if (!holder->mask().isEmpty()) {
            holder->clearMask();
        }
    }
    for (const Built& built : std::as_const(built_)) {
        const QRect at(0, tops_.at(built.index), lineWidth_, heights_.at(built.index));
        built.widget->setGeometry(at.translated(-built.widget->parentWidget()->pos()));
    }
}

QWidget* OxleGridScrollView::entryOf(const QWidget* widget) const {
    while (widget != nullptr &&
           (widget->parentWidget() == nullptr || widget->parentWidget()->parentWidget() != canvas_))
        widget = widget->parentWidget();
    return const_cast<QWidget*>(widget);
}

void OxleGridScrollView::queueContinuation() {
    if (continuationQueued_) return;
    continuationQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        continuationQueued_ = false;
        continuing_ = true;
        const QString reveal = std::exchange(revealIdentity_, QString());
        const bool scrolledSince = vertical_->offset() != revealOffset_;
        placeEntries();
        if (reveal.isEmpty() || scrolledSince) return;
        for (int i = 0; i < entries_.size(); ++i) {
            if (entries_.at(i).identity == reveal) ensureEntryVisible(i);
        }
    });
}

// ---- the keyboard

int OxleGridScrollView::currentEntry() const {
    if (currentIdentity_.isEmpty()) return -1;
    for (int i = 0; i < entries_.size(); ++i) {
        if (entries_.at(i).identity == currentIdentity_) return i;
    }
    return -1;
}

void OxleGridScrollView::setCurrentEntry(int index) {
    if (index < 0 || index >= entries_.size()) return;
    currentIdentity_ = entries_.at(index).identity;
    ensureEntryVisible(index);
    placeFocusFrame();
}

void OxleGridScrollView::ensureEntryVisible(int index) {
    if (index < 0 || index >= entries_.size()) return;
    // Scrolling builds and measures the entries it reaches, which may move this one: a few
    // rounds settle it.
    for (int round = 0; round < 3; ++round) {
        const int visibleHeight = std::max(0, viewport_->height() - headerHeight_);
        const int top = tops_.at(index);
        const int bottom = top + heights_.at(index);
        const int offset = vertical_->offset();
        if (top < offset) {
            vertical_->setOffset(top);
        } else if (bottom > offset + visibleHeight) {
            vertical_->setOffset(std::min(top, bottom - visibleHeight));
        } else {
            break;
        }
    }
    revealIdentity_ = continuationQueued_ ? entries_.at(index).identity : QString();
    revealOffset_ = vertical_->offset();
}

void OxleGridScrollView::takeEntryControls(QWidget* widget) {
    if (widget == nullptr) return;
    QList<QWidget*> found = widget->findChildren<QWidget*>();
    found.prepend(widget);
    for (QWidget* control : std::as_const(found)) {
        // A control taken before has no Tab focus any more: only the policy is read per widget.
        if (!(control->focusPolicy() & Qt::TabFocus)) continue;
        control->setProperty(entryControlProperty, int(control->focusPolicy()));
        control->setFocusPolicy(Qt::FocusPolicy(control->focusPolicy() & ~Qt::TabFocus));
        if (qobject_cast<QAbstractButton*>(control) != nullptr)
            control->installEventFilter(OxleGridEntryButtonKeys::instance());
    }
}

QList<QWidget*> OxleGridScrollView::entryControls(int index) const {
    QWidget* entry = entryWidget(index);
    if (entry == nullptr) return {};
    QList<QWidget*> found = entry->findChildren<QWidget*>();
    found.prepend(entry);
    // Scrolled sideways, the frozen columns are seen through the overlay's copy: what lies left
    // of the overlay's right edge outside it is scrolled away or covered, and no stop.
    QList<const OxleGridFrozenOverlay*> overlays;
    int coveredUpTo = std::numeric_limits<int>::min();
    for (const OxleGridFrozenOverlay* overlay : entry->findChildren<OxleGridFrozenOverlay*>()) {
        if (!overlay->isVisibleTo(entry)) continue;
        overlays.append(overlay);
        coveredUpTo = std::max(coveredUpTo, overlay->mapTo(entry, QPoint(overlay->width(), 0)).x());
    }
    const auto covered = [&](const QWidget* control) {
        if (overlays.isEmpty()) return false;
        for (const OxleGridFrozenOverlay* overlay : overlays) {
            if (overlay->isAncestorOf(control)) return false;
        }
        return control->mapTo(entry, QPoint(control->width() / 2, 0)).x() < coveredUpTo;
    };
    QList<std::pair<QPoint, QWidget*>> controls;
    for (QWidget* control : std::as_const(found)) {
        if (!control->property(entryControlProperty).isValid()) continue;
        if (!control->isVisibleTo(entry) || !control->isEnabled() || isDisabledByWrapper(control)) continue;
        if (covered(control)) continue;
        controls.append({control->mapTo(entry, QPoint(0, 0)), control});
    }
    // Left to right as they are seen, then top to bottom.
    std::stable_sort(controls.begin(), controls.end(), [](const auto& a, const auto& b) {
        return a.first.x() != b.first.x() ? a.first.x() < b.first.x() : a.first.y() < b.first.y();
    });
    QList<QWidget*> ordered;
    for (const auto& [place, control] : controls) ordered.append(control);
    return ordered;
}

int OxleGridScrollView::entryHolding(const QWidget* widget) const {
    widget = entryOf(widget);
    if (widget == nullptr) return -1;
    for (const Built& built : built_) {
        if (built.widget == widget) return built.index;
    }
    return -1;
}

void OxleGridScrollView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason) {
        restoreIdentity_.clear();
    } else if (!restoreIdentity_.isEmpty()) {
        restoreFocusLater(QString(), restoreControlX_);
    }
    int current = currentEntry();
    if (event->reason() == Qt::MouseFocusReason) {
        // A click on an entry makes it current.
        const QPoint at = canvas_->mapFromGlobal(QCursor::pos());
        for (const Built& built : std::as_const(built_)) {
            if (built.widget != nullptr && entryRect(built.index).translated(0, -headerHeight_).contains(at))
                current = built.index;
        }
    }
    if (current < 0) current = firstVisibleEntry();
    while (current >= 0 && current + 1 < entries_.size() && heights_.at(current) == 0) ++current;
    if (current >= 0) currentIdentity_ = entries_.at(current).identity;
    // Only Tab brings the current row into view: the focus coming back (another window, a row
    // built again) leaves the scroll position to the user.
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) ensureEntryVisible(current);
    placeFocusFrame();
}

void OxleGridScrollView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    placeFocusFrame();
}

void OxleGridScrollView::keyPressEvent(QKeyEvent* event) {
    pointerFocus_ = false;
    restoreIdentity_.clear();
    if (event->modifiers() & ~(Qt::KeypadModifier)) return QWidget::keyPressEvent(event);
    // A page: as many entries as the current one's height fits in the view.
    const int current = currentEntry();
    const int rowHeight =
        current >= 0 ? std::max(1, heights_.at(current)) : OxleGridScrollView::Entry().estimatedHeight;
    const int page = std::max(1, (viewport_->height() - headerHeight_) / rowHeight);
    switch (event->key()) {
    case Qt::Key_Down: stepCurrent(1); break;
    case Qt::Key_Up: stepCurrent(-1); break;
    case Qt::Key_PageDown: stepCurrent(page); break;
    case Qt::Key_PageUp: stepCurrent(-page); break;
    case Qt::Key_Home: stepCurrent(-int(entries_.size())); break;
    case Qt::Key_End: stepCurrent(int(entries_.size())); break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (hasFocus() && currentEntry() >= 0 && !isDisabledByWrapper(this)) emit entryActivated(currentEntry());
        break;
    default: return QWidget::keyPressEvent(event);
    }
    event->accept();
}

void OxleGridScrollView::stepCurrent(int steps) {
    if (entries_.isEmpty()) return;
    int index = currentEntry();
    if (index < 0) index = firstVisibleEntry();
    const int direction = steps < 0 ? -1 : 1;
    int target = index;
    // Entries that take no room are passed over.
    for (int moved = 0, i = index + direction; i >= 0 && i < entries_.size() && moved < std::abs(steps);
         i += direction) {
        if (heights_.at(i) == 0) continue;
        target = i;
        ++moved;
    }
    setCurrentEntry(target);
    // From a control of a row the focus comes back to the list, on the new current entry.
    if (!hasFocus()) setFocus(Qt::OtherFocusReason);
}

bool OxleGridScrollView::focusNextPrevChild(bool next) {
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && canvas_->isAncestorOf(focus)) {
        const int index = entryHolding(focus);
        if (!focus->isVisible() || index < 0) {
            // The control is going (its entry, or its part, is being built again): the focus
            // waits here and returns to the control in its place.
            const QWidget* holder = entryOf(focus);
            QString identity;
            for (auto it = built_.cbegin(); it != built_.cend() && identity.isEmpty(); ++it) {
                if (it->widget == holder) identity = it.key();
            }
            if (identity.isEmpty()) identity = currentIdentity_;
            const int controlX = focus->mapTo(holder, QPoint(0, 0)).x();
            setFocus(Qt::OtherFocusReason);
            restoreFocusLater(identity, controlX);
            return true;
        }
        pointerFocus_ = false;
        const QList<QWidget*> controls = entryControls(index);
        const int at = int(controls.indexOf(focus));
        if (next && at >= 0 && at + 1 < controls.size()) {
            controls.at(at + 1)->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (!next && at > 0) {
            controls.at(at - 1)->setFocus(Qt::BacktabFocusReason);
            return true;
        }
        if (!next) {
            setFocus(Qt::BacktabFocusReason);
            return true;
        }
        return focusOutside(true);
    }
    if (focus == this) {
        pointerFocus_ = false;
        restoreIdentity_.clear();
        if (next) {
            const QList<QWidget*> controls = entryControls(currentEntry());
            if (!controls.isEmpty()) {
                controls.first()->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
        return focusOutside(next);
    }
    return QWidget::focusNextPrevChild(next);
}

bool OxleGridScrollView::focusOutside(bool next) {
    QWidget* top = window();
    const auto takesTab = [top, this](QWidget* candidate) {
        return candidate != this && !isAncestorOf(candidate) && (candidate->focusPolicy() & Qt::TabFocus) &&
               candidate->isVisibleTo(top) && candidate->isEnabled() && candidate->window() == top;
    };
    for (QWidget* candidate = next ? nextInFocusChain() : previousInFocusChain();
         candidate != nullptr && candidate != this;
         candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain()) {
        if (!takesTab(candidate)) continue;
        candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void OxleGridScrollView::followFocus(QWidget* now) {
    // The frame shows the keyboard's focus; a click shows where it went by itself.
    if (now == this || (now != nullptr && canvas_->isAncestorOf(now))) {
        pointerFocus_ = QGuiApplication::mouseButtons() != Qt::NoButton;
    }
    // The user moved the focus elsewhere: it no longer returns to the control that went.
    if (now != nullptr && now != this && !isAncestorOf(now) && now->focusPolicy() != Qt::NoFocus) {
        restoreIdentity_.clear();
    }
    if (now != nullptr && canvas_->isAncestorOf(now)) {
        const int index = entryHolding(now);
        if (index >= 0) {
            // A control built after its entry was taken: it leaves the window's chain too.
            if (!now->property(entryControlProperty).isValid()) takeEntryControls(entryWidget(index));
            restoreIdentity_.clear();
            currentIdentity_ = entries_.at(index).identity;
            if (!quietFocus_) ensureEntryVisible(index);
        }
    }
    placeFocusFrame();
}

void OxleGridScrollView::restoreFocusLater(const QString& identity, int controlX) {
    if (!identity.isEmpty()) {
        restoreIdentity_ = identity;
        restoreControlX_ = controlX;
    }
    if (restoreIdentity_.isEmpty()) return;
    QTimer::singleShot(0, this, [this] {
        // Until the focus is back (a page shown over the list meanwhile keeps it a while).
        if (restoreIdentity_.isEmpty() || !hasFocus()) return;
        const auto built = built_.constFind(restoreIdentity_);
        const int visibleHeight = std::max(0, viewport_->height() - headerHeight_);
        const bool inSight = built != built_.constEnd() &&
                             tops_.at(built->index) + heights_.at(built->index) > vertical_->offset() &&
                             tops_.at(built->index) < vertical_->offset() + visibleHeight;
        if (built == built_.constEnd() || built->widget == nullptr || !inSight) {
            // Again once it is built and in sight, unless it is gone from the list.
            const bool listed = std::any_of(entries_.cbegin(), entries_.cend(),
                                            [this](const Entry& entry) { return entry.identity == restoreIdentity_; });
            if (!listed) restoreIdentity_.clear();
            return;
        }
        const QString identity = restoreIdentity_;
        restoreIdentity_.clear();
        currentIdentity_ = identity;
        // The control nearest to where the old one was.
        QWidget* nearest = nullptr;
        int distance = 0;
        for (QWidget* control : entryControls(built->index)) {
            const int away = std::abs(control->mapTo(built->widget, QPoint(0, 0)).x() - restoreControlX_);
            if (nearest == nullptr || away < distance) {
                nearest = control;
                distance = away;
            }
        }
        if (nearest == nullptr) return;
        quietFocus_ = true;
        nearest->setFocus(Qt::OtherFocusReason);
        quietFocus_ = false;
    });
}

QRect OxleGridScrollView::focusFrameRect() const {
    return focusFrame_->isVisible() ? focusFrame_->geometry() : QRect();
}

void OxleGridScrollView::placeFocusFrame() {
    QWidget* focus = QApplication::focusWidget();
    QRect target;
    if (pointerFocus_) focus = nullptr;
    const QRect rows(0, headerHeight_, viewport_->width(), std::max(0, viewport_->height() - headerHeight_));
    if (focus == this) {
        if (QWidget* entry = entryWidget(currentEntry())) {
            target = QRect(entry->mapTo(viewport_, QPoint(0, 0)), entry->size()).intersected(rows);
        }
    } else if (focus != nullptr && canvas_->isAncestorOf(focus) && focus->isVisible() &&
               !focus->property(drawsOwnFocusProperty).toBool()) {
        // A pixel of air between the control's own edge and the frame.
        target = QRect(focus->mapTo(viewport_, QPoint(0, 0)), focus->size()).adjusted(-3, -3, 3, 3).intersected(rows);
    }
    if (target.isEmpty()) {
        focusFrame_->hide();
        return;
    }
    focusFrame_->setGeometry(target);
    focusFrame_->raise();
    focusFrame_->show();
    focusFrame_->update();
}

#include "moc_oxlegrid_scroll_view.cpp"
