#include "rules_autofresh/rules_hot_reload.h"

#include "utils/files/file_helpers.h"
#include "utils/game/game_folder_paths.h"
#include "utils/logging.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

QStringList modRulesFiles(const QList<ModVariant>& variants) {
    QStringList files;
    for (const ModVariant& variant : variants) {
        if (const std::optional<QString> rules = getRulesCsvInModFolder(variant.modFolder)) files.append(*rules);
    }
    return files;
}

bool touchRulesFile(const QString& file) {
    QFile rules(file);
    // Opened for reading only: setting the time needs no write access to the content.
    if (rules.open(QIODevice::ReadOnly) &&
        rules.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime)) {
        return true;
    }
    Fimber::e(QStringLiteral("Could not touch ") + file + QStringLiteral(": ") + rules.errorString());
    return false;
}

RulesHotReloadWatcher::RulesHotReloadWatcher(int intervalMillis, QObject* parent)
    : QObject(parent), intervalMillis_(intervalMillis) {}

RulesHotReloadWatcher::~RulesHotReloadWatcher() { stop(); }

void RulesHotReloadWatcher::stop() {
    if (events_) events_->close();
    events_.reset();
}

void RulesHotReloadWatcher::watch(QStringList modFiles, std::optional<QString> coreRulesFile) {
    stop();
    modFiles_ = std::move(modFiles);
    coreRulesFile_ = std::move(coreRulesFile);
    events_ = std::make_unique<Channel<std::optional<QString>>>();
    // Each runs until the channel closes.
    for (const QString& file : modFiles_) pollFileForModification(file, *events_, intervalMillis_);
    forwardEvents(*events_, this);
}

QCoro::Task<> RulesHotReloadWatcher::forwardEvents(Channel<std::optional<QString>> events,
                                                   QPointer<RulesHotReloadWatcher> self) {
    while (true) {
        auto receiving = events.receive();
        const std::optional<std::optional<QString>> event = co_await receiving;
        // Events still queued when the watch was replaced belong to the old one.
        if (!event || events.isClosed() || !self) co_return;
        self->touch();
    }
}

void RulesHotReloadWatcher::touch() {
    Fimber::i(QStringLiteral("Detected rules.csv change, touching vanilla rules.csv last modified date. Count: ") +
              QString::number(count_));
    // A missing core file or a failed touch is logged and still counted.
    if (coreRulesFile_ && QFileInfo(*coreRulesFile_).isFile()) touchRulesFile(*coreRulesFile_);
    ++count_;
    // Every poll starts again from the files' current times.
    watch(modFiles_, coreRulesFile_);
    emit touched(count_);
}

#include "moc_rules_hot_reload.cpp"
