/*
 * Gathers the tips of the installed mods from their files and writes hides and restores back to
 * them. A load starts in build(), passes the debouncer and takes lock_, reads the stored keys,
 * then lets loadModTips() read the files on worker threads and merge equal texts within a mod. A
 * hide or restore goes through changeTips() under the same lock: first the files, then the stored
 * keys, then the published list. The functions that work on files touch no notifier state; they
 * return their results and log lines, and the notifier logs them when the work is back. latest_
 * and storedKeys_ carry the outcome from one step to the next.
 */
#include "tips/tips_notifier.h"

#include "halyx/app_state.h"
#include "halyx/state/mod_state.h"
#include "utils/logging.h"
#include "utils/state/run_in_background.h"
#include "utils/store/atomic_write.h"
#include "utils/string_utils.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

#include <chrono>
#include <utility>

const AsyncNotifierProvider<TipsNotifier> AppState::tipsProvider(QStringLiteral("tipsProvider"));

Json TipsStorageManager::toMap(const QStringList& keys) const {
    Json map = Json::object();
    for (const QString& key : keys) map[toStd(key)] = true;
    return map;
}

// Just the names count: a key mapped to false would still be taken as hidden. Content that is not
// an object throws instead of passing for an empty list.
QStringList TipsStorageManager::fromMap(const Json& map) const {
    if (!map.is_object()) throw StoreFormatException(QStringLiteral("The hidden tips are not an object."));
    QStringList keys;
    keys.reserve(qsizetype(map.size()));
    for (auto it = map.begin(); it != map.end(); ++it) keys.append(fromStd(it.key()));
    return keys;
}

void logTipsLines(const QList<TipsLogLine>& given) {
    // Lines of one level without an error go out as one entry: a hide of hundreds of variants
    // logs two lines for each, and every entry costs the UI thread.
    QList<TipsLogLine> lines;
    for (const TipsLogLine& line : given) {
        // Merges only neighbours, so the order across levels stays: debug, info, info gives two
        // entries. A line with an error stands alone, so that the error remains with its own
        // message.
        if (!lines.isEmpty() && !line.error.isPresent() && !lines.last().error.isPresent() &&
            lines.last().level == line.level) {
            lines.last().message += QLatin1Char('\n') + line.message;
        } else {
            lines.append(line);
        }
    }
    for (const TipsLogLine& line : lines) {
        switch (line.level) {
        case TipsLogLine::Level::debug: Fimber::d(line.message, line.error); break;
        case TipsLogLine::Level::info: Fimber::i(line.message, line.error); break;
        case TipsLogLine::Level::warning: Fimber::w(line.message, line.error); break;
        case TipsLogLine::Level::error: Fimber::e(line.message, line.error); break;
        }
    }
}

