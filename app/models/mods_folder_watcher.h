#pragma once

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// A watch on the mods folder itself (not its subfolders). The system reports only that the
// folder changed, so each report is compared with the previous listing: every entry created,
// deleted or modified is passed to the callback on its own, as a one-element list holding its
// path. A renamed entry shows as the deletion of its old name and the creation of its new one.
// Ends when destroyed.
class ModsFolderWatch {
public:
    using Callback = std::function<void(const QStringList& changedFiles)>;

    ModsFolderWatch(const QString& modsFolder, Callback onChanged);
    ~ModsFolderWatch();
    ModsFolderWatch(const ModsFolderWatch&) = delete;
    ModsFolderWatch& operator=(const ModsFolderWatch&) = delete;

    const QString& folder() const { return folder_; }

private:
    struct Stamp {
        QDateTime modified;
        qint64 size = 0;
        bool operator==(const Stamp&) const = default;
    };
    QHash<QString, Stamp> listing() const;
    void folderChanged();

    QString folder_;
    Callback onChanged_;
    QHash<QString, Stamp> entries_;
    std::unique_ptr<QFileSystemWatcher> watcher_;
};

// Starts watching the mods folder; a folder that cannot be watched is logged as a warning
// ("Error watching mods folder: ...").
std::unique_ptr<ModsFolderWatch> addModsFolderFileWatcher(const QString& modsFolder,
                                                          ModsFolderWatch::Callback onChanged);
