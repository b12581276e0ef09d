/*
 * Tests the update icon of a mod from the version comparison it is given to what a click, a
 * download, a mute or a theme change does to it. Helpers build an installed and a remote LazyLib
 * that differ in the minor version, and the fixture puts icons into a shown window. Downloads go
 * to an engine that just records the request, and opened addresses are read back from the fake
 * platform, so effects are checked as data. Drawing is checked on rendered pixels.
 */
#include "widgets/mod_controls/ui/mod_update_icon.h"

#include "widgets/mod_controls/ui/mod_version_check_actions.h"
#include "widgets/mod_controls/ui/version_check_icon.h"
#include "halyx/downloads/download_manager.h"
#include "halyx/downloads/pending_download_clicks.h"
#include "halyx/settings/settings_test_support.h"
#include "halyx/state/mod_state.h"
#include "support/test_support.h"
#include "utils/platform/fake_platform.h"
#include "widgets/mod_controls/ui/mod_pictures.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/controls_test_support.h"
#include "widgets/controls/live_theme_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>

namespace {

// Describes version 2.minor.0, so 8 stands for 2.8.0. By default it has neither a direct download
// nor a forum thread, and a test adds the one whose effect it checks.
VersionCheckerInfo updateIconChecker(int minor, std::optional<QString> directDownload = std::nullopt,
                                     std::optional<QString> threadId = std::nullopt) {
    VersionCheckerInfo info;
    info.modName = QStringLiteral("LazyLib");
    info.masterVersionFile = QStringLiteral("https://example.invalid/lazylib.version");
    info.modVersion = VersionObject{Json(2), Json(minor), Json(0)};
    info.directDownloadURL = std::move(directDownload);
    info.modThreadId = std::move(threadId);
    return info;
}

// The version string and the version checker info are both made from minor, so they agree: 7 gives
// 2.7.0 in each.
ModVariant updateIconVariant(int minor) {
    ModVariant variant;
    variant.modInfo.id = QStringLiteral("lw_lazylib");
    variant.modInfo.name = QStringLiteral("LazyLib");
    variant.modInfo.version = Version::parse(QStringLiteral("2.%1.0").arg(minor));
    variant.versionCheckerInfo = updateIconChecker(minor);
    variant.modFolder = QStringLiteral("/mods/LazyLib");
    return variant;
}

// The installed 2.`installed` against a remote 2.`remote`.
VersionCheckComparison updateIconComparison(int installed, const VersionCheckerInfo& remote) {
    const ModVariant variant = updateIconVariant(installed);
    return VersionCheckComparison(variant,
                                  RemoteVersionCheckResult(variant.versionCheckerInfo, remote,
                                                           QStringLiteral("https://example.invalid/lazylib.version")));
}

// The widget as it draws itself, on nothing: only its own pixels have ink.
QImage drawnAlone(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground leaves the background out. A pixel that was not
    // painted keeps the transparent fill, so an alpha above 0 means ink.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

Mod updateIconMod(int installed) { return Mod(QStringLiteral("lw_lazylib"), true, {updateIconVariant(installed)}); }

// Dialogs are looked up among the application's top-level widgets by object name, and hidden ones
// are skipped. The result is a list of its own, so a caller can delete the dialogs while going
// through it.
QList<QDialog*> shownVersionCheckDialogs() {
    QList<QDialog*> dialogs;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->objectName() == u"versionCheckDialog" && dialog->isVisible()) dialogs << dialog;
    }
    return dialogs;
}

// A right click through the window, so that Qt finds the widget under the pointer.
void updateIconRightClick(QWidget* target) {
    // The handle exists once the window has been created natively, so the target's window must
    // have been shown before. The fixture does this in SetUp.
    QWindow* handle = target->window()->windowHandle();
    const QPointF at = target->mapTo(target->window(), target->rect().center());
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // Qt reports the buttons still held after the event, so the right button is in the set for
        // the press and no longer for the release.
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton;
        QMouseEvent event(type, at, at, handle->mapToGlobal(at), Qt::RightButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &event);
    }
}

