#pragma once

// One parsed log on the log analyser page: the system the game ran on and the mods it loaded
// side by side, then the error lines under a filter, each part with its copy buttons. The filter
// is emptied when a different log arrives.

#include "brannix/log_parser.h"

#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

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
    // Whether the lower-cased lines the filter searches are made for the current log.
    bool hasFilterIndex() const { return loweredLines_ && loweredLines_->size() == chips_.errorBlock.size(); }

private:
    void showSystem();
    void showMods();
    void applyFilter(const QString& filter);
    void openModsDialog();
    void recolour();
    QCoro::Task<> lowerLines(quint64 generation, QList<LogLine> lines);

    LogChips chips_;
    QString filter_;
    // Each error line lower-cased, made in the background once per log, so a filter only
    // searches; until it is there the filter compares without case as it goes.
    std::shared_ptr<const QStringList> loweredLines_;
    quint64 generation_ = 0;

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
