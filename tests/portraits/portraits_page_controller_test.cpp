/*
 * Drives the portraits page's controller without scanning a folder or showing a widget. A state
 * provider holds five made-up images with their metadata, replacements and mods, the controller
 * watches it, and the tests change switches, searches, modes and the language. Results are read
 * back through shown(), which asks the controller anew for the file names left in a pane. Each
 * pane has filters of its own, so the helpers take the pane they work on.
 */
#include "portraits/portraits_page_controller.h"

#include "halyx/settings/app_locale_provider.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings_test_support.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace {

ModVariant portraitsPageVariant(const QString& id, const QString& name) {
    ModVariant variant;
    variant.modInfo.id = id;
    variant.modInfo.name = name;
    variant.modInfo.version = Version::parse(QStringLiteral("1.0"));
    variant.modFolder = QStringLiteral("/mods/") + id;
    variant.hasNonBrickedModInfo = true;
    return variant;
}

// Size and byte count are the same for every image, so only path, hash, source and metadata can
// make a filter or a sort treat two of them differently.
Portrait portraitsPageImage(const QString& file, const QString& relative, const QString& hash) {
    return Portrait{std::nullopt, file, relative, 200, 200, hash, 20000};
}

class PortraitsPageControllerTest : public SettingsFolderTest {
protected:
    void SetUp() override {
        SettingsFolderTest::SetUp();
        const ModVariant vic = portraitsPageVariant(QStringLiteral("vic"), QStringLiteral("VIC"));
        const ModVariant off = portraitsPageVariant(QStringLiteral("off"), QStringLiteral("Another Mod"));
        PortraitsPageInputs inputs;
        // The order is on purpose neither sorted nor core first: vic_dude1 stands before unnamed,
        // b.png before a.png, and the core comes last. An expected list in sorted order can then
        // only come from the controller.
        inputs.portraits = {
            {vic,
             {portraitsPageImage(QStringLiteral("/mods/vic/graphics/portraits/vic_dude1.jpg"),
                                 QStringLiteral("graphics/portraits/vic_dude1.jpg"), QStringLiteral("h1")),
              portraitsPageImage(QStringLiteral("/mods/vic/graphics/misc/unnamed.png"),
                                 QStringLiteral("graphics/misc/unnamed.png"), QStringLiteral("h2"))}},
            {off,
             {portraitsPageImage(QStringLiteral("/mods/off/graphics/portraits/her.png"),
                                 QStringLiteral("graphics/portraits/her.png"), QStringLiteral("h3"))}},
            {std::nullopt,
             {portraitsPageImage(QStringLiteral("/game/graphics/portraits/b.png"),
                                 QStringLiteral("graphics/portraits/b.png"), QStringLiteral("h5")),
              portraitsPageImage(QStringLiteral("/game/graphics/portraits/a.png"),
                                 QStringLiteral("graphics/portraits/a.png"), QStringLiteral("h4"))}},
        };
        const FactionInfo volkov{QStringLiteral("vic"), QStringLiteral("Volkov Industrial Conglomerate")};
        const FactionInfo pirates{QStringLiteral("pirates"), QStringLiteral("Pirates")};
        // Three of the five images get metadata, tied to them by relative path. b.png and
        // unnamed.png get none, and these are the two that "showOnlyWithMetadata" hides.
        mergePortraitMetadata(
            inputs.metadata,
            {QStringLiteral("graphics/portraits/vic_dude1.jpg"), PortraitGender::male, {volkov}, std::nullopt});
        mergePortraitMetadata(
            inputs.metadata,
            {QStringLiteral("graphics/portraits/her.png"), PortraitGender::female, {pirates}, std::nullopt});
        mergePortraitMetadata(
            inputs.metadata,
            {QStringLiteral("graphics/portraits/a.png"), PortraitGender::male, {pirates}, std::nullopt});
        // Replacements are keyed by the hash of the original: h3 is her.png, and vic_dude1.jpg
        // takes its place. It is the only replaced image.
        inputs.replacements.insert(QStringLiteral("h3"), inputs.portraits[0].second[0]);
        // The mod "vic" is enabled and "off" is not, so her.png is the one image that
        // "showOnlyEnabledMods" takes away.
        inputs.mods = {Mod(QStringLiteral("vic"), true, {vic}), Mod(QStringLiteral("off"), false, {off})};
        container->notifier(inputsState).set(std::move(inputs));
    }
    void TearDown() override {
        // Retired before the base fixture tears down the settings folder, since changes made on
        // the page are stored in the settings.
        retireDrained(std::move(container));
        SettingsFolderTest::TearDown();
    }
    // Reads the state first, so the controller is built from the current inputs before a caller
    // uses it.
    PortraitsPageController& controller() {
        container->read(page);
        return container->notifier(page);
    }
    // Keeps the controller's order and cuts each path to what follows the last slash:
    // "/game/graphics/portraits/a.png" becomes "a.png".
    QStringList shown(FilterPane pane = FilterPane::main) {
        QStringList names;
        for (const PortraitEntry& entry : controller().getFilteredImages(pane))
            names << entry.image.imageFile.section(QLatin1Char('/'), -1);
        return names;
    }
    // Gives the pane's live field, so setValue() on it changes what the pane shows. An unknown id
    // throws, and so does a field that is not a BoolField, because the cast is to a reference.
    BoolField<PortraitFilterItem>& generalField(FilterPane pane, const QString& id) {
        auto general = std::dynamic_pointer_cast<CompositeFilterGroup<PortraitFilterItem>>(
            controller().filtersFor(pane).findGroup(QStringLiteral("general")));
        for (const auto& field : general->fields()) {
            if (field->id() == id) return dynamic_cast<BoolField<PortraitFilterItem>&>(*field);
        }
        throw std::runtime_error("no field");
    }

