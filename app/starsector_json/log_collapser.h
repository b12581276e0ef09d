#pragma once

#include <QHash>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

struct LogCollapserFlushOptions {
    bool asInfo = false;                        // info instead of warning
    QString noun = QStringLiteral("issue");     // the word for one problem
};

// Gathers the problems met during one long operation (a merge, a cache rebuild) and logs
// them as one report, so a mod with a thousand broken rows costs one log entry, not a
// thousand. Serves one run of an operation and is then dropped.
class LogCollapser {
public:
    // Counts one more occurrence of `message`; returns its count so far. A message keeps
    // the position of its first occurrence.
    int add(const QString& message);

    // Counts every message of `other` as often as it did, as if added here after the rest (work
    // split over threads, each part with a collapser of its own).
    void addAll(const LogCollapser& other);

    // Logs the report "<label>: <total> <noun>(s)." with one line per message (at most 30),
    // unless the same report is among the last 8 logged under this label. Does nothing when
    // nothing was added; the counts are kept. Returns the report when it was logged.
    std::optional<QString> flush(const QString& label, const LogCollapserFlushOptions& options = {}) const;

    const std::vector<std::pair<QString, int>>& counts() const { return counts_; }

private:
    std::vector<std::pair<QString, int>> counts_;
    QHash<QString, qsizetype> indexByMessage_;
};
