#pragma once

// Where the program asks the user for files and folders. The application uses the system's
// dialogs; a test installs answers of its own for as long as a ScopedFilePickers lives.
// An empty result (or list) means the user cancelled.

#include "utils/logging.h"

#include <QString>
#include <QStringList>

class QWidget;

// No save dialog can be shown at all, so nobody could answer one (a platform that shows the
// user no windows). pickSaveFile throws it; a caller that has somewhere else to write catches it.
class SaveDialogUnavailable : public HalyxException {
public:
    SaveDialogUnavailable() : HalyxException(QStringLiteral("No save dialog can be shown.")) {}
};

class FilePickers {
public:
    virtual ~FilePickers() = default;
    virtual QString pickFolder(QWidget* parent, const QString& title, const QString& startFolder) = 0;
    // `nameFilters` as QFileDialog takes them ("Archives (*.zip *.7z)"); empty: any file.
    virtual QString pickFile(QWidget* parent, const QString& title, const QString& startFolder,
                             const QStringList& nameFilters) = 0;
    virtual QStringList pickFiles(QWidget* parent, const QString& title, const QString& startFolder,
                                  const QStringList& nameFilters) = 0;
    // Throws SaveDialogUnavailable when no dialog can be shown.
    virtual QString pickSaveFile(QWidget* parent, const QString& title, const QString& suggestedPath,
                                 const QStringList& nameFilters) = 0;
};

// The pickers in force: a test's, else the system's dialogs.
FilePickers& filePickers();

class ScopedFilePickers {
public:
    explicit ScopedFilePickers(FilePickers& pickers);
    ~ScopedFilePickers();
    ScopedFilePickers(const ScopedFilePickers&) = delete;
    ScopedFilePickers& operator=(const ScopedFilePickers&) = delete;

private:
    FilePickers* previous_;
};
