#pragma once

// A configuration folder of the test's own for the settings file, and a record of every log
// line. Logging runs console-only at every level into the record, also after the settings
// notifier reconfigures it for the crash-report choice.

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings_file_manager.h"
#include "support/test_support.h"
#include "utils/constants.h"
#include "utils/logging/logging_setup.h"
#include "utils/store/config_write_failures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <ostream>

// Failure messages show a record by its text form.
inline void PrintTo(const Settings& settings, std::ostream* out) { *out << settings.toString().toStdString(); }

class SettingsFolderTest : public TempFolderTest {
protected:
    void SetUp() override {
        Constants::resetConfigDataFolderPathForTests();
        Constants::setConfigDataFolderPath(configFolder());
        SettingsFileManager::resetInstanceForTests();
        // Each test's folder is a run of its own for the once-per-run notice.
        ConfigWriteFailures::instance().resetForTests();
        LoggingTestHooks::reset();
        LoggingTestHooks::setConsoleSink([this](const QString& line) {
            logLines << line;
            if (onLogLine) onLogLine(line);
        });
        waitForTask(modifyLoggingSettings([](const LoggingSettings& settings) {
            return settings.copyWith({.consoleOnly = true, .consoleLoggingLevel = LogLevel::all});
        }));
        logLines.clear();
    }

    void TearDown() override {
        SettingsFileManager::resetInstanceForTests();
        ConfigWriteFailures::instance().resetForTests();
        LoggingTestHooks::setConsoleSink({});
        LoggingTestHooks::reset();
        Constants::resetConfigDataFolderPathForTests();
    }

    // Points the container's settings at a game folder, as the user picks one.
    static void setGameFolder(ProviderContainer& container, const QString& game) {
        waitForTask(container.notifier(appSettings).update([game](const Settings& settings) {
            Settings changed = settings;
            changed.gameDir = game;
            return changed;
        }));
    }

    QString configFolder() const { return path(QStringLiteral("config")); }
    QString settingsFile() const { return configFolder() + QStringLiteral("/halyx_settings-v1.json"); }

    // Log lines (of any level) that contain `part`.
    int countLogLines(const QString& part) const {
        int count = 0;
        for (const QString& line : logLines) {
            if (line.contains(part)) ++count;
        }
        return count;
    }

    // Runs the event loop until `condition` holds or `limit` passes; returns whether it held.
    template <class Condition>
    static bool waitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        return runUntil(condition, limit);
    }

    // Runs the event loop for `duration`.
    static void pump(std::chrono::milliseconds duration) { runFor(duration); }

    QStringList logLines;
    // Called with each log line as it is logged.
    std::function<void(const QString&)> onLogLine;
};
