#pragma once

// The log analyser page's body: a loading phrase while a log is parsed, the readout once one is
// in, else how to get a log here. A log dropped anywhere on the window reaches the state through
// the window's drop handler, this zone included.

#include "brannix/log_parser.h"

#include <QWidget>

#include <optional>

class QLabel;
class QStackedLayout;
class Readout;

class DesktopDrop final : public QWidget {
    Q_OBJECT

public:
    enum class Face { loading, readout, instructions };

    explicit DesktopDrop(QWidget* parent = nullptr);

    // Loading wins; then the log when there is one.
    void showState(const LogChips* chips, bool loading);
    Face face() const { return face_; }
    Readout* readout() const { return readout_; }
    QLabel* loadingPhrase() const { return loadingPhrase_; }

    // What the loading face may say, in the active language.
    static QStringList loadingPhrases();

private:
    void recolour();

    Face face_ = Face::instructions;
    QStackedLayout* faces_ = nullptr;
    QWidget* loading_ = nullptr;
    QLabel* loadingPhrase_ = nullptr;
    Readout* readout_ = nullptr;
    QWidget* instructions_ = nullptr;
    QList<QLabel*> dimLabels_;
    QList<QLabel*> pathLabels_;
};
