#pragma once

// The portraits page's state and logic: the portraits list, their metadata and the resolved
// replacements joined into one state, and for each pane the images it shows (filtered, maybe
// restricted to replaced images, sorted, searched). Lives for the whole run, so the mode, the
// size, the searches and the filters survive leaving the page; only the main pane's filter
// panel and its kept filter groups survive a restart.

#include "models/mod.h"
#include "portraits/portrait_metadata.h"
#include "portraits/portrait_scanner.h"
#include "utils/state/provider_container.h"
#include "utils/store/store_notifier.h"
#include "widgets/filter_engine/filter_group.h"
#include "widgets/filter_engine/filter_scope_controller.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

enum class PortraitsMode { viewer, replacer };
HALYX_ENUM_TABLE(PortraitsMode, viewer, false, {PortraitsMode::viewer, "viewer", "viewer"},
                 {PortraitsMode::replacer, "replacer", "replacer"});

enum class FilterPane { main, left, right };
HALYX_ENUM_TABLE(FilterPane, main, false, {FilterPane::main, "main", "main"}, {FilterPane::left, "left", "left"},
                 {FilterPane::right, "right", "right"});

struct FilterPaneState {
    bool showFilters = true;
    QString searchQuery;
    bool operator==(const FilterPaneState&) const = default;
};

struct PortraitsPageState {
    PortraitsMode mode = PortraitsMode::viewer;
    double portraitSize = 128.0;
    FilterPaneState mainPaneState;
    FilterPaneState leftPaneState;
    FilterPaneState rightPaneState;
    PortraitsBySource allPortraits;
    PortraitMetadataMap metadata;
    // By the original's hash.
    QHash<QString, Portrait> replacements;
    bool isLoading = false;

    bool operator==(const PortraitsPageState&) const = default;
    const FilterPaneState& pane(FilterPane pane) const;
};

// An image with its source (none for the game core).
struct PortraitEntry {
    Portrait image;
    PortraitSource variant;

    bool operator==(const PortraitEntry&) const = default;
};

// What the filter groups look at for one image. It points into the controller's state, so a
// pane of thousands of images is filtered without copying a record: valid until the state
// changes.
struct PortraitFilterItem {
    const Portrait* image = nullptr;
    // Points to none for the game core.
    const PortraitSource* variant = nullptr;
    // Null when the data says nothing of the image (no faction and no character names it).
    const PortraitMetadata* metadata = nullptr;
    QString modName;
    QString genderString;
    // The image's place in `getAllImages()`.
    qsizetype position = 0;
};

// What a build reads; the application's providers unless a test hands in its own.
struct PortraitsPageInputs {
    PortraitsBySource portraits;
    PortraitMetadataMap metadata;
    QHash<QString, Portrait> replacements;
    bool isLoading = false;
    QList<Mod> mods;
    bool operator==(const PortraitsPageInputs&) const = default;
};
using PortraitsPageInputsWatcher = std::function<PortraitsPageInputs(Ref&)>;
PortraitsPageInputs watchAppPortraitsPageInputs(Ref& ref);

class PortraitsPageController final : public Notifier<PortraitsPageState>, public NotifyOnNewState {
public:
    explicit PortraitsPageController(PortraitsPageInputsWatcher inputs = watchAppPortraitsPageInputs);

    PortraitsPageState build(Ref& ref) override;

    FilterScopeController<PortraitFilterItem>& filtersFor(FilterPane pane);
    const QList<std::shared_ptr<FilterGroup<PortraitFilterItem>>>& filterGroupsFor(FilterPane pane);
    int activeFilterCountFor(FilterPane pane) { return filtersFor(pane).activeCount(); }

    QList<PortraitFilterItem> getFilterItems() const;
    // Built once per list of portraits; later calls share it.
    QList<PortraitEntry> getAllImages() const;
    // Built anew on every call.
    QList<PortraitEntry> getFilteredImages(FilterPane pane);
    // The same images as their places in `getAllImages()`: a pane shows them without copying
    // thousands of records at each letter typed.
    QList<qsizetype> getFilteredPositions(FilterPane pane);
    bool showOnlyReplaced(FilterPane pane);

    void setMode(PortraitsMode mode);
    void setPortraitSize(double size);
    void updateSearchQuery(FilterPane pane, const QString& text);
    void setShowFilters(FilterPane pane, bool show);
    void clearAllFilters(FilterPane pane);
    void onGroupChanged(FilterPane pane, const QString& groupId);
    void setChipSelections(const ChipSelections& selections);
    // Starts full rescans of the metadata and the portraits; their results arrive through the
    // providers.
    void refreshPortraits();

private:
    struct Scope {
        std::unique_ptr<FilterScopeController<PortraitFilterItem>> filters;
        std::shared_ptr<BoolField<PortraitFilterItem>> onlyReplaced;
    };
    Scope createScope(FilterPane pane);
    void createFilters(Ref& ref);
    void emitAgain();
    void changePane(FilterPane pane, const std::function<void(FilterPaneState&)>& change);

    PortraitsPageInputsWatcher inputs_;
    std::optional<Scope> main_;
    std::optional<Scope> left_;
    std::optional<Scope> right_;
    // The language of the filters' texts.
    QString filtersLanguage_;
    QList<Mod> mods_;
    std::optional<PortraitsPageState> previous_;
    // `getAllImages()` and the list it was made of.
    mutable QList<PortraitEntry> allImages_;
    mutable PortraitsBySource allImagesOf_;
};

extern const NotifierProvider<PortraitsPageController> portraitsPageControllerProvider;
