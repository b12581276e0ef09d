#pragma once

// One mod profile, or one save game, on the mod profiles page. A profile card renames,
// duplicates, copies, deletes and activates its profile; a save card shows the save's
// character and opens its folder, copies its mod list or turns it into a profile. Both list
// their mods and mark the entries whose mod or version is not installed.

#include "mod_profiles/mod_profile.h"
#include "mod_profiles/mod_profile_manager.h"
#include "mod_profiles/save_file.h"
#include "utils/state/provider_container.h"

#include <QFrame>
#include <QHash>
#include <QList>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class ModProfileCard final : public QFrame {
    Q_OBJECT

public:
    // A profile, with the page's ordered list of all profiles (a card cannot delete the last).
    ModProfileCard(ProviderContainer& container, ModProfile profile, QList<ModProfile> allProfiles,
                   bool initiallyExpanded = false, QWidget* parent = nullptr);
    // A save game.
    ModProfileCard(ProviderContainer& container, SaveFile save, bool initiallyExpanded = false, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ModProfileCard)

    bool isSave() const { return save_.has_value(); }
    // The settings name this profile as active; never for a save.
    bool isActive() const;
    bool isRenaming() const { return renaming_; }
    // The profile's entries, or the save's mods as entries, in stored order.
    QList<ShallowModVariant> entries() const;
    // The entries' changes against what is installed, by mod id.
    const QHash<QString, ModChange>& changes() const { return changes_; }
    // Compares the entries with the installed mods again (after the first frame and whenever
    // the mods change).
    void recomputeChanges();

    // The card's controls, for the page's tests.
    QPushButton* enableButton() const { return enableButton_; }
    QToolButton* deleteButton() const { return deleteButton_; }
    QLabel* portrait() const { return portrait_; }

    // The file a save's portrait is shown from: the first candidate folder (the game core,
    // then each mod's first enabled or highest variant) that has the portrait path, replaced
    // by the user's portrait replacement when one is stored; none when no folder has it. The
    // replacement is looked up by the file's content, read off the user-interface thread.
    static QCoro::Task<std::optional<QString>> resolvePortrait(ProviderContainer& container, SaveFile save);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ModProfileCard(ProviderContainer& container, std::optional<ModProfile> profile, QList<ModProfile> allProfiles,
                   std::optional<SaveFile> save, bool initiallyExpanded, QWidget* parent);
    void rebuild();
    QWidget* buildTopRow();
    QWidget* buildInfo();
    QWidget* buildActions();
    QWidget* buildEntries();
    void startRename();
    void submitRename();
    void confirmDelete();
    void refreshEnableButton();
    QCoro::Task<> refreshPortrait();

    ProviderContainer& container_;
    std::optional<ModProfile> profile_;
    QList<ModProfile> allProfiles_;
    std::optional<SaveFile> save_;
    bool expanded_;
    bool renaming_ = false;
    bool portraitFullSize_ = false;
    QHash<QString, ModChange> changes_;
    // The save's portrait file once resolved; none before and when no folder has it.
    std::optional<QString> portraitFile_;

    QVBoxLayout* layout_ = nullptr;
    QWidget* content_ = nullptr;
    QLineEdit* renameField_ = nullptr;
    QPushButton* enableButton_ = nullptr;
    QToolButton* deleteButton_ = nullptr;
    QLabel* portrait_ = nullptr;
};
