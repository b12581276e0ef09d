/*
 * Replaces the process-wide Platform with one that acts on nothing and answers from public fields.
 * A test creates a FakePlatformScope, sets answers through it, runs the code under test and reads
 * the recorded calls. The scope puts the former platform back when it ends, so nested scopes must
 * end in reverse order.
 */
#pragma once

#include "utils/files/file_system_exception.h"
#include "utils/platform/platform.h"

#include <QStringList>

#include <memory>
#include <optional>

// A platform whose answers a test chooses, recording what was asked of it. Installed for the
// lifetime of a FakePlatformScope.
class FakePlatform final : public Platform {
public:
    struct Start {
        QString program;
        QStringList arguments;
        QString workingFolder;
    };

    std::optional<QString> registryValue;
    // Takes precedence over registryValue.
    bool registryThrows = false;
    bool trashFails = false;
    bool startSucceeds = true;
    bool showSucceeds = true;
    QString sevenZip;  // the 7-Zip program to report; none by default
    QStringList trashed;
    QStringList shown;
    QStringList opened;
    std::vector<Start> starts;
    // The game launcher's stored choices; none: the store cannot be opened.
    std::optional<QHash<QString, QString>> launcherPreferences = QHash<QString, QString>{};

    void moveToTrash(const QString& path) override {
        // Throws before recording, so trashed lists only the moves that succeeded.
        if (trashFails) throw FileSystemException(QStringLiteral("Moving to the trash failed"), path);
        trashed.append(path);
    }
    bool isElevated() const override { return false; }
    bool showInFileManager(const QString& path) override {
        // Recorded before answering, so refused requests are listed too.
        shown.append(path);
        return showSucceeds;
    }
    bool openWithDefaultHandler(const QString& pathOrUrl) override {
        opened.append(pathOrUrl);
        // Shares startSucceeds with startDetached; showSucceeds has no effect here.
        return startSucceeds;
    }
    std::optional<QString> registryGameFolder() override {
        if (registryThrows) throw HalyxException(QStringLiteral("The key does not exist"));
        return registryValue;
    }
    QString sevenZipExecutable() const override { return sevenZip; }
    QHash<QString, QString> launcherPreferenceValues() override {
        // An empty map means a store without entries, which is returned normally; only an empty
        // optional throws.
        if (!launcherPreferences) throw HalyxException(QStringLiteral("The preferences key does not exist"));
        return *launcherPreferences;
    }
    bool startDetached(const QString& program, const QStringList& arguments, const QString& workingFolder) override {
        starts.push_back({program, arguments, workingFolder});
        return startSucceeds;
    }
};

class FakePlatformScope {
public:
    FakePlatformScope() {
        auto fake = std::make_unique<FakePlatform>();
        // The raw pointer is taken before ownership moves to Platform, which keeps the fake alive
        // while it is installed.
        platform_ = fake.get();
        previous_ = Platform::setInstance(std::move(fake));
    }
    // The fake is no longer installed after this, so pointers or references taken from the scope
    // must not outlive it.
    ~FakePlatformScope() { Platform::setInstance(std::move(previous_)); }
    FakePlatform& operator*() const { return *platform_; }
    FakePlatform* operator->() const { return platform_; }

private:
    FakePlatform* platform_;
    std::unique_ptr<Platform> previous_;
};