namespace {

using TipsLevel = TipsLogLine::Level;

void writeTipsFileAtomically(const QString& file, const QByteArray& bytes) { writeFileAtomically(file, bytes); }

// A tips file as its bytes (for the backup) and its tips; none when it does not exist.
struct ReadTipsFile {
    QByteArray bytes;
    Tips tips;
};

// A missing file is an ordinary case and gives none. A file that cannot be opened, read or decoded
// throws, so that a caller cannot take it for one without tips and write it anew.
std::optional<ReadTipsFile> readTipsFileWithBytes(const QString& file) {
    QFile input(file);
    if (!input.exists()) return std::nullopt;
    if (!input.open(QIODevice::ReadOnly)) {
        throw TipsFileException(QStringLiteral("Cannot open ") + file + QStringLiteral(": ") + input.errorString());
    }
    QByteArray bytes = input.readAll();
    // readAll() returns what it got even when reading failed. Without this check a cut-off file
    // would pass as complete, and a later rewrite would lose its remaining tips.
    if (input.error() != QFileDevice::NoError) {
        throw TipsFileException(QStringLiteral("Cannot read ") + file + QStringLiteral(": ") + input.errorString());
    }
    // With this flag an initial byte order mark is kept in the text as a character instead of
    // being dropped, so parseTips() receives it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    // The decoder returns a proxy, and the bytes are decoded when it is converted to QString.
    // hasError() therefore has to be asked after this line.
    const QString text = decoder(bytes);
    if (decoder.hasError())
        throw TipsFileException(QStringLiteral("Cannot read ") + file + QStringLiteral(" as UTF-8 text."));
    return ReadTipsFile{std::move(bytes), parseTips(text)};
}

QString quotedTipTexts(const QList<Tip>& tips) {
    QStringList texts;
    for (const Tip& tip : tips) {
        texts.append(QLatin1Char('\'') + truncateText(tip.tip.value_or(QString()), 40) + QLatin1Char('\''));
    }
    return QLatin1Char('[') + texts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Tips are equal by text, a missing text equal only to another missing one.
QString tipTextKey(const std::optional<QString>& text) { return text ? QLatin1Char('t') + *text : QStringLiteral("n"); }

// An empty weight counts as no weight, so a restore falls back to "1" for it just as for a missing
// one.
bool hasTipWeight(const std::optional<QString>& weight) { return weight && !weight->isEmpty(); }

// Hidden: weight "0", the weight before kept unless the entry keeps one already (a second
// hide must not lose the author's weight).
Tip hiddenTip(const Tip& tip) {
    // A tip of weight "3" becomes weight "0" with "3" in originalFreq. Hiding the result again
    // changes nothing, because the "3" already kept wins over the current "0".
    return Tip{QStringLiteral("0"), tip.tip, hasTipWeight(tip.originalFreq) ? tip.originalFreq : tip.freq};
}

Tip restoredTip(const Tip& tip) {
    // Undoes hiddenTip(): weight "0" with originalFreq "3" becomes "3" again. originalFreq is
    // emptied so that the next hide records the weight in force at that time, not an old one.
    return Tip{hasTipWeight(tip.originalFreq) ? tip.originalFreq : QStringLiteral("1"), tip.tip, std::nullopt};
}

// The backup of a file's first state: made once, never replaced.
void backUpOnce(const QString& file, const QByteArray& bytes, QList<TipsLogLine>& log) {
    const QString backup = file + QStringLiteral(".bak");
    // The existing backup dates from before the first hide. Replacing it now would put a file with
    // hidden weights in its place.
    if (QFileInfo::exists(backup)) return;
    if (writeNewFileAtomically(backup, bytes)) {
        log.append(
            {TipsLevel::info,
             QStringLiteral("Created backup of '") + file + QStringLiteral("' at '") + backup + QLatin1Char('\''),
             {}});
    }
}

// Changes the entries of `file` whose text is among `texts` by `change`; the file is written
// only when an entry changed. Throws when the file cannot be read or written.
template <class Change>
bool rewriteTips(const QString& file, const QSet<QString>& texts, bool backUp, Change change,
                 const TipsFileWriter& writer, QList<TipsLogLine>& log) {
    std::optional<ReadTipsFile> read = readTipsFileWithBytes(file);
    if (!read || !read->tips.tips) return false;
    bool changed = false;
    QList<Tip>& entries = *read->tips.tips;
    for (Tip& entry : entries) {
        // The match goes by text, so when a file holds the same text several times, all of those
        // entries change together.
        if (!texts.contains(tipTextKey(entry.tip))) continue;
        Tip next = change(entry);
        // The two weights are compared one by one because tips compare equal by text alone;
        // comparing whole entries would miss the change.
        if (next.freq != entry.freq || next.originalFreq != entry.originalFreq) {
            entry = std::move(next);
            changed = true;
        }
    }
    if (!changed) return false;
    // The backup comes before the write and takes the bytes as read, not a re-encoded form. If it
    // throws, the writer has not run and the file is still as it was.
    if (backUp) backUpOnce(file, read->bytes, log);
    writer(file, encodeTips(read->tips));
    return true;
}

QSet<QString> tipTextKeys(const QList<Tip>& tips) {
    QSet<QString> texts;
    for (const Tip& tip : tips) texts.insert(tipTextKey(tip.tip));
    return texts;
}

}  // namespace

namespace {

// One variant's part of a load: its file's tips (after the re-hide pass), what to log, and its
// map text for the search.
struct VariantTipsRead {
    // None when the file is missing or could not be read; the merge then passes over this variant
    // but still takes its log lines.
    std::optional<Tips> tips;
    QList<TipsLogLine> log;
    int rehidden = 0;
    QString mapText;
};

// Runs on a pool thread, several variants at once, so messages go into the result instead of the
// logger. A file that fails to load gives an error line and no tips, and the load of the other
// variants goes on.
VariantTipsRead readVariantTips(const ModVariant& variant, const QSet<QString>& storedKeys,
                                const TipsFileWriter& writer) {
    VariantTipsRead result;
    const QString file = tipsFileOf(variant);
    std::optional<ReadTipsFile> read;
    try {
        read = readTipsFileWithBytes(file);
    } catch (const std::exception& error) {
        result.log.append({TipsLevel::error, QStringLiteral("Error loading tips for ") + variant.toString(), error});
        return result;
    }
    if (!read) return result;
    // Made once per variant and shared by its tips, since the text is the same for all of them.
    result.mapText = mapText(toJson(variant));
    // The cards show the mod's icon: its look-up on the disk is made here, off the UI thread,
    // and kept in the icon cache.
    (void)variant.iconFilePath();
    result.tips = read->tips;
    if (storedKeys.isEmpty() || !read->tips.tips) return result;
    // The re-hide pass: a stored tip that this file shows again, as after an update.
    QList<Tip> toHide;
    // The changes go into a copy. result.tips takes it over only after the write succeeded; when
    // the write fails, the list goes on showing the weights that are really in the file.
    Tips hidden = read->tips;
    for (Tip& entry : *hidden.tips) {
        // Tips already at weight "0" are passed over; otherwise each load would rewrite the files
        // of hidden tips. The key is made with the mod's id as well as the tip.
        if (entry.freq == QStringLiteral("0") || !storedKeys.contains(tipKey(variant.modInfo.id, entry))) continue;
        toHide.append(entry);
        entry = hiddenTip(entry);
    }
    if (toHide.isEmpty()) return result;
    // Set before the write, so it counts the tips found again, whether or not the file could then
    // be changed.
    result.rehidden = int(toHide.size());
    result.log.append({TipsLevel::info,
                       QStringLiteral("Removing from variant ") + variant.zuliId() + QStringLiteral(" tips: ") +
                           quotedTipTexts(toHide),
                       {}});
    try {
        backUpOnce(file, read->bytes, result.log);
        writer(file, encodeTips(hidden));
        result.tips = std::move(hidden);
        result.log.append({TipsLevel::info,
                           QStringLiteral("Removed ") + QString::number(toHide.size()) + QStringLiteral(" tips from ") +
                               variant.zuliId() + QStringLiteral(" tips at path '") + file + QStringLiteral("'."),
                           {}});
    } catch (const std::exception& error) {
        result.log.append({TipsLevel::error, QStringLiteral("Error deleting tips"), error});
    }
    return result;
}

// The files are read, and the re-hidden ones written, several at a time: a load waits mostly
// on the disk, above all on the writes' syncs.
QThreadPool& tipsFilePool() {
    // A pool of its own keeps threads that wait on the disk from taking up Qt's global pool.
    static QThreadPool pool;
    // A static local is initialized once even when several threads arrive together, so the size is
    // set a single time. One core gives 2 threads, six give 6, and sixteen give 8.
    static const bool sized = [] {
        pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 2, 8));
        return true;
    }();
    Q_UNUSED(sized);
    return pool;
}

}  // namespace

