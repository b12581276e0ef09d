#include "startup_trace.h"

#include "mod_manager/homebrew_grid/ui/oxlegrid_scroll_view.h"

#include <QEvent>
#include <QMainWindow>
#include <QWindow>

#include <chrono>
#include <cstdio>

namespace {

qint64 traceNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct PaintedRows {
    int rows = 0;
    bool full = false;
    // A list in view holds its last frame while it builds the rest of its rows: the screen
    // shows none of the rows it has built so far.
    bool frozen = false;
};

// The rows of the lists in view that this frame paints: built, shown and inside the list's
// visible area. Full when they reach the bottom of that area or the list has no more.
PaintedRows paintedRowsOf(const QMainWindow& window) {
    PaintedRows result;
    bool anyList = false;
    bool allFull = true;
    for (const OxleGridScrollView* list : window.findChildren<OxleGridScrollView*>()) {
        if (!list->isVisible()) continue;
        const QWidget* viewport = list->viewport();
        if (list->isHoldingFrame()) {
            result.frozen = true;
            continue;
        }
        const QRect area = viewport->rect().adjusted(0, list->headerAreaHeight(), 0, 0);
        if (area.height() <= 0) continue;
        int rows = 0;
        int lowest = area.top();
        bool lastShown = list->entryCount() == 0;
        for (const int index : list->builtEntries()) {
            const QWidget* row = list->entryWidget(index);
            if (row == nullptr || !row->isVisible()) continue;
            const QRect placed(row->mapTo(viewport, QPoint()), row->size());
            if (!placed.intersects(area)) continue;
            ++rows;
            lowest = std::max(lowest, placed.bottom());
            if (index == list->entryCount() - 1) lastShown = true;
        }
        anyList = true;
        result.rows += rows;
        allFull = allFull && (lastShown || lowest >= area.bottom());
    }
    result.full = anyList && result.rows > 0 && allFull;
    return result;
}

class StartupTrace final : public QObject {
public:
    explicit StartupTrace(QMainWindow& window) : QObject(&window), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
            // The window exists on the screen side only once shown: watch its exposure too.
            if (watched == &window_ && window_.windowHandle() && !watchingWindow_) {
                watchingWindow_ = true;
                window_.windowHandle()->installEventFilter(this);
            }
            break;
        case QEvent::Expose:
            if (!mapped_ && window_.windowHandle() && window_.windowHandle()->isExposed()) {
                mapped_ = true;
                std::printf("halyx-trace mapped %lld\n", static_cast<long long>(traceNowNs()));
                std::fflush(stdout);
            }
            traceFrame();
            break;
        case QEvent::UpdateRequest: traceFrame(); break;
        default: break;
        }
        return false;
    }

private:
    void traceFrame() {
        if (!mapped_) return;
        const PaintedRows painted = paintedRowsOf(window_);
        if (painted.frozen) return;
        if (painted.rows == lastRows_ && painted.full == lastFull_) return;
        lastRows_ = painted.rows;
        lastFull_ = painted.full;
        std::printf("halyx-trace frame %lld rows=%d full=%d\n", static_cast<long long>(traceNowNs()), painted.rows,
                    painted.full ? 1 : 0);
        std::fflush(stdout);
    }

    QMainWindow& window_;
    bool watchingWindow_ = false;
    bool mapped_ = false;
    int lastRows_ = 0;
    bool lastFull_ = false;
};

}  // namespace

void installStartupTrace(QMainWindow& window) {
    if (qEnvironmentVariableIsEmpty(startupTraceVariable)) return;
    window.installEventFilter(new StartupTrace(window));
}
