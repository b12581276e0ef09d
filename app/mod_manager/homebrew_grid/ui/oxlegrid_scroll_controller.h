#pragma once

// One scroll position shared by every view that follows it: the grid's scroll bars (any number,
// or none) and the frozen overlays of its rows. Kept apart from any one QScrollBar because the
// grid may show two vertical bars, or none, for the same position.

#include <QObject>
#include <QPointer>

class QScrollBar;

class OxleGridScrollController final : public QObject {
    Q_OBJECT

public:
    explicit OxleGridScrollController(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(OxleGridScrollController)

    // The current offset; 0 while no scroll view has attached itself.
    int offset() const { return attached_ ? offset_ : 0; }
    int maximum() const { return maximum_; }
    bool isAttached() const { return attached_; }

    // Called by the scroll view that owns the position.
    void attach() { attached_ = true; }
    void setRange(int maximum, int pageStep);
    // Clamped to 0 … maximum.
    void setOffset(int offset);
    void scrollBy(int delta) { setOffset(offset_ + delta); }

    // Keeps `bar` and this position in step both ways; the bar lives as long as its parent.
    void bindScrollBar(QScrollBar* bar);

signals:
    void offsetChanged(int offset);
    void rangeChanged(int maximum);

private:
    int offset_ = 0;
    int maximum_ = 0;
    int pageStep_ = 0;
    bool attached_ = false;
};
