#pragma once

// What the offscreen page benchmarks share: a generated game folder of 1,000 mods, waiting for
// a condition while the event loop turns, a step run as an event of the loop, the probe of the
// longest gap between two turns of the loop (the stall a user would feel), the watch of a list's
// painted frames (whether each showed the view full of rows), and a version-file server.

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/mod_list.h"
#include "halyx/state/mod_state.h"
#include "halyx/state/mod_variants_notifier.h"
#include "halyx_app.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_scroll_controller.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_view_base.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_scroll_view.h"
#include "models/merge_source.h"
#include "utils/constants.h"
#include "viewer_cache/cached_stream_list_notifier.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWindow>
#include <QImage>
#include <QDir>
#include <QDirIterator>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <QPointer>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace {

inline void writePageBenchFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(content);
}

// The image as a PNG file's bytes.
inline QByteArray pageBenchPng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A generated mod's mod_info.json: version 1.0.<n>, for the game's 0.98a-RC8.
inline void writePageBenchModInfo(const QString& folder, const QString& id, const QString& name, int n) {
    writePageBenchFile(folder + QStringLiteral("/mod_info.json"),
                       QStringLiteral(R"({"id": "%1", "name": "%2", "version": "1.0.%3", "gameVersion": "0.98a-RC8"})")
                           .arg(id, name)
                           .arg(n)
                           .toUtf8());
}

// What a viewer build reads once the mods have loaded: these sources, this game core and the
// game's 0.98a-RC8.
inline ViewerBuildInputs pageBenchViewerInputs(const OrderedSources& sources, const QString& core) {
    ViewerBuildInputs ready;
    ready.sources = sources;
    ready.modsHaveLoaded = true;
    ready.gameCoreFolder = std::optional<QString>(core);
    ready.gameVersion = std::optional<QString>(QStringLiteral("0.98a-RC8"));
    return ready;
}

// The mods in the folders, read as the application reads them, in merge order (the core last).
inline OrderedSources pageBenchSources(const QStringList& folders, const QString& core) {
    auto reading = readModVariantsInFolders(folders, core);
    const QList<ModVariant> variants = QCoro::waitFor(reading);
    return computeOrderedSources(getModsFromVariants(variants, {}), false, nullptr);
}

// 1,000 mods; every fifth has two more versions in folders of their own, disabled. With a
// `versionServer` ("http://127.0.0.1:<port>") each variant has a version-checker file whose
// master file lies there.
inline QString makePageBenchGame(const QString& root, const QString& versionServer = QString()) {
    const QString game = root + QStringLiteral("/Starsector");
    QStringList enabled;
    for (int i = 0; i < 1000; ++i) {
        const QString id = QStringLiteral("bench_mod_%1").arg(i);
        const int versions = i % 5 == 0 ? 3 : 1;
        for (int v = 0; v < versions; ++v) {
            const QByteArray info = QStringLiteral(R"({"id": "%1", "name": "Bench Mod %2", "author": "Author %3",
                "version": "1.%4", "gameVersion": "0.98a-RC8", "dependencies": []})")
                                        .arg(id)
                                        .arg((i * 7919) % 1000)
                                        .arg(i % 70)
                                        .arg(v)
                                        .toUtf8();
            writePageBenchFile(game + QStringLiteral("/mods/%1-%2/").arg(id).arg(v) +
                                   (v == 0 ? QStringLiteral("mod_info.json") : QStringLiteral("mod_info.json.disabled")),
                               info);
            if (versionServer.isEmpty()) continue;
            const QString folder = game + QStringLiteral("/mods/%1-%2/").arg(id).arg(v);
            writePageBenchFile(folder + QStringLiteral("data/config/version/version_files.csv"),
                               "version file\ndata/config/version/bench.version\n");
            writePageBenchFile(folder + QStringLiteral("data/config/version/bench.version"),
                               QStringLiteral(R"({"masterVersionFile": "%1/%2.version", "modName": "Bench Mod",
                                   "modVersion": {"major": 1, "minor": %3, "patch": 0}})")
                                   .arg(versionServer, id)
                                   .arg(v)
                                   .toUtf8());
        }
        if (i % 2 == 0) enabled.append(QLatin1Char('"') + id + QLatin1Char('"'));
    }
    writePageBenchFile(game + QStringLiteral("/mods/enabled_mods.json"),
                       (QStringLiteral("{\"enabledMods\": [") + enabled.join(QLatin1Char(',')) + QStringLiteral("]}"))
                           .toUtf8());
    return game;
}