void closeVersionCheckDialogs() {
    for (QDialog* dialog : shownVersionCheckDialogs()) delete dialog;
}

}  // namespace

// Owns the window that icons are parented to, the container they read from and the list of
// recorded download requests. A test calls makeContainer first and then makeIcon with that
// container.
class ModUpdateIconTest : public SettingsFolderTest {
protected:
    void SetUp() override {
        SettingsFolderTest::SetUp();
        window.resize(600, 400);
        window.show();
    }
    void TearDown() override {
        // A failed assertion can leave a dialog open. It goes here, before the icons and the
        // container, and cannot be counted by the next test.
        closeVersionCheckDialogs();
        // The icons go before their container: a tooltip timer of theirs may still fire
        // while a container is being retired.
        qDeleteAll(window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        container_.reset();
        SettingsFolderTest::TearDown();
    }

    // A second call would destroy the former container while icons may still refer to it, so a
    // test calls this once. The reference holds until TearDown.
    ScopedContainer& makeContainer() {
        container_ = std::make_unique<ScopedContainer>();
        return *container_;
    }

    // Builds an icon for 2.installed.0 against the given remote version. The mod, its modInfo and
    // the comparison are all made from the same number, so they cannot disagree. The window owns
    // the icon, and TearDown deletes it.
    ModUpdateIcon* makeIcon(ProviderContainer& container, int installed, const VersionCheckerInfo& remote,
                            bool enabled = true) {
        ModUpdateIconOptions options;
        options.comparison = updateIconComparison(installed, remote);
        options.enabled = enabled;
        auto* icon = new ModUpdateIcon(container, updateIconMod(installed), updateIconVariant(installed).modInfo,
                                       options, &window);
        icon->show();
        return icon;
    }

    FakePlatformScope platform;
    std::unique_ptr<ScopedContainer> container_;
    QWidget window;
    // Filled by the engine a test installs with setDownloadEngine. Nothing is fetched, so the size
    // of the list is the number of downloads that were started.
    QList<HalyxDownloadManager::DownloadRequest> requests;
};

TEST_F(ModUpdateIconTest, AClickOnAnUpdateStartsItAndMarksThePressOnlyWhenADownloadStarted) {
    ScopedAppLanguage english(QLocale::English);
    ScopedContainer& container = makeContainer();
    (*container).notifier(downloadManager).setDownloadEngine([this](const auto& request) { requests << request; });

    const QString zip = QStringLiteral("https://example.invalid/lazylib-2.8.0.zip");
    // Installed 2.7.0 against remote 2.8.0 with a zip, so a click has something to download. The
    // target joins the mod's id and name with the address of that zip, and it is also the key
    // under which the click is marked below.
    ModUpdateIcon* direct = makeIcon(*container, 7, updateIconChecker(8, zip));
    EXPECT_EQ(direct->target(),
              (DownloadTarget{QStringLiteral("lw_lazylib"), zip, std::nullopt, QStringLiteral("LazyLib")}));
    ASSERT_NE(direct->versionCheckIcon(), nullptr);
    EXPECT_EQ(direct->versionCheckIcon()->parts(), QList<VersionCheckIconPart>{VersionCheckIconPart::directDownload});
    direct->click();
    // ASSERT rather than EXPECT, because the next line indexes the first request.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].url, zip);
    EXPECT_TRUE((*container).read(pendingDownloadClicks).contains(direct->target()));
    // Busy at once, before the download is listed.
    EXPECT_EQ(direct->status().phase, ModDownloadPhase::starting);
    EXPECT_NE(direct->spinner(), nullptr);
    EXPECT_EQ(MovingTooltip::of(direct)->text(), QStringLiteral("Starting…"));

    // Without a direct download the forum topic opens; nothing is marked and the icon stays.
    ModUpdateIcon* manual = makeIcon(*container, 7, updateIconChecker(8, std::nullopt, QStringLiteral("5444")));
    manual->click();
    // Still the one request of the first icon. The second icon has the same mod and versions but
    // no zip, so its click goes to the topic with the thread id 5444.
    EXPECT_EQ(requests.size(), 1);
    EXPECT_EQ(platform->opened, QStringList{QStringLiteral("https://fractalsoftworks.com/forum/index.php?topic=5444")});
    EXPECT_FALSE((*container).read(pendingDownloadClicks).contains(manual->target()));
    EXPECT_EQ(manual->status().phase, ModDownloadPhase::idle);
    EXPECT_TRUE(shownVersionCheckDialogs().isEmpty());
}

TEST_F(ModUpdateIconTest, ANewerInstalledVersionOpensTheDetailsAndARightClickAlwaysDoes) {
    ScopedAppLanguage english(QLocale::English);
    ScopedContainer& container = makeContainer();
    (*container).notifier(downloadManager).setDownloadEngine([this](const auto& request) { requests << request; });
    const QString zip = QStringLiteral("https://example.invalid/lazylib-2.8.0.zip");

    // Installed 2.9.0 is newer than the remote 2.8.0. The zip is offered all the same, so the
    // empty request list shows that the click was decided by the comparison and not by the
    // presence of a download.
    ModUpdateIcon* newer = makeIcon(*container, 9, updateIconChecker(8, zip));
    newer->click();
    EXPECT_TRUE(requests.isEmpty());
    ASSERT_EQ(shownVersionCheckDialogs().size(), 1);
    const auto texts = shownVersionCheckDialogs()[0]->findChildren<QLabel*>();
    EXPECT_TRUE(
        std::any_of(texts.begin(), texts.end(), [](QLabel* label) { return label->text() == u"You are up to date."; }));
    // Closed here so that the count of 1 below belongs to the right click alone.
    closeVersionCheckDialogs();

    // The same versions and zip start a download on a left click, so the empty list below shows
    // that the right button takes another path.
    ModUpdateIcon* update = makeIcon(*container, 7, updateIconChecker(8, zip));
    updateIconRightClick(update);
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_EQ(shownVersionCheckDialogs().size(), 1);
    closeVersionCheckDialogs();

    // Disabled (the game runs): neither does anything.
    ModUpdateIcon* disabled = makeIcon(*container, 7, updateIconChecker(8, zip), false);
    // Both handlers are called directly, without mouse events, so the check covers the handlers
    // themselves and not just Qt's delivery of input.
    disabled->click();
    disabled->rightClick();
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_TRUE(shownVersionCheckDialogs().isEmpty());
}

TEST_F(ModUpdateIconTest, ARunningDownloadShowsTheSpinnerWithItsMessageUntilItEnds) {
    ScopedAppLanguage english(QLocale::English);
    ScopedContainer& container = makeContainer();
    ModUpdateIcon* icon =
        makeIcon(*container, 7, updateIconChecker(8, QStringLiteral("https://example.invalid/l.zip")));

    Download download;
    download.id = QStringLiteral("1");
    // Differs from the address the icon offers. The icon still has to recognise the download as
    // its own, which the modInfo below makes possible: lw_lazylib in version 2.8.0, the offered
    // one.
    download.url = QStringLiteral("https://mirror.invalid/other-name.zip");
    download.taskStatus = DownloadStatus::downloading;
    // 50 of 100 bytes give the spinner progress of 0.5 expected below.
    download.bytesReceived = 50;
    download.bytesTotal = 100;
    download.modInfo = updateIconVariant(8).modInfo;
    (*container).notifier(downloadManager).setState({download});
    // Read straight after setState with no event loop in between, so the icon must follow the
    // download list synchronously.
    EXPECT_EQ(icon->status().phase, ModDownloadPhase::downloading);
    // The spinner takes the place of the version check icon. Code that asks for either must expect
    // null, depending on the phase.
    EXPECT_EQ(icon->versionCheckIcon(), nullptr);
    ASSERT_NE(icon->spinner(), nullptr);
    EXPECT_EQ(icon->spinner()->progress(), 0.5);
    EXPECT_EQ(MovingTooltip::of(icon)->text(), QStringLiteral("Downloading…"));
    icon->click();  // busy: a click does nothing
    EXPECT_TRUE(shownVersionCheckDialogs().isEmpty());

    // The same entry, still in the list, now counts as ended. A failed download makes the icon
    // idle again, so the update can be tried once more.
    download.taskStatus = DownloadStatus::failed;
    (*container).notifier(downloadManager).setState({download});
    EXPECT_EQ(icon->status().phase, ModDownloadPhase::idle);
    EXPECT_NE(icon->versionCheckIcon(), nullptr);
    EXPECT_EQ(icon->spinner(), nullptr);
}

TEST_F(ModUpdateIconTest, TheTooltipHasAChangelogBoxOnlyWithAnAddressAndAChangelogView) {
    ScopedAppLanguage english(QLocale::English);
    ScopedContainer& container = makeContainer();
    const VersionCheckComparison comparison = updateIconComparison(7, updateIconChecker(8));
    // The tooltip has no parent, so the unique_ptr owns it. In the one-line checks it dies at the
    // end of the statement, which is fine because the found pointer is compared with null there
    // and not kept.
    const auto tooltip = [&](const std::optional<QString>& changelogUrl) {
        return std::unique_ptr<QWidget>(
            buildVersionCheckTextReadoutForTooltip(*container, updateIconMod(7), changelogUrl, comparison.comparisonInt,
                                                   comparison.localVersionCheck(), comparison.remoteVersionCheck));
    };
    const QString changelog = QStringLiteral("https://example.invalid/CHANGELOG.md");
    // Without a changelog view: no box at all.
    EXPECT_EQ(tooltip(changelog)->findChild<QWidget*>(QStringLiteral("changelogBox")), nullptr);

    (*container).notifier(modChangelogView).set([](ProviderContainer&, const Mod&, bool) {
        return new QLabel(QStringLiteral("2.8.0: faster"));
    });
    // The same address as before now yields a box, so the view set above makes the difference. The
    // tooltip is kept in a variable because its labels are searched afterwards.
    const auto withBox = tooltip(changelog);
    EXPECT_NE(withBox->findChild<QWidget*>(QStringLiteral("changelogBox")), nullptr);
    const auto labels = withBox->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](QLabel* label) { return label->text() == u"Right-click for more."; }));
    // The view is still set here, so a missing address is enough by itself to leave the box out.
    EXPECT_EQ(tooltip(QString())->findChild<QWidget*>(QStringLiteral("changelogBox")), nullptr);
    EXPECT_EQ(tooltip(std::nullopt)->findChild<QWidget*>(QStringLiteral("changelogBox")), nullptr);
}

