/*
 * Builds the folder deletion dialog over made-up data: three folders of one mod, two of them with
 * the same version, and the companion mod. The dialog is returned unopened and without a parent,
 * so the caller must give it an owner and show it.
 */
#include "gallery_sections.h"

#include "widgets/mod_controls/ui/delete_mod_folders_dialog.h"

#include <QDialog>

namespace {

// The last argument goes straight into hasNonBrickedModInfo; of the four variants, only the
// 0.11.2b folder gets true.
ModVariant galleryVariant(const QString& id, const QString& name, const QString& version, const QString& folder,
                          bool active) {
    ModVariant variant;
    variant.modInfo.id = id;
    variant.modInfo.name = name;
    variant.modInfo.version = Version::parse(version);
    variant.modFolder = QStringLiteral("/home/player/Starsector/mods/") + folder;
    variant.hasNonBrickedModInfo = active;
    return variant;
}

}  // namespace

QDialog* buildDeleteModFoldersDialog() {
    const QList<ModVariant> variants{
        galleryVariant(QStringLiteral("nexerelin"), QStringLiteral("Nexerelin"), QStringLiteral("0.11.2b"),
                       QStringLiteral("Nexerelin-0.11.2b"), true),
        galleryVariant(QStringLiteral("nexerelin"), QStringLiteral("Nexerelin"), QStringLiteral("0.11.1"),
                       QStringLiteral("Nexerelin-0.11.1"), false),
        galleryVariant(QStringLiteral("nexerelin"), QStringLiteral("Nexerelin"), QStringLiteral("0.11.1"),
                       QStringLiteral("Nexerelin-0.11.1 (copy)"), false),
        galleryVariant(QString::fromLatin1(DeleteModFoldersDialog::companionModId), QStringLiteral("Halyx Companion"),
                       QStringLiteral("1.4.0"), QStringLiteral("Halyx-Companion"), false),
    };
    // The split goes by position: the first three variants belong to nexerelin, the rest to the
    // companion. A variant added to the list above must keep that order, or these numbers must
    // change.
    const QList<Mod> mods{Mod(QStringLiteral("nexerelin"), true, variants.mid(0, 3)),
                          Mod(QString::fromLatin1(DeleteModFoldersDialog::companionModId), false, variants.mid(3))};
    auto* dialog = new DeleteModFoldersDialog(variants, mods);
    dialog->resize(560, 420);
    return dialog;
}
