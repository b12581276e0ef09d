#pragma once

// The mod profiles page: on the left the player's profiles (a card to create or import one,
// then one card per profile, most recently changed first), in the middle the game's saves as
// cards, on the right the audit log of mod changes. Every change goes through the profile
// manager; the page keeps nothing but the new profile's name as typed.

#include "mod_profiles/mod_profile.h"
#include "mod_profiles/shared_mod_list.h"
#include "utils/state/provider_container.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

#include <qcoro/qcorotask.h>

class AdaptiveGridView;
class ModProfileCard;
class QLineEdit;
class QVBoxLayout;

// The first free name among "<name>", "<name> (Copy)", "<name> (Copy 2)", … against the
// stored profiles' names (exact comparison).
QString generateUniqueProfileName(const QString& name, const QList<ModProfile>& profiles);

// The profiles in the grid's order: by modification date, most recent first; those without
// one after all others, in stored order.
QList<ModProfile> profilesByModification(const QList<ModProfile>& profiles);

class ModProfilePage final : public QWidget {
    Q_OBJECT

public:
    // The fallback name of a shared list without a header, and the name of a list without one.
    static constexpr const char* sharedListFallbackName = "Shared Mod List";
    static constexpr const char* importedProfileName = "Imported Profile";

    // The audit log's column, which the shell gives (it is the mods page's); none leaves it out.
    using AuditColumnFactory = std::function<QWidget*(QWidget* parent)>;

    explicit ModProfilePage(ProviderContainer& container, AuditColumnFactory auditColumn = {},
                            QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ModProfilePage)

    // Creates a profile of the enabled mods named as typed (nothing for an empty field), not
    // active, and clears the field.
    void submitNewProfile();
    // Reads a shared mod list from the clipboard into a profile, asking first when a stored
    // profile has its id or name. False when nothing usable was found or the import failed
    // (the caller then shows the help dialog); true after a cancelled conflict too.
    QCoro::Task<bool> importModProfileFromClipboard();
    // The Import button: the import, then the help dialog when it gave false.
    QCoro::Task<> importPressed();

    QLineEdit* nameField() const { return nameField_; }
    // The profile cards and the save cards shown now, in order.
    QList<ModProfileCard*> profileCards() const;
    QList<ModProfileCard*> saveCards() const;

private:
    void rebuildProfiles();
    void rebuildSaves();
    QWidget* buildNewProfileCard();
    void showInfoDialog();

    ProviderContainer& container_;
    QString typedName_;
    QVBoxLayout* profilesBody_ = nullptr;
    QWidget* profilesContent_ = nullptr;
    QVBoxLayout* savesBody_ = nullptr;
    QWidget* savesContent_ = nullptr;
    QLineEdit* nameField_ = nullptr;
};

// The dialog shown when an imported list meets a stored profile of the same id or name, with
// the mods whose versions differ; the answer is one of the enum's values, or none when it was
// closed otherwise.
enum class ProfileImportConflictAnswer { cancel, importAsCopy, overwrite };
QDialog* createProfileImportConflictDialog(QWidget* parent, const QString& importName, const ModProfile& existing,
                                           bool isIdMatch, const SharedModList& imported);