TEST_F(ModUpdateIconTest, MutingTheOfferedVersionShowsTheBellAloneAndAllUpdatesTheCrossedOutOne) {
    ScopedAppLanguage english(QLocale::English);
    ScopedContainer& container = makeContainer();
    ModUpdateIcon* icon = makeIcon(*container, 7, updateIconChecker(8));
    // The mute state comes from the metadata, so it must have loaded before the unmuted state is
    // checked and before changes are made to it.
    ASSERT_TRUE(runUntil([&] { return (*container).read(ModState::modsMetadata).hasValue(); }));
    EXPECT_EQ(icon->versionCheckIcon()->muted(), std::nullopt);
    EXPECT_EQ(icon->versionCheckIcon()->parts(), QList<VersionCheckIconPart>{VersionCheckIconPart::updatePage});

    // Applies one change the way the program does, through the metadata notifier. The mutator
    // receives const metadata and returns an altered copy, and waitForTask holds the test until
    // the update has finished.
    const auto mute = [&](std::function<void(ModMetadata&)> change) {
        const ModMetadataStore::ModMutator mutator = [change](const ModMetadata& metadata) {
            ModMetadata muted = metadata;
            change(muted);
            return muted;
        };
        auto updating =
            (*container).notifier(ModState::modsMetadata).updateModUserMetadata(QStringLiteral("lw_lazylib"), mutator);
        waitForTask(std::move(updating));
    };
    mute([](ModMetadata& metadata) { metadata.mutedUpdateVersion = QStringLiteral("2.8.0"); });
    // The icon may follow the metadata a little later, so the test polls. It asks for
    // versionCheckIcon() anew each time instead of keeping a pointer across the change.
    ASSERT_TRUE(runUntil([&] { return icon->versionCheckIcon()->muted() == MutedUpdates::thisVersion; }));
    // The muted version 2.8.0 is the one on offer, so the update part disappears and the bell
    // stands alone.
    EXPECT_TRUE(icon->versionCheckIcon()->parts().isEmpty());
    const QWidget* bell = icon->versionCheckIcon()->findChild<QWidget*>(QStringLiteral("bell-paused"));
    ASSERT_NE(bell, nullptr);
    EXPECT_EQ(MovingTooltip::of(bell)->text(),
              QStringLiteral("Update 2.8.0 is muted. You'll be notified for the next version."));

    // Sets just the flag and leaves the rest of the metadata it is handed as it is. A muted single
    // version can therefore still be present, and the state for all versions is the one expected.
    mute([](ModMetadata& metadata) { metadata.areUpdatesMuted = true; });
    ASSERT_TRUE(runUntil([&] { return icon->versionCheckIcon()->muted() == MutedUpdates::allVersions; }));
    EXPECT_NE(icon->versionCheckIcon()->findChild<QWidget*>(QStringLiteral("bell-off")), nullptr);
}