// Works in two passes: the variants' files are read in parallel, then the results are merged one
// after another in mod order. Within a mod, a text found in several variants becomes one ModTip
// that lists those variants; the same text in another mod stays separate.
TipsLoadOutcome loadModTips(const QList<Mod>& mods, const QSet<QString>& storedKeys, const TipsFileWriter& writer) {
    TipsLoadOutcome outcome;
    outcome.log.append({TipsLevel::info, QStringLiteral("Loading tips..."), {}});
    QList<ModVariant> variants;
    for (const Mod& mod : mods) variants.append(mod.modVariants());
    // The results come back in the order of the variants, whichever thread ends first, and the
    // merge below relies on that. The call blocks until the last one is done, so capturing by
    // reference is enough.
    const QList<VariantTipsRead> reads = QtConcurrent::blockingMapped(
        &tipsFilePool(), variants,
        [&storedKeys, &writer](const ModVariant& variant) { return readVariantTips(variant, storedKeys, writer); });
    int rehidden = 0;
    qsizetype next = 0;
    for (const Mod& mod : mods) {
        struct Entry {
            Tip tip;
            QList<ModVariant> variants;
            QStringList variantTexts;
            QString file;
        };
        QList<Entry> entries;
        // Holds positions in entries rather than references, since the list may move its elements
        // as it grows.
        QHash<QString, qsizetype> indexOfText;
        for (const ModVariant& variant : mod.modVariants()) {
            // next has to advance for each variant, also one without tips, so it moves before the
            // continue below. Otherwise the later variants would be given the tips of their
            // neighbours. Both passes must walk modVariants() in the same order.
            const VariantTipsRead& read = reads[next++];
            outcome.log.append(read.log);
            rehidden += read.rehidden;
            if (!read.tips || !read.tips->tips) continue;
            const QString file = tipsFileOf(variant);
            for (const Tip& tip : *read.tips->tips) {
                // The key tells a tip without a text ("n") from one whose text is the letter n
                // ("tn").
                const QString key = tipTextKey(tip.tip);
                const auto found = indexOfText.constFind(key);
                if (found == indexOfText.cend()) {
                    indexOfText.insert(key, entries.size());
                    // The first variant that holds a text supplies the weight and the file of the
                    // merged tip. If variant one has it at "2" and variant two at "5", the list
                    // shows "2" with both variants.
                    entries.append(Entry{tip, {variant}, {read.mapText}, file});
                } else {
                    entries[*found].variants.append(variant);
                    entries[*found].variantTexts.append(read.mapText);
                }
            }
        }
        for (Entry& entry : entries) {
            ModTip modTip{std::move(entry.tip), std::move(entry.variants), std::move(entry.file), {}};
            // The search text is computed from the finished ModTip, so it is filled in after the
            // entry's parts were moved there. variantTexts was left in the entry for this.
            modTip.searchText = modTipSearchText(modTip, entry.variantTexts);
            outcome.tips.append(std::move(modTip));
        }
    }
    outcome.log.append(
        {TipsLevel::debug,
         QStringLiteral("Found ") + QString::number(rehidden) + QStringLiteral(" previously deleted tips"),
         {}});
    outcome.log.append({TipsLevel::info, QStringLiteral("Loaded tips: ") + QString::number(outcome.tips.size()), {}});
    return outcome;
}

