#pragma once

#include <QList>
#include <QSplitter>
#include <QWidget>

// The compare mode of a viewer page: its displays one above the other, each scrolling on its
// own, with dividers 16 thick that the user drags (a dashed line in the on-surface colour, 40 %
// while idle, full while hovered or dragged). When space is short the last display gives way
// first and extra space goes to it; with no height to go by the pane asks for 500.
// `splitChanged` comes after every drag step: pages that keep the sizes listen to it.
class ViewerSplitPane final : public QWidget {
    Q_OBJECT

public:
    explicit ViewerSplitPane(QList<QWidget*> areas, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ViewerSplitPane)

    QSplitter* splitter() const { return splitter_; }
    QList<int> sizes() const { return splitter_->sizes(); }
    void setSizes(const QList<int>& sizes) { splitter_->setSizes(sizes); }

    QSize sizeHint() const override;

signals:
    void splitChanged();

private:
    QSplitter* splitter_ = nullptr;
};
