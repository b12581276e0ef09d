#pragma once

// What the tips page shows: the tips notifier's tips with the page's options, search text and
// selection, the visible tips worked out from them, and the page's actions turned into calls
// of the tips notifier. The options live in the settings under "tipsPageState".

#include "models/mod.h"
#include "tips/tip.h"
#include "tips/tips_notifier.h"
#include "utils/enum_table.h"
#include "utils/json.h"
#include "utils/state/provider_container.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

enum class TipsGrouping { none, mod };
HALYX_ENUM_TABLE(TipsGrouping, none, false, {TipsGrouping::none, "none", "none"}, {TipsGrouping::mod, "mod", "mod"});

// The page's stored options.
struct TipsPageStatePersisted {
    bool onlyEnabledMods = false;
    bool showHidden = false;
    TipsGrouping grouping = TipsGrouping::none;

    QString toString() const;
    // Keys "onlyEnabledMods", "showHidden", "grouping". A value that cannot be read keeps its
    // default with a warning, as every bad field of the settings does.
    static TipsPageStatePersisted fromJson(const Json& json);
    bool operator==(const TipsPageStatePersisted&) const = default;
};

Json toJson(const TipsPageStatePersisted& persisted);
// The options the settings hold, or the defaults when they hold none.
TipsPageStatePersisted tipsPageOptionsOf(const std::optional<Json>& stored);

struct TipsPageState {
    TipsPageStatePersisted persisted;
    // The tips notifier's current list, or empty.
    QList<ModTip> allTips;
    // Filtered, searched and sorted: longest tips first.
    QList<ModTip> visibleTips;
    QList<ModTip> hiddenTips;
    QSet<ModTip> selectedTips;
    QString searchQuery;
    bool isLoading = false;
    std::optional<QString> errorMessage;
    // The tips files the last hide or restore could not change; empty when all changed.
    QStringList failedFiles;

    bool isHidden(const ModTip& tip) const { return hiddenSet_.contains(tip); }

    bool operator==(const TipsPageState& other) const;

private:
    friend class TipsPageController;
    QSet<ModTip> hiddenSet_;
};

class TipsPageController final : public Notifier<TipsPageState> {
public:
    TipsPageState build(Ref& ref) override;

    void setSearchQuery(const QString& text);
    void setSelected(const ModTip& tip, bool selected);
    // Clears the tips from the selection when all are selected, else selects them all.
    void toggleSelectAll(const QList<ModTip>& tips);
    // The notifier hides or restores them (nobody waits); they leave the selection at once.
    void hideTips(const QList<ModTip>& tips);
    void unhideTips(const QList<ModTip>& tips);
    void toggleShowHidden();
    void toggleOnlyEnabledMods();
    void setGrouping(TipsGrouping grouping);
    // Loads every tips file again.
    void refresh();

    int selectedHiddenCount() const;
    // The visible tips by the mod of their first variant, mods in Mod::compareTo order; tips
    // of mods no longer installed are left out.
    std::vector<std::pair<Mod, QList<ModTip>>> groupVisibleTipsByMod() const;
    static std::vector<std::pair<Mod, QList<ModTip>>> groupTipsByMod(const QList<ModTip>& tips, const QList<Mod>& mods);

    // The visible tips of a state for the list of mods: a pure function of both.
    static QList<ModTip> visibleTipsOf(const TipsPageState& state, const QList<Mod>& mods);

private:
    void update(TipsPageState state);
    void updatePersisted(TipsPageStatePersisted options);
    void clearSelection(const QList<ModTip>& tips);
    QCoro::Task<> reportOutcome(QCoro::Task<TipsWriteOutcome> task);

    std::optional<TipsPageState> current_;
};

extern const NotifierProvider<TipsPageController> tipsPageControllerProvider;
