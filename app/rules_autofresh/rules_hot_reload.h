#pragma once

// The rules hot reload: while it runs, every installed mod's rules.csv is polled, and each
// change, appearance or disappearance sets the modified time of the game core's own rules.csv
// to now, so that the game in its developer mode reloads its rules. The core file's content is
// never changed.

#include "models/mod_variant.h"
#include "utils/state/channel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// The rules files of the variants that have one ("data/campaign/rules.csv"), in order.
QStringList modRulesFiles(const QList<ModVariant>& variants);

// Sets the file's modified time to now. False, logged, when it cannot.
bool touchRulesFile(const QString& file);

class RulesHotReloadWatcher final : public QObject {
    Q_OBJECT

public:
    static constexpr int defaultIntervalMillis = 1000;

    explicit RulesHotReloadWatcher(int intervalMillis = defaultIntervalMillis, QObject* parent = nullptr);
    ~RulesHotReloadWatcher() override;

    // Ends the current polls and starts one per mod file (none for an empty list), touching
    // `coreRulesFile` on every event. The polls start from the files' current times.
    void watch(QStringList modFiles, std::optional<QString> coreRulesFile);
    // Ends every poll.
    void stop();

    bool isWatching() const { return events_ != nullptr; }
    int pollCount() const { return isWatching() ? static_cast<int>(modFiles_.size()) : 0; }
    int touchCount() const { return count_; }

signals:
    // After each touch (made or failed), with the new count.
    void touched(int count);

private:
    void touch();
    static QCoro::Task<> forwardEvents(Channel<std::optional<QString>> events, QPointer<RulesHotReloadWatcher> self);

    int intervalMillis_;
    QStringList modFiles_;
    std::optional<QString> coreRulesFile_;
    std::unique_ptr<Channel<std::optional<QString>>> events_;
    int count_ = 0;
};
