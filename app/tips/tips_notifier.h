#pragma once

// The tips of all installed mods (AppState::tipsProvider), and the only writer of the mods'
// tips files and of the store of hidden tips. It loads when the list of mods changes, hides
// and restores tips on request, and hides the stored tips again when a mod update brings a
// fresh file. Loading, that re-hide pass, hiding and restoring run one at a time in the order
// asked for; the files are read and written on a worker thread.

#include "models/mod.h"
#include "tips/tip.h"
#include "utils/state/async_mutex.h"
#include "utils/state/debouncer.h"
#include "utils/state/provider_container.h"
#include "utils/store/generic_settings_manager.h"
#include "utils/store/store_notifier.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The keys of the hidden tips, in the order they were hidden: "halyx_removed_tip_hashcodes-v1.json",
// an object that maps every key to true.
class TipsStorageManager final : public GenericAsyncSettingsManager<QStringList> {
public:
    QString fileName() const override { return QStringLiteral("halyx_removed_tip_hashcodes-v1.json"); }
    Json toMap(const QStringList& keys) const override;
    QStringList fromMap(const Json& map) const override;
};

// Replaces a tips file's content; throws when it cannot. By default the one atomic write.
using TipsFileWriter = std::function<void(const QString& file, const QByteArray& bytes)>;

// What a hide or restore could not do: the tips files that stayed as they were.
struct TipsWriteOutcome {
    QStringList failedFiles;
    bool operator==(const TipsWriteOutcome&) const = default;
};

// A hide changes only weights, which tips do not compare by: every state it sets is news.
class TipsNotifier final : public AsyncNotifier<QList<ModTip>>, public NotifyOnNewState {
public:
    TipsNotifier();

    QCoro::Task<QList<ModTip>> build(Ref& ref) override;

    // Reads every variant's tips file and hides again the stored tips that a file shows (the
    // re-hide pass), then gives the mods' tips in mod order.
    QCoro::Task<QList<ModTip>> loadTips(QList<Mod> mods);
    static QString getTipsFile(const ModVariant& variant) { return tipsFileOf(variant); }

    // Hides the tips in every file that holds them and stores their keys. Nothing without a
    // current list. Callers need not wait; the outcome names the files that could not change.
    QCoro::Task<TipsWriteOutcome> hideTips(QList<ModTip> tips);
    // Gives the tips back the weight they had before hiding ("1" when none is known) and
    // forgets their keys.
    QCoro::Task<TipsWriteOutcome> unhideTips(QList<ModTip> tips);

    // The tips whose weight is "0" and whose key is stored, in the given order.
    QList<ModTip> getHidden(const QList<ModTip>& tips) const;
    // The stored keys as last read or written; none before either.
    const std::optional<QStringList>& storedKeys() const { return storedKeys_; }

    TipsStorageManager& storage() { return storage_; }
    // For tests: replaces the writer of the tips files (none: the atomic write).
    void setFileWriter(TipsFileWriter writer) { writer_ = std::move(writer); }

private:
    QCoro::Task<QList<ModTip>> loadLocked(QList<Mod> mods);
    QCoro::Task<std::optional<QStringList>> readStoredKeys(const QString& failureMessage);
    QCoro::Task<TipsWriteOutcome> changeTips(QList<ModTip> tips, bool hide);
    void rememberKeys(QStringList keys);

    TipsStorageManager storage_;
    Debouncer<QList<ModTip>> debouncer_;
    AsyncMutex lock_;
    TipsFileWriter writer_;
    std::optional<QStringList> storedKeys_;
    // The list of the last load with the changes made since: what the state shows once the
    // load's build ends, so a hide that ran in between is not undone by it.
    std::optional<QList<ModTip>> latest_;
};

// ---- The work on the files, on any thread -------------------------------------------------

// A log entry made off the UI thread, logged when the work is back.
struct TipsLogLine {
    enum class Level { debug, info, warning, error };
    Level level;
    QString message;
    LoggedError error;
};
void logTipsLines(const QList<TipsLogLine>& lines);

struct TipsLoadOutcome {
    QList<ModTip> tips;
    QList<TipsLogLine> log;
};
// Reads the files of the mods' variants; entries whose key is in `storedKeys` and whose weight
// is not "0" are hidden in their files first (`writer` replaces a file).
TipsLoadOutcome loadModTips(const QList<Mod>& mods, const QSet<QString>& storedKeys, const TipsFileWriter& writer);

// A change of tips files: for each file, the texts whose entries to hide or restore.
struct TipsFileChange {
    QString file;
    QString zuliId;
    QList<Tip> tips;
};
struct TipsChangeOutcome {
    QStringList failedFiles;
    QList<TipsLogLine> log;
};
// Hides the texts in each file (a backup "<file>.bak" first, unless one exists): weight "0",
// the earlier weight kept in "originalFreq" unless it holds one already.
TipsChangeOutcome hideTipsInFiles(const QList<TipsFileChange>& changes, const TipsFileWriter& writer);
// Restores the texts in each file: the weight of "originalFreq" (else "1"), "originalFreq" null.
TipsChangeOutcome unhideTipsInFiles(const QList<TipsFileChange>& changes, const TipsFileWriter& writer);
// The files of the tips' variants with the texts of each, in the order met, one entry per file.
QList<TipsFileChange> tipsFileChanges(const QList<ModTip>& tips);
