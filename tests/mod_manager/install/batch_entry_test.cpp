/*
 * Checks the status text a batch entry shows while it installs, in English and in Chinese. A table
 * sets an entry's phase and file counts under one app language at a time and compares the result
 * with the exact wording. An entry with neither value must give no display at all.
 */
#include "mod_manager/install/batch_entry.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(BatchEntryProgress, TheStatusTextSpeaksTheActiveLanguage) {
    struct Case {
        QLocale::Language language;
        std::optional<QString> phase;
        std::optional<std::pair<int, int>> progress;
        const char* expected;
    };
    const QString extracting = QStringLiteral("Extracting");
    const QString moving = QStringLiteral("Moving into place");
    // Counts replace the phase text while extracting, so 3 of 10 reads "3 / 10 files". Moving
    // keeps its own text even with counts of 10 of 10.
    const Case cases[] = {
        {QLocale::English, extracting, std::nullopt, "Extracting..."},
        {QLocale::English, extracting, std::pair{3, 10}, "3 / 10 files"},
        {QLocale::English, moving, std::nullopt, "Moving into place..."},
        {QLocale::English, moving, std::pair{10, 10}, "Moving into place..."},
        {QLocale::Chinese, extracting, std::nullopt, "正在解压……"},
        {QLocale::Chinese, std::nullopt, std::pair{3, 10}, "3 / 10 个文件"},
        {QLocale::Chinese, moving, std::nullopt, "正在移入 mods 文件夹……"},
        {QLocale::Chinese, moving, std::pair{10, 10}, "正在移入 mods 文件夹……"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const ScopedAppLanguage language(c.language);
        BatchEntry entry;
        entry.phase = c.phase;
        entry.progress = c.progress;
        const auto display = entry.progressDisplay();
        ASSERT_TRUE(display.has_value());
        EXPECT_EQ(display->customStatus.value_or(QString()).toStdString(), c.expected);
    }
    BatchEntry idle;
    EXPECT_FALSE(idle.progressDisplay().has_value());
}

}  // namespace
