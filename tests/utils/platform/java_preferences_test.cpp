/*
 * Checks that launcher preferences in Java's XML form are parsed into a key-to-value map, first
 * from bytes in memory and then through LinuxPlatform from a file under the home folder. The
 * second part points HOME at a temporary folder, so the user's own preferences are not read.
 */
#include "utils/platform/platform.h"

#include "support/test_support.h"
#include "utils/logging.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

const QByteArray javaPrefsFile = R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<!DOCTYPE map SYSTEM "http://java.sun.com/dtd/preferences.dtd">
<map MAP_XML_VERSION="1.0">
  <entry key="fullscreen" value="false"/>
  <entry key="resolution" value="1920x1080"/>
  <entry key="sound" value="true"/>
  <entry key="numAASamples" value="4"/>
</map>
)";

TEST(JavaPreferences, EntriesAreReadByKey) {
    const QHash<QString, QString> values = parseJavaPreferencesXml(javaPrefsFile);
    EXPECT_EQ(values.value(QStringLiteral("fullscreen")), QStringLiteral("false"));
    EXPECT_EQ(values.value(QStringLiteral("resolution")), QStringLiteral("1920x1080"));
    EXPECT_EQ(values.value(QStringLiteral("numAASamples")), QStringLiteral("4"));
    EXPECT_FALSE(values.contains(QStringLiteral("screenScale")));
    // Unclosed elements make the whole parse fail, even though one complete-looking entry came
    // before the end.
    EXPECT_THROW(parseJavaPreferencesXml("<map><entry key=\"a\" value=\"b\">"), HalyxException);
}

class HomeFolderTest : public TempFolderTest {
protected:
    void SetUp() override {
        // Saved before it is overwritten, so TearDown can put it back for later tests.
        previous_ = qgetenv("HOME");
        qputenv("HOME", path(QStringLiteral("home")).toUtf8());
    }
    void TearDown() override { qputenv("HOME", previous_); }

private:
    QByteArray previous_;
};

TEST_F(HomeFolderTest, TheLinuxPlatformReadsTheFileInTheHomeFolderAndAMissingOneFails) {
    LinuxPlatform platform;
    // The file is not written until the next step, so this call meets a missing one. The same
    // platform object then succeeds, so the failure is not remembered.
    EXPECT_THROW(platform.launcherPreferenceValues(), HalyxException);  // as a missing registry key
    writeFile(QStringLiteral("home/.java/.userPrefs/com/fs/starfarer/prefs.xml"), javaPrefsFile);
    EXPECT_EQ(platform.launcherPreferenceValues().value(QStringLiteral("sound")), QStringLiteral("true"));
}

}  // namespace
