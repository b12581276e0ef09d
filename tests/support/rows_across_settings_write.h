#pragma once

// For tests of a list that listens only to the settings it shows: a settings write, and whether
// the list's rows must be built again by it.

#include "halyx/settings/app_settings_notifier.h"
#include "support/test_support.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

struct SettingsWriteForRows {
    const char* write;
    std::function<void(Settings&)> change;
    bool rowsBuiltAgain;
};

// Takes the rows `rowOf` gives for `keys`, makes the write and waits until the file is written
// (long after a rebuild the write asked for), then checks that each row is still the same
// widget, or waits until none is. Whatever else the list follows must have arrived before.
inline void checkRowsAcrossSettingsWrite(ProviderContainer& container, const SettingsWriteForRows& write,
                                         const QStringList& keys,
                                         const std::function<QWidget*(const QString&)>& rowOf) {
    SCOPED_TRACE(write.write);
    // On a busy machine the rows in view may be built over several turns.
    ASSERT_TRUE(runUntil([&] {
        return std::all_of(keys.begin(), keys.end(), [&](const QString& key) { return rowOf(key) != nullptr; });
    }));
    QHash<QString, QPointer<QWidget>> before;
    for (const QString& key : keys) before.insert(key, rowOf(key));

    waitForTask(container.notifier(appSettings).update([&write](const Settings& settings) {
        Settings changed = settings;
        write.change(changed);
        return changed;
    }));

    if (write.rowsBuiltAgain) {
        EXPECT_TRUE(runUntil([&] {
            return std::all_of(keys.begin(), keys.end(),
                               [&](const QString& key) { return rowOf(key) != before.value(key); });
        }));
        return;
    }
    for (const QString& key : keys) {
        EXPECT_NE(before.value(key), nullptr) << key.toStdString();
        EXPECT_EQ(rowOf(key), before.value(key)) << key.toStdString();
    }
}
