/*
 * Counts repeated messages and turns the counts into one logged report. `counts_` keeps messages
 * in order of first occurrence and `indexByMessage_` maps each to its place there; both grow
 * together and nothing is removed, so the places stay valid. flush builds its text from the
 * counts, then checks it against reports logged earlier under the same label.
 */
#include "starsector_json/log_collapser.h"

#include "utils/logging.h"

#include <QStringList>

namespace {

constexpr qsizetype kMaxListedMessages = 30;
constexpr qsizetype kRecentReportsPerLabel = 8;

// Per label, the latest reports logged, newest first. Per thread, like the pools.
QHash<QString, QStringList>& recentByLabel() {
    // Each thread has its own history, so no lock is needed, but a report logged on one thread is
    // not recognised on another.
    thread_local QHash<QString, QStringList> recent;
    return recent;
}

}  // namespace

int LogCollapser::add(const QString& message) {
    const auto found = indexByMessage_.constFind(message);
    if (found != indexByMessage_.cend()) return ++counts_[*found].second;
    indexByMessage_.insert(message, qsizetype(counts_.size()));
    counts_.emplace_back(message, 1);
    return 1;
}

void LogCollapser::addAll(const LogCollapser& other) {
    for (const auto& [message, count] : other.counts_) {
        const auto found = indexByMessage_.constFind(message);
        if (found != indexByMessage_.cend()) {
            counts_[*found].second += count;
        } else {
            indexByMessage_.insert(message, qsizetype(counts_.size()));
            counts_.emplace_back(message, count);
        }
    }
}

std::optional<QString> LogCollapser::flush(const QString& label, const LogCollapserFlushOptions& options) const {
    if (counts_.empty()) return std::nullopt;

    qint64 total = 0;
    for (const auto& entry : counts_) total += entry.second;
    QString report = label + QStringLiteral(": ") + QString::number(total) + QLatin1Char(' ') + options.noun +
                     (total == 1 ? QString() : QStringLiteral("s")) + QLatin1Char('.');
    const qsizetype listed = std::min<qsizetype>(qsizetype(counts_.size()), kMaxListedMessages);
    for (qsizetype i = 0; i < listed; ++i) {
        const auto& [message, count] = counts_[i];
        report += QStringLiteral("\n  \u2022 ");
        if (count > 1) report += QStringLiteral("(x") + QString::number(count) + QStringLiteral(") ");
        report += message;
    }
    if (qsizetype(counts_.size()) > kMaxListedMessages) {
        // Counts the distinct messages left out, not their occurrences: 32 messages give 30 lines
        // and "2 more".
        report += QStringLiteral("\n  \u2026and ") + QString::number(qsizetype(counts_.size()) - kMaxListedMessages) +
                  QStringLiteral(" more.");
    }

    QStringList& recent = recentByLabel()[label];
    // The whole text is compared, so one changed count makes a new report. A repeat is not moved
    // to the front.
    if (recent.contains(report)) return std::nullopt;
    recent.prepend(report);
    if (recent.size() > kRecentReportsPerLabel) recent.removeLast();

    if (options.asInfo) {
        Fimber::i(report);
    } else {
        Fimber::w(report);
    }
    return report;
}
