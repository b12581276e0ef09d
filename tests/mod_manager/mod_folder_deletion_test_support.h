#pragma once

// A mods folder of the test's own with a trash of its own (XDG_DATA_HOME), for deleting mod
// folders: what was moved there can be seen, and the trash can be made to refuse.

#include "mod_manager/mod_manager_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

class ModFolderDeletionFixture : public ModManagerFixture {
protected:
    void SetUp() override {
        ModManagerFixture::SetUp();
        previousDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("share"))));
        trash = path(QStringLiteral("share/Trash/files"));
    }
    void TearDown() override {
        if (started) container->notifier(ModState::modVariants).shouldAutomaticallyReloadOnFilesChanged = false;
        ModManagerFixture::TearDown();
        qputenv("XDG_DATA_HOME", previousDataHome);
    }

    // A data folder below a plain file cannot be made, so the trash takes nothing.
    void makeTheTrashRefuse() {
        writeFile(QStringLiteral("blocker"), "file");
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("blocker/share"))));
    }

    QList<Mod> currentMods() { return getModsFromVariants(variants(), enabledIds()); }
    // The variants of one mod, by folder.
    QList<ModVariant> variantsOf(const QString& id) {
        QList<ModVariant> found;
        for (const ModVariant& variant : variants()) {
            if (variant.modInfo.id == id) found << variant;
        }
        std::sort(found.begin(), found.end(),
                  [](const ModVariant& a, const ModVariant& b) { return a.modFolder < b.modFolder; });
        return found;
    }
    // The names of the installed variants' folders, sorted.
    QStringList folderNames() {
        QStringList names;
        for (const ModVariant& variant : variants()) names << QFileInfo(variant.modFolder).fileName();
        names.sort();
        return names;
    }
    QStringList trashed() const { return QDir(trash).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name); }

    QByteArray previousDataHome;
    QString trash;
};