    // Both providers are declared before the container and so outlive it. The page's builder
    // reaches this one through `this`.
    StateProvider<PortraitsPageInputs> inputsState{QStringLiteral("portraitsPageInputs"), PortraitsPageInputs{}};
    NotifierProvider<PortraitsPageController> page{
        QStringLiteral("portraitsPage"), [this] {
            return std::make_unique<PortraitsPageController>([this](Ref& ref) { return ref.watch(inputsState); });
        }};
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
};

TEST_F(PortraitsPageControllerTest, ImagesSortCoreFirstThenModsByNameAndTheGeneralSwitchesApplyTogether) {
    // The folders as Windows writes them come first; here no path has backslashes, so the core
    // leads, then the mods by name, each by path.
    // "Confirmed Portraits" is on at first: images no faction or character names stay out.
    EXPECT_EQ(shown(), (QStringList{"a.png", "her.png", "vic_dude1.jpg"}));
    EXPECT_TRUE(container->read(page).mainPaneState.showFilters);
    // With the switch off, b.png joins the core after a.png, and unnamed.png comes before
    // vic_dude1.jpg because "graphics/misc" sorts before "graphics/portraits".
    generalField(FilterPane::main, QStringLiteral("showOnlyWithMetadata")).setValue(false);
    EXPECT_EQ(shown(), (QStringList{"a.png", "b.png", "her.png", "unnamed.png", "vic_dude1.jpg"}));
    generalField(FilterPane::main, QStringLiteral("showOnlyWithMetadata")).setValue(true);

    // The core belongs to no mod and still passes this switch; only her.png, from the disabled
    // mod, is left out.
    generalField(FilterPane::main, QStringLiteral("showOnlyEnabledMods")).setValue(true);
    controller().onGroupChanged(FilterPane::main, QStringLiteral("general"));
    EXPECT_EQ(shown(), (QStringList{"a.png", "vic_dude1.jpg"}));
    // Must be off again before the next switch: the only replaced image belongs to the disabled
    // mod, and since the switches apply together both at once would leave nothing.
    generalField(FilterPane::main, QStringLiteral("showOnlyEnabledMods")).setValue(false);
    generalField(FilterPane::main, QStringLiteral("showOnlyReplaced")).setValue(true);
    EXPECT_EQ(shown(), (QStringList{"her.png"}));
    // Each pane has its own switches.
    EXPECT_EQ(shown(FilterPane::left).size(), 3);
    // Clearing brings back three images, not five: the replaced switch is off again, while the
    // metadata switch stands on as it did at the start.
    controller().clearAllFilters(FilterPane::main);
    EXPECT_EQ(shown().size(), 3);
}

TEST_F(PortraitsPageControllerTest, SearchesFindTheCoreModsPathsAndMetadata) {
    struct Case {
        const char* query;
        QStringList expected;
    };
    // "male" also finds her.png, because "female" contains it. "VANILLA" stands in no path or name
    // of the inputs, so the core has to answer to that word by itself. "pirates" is found through
    // the factions in the metadata, and "unnamed" through the path.
    const Case cases[] = {
        {"VANILLA", {"a.png", "b.png"}}, {"male", {"a.png", "her.png", "vic_dude1.jpg"}},
        {"female", {"her.png"}},         {"pirates", {"a.png", "her.png"}},
        {"unnamed", {"unnamed.png"}},    {"VIC", {"unnamed.png", "vic_dude1.jpg"}},
    };
    // Over every image, named or not.
    generalField(FilterPane::main, QStringLiteral("showOnlyWithMetadata")).setValue(false);
    for (const Case& c : cases) {
        controller().updateSearchQuery(FilterPane::main, QString::fromLatin1(c.query));
        EXPECT_EQ(shown(), c.expected) << c.query;
    }
}

