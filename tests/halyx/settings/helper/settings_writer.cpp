// Another Halyx on a shared configuration folder, for the settings tests with real processes:
// it changes one window-position field through the settings notifier, waiting for each write,
// then waits until its settings show the other process's last value of the other field.
//
//     halyx_settings_writer <config folder> <x|y> <changes>
//
// Prints "ready" once the settings are read and starts changing on a line from standard input
// (so that two of them change at the same time). Ends with "x=<windowXPos> y=<windowYPos>" as
// its settings show them; exits 0, or 1 when the other's last value did not arrive within a
// minute, or 3 when a write failed.

#include "halyx/settings/app_settings_notifier.h"
#include "utils/constants.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>

namespace {

const NotifierProvider<AppSettingNotifier> writerSettings(QStringLiteral("writerSettings"), [] {
    // Every change its own write, as fast as the other process lets them come.
    return std::make_unique<AppSettingNotifier>(nullptr, std::chrono::milliseconds(1));
});

std::optional<double>& ownField(Settings& settings, bool x) { return x ? settings.windowXPos : settings.windowYPos; }
const std::optional<double>& otherField(const Settings& settings, bool x) {
    return x ? settings.windowYPos : settings.windowXPos;
}

QString text(const std::optional<double>& value) { return value ? QString::number(*value) : QStringLiteral("none"); }

QCoro::Task<> changeThenWaitForTheOther(ProviderContainer& container, QObject* listeners, bool x, int changes) {
    auto& notifier = container.notifier(writerSettings);
    try {
        for (int value = 1; value <= changes; ++value) {
            auto written = notifier.update([&](const Settings& settings) {
                return settings.copyWith([&](Settings& s) { ownField(s, x) = value; });
            });
            co_await written;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "write failed: %s\n", error.what());
        QCoreApplication::exit(3);
        co_return;
    }
    const auto finish = [&container](int code) {
        static bool finished = false;
        if (finished) return;
        finished = true;
        const Settings& settings = container.read(writerSettings);
        std::printf("x=%s y=%s\n", qPrintable(text(settings.windowXPos)), qPrintable(text(settings.windowYPos)));
        std::fflush(stdout);
        QCoreApplication::exit(code);
    };
    const auto othersLast = [x, changes](const Settings& settings) {
        return otherField(settings, x) == static_cast<double>(changes);
    };
    if (othersLast(container.read(writerSettings))) {
        finish(0);
        co_return;
    }
    container.listen(writerSettings, listeners, [=](const Settings& settings) {
        if (othersLast(settings)) finish(0);
    });
    QTimer::singleShot(std::chrono::minutes(1), listeners, [=] { finish(1); });
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() != 3) return 2;
    Constants::setConfigDataFolderPath(arguments.at(0));
    const bool x = arguments.at(1) == QLatin1String("x");
    const int changes = arguments.at(2).toInt();

    ProviderContainer container;
    QObject listeners;
    container.read(writerSettings);
    std::printf("ready\n");
    std::fflush(stdout);
    char line[16];
    if (std::fgets(line, sizeof line, stdin) == nullptr) return 2;

    QTimer::singleShot(0, [&] { changeThenWaitForTheOther(container, &listeners, x, changes); });
    return app.exec();
}
