#include "models/mods_folder_watcher.h"

#include "utils/logging.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

ModsFolderWatch::ModsFolderWatch(const QString& modsFolder, Callback onChanged)
    : folder_(QDir(modsFolder).absolutePath()),
      onChanged_(std::move(onChanged)),
      watcher_(std::make_unique<QFileSystemWatcher>()) {
    entries_ = listing();
    if (!watcher_->addPath(folder_)) {
        Fimber::w(QStringLiteral("Error watching mods folder: cannot watch ") + folder_ + QLatin1Char('.'));
        return;
    }
    QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, watcher_.get(),
                     [this](const QString&) { folderChanged(); });
}

ModsFolderWatch::~ModsFolderWatch() {
    // The watch may end from inside its own report; the watcher goes once that is over.
    QObject::disconnect(watcher_.get(), nullptr, nullptr, nullptr);
    watcher_.release()->deleteLater();
}

QHash<QString, ModsFolderWatch::Stamp> ModsFolderWatch::listing() const {
    QHash<QString, Stamp> entries;
    const QFileInfoList infos =
        QDir(folder_).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    entries.reserve(infos.size());
    for (const QFileInfo& info : infos) entries.insert(info.fileName(), Stamp{info.lastModified(), info.size()});
    return entries;
}

void ModsFolderWatch::folderChanged() {
    if (!QFileInfo::exists(folder_)) {
        Fimber::w(QStringLiteral("Error watching mods folder: ") + folder_ + QStringLiteral(" no longer exists."));
    }
    QHash<QString, Stamp> current = listing();
    QStringList changed;
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it) {
        const auto now = current.constFind(it.key());
        if (now == current.cend() || !(now.value() == it.value())) changed.append(it.key());
    }
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        if (!entries_.contains(it.key())) changed.append(it.key());
    }
    entries_ = std::move(current);
    std::sort(changed.begin(), changed.end());
    // The callback may end this watch; keep what it needs.
    const QString folder = folder_;
    const Callback onChanged = onChanged_;
    for (const QString& name : changed) onChanged(QStringList{folder + QLatin1Char('/') + name});
}

std::unique_ptr<ModsFolderWatch> addModsFolderFileWatcher(const QString& modsFolder,
                                                          ModsFolderWatch::Callback onChanged) {
    return std::make_unique<ModsFolderWatch>(modsFolder, std::move(onChanged));
}
