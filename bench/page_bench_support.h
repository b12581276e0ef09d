#pragma once

// What the offscreen page benchmarks share: a generated game folder of 1,000 mods, waiting for
// a condition while the event loop turns, a step run as an event of the loop, and the probe of
// the longest gap between two turns of the loop (the stall a user would feel).

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/mod_state.h"
#include "halyx_app.h"
#include "utils/constants.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

namespace {

inline void writePageBenchFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(content);
}

// 1,000 mods; every fifth has two more versions in folders of their own, disabled.
inline QString makePageBenchGame(const QString& root) {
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

// The longest stall while every vertical scroll bar below `scrolled` steps a page at a time to
// its end, each step one event of the loop.
inline double longestScrollStall(QWidget* scrolled) {
    StallProbe probe;
    for (QScrollBar* bar : scrolled->findChildren<QScrollBar*>()) {
        if (bar->orientation() != Qt::Vertical || bar->maximum() == 0) continue;
        while (bar->value() < bar->maximum()) {
            runPageBenchStep([bar] { bar->setValue(bar->value() + bar->pageStep()); });
        }
    }
    QCoreApplication::processEvents();
    return probe.longestMs();
}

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

    // False when the mods never load.
    bool start(const QString& folder) {
        const QString game = makePageBenchGame(folder);
        app = std::make_unique<RestartableApp>([this](ProviderContainer&) { return host = new QWidget; });
        app->resize(1600, 900);
        app->show();
        container = &app->container();
        container->notifier(appSettings).updateUnawaited([game](const Settings& settings) {
            Settings changed = settings;
            changed.gameDir = game;
            return changed;
        });
        return runPageBenchUntil([this] { return container->read(ModState::mods).size() == 1000; });
    }
};

}  // namespace
