#pragma once

#include <QFrame>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <stop_token>

class QLabel;

// The card shown in the middle of the window while files, folders or web links are dragged
// over it: a folder icon, "Add to Starsector", each dragged file or folder with its size
// (folders summed, worked out in the background) and each link with "Drop to download". It
// only shows; the drag-and-drop handler decides what a drop does.
class DragDropInstallModOverlay final : public QFrame {
    Q_OBJECT

public:
    static constexpr int minimumWidth = 400;

    // `entities`: dragged files and folders (paths); `uris`: dragged links; both in drag order.
    DragDropInstallModOverlay(QStringList entities, QList<QUrl> uris, QWidget* parent = nullptr);
    ~DragDropInstallModOverlay() override;
    Q_DISABLE_COPY_MOVE(DragDropInstallModOverlay)

    const QStringList& entities() const { return entities_; }
    const QList<QUrl>& uris() const { return uris_; }
    // The name and size lines of each entity, and the text of each link, in order.
    QLabel* entityNameLabel(int index) const { return nameLabels_.value(index); }
    QLabel* entitySizeLabel(int index) const { return sizeLabels_.value(index); }
    QLabel* linkLabel(int index) const { return linkLabels_.value(index); }
    // Whether every size line shows its result (a size or an error).
    bool sizesReady() const { return pendingSizes_ == 0; }

signals:
    void sizesFinished();

private:
    void computeSize(int index);

    QStringList entities_;
    QList<QUrl> uris_;
    QList<QLabel*> nameLabels_;
    QList<QLabel*> sizeLabels_;
    QList<QLabel*> linkLabels_;
    int pendingSizes_ = 0;
    // Ends the folder walks still running when the card goes.
    std::stop_source stop_;
};

// The red of a size line that could not be worked out.
inline constexpr unsigned int dragDropErrorColor = 0xFFF44336;
