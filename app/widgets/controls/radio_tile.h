#pragma once

#include "widgets/controls/tappable_row.h"

#include <functional>

class QLabel;
class QRadioButton;

// The look and the tap of a radio tile: a radio button and the title (large label style) 8
// apart, 16 inside left and right and 8 above and below, with hover and press feedback clipped
// to the tile. A click anywhere on it calls the tap handler; the button takes no input itself.
class RadioTileBase : public TappableRow {
    Q_OBJECT

public:
    RadioTileBase(const QString& title, QWidget* parent = nullptr);

    QRadioButton* radioButton() const { return radio_; }
    QLabel* titleLabel() const { return title_; }

protected:
    void setSelectedLook(bool selected);
    void setTapHandler(std::function<void()> onTap) { onTap_ = std::move(onTap); }

    void tapped() override;

private:
    QRadioButton* radio_;
    QLabel* title_;
    std::function<void()> onTap_;
};

// A tile of one choice of a group: selected while `groupValue` equals its `value`; a tap calls
// `onChanged(value)` (choosing it again does not turn it off). The owner passes the group's new
// value back through setGroupValue.
template <class T>
class HalyxRadioTile final : public RadioTileBase {
public:
    HalyxRadioTile(T value, T groupValue, std::function<void(const T&)> onChanged, const QString& title,
                   QWidget* parent = nullptr)
        : RadioTileBase(title, parent), value_(std::move(value)), groupValue_(std::move(groupValue)) {
        setTapHandler([this, onChanged = std::move(onChanged)] {
            if (onChanged) onChanged(value_);
        });
        setSelectedLook(value_ == groupValue_);
    }

    const T& value() const { return value_; }
    void setGroupValue(T groupValue) {
        groupValue_ = std::move(groupValue);
        setSelectedLook(value_ == groupValue_);
    }

private:
    T value_;
    T groupValue_;
};