template <class Condition>
bool runPageBenchUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Runs `step` as an event of the event loop, as user input comes, then lets the loop turn until
// what the step left for later turns has run.
inline void runPageBenchStep(const std::function<void()>& step) {
    QTimer::singleShot(0, step);
    for (int turn = 0; turn < 4; ++turn) QCoreApplication::processEvents();
}

// The longest gap between two turns of the event loop while `work` runs in it.
class StallProbe {
public:
    StallProbe() {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            if (last_ > 0) longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        clock_.start();
        timer_.start();
    }
    double longestMs() const { return static_cast<double>(longest_) / 1e6; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// Lets the loop turn until it has run `quiet` with no gap over `gap` (what the start left for
// later, such as the mod records settling and the lists rebuilt on them, has run), so a measure
// that follows sees its own work only. Gives up after `limit`.
inline bool settlePageBench(std::chrono::milliseconds quiet = std::chrono::milliseconds(500),
                            std::chrono::milliseconds gap = std::chrono::milliseconds(16),
                            std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    QElapsedTimer total;
    total.start();
    QElapsedTimer calm;
    calm.start();
    qint64 last = total.elapsed();
    while (calm.elapsed() < quiet.count()) {
        if (total.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 now = total.elapsed();
        if (now - last > gap.count()) calm.restart();
        last = now;
    }
    return true;
}

// Moves the pointer to `at` in `widget` as the window system does: the window finds the widget
// under it and sends the entries and leaves, and the cursor's position follows (a widget shown
// under it later is entered too).
inline void movePageBenchPointer(QWidget* widget, QPoint at) {
    QWindow* handle = widget->window()->windowHandle();
    if (handle == nullptr) return;
    const QPoint global = widget->mapToGlobal(at);
    QCursor::setPos(global);
    const QPointF local = handle->mapFromGlobal(global);
    QMouseEvent move(QEvent::MouseMove, local, local, QPointF(global), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &move);
}

// The longest stall while every vertical scroll bar below `scrolled` steps a page at a time to
// its end, each step one event of the loop. With `pointer`, each step also moves the pointer by
// a pixel about the point it gives in the widget it gives, as a hand resting on the mouse does,
// so the row that came under it is the hovered one.
inline double longestScrollStall(QWidget* scrolled, const std::function<std::pair<QWidget*, QPoint>()>& pointer = {}) {
    StallProbe probe;
    int steps = 0;
    for (QScrollBar* bar : scrolled->findChildren<QScrollBar*>()) {
        if (bar->orientation() != Qt::Vertical || bar->maximum() == 0) continue;
        QPointer<QScrollBar> alive(bar);
        while (alive && bar->value() < bar->maximum()) {
            runPageBenchStep([alive, &pointer, step = steps++] {
                if (alive) alive->setValue(alive->value() + alive->pageStep());
                if (!pointer) return;
                const auto [widget, at] = pointer();
                if (widget != nullptr) movePageBenchPointer(widget, at + QPoint(step % 2, 0));
            });
        }
    }
    QCoreApplication::processEvents();
    return probe.longestMs();
}

// Watches the frames a list paints: at each, whether every row that fits in view (while the
// list has that many) was built and shown. Counts the frames and those that fell short.
class PaintedRowsWatch final : public QObject {
public:
    explicit PaintedRowsWatch(OxleGridScrollView* view) : view_(view) { view->viewport()->installEventFilter(this); }
    int frames() const { return frames_; }
    int shortFrames() const { return shortFrames_; }
    int fullFrames() const { return fullFrames_; }
    // The fewest rows a frame showed, against the rows that fit in view then.
    int fewestShown() const { return fewestShown_; }
    int fitting() const { return fitting_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        ++frames_;
        const int top = view_->vertical()->offset() + view_->headerAreaHeight();
        const int bottom = view_->vertical()->offset() + view_->viewport()->height();
        int fit = 0;
        int shown = 0;
        for (int index = 0; index < view_->entryCount(); ++index) {
            const QRect rect = view_->entryRect(index);
            if (rect.bottom() < top) continue;
            if (rect.top() >= bottom) break;
            ++fit;
            const QWidget* row = view_->entryWidget(index);
            if (row != nullptr && row->isVisible()) ++shown;
        }
        fitting_ = fit;
        if (fit > 0 && shown == fit) ++fullFrames_;
        if (shown < fit || fit == 0) {
            ++shortFrames_;
            fewestShown_ = std::min(fewestShown_, shown);
        }
        return false;
    }

private:
    OxleGridScrollView* view_;
    int frames_ = 0;
    int shortFrames_ = 0;
    int fullFrames_ = 0;
    int fewestShown_ = 1 << 30;
    int fitting_ = 0;
};

// Answers every GET with the same version file ("modVersion" 1.9) and closes the connection.
// While held, requests wait; release() answers them and every later one at once.
class VersionFileServer final {
public:
    bool listen() {
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n")) return;
                    if (held_) {
                        waiting_.append(socket);
                    } else {
                        answer(socket);
                    }
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        return server_.listen(QHostAddress::LocalHost, 0);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    void hold() { held_ = true; }
    void release() {
        held_ = false;
        for (QTcpSocket* socket : std::exchange(waiting_, {})) {
            if (socket != nullptr) answer(socket);
        }
    }
    int answered() const { return answered_; }

private:
    void answer(QTcpSocket* socket) {
        static const QByteArray body =
            R"({"modName": "Bench Mod", "modVersion": {"major": 1, "minor": 9, "patch": 0}})";
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: close\r\n"
            "Content-Length: " +
            QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
        ++answered_;
    }

    QTcpServer server_;
    bool held_ = false;
    QList<QPointer<QTcpSocket>> waiting_;
    int answered_ = 0;
};

// One folder for the whole program: a page's stores may still write their last change after
// its benchmark ended, into the configuration folder, which must then still be there.
inline QTemporaryDir& pageBenchRoot() {
    static QTemporaryDir root;
    static const bool configured = [] {
        Constants::setConfigDataFolderPath(root.filePath(QStringLiteral("config")));
        return true;
    }();
    Q_UNUSED(configured);
    return root;
}

// The application's root, as in the program (widgets find their theme through it), shown, over a
// generated game of 1,000 mods in `folder`, with a host widget for the page under test.
struct PageBenchApp {
    std::unique_ptr<RestartableApp> app;
    QWidget* host = nullptr;
    ProviderContainer* container = nullptr;

    QString game;

    // False when the mods never load.
    bool start(const QString& folder, const QString& versionServer = QString()) {
        open(folder, versionServer);
        pointAtGame();
        return runPageBenchUntil([this] { return container->read(ModState::mods).size() == 1000; });
    }
    // The application shown with the game folder made but not set yet: no mod is known.
    void open(const QString& folder, const QString& versionServer = QString()) {
        game = makePageBenchGame(folder, versionServer);
        app = std::make_unique<RestartableApp>([this](ProviderContainer&) { return host = new QWidget; });
        app->resize(1600, 900);
        app->show();
        container = &app->container();
    }
    // Sets the game folder: the scan starts and the mod list follows.
    void pointAtGame() {
        container->notifier(appSettings).updateUnawaited([game = game](const Settings& settings) {
            Settings changed = settings;
            changed.gameDir = game;
            return changed;
        });
    }
};

// Writes `sources` of the generated mods with `write(folder, mod)`: mods of one version only,
// so that the folder written is the variant a viewer list reads.
inline void writePageBenchModSources(const QString& game, int sources,
                                     const std::function<void(const QString& folder, int mod)>& write) {
    for (int mod = 0, written = 0; written < sources; ++mod) {
        if (mod % 5 == 0) continue;
        write(game + QStringLiteral("/mods/bench_mod_%1-0").arg(mod), mod);
        ++written;
    }
}

// Copies every file below `from` to the same place below `to` (the fixture mods into a game).
inline void copyPageBenchTree(const QString& from, const QString& to) {
    QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        const QString target = to + source.mid(from.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(source, target);
    }
}

// What the viewer pages' benchmarks (hull mods, weapons, ships) measure, the same way for each:
// from the list known to the first painted frame full of rows ("first_screen_ms"), then the
// longest stall while the top grid scrolls end to end ("scroll_stall_ms"), while `typed` goes
// into the page's query letter by letter and is cleared ("typing_stall_ms"), and while the page
// is hidden, its query changed to `hiddenQuery`, shown, and the same once more with the query
// cleared ("switch_stall_ms"). False, with the error given to `state`, when a wait failed.
struct ViewerPageBench {
    // The page under test, on the host, not shown yet.
    std::function<std::unique_ptr<QWidget>()> open;
    std::function<OxleGridViewBase*(QWidget* page)> topGrid;
    // The controller's updateSearchQuery.
    std::function<void(const QString&)> search;
    // True once the search's result has arrived, when the controller works it out on our pool.
    std::function<bool()> settled;
    QString typed;
    QString hiddenQuery;
    // Where the pointer rests while the grid scrolls (a widget and a point in it, given anew at
    // each step); none: away from the page.
    std::function<std::pair<QWidget*, QPoint>(OxleGridViewBase* grid)> pointerOverRows;
    // Runs once the scroll has been measured, to report what happened during it.
    std::function<void(benchmark::State&)> scrolled;
};

inline bool measureViewerPage(benchmark::State& state, PageBenchApp& bench, const ViewerPageBench& measured) {
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QWidget> page = measured.open();
    page->setGeometry(bench.host->rect());
    page->show();
    OxleGridViewBase* grid = measured.topGrid(page.get());
    PaintedRowsWatch frames(grid->scrollView());
    if (!runPageBenchUntil([&] { return frames.fullFrames() > 0; })) {
        state.SkipWithError("the grid never showed a frame full of rows");
        return false;
    }
    state.counters["first_screen_ms"] = static_cast<double>(clock.nsecsElapsed()) / 1e6;

    if (measured.pointerOverRows) {
        // Parked before the scroll starts: what lights under it is part of the first step.
        const auto [widget, at] = measured.pointerOverRows(grid);
        if (widget != nullptr) movePageBenchPointer(widget, at);
        settlePageBench();
        state.counters["scroll_stall_ms"] =
            longestScrollStall(grid, [&measured, grid] { return measured.pointerOverRows(grid); });
    } else {
        state.counters["scroll_stall_ms"] = longestScrollStall(grid);
    }
    if (measured.scrolled) measured.scrolled(state);

    {
        StallProbe probe;
        QString typed;
        for (const QChar letter : measured.typed) {
            runPageBenchStep([&typed, &measured, letter] {
                typed.append(letter);
                measured.search(typed);
            });
            if (measured.settled) runPageBenchUntil(measured.settled);
        }
        runPageBenchStep([&measured] { measured.search(QString()); });
        if (measured.settled) runPageBenchUntil(measured.settled);
        state.counters["typing_stall_ms"] = probe.longestMs();
    }

    {
        // The list changes while another page is shown; it shows when the page comes back.
        StallProbe probe;
        runPageBenchStep([&page] { page->hide(); });
        runPageBenchStep([&measured] { measured.search(measured.hiddenQuery); });
        if (measured.settled) runPageBenchUntil(measured.settled);
        runPageBenchStep([&page] { page->show(); });
        runPageBenchStep([&page] { page->hide(); });
        runPageBenchStep([&measured] { measured.search(QString()); });
        if (measured.settled) runPageBenchUntil(measured.settled);
        runPageBenchStep([&page] { page->show(); });
        state.counters["switch_stall_ms"] = probe.longestMs();
    }
    page.reset();
    return true;
}

}  // namespace
