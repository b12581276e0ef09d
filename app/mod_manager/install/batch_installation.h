#pragma once

#include "mod_manager/install/batch_entry.h"
#include "mod_manager/install/mod_install_selection.h"
#include "mod_manager/install/mod_installer.h"
#include "utils/state/provider_container.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// The one way mods are installed from archives and folders (drops, the add-mods button,
// finished downloads): every source of a batch is scanned, the user chooses the mods when
// there is anything to decide, the chosen mods are installed a few at a time, and the batch
// is finalized (reload, switch to the new versions, records, activity history, errors).

// The dialogs of a batch, shown over the application's window; the user interface provides them.
class InstallDialogPresenter {
public:
    virtual ~InstallDialogPresenter() = default;
    // The indices of the chosen choices, or none when the dialog was cancelled.
    virtual QCoro::Task<std::optional<QList<int>>> showSelectionDialog(QObject* context,
                                                                       QList<ModInstallChoice<int>> choices,
                                                                       std::optional<QString> gameVersion,
                                                                       QList<InvalidInstallItem> invalidItems) = 0;
    virtual QCoro::Task<void> showErrorDialog(QObject* context, QList<ModInstallFailure> failures) = 0;
    virtual void showActivityStartedPopup(QObject* context) = 0;
};

// One line of the activity history that a finished entry leaves.
struct InstallActivity {
    QString id;
    QString title;
    std::optional<QString> modId;
    std::optional<QString> version;
    QString sourceType;
    QString detail;
    QDateTime time;
    // A failed entry; `errorMessage` says why.
    bool failed = false;
    std::optional<QString> errorMessage;
};

class BatchInstallationNotifier final : public Notifier<std::shared_ptr<BatchInstallation>> {
public:
    // Makes the variant the mod's active one (the mod manager's changeActiveModVariant).
    using SwitchActiveVariant = std::function<QCoro::Task<void>(Mod mod, ModVariant variant)>;

    BatchInstallationNotifier() = default;
    Q_DISABLE_COPY_MOVE(BatchInstallationNotifier)

    std::shared_ptr<BatchInstallation> build(Ref& ref) override;
    // Entries change in place: every publication is news.
    bool updateShouldNotify(const std::shared_ptr<BatchInstallation>&,
                            const std::shared_ptr<BatchInstallation>&) const {
        return true;
    }

    // Starts a batch of the sources, or adds them to the running one.
    QCoro::Task<void> create(QStringList entities, std::shared_ptr<BatchDownload> download = nullptr,
                             bool skipConfirmation = false);
    // Adds one source to the running batch (or starts a batch with it); completes when the entry
    // is settled and, where this call finishes it itself, finalized.
    QCoro::Task<void> addLateEntry(QString entity, std::shared_ptr<BatchDownload> download, bool skipConfirmation);

    void setDialogPresenter(std::shared_ptr<InstallDialogPresenter> presenter) { presenter_ = std::move(presenter); }
    // Replaces the mod manager's switch (the default) with another one.
    void setSwitchActiveVariant(SwitchActiveVariant switchActiveVariant) {
        switchActiveVariant_ = std::move(switchActiveVariant);
    }
    using InstallRecorder = std::function<QCoro::Task<void>(QList<std::shared_ptr<BatchEntry>> entries)>;
    using ActivityRecorder = std::function<QCoro::Task<void>(QList<InstallActivity> activities)>;
    // Told of the installs of the entries a finalize records (for the mod records), and waited
    // for. By default the mod records store of the notifier's container.
    void setInstallRecorder(InstallRecorder recorder) { installRecorder_ = std::move(recorder); }
    // Told of the activities a finalize records (for the activity panel), and waited for. By
    // default the activity history of the notifier's container, with the unseen count.
    void setActivityRecorder(ActivityRecorder recorder) { activityRecorder_ = std::move(recorder); }

private:
    // Holds `installationInProgress` true while it lives; the last of them to go sets it back.
    class InstallingMark;

    QCoro::Task<void> runPipeline(std::shared_ptr<BatchInstallation> batch, bool skipConfirmation);
    QCoro::Task<void> extractAll(std::shared_ptr<BatchInstallation> batch, int limit);
    QCoro::Task<void> extractSingleEntry(std::shared_ptr<BatchEntry> entry, QString modsFolder,
                                         FolderNamingSetting folderNaming);
    void settleEntry(BatchEntry& entry, bool cancelled = false);
    QCoro::Task<void> finalize(std::shared_ptr<BatchInstallation> batch);
    void notify();

    QCoro::Task<std::shared_ptr<ArchiveInterface>> archive();
    QList<ModVariant> installedVariants();
    // The window that dialogs are shown over, when there is one and a presenter for it.
    QObject* dialogContext();

    std::shared_ptr<InstallDialogPresenter> presenter_;
    SwitchActiveVariant switchActiveVariant_;
    InstallRecorder installRecorder_;
    ActivityRecorder activityRecorder_;
    int installingMarks_ = 0;
};

extern const NotifierProvider<BatchInstallationNotifier> batchInstallationProvider;

// ---- Rules of the pipeline, visible for tests ------------------------------------------------

// Whether the user is asked before installing: always with two or more entries; with one only
// when it failed, holds several mods, or its mod is installed in that version already.
bool shouldConfirmBatch(const QList<std::shared_ptr<BatchEntry>>& entries, bool skipConfirmation);
// How many extractions run at once: the setting clamped to 1..6.
int clampConcurrentExtractions(qint64 setting);
// The folder-name hint of a found mod, made safe for a folder name: the folder holding its
// mod_info.json in the source, or, for one at the top of an archive, the mod's name (else id).
QString folderNameHint(const ExtractedModInfo& mod);
// Whether `path` is the mods folder or lies inside it (links resolved).
bool liesInsideFolder(const QString& path, const QString& folder);
