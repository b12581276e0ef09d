#include "mod_manager/homebrew_grid/ui/oxlegrid_scroll_view.h"

#include "mod_manager/homebrew_grid/ui/oxlegrid_scroll_controller.h"

#include <QElapsedTimer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Entries built beyond the visible band, so a small scroll finds its rows ready.
constexpr int cacheExtent = 120;
// Built entries kept after they scroll out of view, for scrolling back.
constexpr int spareLimit = 48;
// Once the view has been drawn, one turn of the event loop builds entries for at most this long
// (and at least one): the rest, and the entries around the view, follow on the next turns.
constexpr qint64 buildBudgetNs = 20'000'000;
// One notch of the wheel: three steps of 20 pixels, as the platform's lists scroll.
constexpr int wheelNotchPixels = 60;

int measuredHeight(QWidget* widget, int width, int fallback) {
    const int height = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    return height > 0 ? height : fallback;
}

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
    connect(horizontal_, &OxleGridScrollController::offsetChanged, this,
            [this](int offset) { line_->move(-offset, 0); });
    rebindBars();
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

void OxleGridScrollView::setEntries(QVector<Entry> entries, EntryBuilder builder) {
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
        } else {
            heights_[i] = entry.estimatedHeight;
        }
    }
    measured_ = std::move(keptMeasures);

    // Widgets of entries that are gone or show something else go now; the others learn their
    // new place.
    for (auto it = built_.begin(); it != built_.end();) {
        const auto index = indexOf.constFind(it.key());
        if (index == indexOf.constEnd() || entries_.at(*index).stamp != it->stamp) {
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
    relayout();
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
    if (watched == viewport_ && event->type() == QEvent::Paint) drawn_ = true;
    return QWidget::eventFilter(watched, event);
}

void OxleGridScrollView::placeEntries() {
    if (placing_) return;
    placing_ = true;
    // Until the first frame every entry in the band is built at once: the first frame shows
    // them all. Afterwards the entries in view come first, within the budget.
    const bool budgeted = drawn_;
    const bool continuing = continuing_;
    continuing_ = false;
    QElapsedTimer spent;
    spent.start();
    int builtNow = 0;
    bool deferred = false;
    const int visibleHeight = std::max(0, viewport_->height() - headerHeight_);
    QHash<QString, Built> inView;
    // Measuring can change heights, which moves the band: a few rounds settle it.
    for (int round = 0; round < 4; ++round) {
        const int offset = vertical_->offset();
        const int bandTop = offset - cacheExtent;
        const int bandBottom = offset + visibleHeight + cacheExtent;
        const auto first = std::upper_bound(tops_.cbegin(), tops_.cend(), bandTop);
        int begin = int(first - tops_.cbegin()) - 1;
        begin = std::max(0, begin);
        int anchorShift = 0;
        bool heightsChanged = false;
        for (int i = begin; i < entries_.size() && tops_.at(i) < bandBottom; ++i) {
            const Entry& entry = entries_.at(i);
            Built built;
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
                if (budgeted && ((!inSight && !continuing) || (builtNow > 0 && spent.nsecsElapsed() > buildBudgetNs))) {
                    // Built on a later turn; a stale widget stays meanwhile.
                    deferred = true;
                    if (built.widget != nullptr) {
                        built.index = i;
                        inView.insert(entry.identity, built);
                    }
                    continue;
                }
                ++builtNow;
                retire(built);
                built = Built{builder_ ? builder_(i) : nullptr, entry.stamp, i};
                if (built.widget == nullptr) built.widget = new QWidget(canvas_);
                if (built.widget->parentWidget() != canvas_) built.widget->setParent(canvas_);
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
    for (const Built& built : std::as_const(built_)) {
        built.widget->setGeometry(0, tops_.at(built.index), lineWidth_, heights_.at(built.index));
        built.widget->show();
    }
    placing_ = false;
    if (deferred && !continuationQueued_) {
        continuationQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            continuationQueued_ = false;
            continuing_ = true;
            placeEntries();
        });
    }
}

#include "moc_oxlegrid_scroll_view.cpp"
