#pragma once

// Importing new portraits into the companion mod: each chosen image is checked (square, 128 to
// 256 pixels a side), copied under "graphics/portraits/imported" with a free name, and listed
// by gender in the companion mod's portraits faction file, which the game reads. The dialogs
// that ask for the genders and show the outcome are the page's; this is what they run.

#include <QList>
#include <QString>

#include <optional>

namespace PortraitImport {

// The faction files the game reads know only these two.
enum class ImportGender { male, female };

struct Validation {
    bool valid = false;
    // In the active language; empty when valid.
    QString message;
};

struct PendingImport {
    QString fileName;
    QString path;
    std::optional<ImportGender> gender;
};

struct ImportResult {
    QString fileName;
    bool success = false;
    QString destination;
    QString message;
};

struct ImportedPortrait {
    // Relative to the companion mod's folder, with "/".
    QString relativePath;
    ImportGender gender = ImportGender::male;
};

inline constexpr const char* factionFileName = "halyx-companion-portraits.faction";

// Decodes the image's header; every format goes through the image decoder.
Validation validatePortraitImage(const QString& path);

// `name` in `folder`, or the first of "<base>_1.<ext>", "<base>_2.<ext>", … that is free.
QString uniqueDestinationFile(const QString& folder, const QString& name);

// Copies each pending import (validated, with its gender) into the companion mod's folder,
// one after another; a failed copy is that file's result and the others go on. The faction
// file then lists the copied ones. Throws when the faction file cannot be updated (the
// copied images stay).
QList<ImportResult> importPortraits(const QString& companionFolder, const QList<PendingImport>& imports);

// Adds the portraits to the faction file's gender lists, keeping every other key of an
// existing file. The file is read leniently; one that still cannot be read, or whose lists are
// of the wrong kind, is left as it is and the update throws, so earlier imports are never
// dropped.
void updateCompanionModFactionFile(const QString& companionFolder, const QList<ImportedPortrait>& portraits);

}  // namespace PortraitImport