TipsChangeOutcome hideTipsInFiles(const QList<TipsFileChange>& changes, const TipsFileWriter& writer) {
    TipsChangeOutcome outcome;
    for (const TipsFileChange& change : changes) {
        outcome.log.append({TipsLevel::info,
                            QStringLiteral("Removing from variant ") + change.zuliId + QStringLiteral(" tips: ") +
                                quotedTipTexts(change.tips),
                            {}});
        try {
            // The result is not needed: false means a missing file, one without tips, or entries
            // hidden already, and none of these is a failure. An exception is caught per file, so
            // the remaining files still get their turn.
            rewriteTips(change.file, tipTextKeys(change.tips), true, hiddenTip, writer, outcome.log);
            outcome.log.append({TipsLevel::info,
                                QStringLiteral("Removed ") + QString::number(change.tips.size()) +
                                    QStringLiteral(" tips from ") + change.zuliId + QStringLiteral(" tips at path '") +
                                    change.file + QStringLiteral("'."),
                                {}});
        } catch (const std::exception& error) {
            outcome.failedFiles.append(change.file);
            outcome.log.append({TipsLevel::error, QStringLiteral("Error deleting tips"), error});
        }
    }
    return outcome;
}

TipsChangeOutcome unhideTipsInFiles(const QList<TipsFileChange>& changes, const TipsFileWriter& writer) {
    TipsChangeOutcome outcome;
    for (const TipsFileChange& change : changes) {
        try {
            // No backup is asked for: a hide takes it before its first write, and one taken here
            // would hold the hidden weights.
            rewriteTips(change.file, tipTextKeys(change.tips), false, restoredTip, writer, outcome.log);
        } catch (const std::exception& error) {
            outcome.failedFiles.append(change.file);
            outcome.log.append({TipsLevel::error, QStringLiteral("Error un-hiding tips"), error});
        }
    }
    return outcome;
}

