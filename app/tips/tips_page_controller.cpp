/*
 * Holds the state of the tips page: options, search text, selection, and the filtered and sorted
 * list. build() runs again when the tips or the mods change and starts from current_, so what the
 * user set survives; each setter therefore stores its new state in current_ as well as in
 * setState(). Changes that affect the filter go through update(), which works out the visible tips
 * anew. Hiding and restoring are handed to the tips notifier, whose new list comes back through
 * build(), while failed files come back through reportOutcome().
 */
#include "tips/tips_page_controller.h"

#include "halyx/app_state.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/mod_state.h"
#include "utils/logging.h"

#include <QHash>

#include <algorithm>

namespace {

// A missing or null value is quietly off. A value of another type, such as the number 1, is off as
// well but leaves a warning.
bool tipsOptionFlag(const Json& json, const char* key) {
    const auto found = json.find(key);
    if (found == json.end() || found->is_null()) return false;
    if (found->is_boolean()) return found->get<bool>();
    Fimber::w(QStringLiteral("tipsPageState.") + QLatin1String(key) + QStringLiteral(" is not true or false: ") +
              fromStd(found->dump()) + QStringLiteral("; it stays off."));
    return false;
}

}  // namespace

QString TipsPageStatePersisted::toString() const {
    return QStringLiteral("TipsPageStatePersisted(onlyEnabledMods: ") + (onlyEnabledMods ? "true" : "false") +
           QStringLiteral(", showHidden: ") + (showHidden ? "true" : "false") + QStringLiteral(", grouping: ") +
           enumText(grouping) + QLatin1Char(')');
}

// The fields are decoded one by one, so a bad value falls back to its own default and the others
// are kept.
TipsPageStatePersisted TipsPageStatePersisted::fromJson(const Json& json) {
    TipsPageStatePersisted persisted;
    if (!json.is_object()) {
        Fimber::w(QStringLiteral("tipsPageState is not an object; the tips page starts with its defaults."));
        return persisted;
    }
    persisted.onlyEnabledMods = tipsOptionFlag(json, "onlyEnabledMods");
    persisted.showHidden = tipsOptionFlag(json, "showHidden");
    if (const auto found = json.find("grouping"); found != json.end() && !found->is_null()) {
        if (const std::optional<TipsGrouping> grouping = tryDecodeEnum<TipsGrouping>(*found)) {
            persisted.grouping = *grouping;
        } else {
            Fimber::w(QStringLiteral("tipsPageState.grouping names no grouping: ") + fromStd(found->dump()) +
                      QStringLiteral("; the tips are not grouped."));
        }
    }
    return persisted;
}

// The names must stay those that fromJson() looks up; a renamed one would read as missing and fall
// back to its default.
Json toJson(const TipsPageStatePersisted& persisted) {
    Json json = Json::object();
    json["onlyEnabledMods"] = persisted.onlyEnabledMods;
    json["showHidden"] = persisted.showHidden;
    json["grouping"] = encodeEnum(persisted.grouping);
    return json;
}

TipsPageStatePersisted tipsPageOptionsOf(const std::optional<Json>& stored) {
    return stored ? TipsPageStatePersisted::fromJson(*stored) : TipsPageStatePersisted{};
}

bool TipsPageState::operator==(const TipsPageState& other) const {
    // Position counts, so the same tips in another order are a different list. Without the weight,
    // the lists before and after a hide would compare equal. The variants are compared by number
    // alone.
    const auto sameInEveryField = [](const QList<ModTip>& a, const QList<ModTip>& b) {
        if (a.size() != b.size()) return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            // A tip is equal by text and file; its weight is what hiding changes.
            if (a[i] != b[i] || a[i].tipObj.freq != b[i].tipObj.freq || a[i].variants.size() != b[i].variants.size()) {
                return false;
            }
        }
        return true;
    };
    return persisted == other.persisted && sameInEveryField(allTips, other.allTips) &&
           sameInEveryField(visibleTips, other.visibleTips) && hiddenTips == other.hiddenTips &&
           selectedTips == other.selectedTips && searchQuery == other.searchQuery && isLoading == other.isLoading &&
           errorMessage == other.errorMessage && failedFiles == other.failedFiles;
}

