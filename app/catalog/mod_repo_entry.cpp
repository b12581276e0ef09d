#include "catalog/mod_repo_entry.h"

QString modSourceName(ModSource source) {
    switch (source) {
    case ModSource::Index: return QStringLiteral("Index");
    case ModSource::ModdingSubforum: return QStringLiteral("ModdingSubforum");
    case ModSource::Discord: return QStringLiteral("Discord");
    case ModSource::NexusMods: return QStringLiteral("NexusMods");
    }
    return {};
}

QString toString(ModSource source) { return QStringLiteral("ModSource.") + modSourceName(source); }

std::optional<QString> ModRepoEntry::getBestWebsiteUrl() const {
    const QMap<ModUrlType, QString> all = getUrls();
    for (const ModUrlType type : {ModUrlType::Forum, ModUrlType::NexusMods}) {
        const QString address = all.value(type);
        if (!address.isEmpty()) return address;
    }
    return std::nullopt;
}
