#include "widgets/dialogs/file_pickers.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>

namespace {

// A picker opens at the folder or file asked for when it exists, else in the home folder: never in the
// working folder the program happens to run in.
QString startFolderOrHome(const QString& wanted) {
    if (!wanted.trimmed().isEmpty() && QFileInfo::exists(wanted)) return wanted;
    return QDir::homePath();
}

QString joinedFilters(const QStringList& nameFilters) { return nameFilters.join(QStringLiteral(";;")); }

class SystemFilePickers final : public FilePickers {
public:
    QString pickFolder(QWidget* parent, const QString& title, const QString& startFolder) override {
        return QFileDialog::getExistingDirectory(parent, title, startFolderOrHome(startFolder));
    }
    QString pickFile(QWidget* parent, const QString& title, const QString& startFolder,
                     const QStringList& nameFilters) override {
        return QFileDialog::getOpenFileName(parent, title, startFolderOrHome(startFolder), joinedFilters(nameFilters));
    }
    QStringList pickFiles(QWidget* parent, const QString& title, const QString& startFolder,
                          const QStringList& nameFilters) override {
        return QFileDialog::getOpenFileNames(parent, title, startFolderOrHome(startFolder), joinedFilters(nameFilters));
    }
    QString pickSaveFile(QWidget* parent, const QString& title, const QString& suggestedPath,
                         const QStringList& nameFilters) override {
        // On these platforms the dialog would wait for an answer nobody can give.
        const QString platform = QGuiApplication::platformName();
        if (platform == u"offscreen" || platform == u"minimal") throw SaveDialogUnavailable();
        return QFileDialog::getSaveFileName(parent, title, suggestedPath, joinedFilters(nameFilters));
    }
};

FilePickers*& installedPickers() {
    static FilePickers* installed = nullptr;
    return installed;
}

}  // namespace

FilePickers& filePickers() {
    static SystemFilePickers system;
    FilePickers* installed = installedPickers();
    return installed != nullptr ? *installed : system;
}

ScopedFilePickers::ScopedFilePickers(FilePickers& pickers) : previous_(installedPickers()) {
    installedPickers() = &pickers;
}

ScopedFilePickers::~ScopedFilePickers() { installedPickers() = previous_; }
