#pragma once

// What video memory is, what the estimator does, how its two selectors differ and how the
// estimate is worked out: fixed texts in a modal dialog.

class QWidget;

void showVramExplanationDialog(QWidget* parent);
// The dialog, not yet shown (tests).
class QDialog;
QDialog* createVramExplanationDialog(QWidget* parent);
