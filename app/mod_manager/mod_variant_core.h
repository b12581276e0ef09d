#pragma once

// The renames of a mod variant's marker file: "mod_info.json" while the variant is active,
// "mod_info.json.disabled" (the only disabled name Halyx writes) while it is not. The other
// disabled names are recognised and restored too.

#include "models/mod_variant.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class ModVariantCore {
public:
    static constexpr const char* activeMarker = "mod_info.json";
    static constexpr const char* disabledMarker = "mod_info.json.disabled";
    // The disabled forms, in the order they are tried when restoring.
    static constexpr std::array<const char*, 3> disabledMarkers{"mod_info.json.disabled",
                                                                "mod_info.json.disabled-by-Halyx",
                                                                "mod_info.json.disabled-by-ZULI"};

    // One planned rename of a marker file; `label` names the variant in the log.
    struct MarkerRename {
        QString from;
        QString to;
        QString label;
    };

    virtual ~ModVariantCore() = default;

    // Renames the folder's mod_info.json to mod_info.json.disabled; does nothing (and says so)
    // when there is none. Never replaces an existing file: a disabled marker already in the
    // way makes it throw FileSystemException, as does a failed rename.
    void brickModInfoFile(const QString& modFolder, const QString& zuliId);
    // Renames the first writable disabled form back to mod_info.json, unless the variant's
    // marker is in place (by its last scan or on disk) or no disabled form is writable.
    void unbrickModInfoFile(const ModVariant& variant);

    // The folder's mod_info.json exists now.
    static bool hasActiveMarker(const QString& modFolder);
    // The first disabled form in the folder that is writable, tried in order; none when none is.
    static std::optional<QString> firstWritableDisabledMarker(const QString& modFolder);

    // Applies the renames in order. When one fails, those already made are undone (newest
    // first) and the failure is thrown, so the folders are as they were.
    void applyRenames(const QList<MarkerRename>& renames);
    // Undoes renames that were applied, newest first. A rename that cannot be undone is logged
    // and the others are still undone.
    void rollBackRenames(const QList<MarkerRename>& applied);

protected:
    // Moves `from` to `to` in place, never over an existing file. Throws FileSystemException.
    virtual void renameFile(const QString& from, const QString& to);
};
