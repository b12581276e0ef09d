#pragma once

// The game's saves as the profiles page shows them: from each save folder's descriptor.xml
// the character, the save's date and version, and the mods that were enabled when it was
// saved. Saves come from other players too: the XML reader loads no external entity, keeps
// Qt's limit on entity expansion, and every name read is shown as plain text.

#include "mod_profiles/mod_profile.h"
#include "models/version.h"
#include "utils/state/provider_container.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

struct SaveFileMod {
    QString id;
    QString name;
    Version version;

    ShallowModVariant toShallowModVariant() const;
    bool operator==(const SaveFileMod&) const = default;
};

struct SaveFile {
    // The save folder's name.
    QString id;
    QString directory;
    QString characterName;
    qint64 characterLevel = 0;
    QString portrait;
    QString saveFileVersion;
    QDateTime saveDate;
    // The save's enabled mods, in the order the save lists them.
    QList<SaveFileMod> mods;
    // The in-game date, milliseconds since the epoch.
    qint64 gameTimestamp = 0;

    bool operator==(const SaveFile&) const = default;
};

// "yyyy-MM-dd HH:mm:ss.S…" in UTC (any number of digits after the point; " UTC" anywhere is
// dropped first); none when the text does not match.
std::optional<QDateTime> parseSaveDate(const QString& text);

class SaveFileNotifier final : public AsyncNotifier<QList<SaveFile>> {
public:
    // Follows the game and saves folders; reading them again: invalidate the provider.
    QCoro::Task<QList<SaveFile>> build(Ref& ref) override;

    // The saves of the folders whose name begins with "save" (case-sensitive) directly in
    // the saves folder, in listing order, read at the same time off the UI thread. A save
    // that cannot be read is left out with a warning; without a game folder, saves folder or
    // an existing saves folder the list is empty.
    static QCoro::Task<QList<SaveFile>> readAllSaves(std::optional<QString> gameFolder, std::optional<QString> savesFolder);
    // One save from its folder. Throws when descriptor.xml cannot be read or is no XML;
    // missing values take their defaults.
    static SaveFile readSave(const QString& saveFolder);
};

extern const AsyncNotifierProvider<SaveFileNotifier> saveFileProvider;
