/*
 * Installs two mods from archives, presses the popup's button that enables them all, and follows
 * the effect to the enabled list on disk, the mods' info files and the audit log. An older version
 * of one mod is there beforehand, so enabling also has to switch between versions. The effects
 * arrive after the click, so the enabled list, the old version's marker and the log are polled.
 */
#include "halyx/activity/activity_state.h"
#include "halyx/app_state.h"
#include "mod_manager/audit_log.h"
#include "mod_manager/install/install_test_support.h"
#include "toolbar/activity_icon_button.h"

#include <QToolButton>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The activity button over a game folder of its own, with the application's state chain.
class ActivityEnableAllTest : public InstallFixture {
protected:
    void SetUp() override {
        InstallFixture::SetUp();
        // Every installed version stays, so a mod can have two.
        changeSettings([](Settings& settings) { settings.keepLastNVersions = std::nullopt; });
        window = std::make_unique<QWidget>();
        window->resize(600, 400);
        button = new ActivityIconButton(container, window.get());
        button->move(500, 10);
        window->show();
    }
    void TearDown() override {
        // The button is the window's child and was built on the container, so it goes before the
        // base class's teardown.
        window.reset();
        InstallFixture::TearDown();
    }
    // Stages the mod in a folder named after id and version, so archives do not mix: alpha 2.0 is
    // staged as src-alpha-2.0/Alpha and packed as alpha-2.0.zip.
    QString zipOf(const QString& folderName, const QString& id, const QString& version) {
        const QString root = QStringLiteral("src-") + id + u'-' + version;
        stageMod(root + u'/' + folderName, id, version);
        const QString archive = path(id + u'-' + version + QStringLiteral(".zip"));
        packArchive(path(root), archive, {folderName});
        return archive;
    }
    // A file that cannot be opened gives an empty list, so the caller can poll before it exists.
    // Repeated ids are kept, which the checks for exactly one rely on.
    QStringList enabledModsInFile() {
        QFile file(modsFolder + QStringLiteral("/enabled_mods.json"));
        if (!file.open(QIODevice::ReadOnly)) return {};
        const Json content = Json::parse(file.readAll().toStdString());
        QStringList ids;
        for (const auto& id : content.at("enabledMods")) {
            ids << QString::fromStdString(id.get<std::string>());
        }
        return ids;
    }

    std::unique_ptr<QWidget> window;
    ActivityIconButton* button = nullptr;
};

TEST_F(ActivityEnableAllTest, EnableAllGoesThroughTheModManager) {
    // An older version of alpha is installed and not enabled: enabling alpha must leave only
    // the new version's marker in place.
    installMod(QStringLiteral("alpha-old"), QStringLiteral("alpha"), QStringLiteral("1.0"));
    loadMods();
    const QString alpha = zipOf(QStringLiteral("Alpha"), QStringLiteral("alpha"), QStringLiteral("2.0"));
    const QString beta = zipOf(QStringLiteral("Beta"), QStringLiteral("beta"), QStringLiteral("1.0"));
    waitForTask(
        container.notifier(batchInstallationProvider).create({alpha, beta}, nullptr, /*skipConfirmation=*/true));

    ASSERT_TRUE(runUntil([&] { return button->popup() && button->popup()->enableAllButton()->isVisible(); }, 10s));
    EXPECT_EQ(button->popup()->title(), QStringLiteral("Mods installed"));
    button->popup()->enableAllButton()->click();

    ASSERT_TRUE(runUntil([&] { return enabledModsInFile().size() == 2; }, 10s))
        << enabledModsInFile().join(u' ').toStdString();
    // Two entries could also be one id twice, so each id is counted on its own.
    EXPECT_EQ(enabledModsInFile().count(QStringLiteral("alpha")), 1);
    EXPECT_EQ(enabledModsInFile().count(QStringLiteral("beta")), 1);
    // Alpha's new version is its one active variant.
    EXPECT_TRUE(runUntil([&] { return !hasFile(QStringLiteral("alpha-old/mod_info.json")); }));
    // The old version stays installed; its info file only has another name.
    EXPECT_TRUE(hasFile(QStringLiteral("alpha-old/mod_info.json.disabled")));
    EXPECT_TRUE(hasFile(QStringLiteral("alpha-2.0/mod_info.json")));
    enabledIds = enabledModsInFile();
    const QList<Mod> mods = loadMods();
    for (const Mod& mod : mods) {
        ASSERT_TRUE(mod.findFirstEnabled()) << mod.id().toStdString();
        // Alpha has two versions installed, so this fails if both are enabled.
        EXPECT_EQ(mod.enabledVariants().size(), 1) << mod.id().toStdString();
    }
    // The change is in the audit log.
    QStringList audited;
    ASSERT_TRUE(runUntil([&] {
        // The condition runs many times, and without clearing, one entry would be counted again on
        // each try.
        audited.clear();
        const auto& entries = container.read(modAudit);
        if (!entries.hasValue()) return false;
        for (const AuditEntry& entry : *entries.valueOrNull()) {
            if (entry.action == ModAction::enable) audited << entry.zuliId;
        }
        return audited.size() >= 2;
    })) << audited.join(u' ').toStdString();
    // The filter matches parts of the text, so it finds the id within a longer one.
    EXPECT_TRUE(audited.filter(QStringLiteral("alpha")).size() >= 1);
    EXPECT_TRUE(audited.filter(QStringLiteral("beta")).size() >= 1);
}

}  // namespace
