#pragma once

#include "mod_manager/install/batch_entry.h"

#include <QList>
#include <QString>

#include <exception>
#include <optional>

// What the installation dialogs show and decide, without any widget: the choices of the
// selection dialog with the rules of its selection, and the failures of the error dialog.

// One selectable mod; `value` is what the dialog answers when it is selected.
template <class T>
struct ModInstallChoice {
    ExtractedModInfo mod;
    std::optional<ModVariant> existingVariant;
    T value;
};

// A source that could not be installed.
struct InvalidInstallItem {
    QString name;
    std::optional<QString> errorMessage;
};

// One mod whose installation failed, as the error dialog lists it.
struct ModInstallFailure {
    QString destinationFolder;
    std::exception_ptr err;
    std::optional<ModInfo> modInfo;
    QString sourceFileEntity;
    std::optional<StackTrace> st;
};

// What the selection dialog needs to know of a choice.
struct ModInstallChoiceInfo {
    QString zuliId;
    bool hasExistingVariant = false;
};

template <class T>
QList<ModInstallChoiceInfo> choiceInfos(const QList<ModInstallChoice<T>>& choices) {
    QList<ModInstallChoiceInfo> infos;
    for (const auto& choice : choices) {
        infos.append(
            {createZuliId(choice.mod.modInfo.id, choice.mod.modInfo.version), choice.existingVariant.has_value()});
    }
    return infos;
}

// The selection of the dialog: indices into the choices, in the order they were selected.
// Choices of the same id and version exclude each other.
class ModInstallSelection {
public:
    // Starts with every choice that is not installed in that version, once per id and version.
    explicit ModInstallSelection(QList<ModInstallChoiceInfo> choices);

    const QList<int>& selectedIndices() const { return selected_; }
    bool isSelected(int index) const { return selected_.contains(index); }
    // Groups of indices with the same zuliId, in order of their first member.
    QList<QList<int>> choiceGroups() const;
    // Choices that are installed in that version already.
    QList<int> conflictIndices() const;
    // Off, on, or none (undecided) for the "replace all" check box.
    std::optional<bool> replaceAllValue() const;

    void toggle(int index, bool on);
    void toggleReplaceAll();

    // "Install <selected> of <groups> mods", or the texts for sources that all failed.
    QString title(int invalidItemCount) const;
    // "Install <n> mods", or "No mods selected" (then the button is disabled).
    QString installButtonText() const;

private:
    QString zuliIdAt(int index) const { return choices_[index].zuliId; }
    void removeSameZuliId(int index);

    QList<ModInstallChoiceInfo> choices_;
    QList<int> selected_;
};

// The description's first sentence: up to, not including, its first "\n" or ".".
QString firstSentence(const std::optional<QString>& description);

// How the error dialog names a failed mod: its name, else its id, and its version when known.
QString failureHeading(const ModInstallFailure& failure);
// The error dialog's heading text for this many failures.
QString errorDialogIntro(int failureCount);
