#include "portraits/portrait_replacements.h"

#include "support/config_folder_test.h"

#include <gtest/gtest.h>

namespace {

TEST(PortraitHashTest, IsTheIsoCrc64AsSixteenHexDigits) {
    EXPECT_EQ(hashImagesBytes(QByteArrayLiteral("123456789")), QStringLiteral("46a5a9388a5beffe"));
    EXPECT_EQ(hashImagesBytes(QByteArray()), QStringLiteral("0000000000000000"));
}

class PortraitReplacementsTest : public ConfigFolderTest {};

TEST_F(PortraitReplacementsTest, AFileIsLookedUpByItsContent) {
    const QString original = writeFile(QStringLiteral("game/graphics/portraits/ada.png"), QByteArrayLiteral("ada's pixels"));
    const QString other = writeFile(QStringLiteral("game/graphics/portraits/other.png"), QByteArrayLiteral("other pixels"));
    Json store = Json::object();
    store[toStd(hashImagesBytes(QByteArrayLiteral("ada's pixels")))] = {
        {"original", {{"relativePath", "graphics/portraits/ada.png"}, {"lastKnownFullPath", toStd(original)}, {"hash", "x"}}},
        {"replacement", {{"relativePath", "portraits/new.png"}, {"lastKnownFullPath", "/somewhere/new.png"}, {"hash", "y"}}}};
    writeFile(QStringLiteral("config/portrait_replacements.json"), QByteArray::fromStdString(store.dump(2)));

    auto& notifier = container->notifier(portraitReplacementsManager);
    // Not loaded yet: nothing. (A busy machine may have ended the read on its worker before the
    // first look, which then finds the store loaded: there is no "before" to check.)
    if (container->read(portraitReplacementsManager).isLoading()) EXPECT_FALSE(notifier.getReplacementByPath(original));
    waitForTask(container->future(portraitReplacementsManager));
    ASSERT_TRUE(notifier.getReplacementByPath(original));
    EXPECT_EQ(notifier.getReplacementByPath(original)->lastKnownFullPath, QStringLiteral("/somewhere/new.png"));
    EXPECT_FALSE(notifier.getReplacementByPath(other));
    EXPECT_FALSE(notifier.getReplacementByPath(path(QStringLiteral("missing.png"))));
}

}  // namespace