// Turns "tip and its variants" into "file and its tips", so a file is read and written once
// however many of its tips change. Tips A and B, both in two variants with files of their own,
// give two changes that list A and B each.
QList<TipsFileChange> tipsFileChanges(const QList<ModTip>& tips) {
    QList<TipsFileChange> changes;
    QHash<QString, qsizetype> indexOfFile;
    for (const ModTip& tip : tips) {
        for (const ModVariant& variant : tip.variants) {
            const QString file = tipsFileOf(variant);
            auto found = indexOfFile.constFind(file);
            if (found == indexOfFile.cend()) {
                // The index is the size before the append, so these two lines must stay in this
                // order.
                found = indexOfFile.insert(file, changes.size());
                changes.append(TipsFileChange{file, variant.zuliId(), {}});
            }
            QList<Tip>& listed = changes[*found].tips;
            // Tips compare by text, so a text met again for the same file is not listed twice.
            if (!listed.contains(tip.tipObj)) listed.append(tip.tipObj);
        }
    }
    return changes;
}

namespace {

// What ModTip equality compares: the text and the file.
QString modTipIdentity(const ModTip& tip) { return tipTextKey(tip.tipObj.tip) + QChar(0) + tip.tipFile; }

// Keeps the first of equal tips and the order given, which is also the order in which new keys are
// stored.
QList<ModTip> tipsWithoutRepeats(const QList<ModTip>& tips) {
    QList<ModTip> unique;
    QSet<ModTip> seen;
    for (const ModTip& tip : tips) {
        if (seen.contains(tip)) continue;
        seen.insert(tip);
        unique.append(tip);
    }
    return unique;
}

}  // namespace

TipsNotifier::TipsNotifier() : debouncer_(std::chrono::seconds(1)), writer_(writeTipsFileAtomically) {}

QCoro::Task<QList<ModTip>> TipsNotifier::build(Ref& ref) {
    const QList<Mod> mods = ref.watch(ModState::mods);
    if (mods.isEmpty()) {
        // Sets an empty list rather than none, so the tips of an earlier load are not carried on
        // once the mods are gone.
        latest_ = QList<ModTip>();
        co_return QList<ModTip>();
    }
    // The notifier can be gone after a co_await, so the token is checked before its members are
    // used again.
    const LifetimeToken alive = lifetimeToken();
    // The mods are captured by value, because the lambda may run when this call's arguments have
    // long changed.
    auto loading = debouncer_.debounce([this, mods, alive]() -> QCoro::Task<QList<ModTip>> {
        if (alive.expired()) co_return QList<ModTip>();
        auto locked = loadLocked(mods);
        QList<ModTip> tips = co_await locked;
        co_return tips;
    });
    QList<ModTip> loaded = co_await loading;
    if (alive.expired()) co_return loaded;
    // Changes made after the load ended belong to the list it gave.
    co_return latest_ ? QList<ModTip>(*latest_) : loaded;
}