TEST_F(ModUpdateIconTest, TheVersionCheckIconTakesTheNextThemesColourAtOnce) {
    ScopedContainer& container = makeContainer();
    LiveThemeRoot theme(*container);
    ModUpdateIconOptions options;
    options.comparison = updateIconComparison(7, updateIconChecker(8));
    auto* icon = new ModUpdateIcon(*container, updateIconMod(7), updateIconVariant(7).modInfo, options, theme.root);
    ASSERT_TRUE(controlsShowWindow(*theme.root));
    const auto ink = [&] {
        // Without a version check icon the result is an invalid colour, so a poll simply tries
        // again instead of dereferencing null.
        VersionCheckIcon* badge = icon->versionCheckIcon();
        return badge != nullptr ? controlsIconInk(drawnAlone(*badge)) : QColor();
    };
    // A function rather than a value, because the colour has to be looked up again after the theme
    // switch.
    const auto secondary = [&] { return controlThemeData(icon).colorScheme.secondary; };
    EXPECT_TRUE(runUntil([&] { return liveInkIs(ink(), secondary()); })) << ink().name().toStdString();
    const QColor dark = secondary();
    theme.switchToLight();
    // Waits until the theme's colour really differs from the dark one. Otherwise the next check
    // could pass with the old ink against the old colour.
    ASSERT_TRUE(runUntil([&] { return secondary() != dark; }));
    EXPECT_TRUE(runUntil([&] { return liveInkIs(ink(), secondary()); })) << ink().name().toStdString();
    // The parent is theme.root and not the fixture's window, so the sweep in TearDown would not
    // reach this icon.
    delete icon;
}

