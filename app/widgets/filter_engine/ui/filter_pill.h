#pragma once

// A small rounded chip with a label and a close icon: a search bar's query token, or any other
// removable filter. Clicking the close icon removes it; clicking elsewhere on it reports a
// click (the search bar edits the token then).

#include <QColor>
#include <QWidget>

class QToolButton;

class FilterPill final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FilterPill)

public:
    // The colours are the theme's; none takes the card colour and its text colour.
    FilterPill(QString label, QString removeTooltip, QWidget* parent = nullptr);

    QString label() const { return label_; }
    void setColors(QColor background, QColor foreground);
    // A selected pill has a primary-coloured border 1.5 wide.
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QToolButton* removeButton() const { return remove_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void removeRequested();
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QFont labelFont() const;

    QString label_;
    QColor background_;
    QColor foreground_;
    QColor iconColor_;
    bool selected_ = false;
    QToolButton* remove_ = nullptr;
};