// Loads without the debouncer. It replaces latest_ and returns the list but does not publish it;
// the state is set by build() and changeTips().
QCoro::Task<QList<ModTip>> TipsNotifier::loadTips(QList<Mod> mods) {
    auto loading = loadLocked(std::move(mods));
    QList<ModTip> tips = co_await loading;
    co_return tips;
}

QCoro::Task<QList<ModTip>> TipsNotifier::loadLocked(QList<Mod> mods) {
    const LifetimeToken alive = lifetimeToken();
    auto hold = container().holdWhileRunning();
    auto locking = lock_.lock();
    // The guard lives until the coroutine ends, so reading the keys, the re-hide pass and setting
    // latest_ count as one step towards a hide or restore.
    const AsyncMutex::Guard guard = co_await locking;
    if (alive.expired()) co_return QList<ModTip>();
    auto reading = readStoredKeys(QStringLiteral("Error reading deleted tips from disk"));
    const std::optional<QStringList> stored = co_await reading;
    if (alive.expired()) co_return QList<ModTip>();
    // If the store cannot be read, the load goes on with no keys: the tips still appear, and the
    // re-hide pass has nothing to do.
    const QStringList keys = stored.value_or(QStringList());
    QSet<QString> keySet(keys.cbegin(), keys.cend());
    // The worker gets its own mods, keys and writer. It does not touch the notifier, which may go
    // away or be given another writer meanwhile.
    auto working = runInBackground([mods = std::move(mods), keySet = std::move(keySet), writer = writer_] {
        return loadModTips(mods, keySet, writer);
    });
    TipsLoadOutcome outcome = co_await working;
    if (alive.expired()) co_return QList<ModTip>();
    logTipsLines(outcome.log);
    // Set while the lock is held, so a hide waiting for it starts from this list. The copy is
    // taken before the return moves the tips out.
    latest_ = outcome.tips;
    co_return std::move(outcome.tips);
}

// On failure gives none and leaves storedKeys_ as it was, so getHidden() goes on with the keys
// known before.
QCoro::Task<std::optional<QStringList>> TipsNotifier::readStoredKeys(const QString& failureMessage) {
    std::exception_ptr failure;
    try {
        auto reading = storage_.read(QStringList());
        QStringList keys = co_await reading;
        storedKeys_ = keys;
        co_return keys;
    } catch (...) {
        failure = std::current_exception();
    }
    Fimber::e(failureMessage, failure);
    co_return std::nullopt;
}

void TipsNotifier::rememberKeys(QStringList keys) {
    storedKeys_ = keys;
    // Nobody waits for the write: a failure is logged by the store.
    storage_.scheduleWrite(std::move(keys));
}

QCoro::Task<TipsWriteOutcome> TipsNotifier::hideTips(QList<ModTip> tips) {
    auto changing = changeTips(std::move(tips), true);
    TipsWriteOutcome outcome = co_await changing;
    co_return outcome;
}

QCoro::Task<TipsWriteOutcome> TipsNotifier::unhideTips(QList<ModTip> tips) {
    auto changing = changeTips(std::move(tips), false);
    TipsWriteOutcome outcome = co_await changing;
    co_return outcome;
}