TEST_F(ModUpdateIconTest, TheVersionCheckIconDrawsEachStateItselfInARowOfTwentyWideSlots) {
    ScopedContainer& container = makeContainer();
    const ModVariant installed = updateIconVariant(7);
    // An absent comparison means there is no version file, while a comparison without a remote
    // result means not checked yet. The two must lead to different parts.
    struct Case {
        const char* name;
        std::optional<VersionCheckComparison> comparison;
        QList<VersionCheckIconPart> parts;
    };
    const QList<Case> cases = {
        {"an update", updateIconComparison(7, updateIconChecker(8)), {VersionCheckIconPart::updatePage}},
        {"up to date", updateIconComparison(7, updateIconChecker(7)), {VersionCheckIconPart::upToDate}},
        {"no version file", std::nullopt, {VersionCheckIconPart::noVersionChecker}},
        {"not checked yet", VersionCheckComparison(installed, std::nullopt), {VersionCheckIconPart::waiting}},
    };
    QWidget host;
    host.resize(200, 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VersionCheckIcon* icon =
            VersionCheckIcon::fromComparison(*container, c.comparison, installed.modInfo.id, &host);
        EXPECT_EQ(icon->parts(), c.parts);
        // One widget per state row: a grid row builds one for every mod.
        EXPECT_TRUE(icon->findChildren<QWidget*>().isEmpty());
        const QSize hint = icon->sizeHint();
        // Each part takes a slot 20 wide, so the single part in each of these cases gives a width
        // of 20.
        EXPECT_EQ(hint.width(), 20 * c.parts.size());
        EXPECT_GE(hint.height(), 1);
        EXPECT_EQ(icon->minimumSizeHint(), hint);
        // Twice the height of the icon. Centred, it starts at (40 - 20) / 2 = 10 and covers the
        // rows 10 to 29, which are the bounds used in the loop below.
        icon->resize(hint.width(), 40);
        const QImage drawn = drawnAlone(*icon);
        // Without this the check for stray ink would also pass on an empty image.
        EXPECT_GT(controlsIconInk(drawn).alpha(), 0);
        // The icon's ink lies in the middle of the row's height, where a centred 20-high icon is.
        bool inkOutsideMiddle = false;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                if (qAlpha(drawn.pixel(x, y)) > 0 && (y < 10 || y >= 30)) inkOutsideMiddle = true;
            }
        }
        EXPECT_FALSE(inkOutsideMiddle);
        // Makes room for the next case, so host holds one icon at a time. The checks above are all
        // EXPECT, so a failure does not skip this line.
        delete icon;
    }
}

