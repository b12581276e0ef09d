#pragma once

#include <QFrame>
#include <QList>
#include <QWidget>

#include <functional>

class ProviderContainer;
class QAction;
class CheckboxWithLabel;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QSpacerItem;
class QToolButton;

// A slot of a viewer toolbar: a card 30 high, raised, or outlined (a line in the theme's
// outline colour and no fill). Its text is the theme's large label style in the on-surface
// colour.
class HalyxToolbarItem : public QFrame {
    Q_OBJECT

public:
    explicit HalyxToolbarItem(QWidget* child, bool outlined = false, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(HalyxToolbarItem)

    bool isOutlined() const { return outlined_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    QHBoxLayout* row() const { return row_; }

private:
    bool outlined_ = false;
    QHBoxLayout* row_ = nullptr;
};

// An outlined toolbar slot with a checkbox and its label. A click anywhere on it asks for the
// opposite value (`toggleRequested`); the owner decides and sets it with `setValue`.
class HalyxToolbarCheckboxButton final : public HalyxToolbarItem {
    Q_OBJECT

public:
    HalyxToolbarCheckboxButton(const QString& label, bool value, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(HalyxToolbarCheckboxButton)

    bool value() const { return value_; }
    void setValue(bool value);

signals:
    void toggleRequested(bool value);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool value_ = false;
    CheckboxWithLabel* box_ = nullptr;
};

// A flexible slot of a row that gives its child what the row leaves, between `minWidth` and
// `maxWidth`, and keeps it against its right edge, centred in height.
class ExpandingConstrainedAlignedWidget final : public QWidget {
    Q_OBJECT

public:
    ExpandingConstrainedAlignedWidget(int minWidth, int maxWidth, QWidget* child, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ExpandingConstrainedAlignedWidget)

    QWidget* child() const { return child_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int minWidth_;
    int maxWidth_;
    QWidget* child_;
};

// The search field of a viewer page, 300 × 30: a search icon, the hint, and a clear button
// while it holds text. `edited` comes with every edit the user makes; the clear button empties
// the field and then sends `cleared`.
class ViewerSearchBox final : public QWidget {
    Q_OBJECT

public:
    // `container`: the state whose theme gives the field's background; none: the palette's.
    explicit ViewerSearchBox(const QString& hintText, ProviderContainer* container = nullptr, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ViewerSearchBox)

    QLineEdit* field() const { return field_; }
    QString text() const;
    // The clear button, shown only while the field holds text.
    QAction* clearAction() const { return clear_; }

signals:
    void edited(const QString& text);
    void cleared();

private:
    QLineEdit* field_ = nullptr;
    QAction* clear_ = nullptr;
};

// The toolbar across the top of a viewer page, in a raised card 50 high with 4 around it: the heading ("1204
// Ships (56 shown)"), refresh (a spinner while loading), the page's leading actions, the search
// box, the "Compare Mode" toggle when the page has a compare mode, and the trailing actions.
class ViewerToolbar final : public QWidget {
    Q_OBJECT

public:
    struct Options {
        // The page's noun ("Ships").
        QString title;
        std::function<void()> onRefresh;
        // Flips compare mode (and decides the new state); none: no toggle is shown.
        std::function<void()> onToggleCompareMode;
        bool compareMode = false;
        QWidget* searchBox = nullptr;
        QList<QWidget*> leadingActions;
        QList<QWidget*> trailingActions;
        // The state whose theme gives the heading's font; none: the standard type scale.
        ProviderContainer* container = nullptr;
    };

    explicit ViewerToolbar(Options options, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ViewerToolbar)

    void setCounts(int totalCount, int shownCount);
    void setLoading(bool loading);
    void setCompareMode(bool compareMode);

    QString headingText() const;
    bool isLoading() const { return loading_; }
    QLabel* heading() const { return heading_; }
    QToolButton* refreshButton() const { return refresh_; }
    QWidget* spinner() const { return spinner_; }
    HalyxToolbarCheckboxButton* compareToggle() const { return compareToggle_; }
    ExpandingConstrainedAlignedWidget* searchSlot() const { return searchSlot_; }

private:
    void updateHeading();

    QString title_;
    int totalCount_ = 0;
    int shownCount_ = 0;
    bool loading_ = false;
    QLabel* heading_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QWidget* spinner_ = nullptr;
    QSpacerItem* spinnerGap_ = nullptr;
    HalyxToolbarCheckboxButton* compareToggle_ = nullptr;
    ExpandingConstrainedAlignedWidget* searchSlot_ = nullptr;
};
