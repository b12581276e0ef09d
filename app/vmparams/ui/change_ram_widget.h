#pragma once

// The screens that set the game's RAM: the RAM card (`ChangeRamWidget`) with its preset
// buttons and custom entry (`RamChanger`), and the dialog that picks which vmparams files are
// managed (`VmparamsFileSelectorDialog`). They read the vmparams manager's state and call its
// operations; they write no file themselves.

#include "vmparams/vmparams_files.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class ProviderContainer;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The presets in MB (1.5, 2, 3, 4, 6, 8, 10, 11 and 16 GB).
const QList<int>& ramPresetsInMb();

class RamChanger final : public QWidget {
    Q_OBJECT
public:
    explicit RamChanger(ProviderContainer& container, QWidget* parent = nullptr);

    bool isWritable() const { return notWritable_.isEmpty(); }
    const QStringList& notWritableFiles() const { return notWritable_; }
    QPushButton* presetButton(int ramInMb) const;
    // The frame colour of a preset; none when it is not framed.
    std::optional<QColor> presetFrame(int ramInMb) const;
    QLineEdit* customField() const { return customField_; }
    QPushButton* applyButton() const { return apply_; }
    bool isCustomFramed() const { return customFramed_; }
    QLabel* notWritableMessage() const { return message_; }
    // Reads the field and, for a finite number above 0, changes the RAM of every selected file.
    void applyCustom();

private:
    void showState(const VmparamsManagerState* state);
    void checkWritability(const VmparamsManagerState& state);
    void restyle();

    ProviderContainer& container_;
    QStackedWidget* pages_ = nullptr;
    QWidget* controls_ = nullptr;
    QLabel* message_ = nullptr;
    QList<QPushButton*> presets_;
    QList<std::optional<QColor>> presetFrames_;
    QWidget* customCard_ = nullptr;
    QLineEdit* customField_ = nullptr;
    QPushButton* apply_ = nullptr;
    bool customFramed_ = false;
    QStringList notWritable_;
    std::optional<VmparamsManagerState> checkedState_;
    std::optional<QString> lastRam_;
    bool lastMismatch_ = false;
    bool seenFirst_ = false;
};

class ChangeRamWidget final : public QWidget {
    Q_OBJECT
public:
    explicit ChangeRamWidget(ProviderContainer& container, QWidget* parent = nullptr);

    QLabel* summary() const { return summary_; }
    QLabel* warningIcon() const { return warning_; }
    RamChanger* changer() const { return changer_; }
    QPushButton* settingsButton() const { return settings_; }

private:
    void showState(const VmparamsManagerState* state);

    ProviderContainer& container_;
    QLabel* summary_ = nullptr;
    QLabel* warning_ = nullptr;
    RamChanger* changer_ = nullptr;
    QPushButton* settings_ = nullptr;
};

class VmparamsFileSelectorDialog final : public QDialog {
    Q_OBJECT
public:
    explicit VmparamsFileSelectorDialog(ProviderContainer& container, QWidget* parent = nullptr);

    // Paths relative to the game folder, in the order they were ticked.
    const QStringList& selectedPaths() const { return selectedPaths_; }
    QList<QCheckBox*> rows() const;
    QPushButton* rescanButton() const { return rescan_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* emptyMessage() const { return empty_; }
    bool isRescanning() const { return rescanning_; }
    void rescan();

private:
    void takeState(const VmparamsManagerState& state);
    void rebuildRows();
    QString displayPath(const QString& file) const;

    ProviderContainer& container_;
    std::optional<QString> gameFolder_;
    QStringList selectedPaths_;
    std::optional<QStringList> rescanned_;
    std::optional<QStringList> copied_;
    bool rescanning_ = false;
    QVBoxLayout* rowsLayout_ = nullptr;
    QLabel* empty_ = nullptr;
    QWidget* progress_ = nullptr;
    QPushButton* rescan_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