TEST(BrokenShipImageWidget, TheBananaFitsTheSpaceAndTheIconCoversNinetyPercentOfIt) {
    ScopedAppLanguage english(QLocale::English);
    BrokenShipImageWidget picture;
    EXPECT_EQ(picture.sizeHint(), QSize(256, 256));
    picture.resize(400, 200);
    // The picture is the largest centred square: the side is min(400, 200) = 200, and the left
    // edge is (400 - 200) / 2 = 100.
    EXPECT_EQ(picture.pictureRect(), QRectF(100, 0, 200, 200));
    // 90 percent of 200 is 180, which leaves a margin of 10 on each side, so the icon starts at
    // 100 + 10 and 0 + 10.
    EXPECT_EQ(picture.iconRect(), QRectF(110, 10, 180, 180));
    EXPECT_EQ(MovingTooltip::of(&picture)->text(), QStringLiteral("Image not found. This is a banana."));
    // Our banana is drawn: its yellow shows where no icon covers it.
    const QImage drawn = picture.grab().toImage();
    // Looks for one pixel with strong red and green and little blue. Both loops test the flag, so
    // the search stops at the first hit and a later pixel cannot overwrite it.
    bool yellow = false;
    for (int y = 0; y < drawn.height() && !yellow; ++y)
        for (int x = 0; x < drawn.width() && !yellow; ++x) {
            const QColor pixel = drawn.pixelColor(x, y);
            yellow = pixel.red() > 200 && pixel.green() > 170 && pixel.blue() < 100;
        }
    EXPECT_TRUE(yellow);
}
