#pragma once

// The small warning before a mod's name in the mods grid when the mod ships inconsistent
// data: its tooltip lists the issues, a click explains them, a right click hides all such
// warnings.

#include "mod_manager/mod_data_issues.h"
#include "widgets/context_menu/context_menu.h"

#include <QList>
#include <QString>
#include <QWidget>

class ProviderContainer;
class QDialog;

class ModDataWarningIcon final : public QWidget {
    Q_OBJECT

public:
    ModDataWarningIcon(ProviderContainer& container, QString modName, QList<ModDataIssue> issues,
                       QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ModDataWarningIcon)

    const QList<ModDataIssue>& issues() const { return issues_; }
    QSize sizeHint() const override;

    // Opens the dialog that explains the issues; null without issues.
    QDialog* openIssuesDialog();
    // The right-click menu: hides the warnings of every row.
    ContextMenu contextMenu();
    void hideWarnings();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ProviderContainer& container_;
    QString modName_;
    QList<ModDataIssue> issues_;
};

// The explanation of a mod's issues, 400 wide, with one "Close" button. Not shown yet.
QDialog* createModDataIssuesDialog(QWidget* context, const QString& modName, const QList<ModDataIssue>& issues);
