#pragma once

#include "halyx/app_state.h"
#include "mod_records/mod_records_store.h"
#include "utils/state/provider_container.h"

#include <QDialog>
#include <QString>

#include <array>
#include <optional>

class QPushButton;
class QScrollArea;

// Shows one mod record, where each piece of it came from, and lets the user override the
// links and ids of the version checker, the catalog and the download history. Follows the
// store while open; writes only through ModRecordsStore::updateRecord, on Save.
class ModRecordSourcesDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModRecordSourcesDialog)

public:
    // The editable values, in the order they are shown.
    enum Field {
        checkerForumThreadId,
        checkerNexusModsId,
        checkerDirectDownloadUrl,
        checkerChangelogUrl,
        checkerMasterVersionFileUrl,
        catalogForumUrl,
        catalogNexusUrl,
        catalogDiscordUrl,
        catalogDirectDownloadUrl,
        catalogDownloadPageUrl,
        catalogForumThreadId,
        catalogNexusModsId,
        downloadedFrom,
        fieldCount
    };

    ModRecordSourcesDialog(ProviderContainer& container, const AsyncNotifierProvider<ModRecordsStore>& store,
                           QString recordKey, QString title, QWidget* parent = nullptr);

    const QString& fieldText(Field field) const { return fields_[field]; }
    bool isChanged() const { return changed_; }

private:
    void redraw();
    std::optional<ModRecord> currentRecord() const;
    void setFieldText(Field field, const QString& text);
    QWidget* buildContent(const ModRecord& record);
    void save();

    ProviderContainer& container_;
    const AsyncNotifierProvider<ModRecordsStore>& store_;
    QString recordKey_;
    std::array<QString, fieldCount> fields_;
    bool changed_ = false;
    bool filled_ = false;
    // The record drawn last; a new value of the store that leaves it alone draws nothing.
    std::optional<std::optional<ModRecord>> shown_;
    QScrollArea* scroll_ = nullptr;
    QPushButton* saveButton_ = nullptr;
};

// Opens the dialog over `context`, modal, and returns at once. The dialog deletes itself
// when closed.
void showModRecordSourcesDialog(QWidget* context, const QString& recordKey, const QString& title,
                                ProviderContainer& container,
                                const AsyncNotifierProvider<ModRecordsStore>& store = AppState::modRecordsStore);