QCoro::Task<TipsWriteOutcome> TipsNotifier::changeTips(QList<ModTip> tips, bool hide) {
    const LifetimeToken alive = lifetimeToken();
    auto hold = container().holdWhileRunning();
    auto locking = lock_.lock();
    const AsyncMutex::Guard guard = co_await locking;
    // Checked after the lock is taken, so a hide asked for during the first load finds the list
    // which that load made.
    if (alive.expired() || !latest_ || tips.isEmpty()) co_return TipsWriteOutcome{};
    const QList<ModTip> unique = tipsWithoutRepeats(tips);
    // The changes are worked out here, before the worker starts; just the reading and writing of
    // files runs in the background.
    auto working = runInBackground([changes = tipsFileChanges(unique), writer = writer_, hide] {
        return hide ? hideTipsInFiles(changes, writer) : unhideTipsInFiles(changes, writer);
    });
    const TipsChangeOutcome changed = co_await working;
    if (alive.expired()) co_return TipsWriteOutcome{changed.failedFiles};
    logTipsLines(changed.log);

    auto reading = readStoredKeys(hide ? QStringLiteral("Error reading deleted tips from disk. Wiping.")
                                       : QStringLiteral("Error reading deleted tips from disk"));
    const std::optional<QStringList> stored = co_await reading;
    if (alive.expired()) co_return TipsWriteOutcome{changed.failedFiles};
    QStringList keys;
    QList<ModTip> next = *latest_;
    if (hide) {
        // Without a readable store, a hide begins from no keys and the store is written with just
        // its own. Keys are added for files that failed too: those tips still show a weight other
        // than "0" there, so the re-hide pass of the next load tries them again.
        keys = stored.value_or(QStringList());
        for (const ModTip& tip : unique) {
            const QString key = tipKey(tip.modId(), tip.tipObj);
            if (!keys.contains(key)) keys.append(key);
        }
        QHash<QString, qsizetype> indexOfTip;
        // Runs backwards because insert() replaces an earlier value, which leaves the first of
        // equal tips: for positions 2 and 5 the index ends as 2.
        for (qsizetype i = next.size() - 1; i >= 0; --i) indexOfTip.insert(modTipIdentity(next[i]), i);
        for (const ModTip& tip : unique) {
            if (const auto found = indexOfTip.constFind(modTipIdentity(tip)); found != indexOfTip.cend()) {
                ModTip& item = next[*found];
                // The weight is taken from the current list, not from the tip passed in, which may
                // be older than the last change.
                item = item.withTipObj(hiddenTip(item.tipObj));
            }
        }
    } else {
        // A restore finds its tips by key, where a hide goes by text and file, so items of the
        // list that share a key are restored together.
        QSet<QString> restored;
        for (const ModTip& tip : unique) restored.insert(tipKey(tip.modId(), tip.tipObj));
        for (const QString& key : stored.value_or(QStringList())) {
            if (!restored.contains(key)) keys.append(key);
        }
        for (ModTip& item : next) {
            if (restored.contains(tipKey(item.modId(), item.tipObj))) item = item.withTipObj(restoredTip(item.tipObj));
        }
    }
    // Must come before setData(): listeners that rebuild ask getHidden(), which reads storedKeys_
    // and would otherwise answer with the old keys.
    rememberKeys(keys);
    latest_ = next;
    setData(std::move(next));
    co_return TipsWriteOutcome{changed.failedFiles};
}

QList<ModTip> TipsNotifier::getHidden(const QList<ModTip>& tips) const {
    QList<ModTip> hidden;
    // Until the store has been read or written once, no tip counts as hidden, whatever its weight.
    if (!storedKeys_ || storedKeys_->isEmpty()) return hidden;
    const QSet<QString> keys(storedKeys_->cbegin(), storedKeys_->cend());
    for (const ModTip& tip : tips) {
        // Both conditions are needed. A tip the author gave weight "0" has no stored key and is
        // not listed, nor is a stored tip whose file shows it again with another weight.
        if (tip.tipObj.freq == QStringLiteral("0") && keys.contains(tipKey(tip.modId(), tip.tipObj)))
            hidden.append(tip);
    }
    return hidden;
}
