#pragma once

// Choosing one value from a short list. HalyxDropdownMenu is the outlined field of forms;
// HalyxDropdownButton the plain compact one of toolbars. Neither filters nor jumps by typing.

#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QIcon>
#include <QList>

#include <functional>
#include <optional>

class DropdownMenuBase : public QComboBox {
    Q_OBJECT

public:
    enum class Look { outlinedField, plainButton };
    DropdownMenuBase(Look look, std::optional<QColor> borderColor, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool isPopupOpen() const { return popupOpen_; }
    bool isItemEnabled(int index) const;
    // An accent while the field filters something, for instance; none: the outline colour.
    void setBorderColor(std::optional<QColor> color) {
        borderColor_ = std::move(color);
        update();
    }

protected:
    // The entry stays in the list but cannot be chosen.
    void disableItem(int index);
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showPopup() override;
    void hidePopup() override;

private:
    Look look_;
    std::optional<QColor> borderColor_;
    bool popupOpen_ = false;
    // The size hint measures every entry's text (a list of a thousand factions): kept until the
    // entries, the placeholder or the font change, as layouts ask it many times a pass.
    struct Hint {
        QSize size;
        QString placeholder;
    };
    mutable std::optional<Hint> hint_;
};

template <class T>
struct DropdownEntry {
    QString label;
    T value;
    QIcon leadingIcon;  // null: none
    std::optional<QFont> font;
    // A header of the list: shown, never chosen.
    bool enabled = true;
    std::optional<QColor> background;
    std::optional<QColor> foreground;
};

// An outlined field 30 high (corners of radius 10) with the chosen entry's label and, as its
// leading icon, the icon of the first entry whose value is the chosen one (none when no entry
// is); choosing an entry closes the list and calls `onSelected`.
template <class T>
class HalyxDropdownMenu final : public DropdownMenuBase {
public:
    HalyxDropdownMenu(QList<DropdownEntry<T>> entries, std::optional<T> selected, std::function<void(const T&)> onSelected,
                      std::optional<QColor> borderColor = std::nullopt, QWidget* parent = nullptr)
        : DropdownMenuBase(Look::outlinedField, borderColor, parent), entries_(std::move(entries)) {
        for (const DropdownEntry<T>& entry : entries_) {
            addItem(entry.leadingIcon, entry.label);
            if (entry.font) setItemData(count() - 1, *entry.font, Qt::FontRole);
            if (entry.background) setItemData(count() - 1, *entry.background, Qt::BackgroundRole);
            if (entry.foreground) setItemData(count() - 1, *entry.foreground, Qt::ForegroundRole);
            if (!entry.enabled) disableItem(count() - 1);
        }
        setSelected(selected);
        QObject::connect(this, QOverload<int>::of(&QComboBox::activated), this,
                         [this, onSelected = std::move(onSelected)](int index) {
                             if (index >= 0 && index < entries_.size() && onSelected) onSelected(entries_.at(index).value);
                         });
    }

    void setSelected(const std::optional<T>& value) {
        int found = -1;
        for (qsizetype i = 0; value && i < entries_.size(); ++i) {
            if (entries_.at(i).value == *value) {
                found = int(i);
                break;
            }
        }
        setCurrentIndex(found);
    }
    std::optional<T> selected() const {
        if (currentIndex() < 0) return std::nullopt;
        return entries_.at(currentIndex()).value;
    }

private:
    QList<DropdownEntry<T>> entries_;
};

// The plain compact dropdown: no underline, the medium label style, 8 inside left and 4 right.
template <class T>
class HalyxDropdownButton final : public DropdownMenuBase {
public:
    HalyxDropdownButton(QList<std::pair<T, QString>> items, std::optional<T> value, std::function<void(const T&)> onChanged,
                        QString hint = {}, QWidget* parent = nullptr)
        : DropdownMenuBase(Look::plainButton, std::nullopt, parent), items_(std::move(items)) {
        for (const auto& item : items_) addItem(item.second);
        setPlaceholderText(hint);
        int found = -1;
        for (qsizetype i = 0; value && i < items_.size(); ++i) {
            if (items_.at(i).first == *value) found = int(i);
        }
        setCurrentIndex(found);
        QObject::connect(this, QOverload<int>::of(&QComboBox::activated), this,
                         [this, onChanged = std::move(onChanged)](int index) {
                             if (index >= 0 && index < items_.size() && onChanged) onChanged(items_.at(index).first);
                         });
    }

private:
    QList<std::pair<T, QString>> items_;
};
