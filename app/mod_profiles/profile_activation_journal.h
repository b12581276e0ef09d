#pragma once

// The note an activation of a profile keeps beside the profiles store while it changes the
// mods: which profile, which one was active before and every step it is about to take. It
// exists only while an activation runs, so one found at start tells that the last activation
// was cut off (the process killed, the machine off) and the mods are part one profile, part
// the other. Its steps are enough to go back; its profile is enough to finish.

#include "utils/json.h"

#include <QList>
#include <QString>

#include <optional>

struct ProfileActivationStep {
    QString modId;
    // The step's kind, as modChangeTypeName gives it.
    QString changeType;
    // The variant (zuliId) enabled before the step; none: the mod was not enabled.
    std::optional<QString> fromVariantId;
    // The variant the step enables; none: the step disables the mod.
    std::optional<QString> toVariantId;

    bool operator==(const ProfileActivationStep&) const = default;
};

struct ProfileActivationJournal {
    QString profileId;
    QString profileName;
    // The profile active before, restored when the user goes back.
    std::optional<QString> previousProfileId;
    QList<ProfileActivationStep> steps;

    // Throws RecordMappingException when a field is missing or of the wrong kind.
    static ProfileActivationJournal fromJson(const Json& json);
    bool operator==(const ProfileActivationJournal&) const = default;
};

Json toJson(const ProfileActivationJournal& journal);

// "halyx_mod_profiles-v2.activation.json" in the folder of the profiles store.
QString profileActivationJournalFile(const QString& storeFolder);

// Writes the journal in one step (atomic write). Throws FileSystemException.
void writeProfileActivationJournal(const QString& file, const ProfileActivationJournal& journal);

// The journal in the file; none when there is no file. A file that cannot be read or
// understood is logged and removed, so a damaged journal never stops a start.
std::optional<ProfileActivationJournal> readProfileActivationJournal(const QString& file);

// Removes the journal; a failure is logged. True when no journal is left.
bool removeProfileActivationJournal(const QString& file);