TEST_F(PortraitsPageControllerTest, TheReplacerTakesTheMainSearchAndOnlyTheMainPanelIsStored) {
    controller().updateSearchQuery(FilterPane::left, QStringLiteral("kept"));
    controller().setMode(PortraitsMode::replacer);
    // The main search is still empty at this first switch, so the left pane keeps its own text. At
    // the second switch below the main search holds "pirates" and replaces it.
    EXPECT_EQ(container->read(page).leftPaneState.searchQuery, QStringLiteral("kept"));
    controller().setMode(PortraitsMode::viewer);
    controller().updateSearchQuery(FilterPane::main, QStringLiteral("pirates"));
    controller().setMode(PortraitsMode::replacer);
    EXPECT_EQ(container->read(page).leftPaneState.searchQuery, QStringLiteral("pirates"));
    EXPECT_EQ(container->read(page).mode, PortraitsMode::replacer);

    // The left pane is changed first. Once the later change of the main pane has reached the
    // settings, a missing "leftShowFilters" means it is not stored at all, not that it is still on
    // its way.
    controller().setShowFilters(FilterPane::left, false);
    controller().setShowFilters(FilterPane::main, false);
    ASSERT_TRUE(runUntil([this] {
        const auto& stored = container->read(appSettings).portraitsPageState;
        // A missing key counts as true, so only a false that was really stored ends the wait.
        return stored && stored->value("mainShowFilters", true) == false;
    }));
    EXPECT_FALSE(container->read(appSettings).portraitsPageState->contains("leftShowFilters"));
}

TEST_F(PortraitsPageControllerTest, ANewLanguageRenamesEveryPanesFiltersAndKeepsWhatIsSelected) {
    // English is set explicitly, so the labels do not depend on the language of the machine. The
    // locale changes the texts appText() gives, and the provider's value tells the container about
    // the change.
    applyAppLocale(QLocale(QLocale::English));
    container->notifier(appliedLanguageProvider).set(QStringLiteral("en"));
    generalField(FilterPane::main, QStringLiteral("showOnlyEnabledMods")).setValue(true);
    generalField(FilterPane::left, QStringLiteral("showOnlyWithMetadata")).setValue(false);
    // Looks the group up at each call, since nothing promises that the same group objects are
    // still in use after a language change.
    const auto general = [this](FilterPane pane) {
        return controller().filtersFor(pane).findGroup(QStringLiteral("general"));
    };
    const QString englishLabel = generalField(FilterPane::right, QStringLiteral("showOnlyEnabledMods")).label();

    // As the application root does when the user picks another language.
    applyAppLocale(QLocale(QLocale::Chinese));
    container->notifier(appliedLanguageProvider).set(QStringLiteral("zh"));
    // The right pane is included although no switch was touched there, so the renaming cannot
    // depend on a changed selection.
    for (const FilterPane pane : {FilterPane::main, FilterPane::left, FilterPane::right}) {
        SCOPED_TRACE(enumName(pane).toStdString());
        EXPECT_EQ(controller().filtersFor(pane).findGroup(QStringLiteral("gender"))->name(),
                  appText("portraits.filter.gender"_msg));
        EXPECT_EQ(general(pane)->name(), appText("portraits.filter.general"_msg));
        EXPECT_EQ(generalField(pane, QStringLiteral("showOnlyEnabledMods")).label(),
                  appText("portraits.filter.onlyEnabled"_msg));
        EXPECT_EQ(generalField(pane, QStringLiteral("showOnlyEnabledMods")).options().tooltip,
                  appText("portraits.filter.onlyEnabledTooltip"_msg));
    }
    // The loop compares labels with appText(), which would also agree if both were still English.
    // This check shows that the text really changed.
    EXPECT_NE(generalField(FilterPane::right, QStringLiteral("showOnlyEnabledMods")).label(), englishLabel);
    EXPECT_TRUE(generalField(FilterPane::main, QStringLiteral("showOnlyEnabledMods")).value());
    EXPECT_FALSE(generalField(FilterPane::left, QStringLiteral("showOnlyWithMetadata")).value());
    // The kept values must also still filter: metadata and enabled mods together leave two images.
    EXPECT_EQ(shown(), (QStringList{"a.png", "vic_dude1.jpg"}));
    // The language belongs to the whole process, so it is put back for the tests that run
    // afterwards.
    applyAppLocale(QLocale(QLocale::English));
    AppLocalizationsSync::resetForTests();
}

}  // namespace
