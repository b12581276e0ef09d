#pragma once

// One tip as a card: its mod, its text and its weight. A click toggles its selection; the
// right click offers hiding (or restoring) and the folder of its file.

#include "tips/tip.h"

#include <QFrame>

#include <functional>

class ProviderContainer;
class QCheckBox;
class QLabel;

class TipCardView final : public QFrame {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(bool selected)> select;
        std::function<void()> hide;
        std::function<void()> restore;
    };

    TipCardView(ProviderContainer& container, ModTip tip, bool selected, bool hidden, Actions actions, bool showMod,
                QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(TipCardView)

    // The card's height at `width` in a page of `font`, worked out without building it.
    static int heightFor(const ModTip& tip, int width, bool hidden, bool showMod, const QFont& font);

    const ModTip& tip() const { return tip_; }
    bool isSelected() const { return selected_; }
    bool isHidden() const { return hidden_; }
    bool showsMod() const { return showMod_; }
    void setFlags(bool selected, bool hidden);

    QCheckBox* checkbox() const { return checkbox_; }
    QLabel* textLabel() const { return text_; }
    QLabel* freqLabel() const { return freq_; }
    // The weight reads as the number 0: the text is dimmed.
    bool isDimmed() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();

    ModTip tip_;
    bool selected_;
    bool hidden_;
    bool showMod_;
    Actions actions_;
    QCheckBox* checkbox_ = nullptr;
    QLabel* hiddenIcon_ = nullptr;
    QLabel* text_ = nullptr;
    QLabel* freq_ = nullptr;
    QLabel* info_ = nullptr;
};