TipsPageState TipsPageController::build(Ref& ref) {
    const AsyncValue<QList<ModTip>>& tips = ref.watch(AppState::tipsProvider);
    const QList<Mod>& mods = ref.watch(ModState::mods);
    TipsPageState state;
    if (current_) {
        state = *current_;
    } else {
        // Settings are used for the first build alone; later ones take the options from current_.
        // They are read and not watched, so saving an option does not cause another build.
        state.persisted = tipsPageOptionsOf(ref.read(appSettings).tipsPageState);
    }
    state.allTips = tips.hasValue() ? *tips.valueOrNull() : QList<ModTip>();
    // The stored keys are not watched. The notifier updates them before it publishes its list, so
    // they match the tips that caused this build. They must be set before visibleTipsOf() below,
    // which asks isHidden().
    state.hiddenTips = ref.notifier(AppState::tipsProvider).getHidden(state.allTips);
    state.hiddenSet_ = QSet<ModTip>(state.hiddenTips.cbegin(), state.hiddenTips.cend());
    if (tips.hasError()) {
        const LoggedError error(tips.errorPointer());
        Fimber::e(QStringLiteral("Error loading tips: ") + error.text(), error);
        state.errorMessage = error.text();
    } else {
        // The state was carried over from current_ and may still hold the error of an earlier
        // load.
        state.errorMessage.reset();
    }
    // Drops selected tips that are no longer in the list, for instance after a mod was removed.
    // Tips are equal by text and file, so a changed weight does not end a selection.
    const QSet<ModTip> all(state.allTips.cbegin(), state.allTips.cend());
    QSet<ModTip> selected;
    for (const ModTip& tip : state.selectedTips) {
        if (all.contains(tip)) selected.insert(tip);
    }
    state.selectedTips = std::move(selected);
    state.isLoading = tips.isLoading();
    state.visibleTips = visibleTipsOf(state, mods);
    current_ = state;
    return state;
}

QList<ModTip> TipsPageController::visibleTipsOf(const TipsPageState& state, const QList<Mod>& mods) {
    QList<ModTip> visible;
    visible.reserve(state.allTips.size());
    // The query alone is lowered here. The contains() below minds case, so a capital letter in
    // searchText would not match.
    const QString query = state.searchQuery.toLower();
    // Many tips share a variant, so the answer of isEnabled() is kept per id for the length of
    // this call.
    QHash<QString, bool> enabledByZuliId;
    // One enabled variant is enough to show a tip. A tip without variants fails this test and
    // disappears while the option is on.
    const auto anyEnabled = [&](const ModTip& tip) {
        for (const ModVariant& variant : tip.variants) {
            auto found = enabledByZuliId.constFind(variant.zuliId());
            if (found == enabledByZuliId.cend())
                found = enabledByZuliId.insert(variant.zuliId(), variant.isEnabled(mods));
            if (*found) return true;
        }
        return false;
    };
    for (const ModTip& tip : state.allTips) {
        if (state.persisted.onlyEnabledMods && !anyEnabled(tip)) continue;
        if (!state.persisted.showHidden && state.isHidden(tip)) continue;
        if (!query.isEmpty() && !tip.searchText.contains(query)) continue;
        visible.append(tip);
    }
    // Longest text first, a missing text counting as length 0. The sort is stable, so equal
    // lengths keep their load order: lengths 12, 40, 12 become 40, then the two of 12 as they
    // were.
    std::stable_sort(visible.begin(), visible.end(), [](const ModTip& a, const ModTip& b) {
        return a.tipObj.tip.value_or(QString()).size() > b.tipObj.tip.value_or(QString()).size();
    });
    return visible;
}

// The way for changes that the filter depends on. visibleTips has to be computed before the state
// is stored, or the page would show the list of the previous options.
void TipsPageController::update(TipsPageState state) {
    state.visibleTips = visibleTipsOf(state, container().read(ModState::mods));
    current_ = state;
    setState(std::move(state));
}

void TipsPageController::updatePersisted(TipsPageStatePersisted options) {
    TipsPageState state = this->state();
    state.persisted = options;
    update(std::move(state));
    // The page has changed already and does not wait for the settings. The function changes one
    // field of the settings it is given, so other settings changed meanwhile are not overwritten.
    container().notifier(appSettings).updateUnawaited([options](const Settings& settings) {
        Settings changed = settings;
        changed.tipsPageState = toJson(options);
        return changed;
    });
}

void TipsPageController::setSearchQuery(const QString& text) {
    TipsPageState state = this->state();
    if (state.searchQuery == text) return;
    state.searchQuery = text;
    update(std::move(state));
}

void TipsPageController::setSelected(const ModTip& tip, bool selected) {
    TipsPageState state = this->state();
    QSet<ModTip> next = state.selectedTips;
    if (selected) {
        next.insert(tip);
    } else {
        next.remove(tip);
    }
    state.selectedTips = std::move(next);
    // The selection plays no part in visibleTips, so the filter and sort of update() can be left
    // out.
    current_ = state;
    setState(std::move(state));
}

