#pragma once

#include <QWidget>

#include <functional>

class QToolButton;
class QVBoxLayout;

// Steps through the items of a details dialog: shows the builder's page for the current item
// and rebuilds it on every step. The page places the controls (previous and next buttons, or
// nothing for fewer than two items) where it likes. Arrow Left and Up step back, Right and Down
// forward, unless a text field has the keyboard focus; the four keys are taken even when the
// step is refused at either end. Takes the keyboard focus when shown.
class DialogPager final : public QWidget {
    Q_OBJECT

public:
    // Builds the page of the item at `index`, given the controls to place on it.
    using PageBuilder = std::function<QWidget*(int index, QWidget* controls)>;

    DialogPager(int itemCount, int initialIndex, PageBuilder builder, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(DialogPager)

    // Over a list of items, the builder receiving the item itself.
    template <class T, class Builder>
    static DialogPager* over(QList<T> items, int initialIndex, Builder builder, QWidget* parent = nullptr) {
        const auto count = int(items.size());
        return new DialogPager(
            count, initialIndex,
            [items = std::move(items), builder = std::move(builder)](int index, QWidget* controls) {
                return builder(items.at(index), controls);
            },
            parent);
    }

    int currentIndex() const { return index_; }
    QWidget* currentPage() const { return page_; }
    // Moves by `delta` items when that stays within the items; otherwise nothing changes.
    void step(int delta);

signals:
    void currentChanged(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildPage();
    QWidget* buildControls();

    int itemCount_ = 0;
    int index_ = 0;
    PageBuilder builder_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* page_ = nullptr;
    bool focusedOnce_ = false;
};

// Whether a text field that takes typing has the keyboard focus (the keys belong to it then).
bool textFieldHasFocus();
