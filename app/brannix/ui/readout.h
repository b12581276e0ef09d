#pragma once

// One parsed log on the log analyser page: the system the game ran on and the mods it loaded
// side by side, then the error lines under a filter, each part with its copy buttons. The filter
// is emptied when a different log arrives.

#include "brannix/log_parser.h"

#include <QWidget>

class BrannixLog;
class ModsList;
class QLabel;
class QLineEdit;
class QToolButton;

class Readout final : public QWidget {
    Q_OBJECT

public:
    explicit Readout(QWidget* parent = nullptr);

    void setLog(const LogChips& chips);
    const LogChips& log() const { return chips_; }

    QWidget* topRow() const { return topRow_; }
    QWidget* systemColumn() const { return systemColumn_; }
    QWidget* errorsSection() const { return errorsSection_; }
    QLabel* errorsTitle() const { return errorsTitle_; }
    QLineEdit* filterField() const { return filterField_; }
    BrannixLog* errorList() const { return errorList_; }
    ModsList* modsList() const { return modsList_; }

private:
    void showSystem();
    void showMods();
    void applyFilter(const QString& filter);
    void openModsDialog();
    void recolour();

    LogChips chips_;
    QString filter_;

    QWidget* topRow_ = nullptr;
    QWidget* systemColumn_ = nullptr;
    QList<QLabel*> systemValues_;
    QList<QLabel*> dimLabels_;
    QLabel* modsTitle_ = nullptr;
    QLabel* incomplete_ = nullptr;
    QLabel* fileName_ = nullptr;
    QLabel* chippedIn_ = nullptr;
    ModsList* modsList_ = nullptr;
    QList<QToolButton*> iconButtons_;
    QWidget* errorsSection_ = nullptr;
    QLabel* errorsTitle_ = nullptr;
    QLineEdit* filterField_ = nullptr;
    BrannixLog* errorList_ = nullptr;
};