void TipsPageController::toggleSelectAll(const QList<ModTip>& tips) {
    TipsPageState state = this->state();
    QSet<ModTip> next = state.selectedTips;
    // One unselected tip is enough to select them all; only a fully selected list is cleared. With
    // a selected out of a and b, the first call selects both and the second removes both. Selected
    // tips outside the list stay, and an empty list changes nothing.
    const bool allSelected =
        std::all_of(tips.cbegin(), tips.cend(), [&](const ModTip& tip) { return next.contains(tip); });
    for (const ModTip& tip : tips) {
        if (allSelected) {
            next.remove(tip);
        } else {
            next.insert(tip);
        }
    }
    state.selectedTips = std::move(next);
    current_ = state;
    setState(std::move(state));
}

void TipsPageController::clearSelection(const QList<ModTip>& tips) {
    TipsPageState state = this->state();
    QSet<ModTip> next = state.selectedTips;
    for (const ModTip& tip : tips) next.remove(tip);
    state.selectedTips = std::move(next);
    current_ = state;
    setState(std::move(state));
}

QCoro::Task<> TipsPageController::reportOutcome(QCoro::Task<TipsWriteOutcome> task) {
    const LifetimeToken alive = lifetimeToken();
    auto hold = container().holdWhileRunning();
    const TipsWriteOutcome outcome = co_await task;
    if (alive.expired()) co_return;
    // The state is taken after the wait, so a search or selection made while the files were
    // written is kept. failedFiles is replaced each time, so a change without failures clears the
    // earlier names.
    TipsPageState state = this->state();
    state.failedFiles = outcome.failedFiles;
    current_ = state;
    setState(std::move(state));
}

void TipsPageController::hideTips(const QList<ModTip>& tips) {
    if (tips.isEmpty()) return;
    // The task is not awaited: the selection below is cleared at once, while the files may still
    // be being written.
    reportOutcome(container().notifier(AppState::tipsProvider).hideTips(tips));
    clearSelection(tips);
}

void TipsPageController::unhideTips(const QList<ModTip>& tips) {
    if (tips.isEmpty()) return;
    reportOutcome(container().notifier(AppState::tipsProvider).unhideTips(tips));
    clearSelection(tips);
}

void TipsPageController::toggleShowHidden() {
    TipsPageStatePersisted options = state().persisted;
    options.showHidden = !options.showHidden;
    updatePersisted(options);
}

void TipsPageController::toggleOnlyEnabledMods() {
    TipsPageStatePersisted options = state().persisted;
    options.onlyEnabledMods = !options.onlyEnabledMods;
    updatePersisted(options);
}

void TipsPageController::setGrouping(TipsGrouping grouping) {
    TipsPageStatePersisted options = state().persisted;
    options.grouping = grouping;
    updatePersisted(options);
}

void TipsPageController::refresh() { container().invalidate(AppState::tipsProvider); }

int TipsPageController::selectedHiddenCount() const {
    const TipsPageState& current = state();
    int count = 0;
    // Goes over the whole selection, including tips that the current filter keeps out of view.
    for (const ModTip& tip : current.selectedTips) {
        if (current.isHidden(tip)) ++count;
    }
    return count;
}

std::vector<std::pair<Mod, QList<ModTip>>> TipsPageController::groupVisibleTipsByMod() const {
    return groupTipsByMod(state().visibleTips, container().read(ModState::mods));
}

// Assigns a tip to the mod of its first variant. Tips without variants, or whose mod is not in the
// list, are left out. Within a group the order of the given tips remains, and a mod without tips
// gets no group.
std::vector<std::pair<Mod, QList<ModTip>>> TipsPageController::groupTipsByMod(const QList<ModTip>& tips,
                                                                              const QList<Mod>& mods) {
    QHash<QString, qsizetype> modIndex;
    for (qsizetype i = 0; i < mods.size(); ++i) modIndex.insert(mods[i].id(), i);
    std::vector<std::pair<Mod, QList<ModTip>>> groups;
    QHash<QString, std::size_t> groupIndex;
    for (const ModTip& tip : tips) {
        if (tip.variants.isEmpty()) continue;
        const QString id = tip.variants.first().modInfo.id;
        const auto mod = modIndex.constFind(id);
        if (mod == modIndex.cend()) continue;
        auto group = groupIndex.constFind(id);
        if (group == groupIndex.cend()) {
            // The index is the size before the new group is added, so the insert must come first.
            group = groupIndex.insert(id, groups.size());
            groups.emplace_back(mods[*mod], QList<ModTip>());
        }
        groups[*group].second.append(tip);
    }
    // Sorting comes last because it moves the groups, after which the positions in groupIndex no
    // longer hold.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return a.first.compareTo(b.first) < 0; });
    return groups;
}

const NotifierProvider<TipsPageController> tipsPageControllerProvider(QStringLiteral("tipsPageController"));
