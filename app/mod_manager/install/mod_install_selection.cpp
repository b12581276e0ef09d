/*
 * Keeps the selection dialog's state as indices into a fixed list of choices, and builds texts for
 * that dialog and the error dialog. The constructor makes the first selection; toggle and
 * toggleReplaceAll change it later. Both drop the other choices of a zuliId before adding one,
 * which keeps the selection to one choice per zuliId. Groups, conflicts, check box state and texts
 * are worked out anew on each call, so nothing cached can go stale.
 */
#include "mod_manager/install/mod_install_selection.h"

#include "l10n/app_localizations.h"

#include <QFileInfo>

// For choices A, A, B where B has an existing variant, index 0 alone is selected: 1 repeats A and
// 2 is a conflict.
ModInstallSelection::ModInstallSelection(QList<ModInstallChoiceInfo> choices) : choices_(std::move(choices)) {
    QStringList taken;
    for (int i = 0; i < choices_.size(); ++i) {
        if (choices_[i].hasExistingVariant || taken.contains(choices_[i].zuliId)) continue;
        taken.append(choices_[i].zuliId);
        selected_.append(i);
    }
}

QList<QList<int>> ModInstallSelection::choiceGroups() const {
    QList<QList<int>> groups;
    QStringList keys;
    for (int i = 0; i < choices_.size(); ++i) {
        const qsizetype at = keys.indexOf(choices_[i].zuliId);
        if (at < 0) {
            keys.append(choices_[i].zuliId);
            groups.append(QList<int>{i});
        } else {
            groups[at].append(i);
        }
    }
    return groups;
}

QList<int> ModInstallSelection::conflictIndices() const {
    QList<int> indices;
    for (int i = 0; i < choices_.size(); ++i) {
        if (choices_[i].hasExistingVariant) indices.append(i);
    }
    return indices;
}

std::optional<bool> ModInstallSelection::replaceAllValue() const {
    const QList<int> conflicts = conflictIndices();
    int selectedConflicts = 0;
    for (int index : conflicts) selectedConflicts += isSelected(index) ? 1 : 0;
    // This test has to come first: with no conflicts, 0 of 0 selected would otherwise read as
    // true. With three conflicts of different zuliIds, 0 selected gives false, 2 none and 3 true.
    if (conflicts.isEmpty() || selectedConflicts == 0) return false;
    if (selectedConflicts == conflicts.size()) return true;
    return std::nullopt;
}

void ModInstallSelection::removeSameZuliId(int index) {
    const QString zuliId = zuliIdAt(index);
    selected_.removeIf([&](int other) { return zuliIdAt(other) == zuliId; });
}

void ModInstallSelection::toggle(int index, bool on) {
    if (on) {
        // Drops index itself too, so switching on a selected choice moves it to the end instead of
        // listing it twice.
        removeSameZuliId(index);
        selected_.append(index);
    } else {
        selected_.removeAll(index);
    }
}

void ModInstallSelection::toggleReplaceAll() {
    const QList<int> conflicts = conflictIndices();
    bool allSelected = true;
    for (int index : conflicts) allSelected = allSelected && isSelected(index);
    if (allSelected) {
        for (int index : conflicts) selected_.removeAll(index);
        return;
    }
    for (int index : conflicts) {
        removeSameZuliId(index);
        selected_.append(index);
    }
}

QString ModInstallSelection::title(int invalidItemCount) const {
    if (!choices_.isEmpty() || invalidItemCount == 0) {
        // Counts groups, not choices, since a group can yield one mod at most.
        return appText("install.select.title"_msg).arg(selected_.size()).arg(choiceGroups().size());
    }
    return invalidItemCount == 1 ? appText("install.select.titleOneFailed"_msg)
                                 : appText("install.select.titleManyFailed"_msg);
}

QString ModInstallSelection::installButtonText() const {
    return selected_.isEmpty() ? appText("install.select.noneSelected"_msg)
                               : appText("install.select.installButton"_msg).arg(selected_.size());
}

QString firstSentence(const std::optional<QString>& description) {
    if (!description) return {};
    qsizetype end = description->size();
    for (const QChar stop : {QChar(u'\n'), QChar(u'.')}) {
        const qsizetype at = description->indexOf(stop);
        // The earlier of the two stops wins: "Adds ships.\nMore" is cut at the dot, index 10.
        if (at >= 0 && at < end) end = at;
    }
    return description->left(end);
}

QString failureHeading(const ModInstallFailure& failure) {
    if (!failure.modInfo) return QFileInfo(failure.sourceFileEntity).fileName();
    QString heading = failure.modInfo->name.value_or(failure.modInfo->id);
    if (failure.modInfo->version) heading += u' ' + failure.modInfo->version->toString();
    return heading;
}

QString errorDialogIntro(int failureCount) {
    return failureCount == 1 ? appText("install.error.introOne"_msg) : appText("install.error.introMany"_msg);
}
