#pragma once

#include "halyx/links/dropped_items.h"
#include "utils/state/provider_container.h"
#include "halyx/state/mod_state.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class DragDropInstallModOverlay;
class QLabel;

// The state a DragDropHandler follows; tests swap in their own.
struct DragDropHandlerInputs {
    const AsyncProvider<bool>* isGameRunning = nullptr;  // ModState::isGameRunning when null
    const StateProvider<bool>* ignoringDrop = nullptr;   // AppState::ignoringDrop when null
    // GameFolderChain::canWriteToModsFolder when null.
    const AsyncProvider<bool>* canWriteToModsFolder = nullptr;
    // Milliseconds since the epoch; the system clock when empty.
    std::function<qint64()> now;
};

// Wraps the shell's content and takes what is dropped onto it. While a drag hovers (and drops
// are not being ignored) it tints the content blue and shows in the middle a spinner while it
// is busy with a drop, else "Game is running. Close to install mods." while the game runs,
// else the drag-and-drop install card with the dragged files, folders and links. A drop of
// archives or folders goes to the batch installer; a drop of other files has its first file
// read as a game log (the log analyser's hook, then `onGameLogDropped`); dropped web links go
// to the downloads' hook. Nothing is taken while the game runs.
class DragDropHandler final : public QWidget {
    Q_OBJECT

public:
    using Inputs = DragDropHandlerInputs;

    // The tint over the content while a drag hovers: blue at 40 % opacity.
    static constexpr QRgb tintColor = 0x662196F3;
    // A drop this soon after the last accepted one is a double delivery and is ignored.
    static constexpr qint64 repeatedDropWindowMs = 400;
    // Tests only: the next drop counts as the first of the run.
    static void resetLastDropForTests();

    DragDropHandler(ProviderContainer& container, std::function<void(const QString& path)> onGameLogDropped,
                    QWidget* parent = nullptr, Inputs inputs = {});
    Q_DISABLE_COPY_MOVE(DragDropHandler)

    // The wrapped content, filling the handler.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

    // What shows while a drag hovers; all null or hidden otherwise.
    bool isShowingDragLayer() const;
    DragDropInstallModOverlay* installOverlay() const;
    QLabel* gameRunningLabel() const;
    bool isBusy() const { return busy_; }

signals:
    // A drop has been handed over (to the installer, the log hook or the link hook).
    void dropHandled();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Layer;
    bool ignoringDrops();
    bool gameIsRunning();
    // Known not to be writable (unknown counts as writable).
    bool modsFolderIsReadOnly();
    void showLayer(DroppedItems items);
    void hideLayer();
    // Rebuilds the middle of the layer for the current state.
    void refreshLayer();
    void placeCentre();
    static QCoro::Task<> handleDrop(QPointer<DragDropHandler> self, DroppedItems items);

    ProviderContainer& container_;
    std::function<void(const QString&)> onGameLogDropped_;
    const AsyncProvider<bool>& isGameRunning_;
    const StateProvider<bool>& ignoringDrop_;
    const AsyncProvider<bool>& canWriteToModsFolder_;
    std::function<qint64()> now_;
    QWidget* content_ = nullptr;
    Layer* layer_ = nullptr;
    QWidget* centre_ = nullptr;
    QPointer<DragDropInstallModOverlay> installOverlay_;
    QPointer<QLabel> gameRunningLabel_;
    DroppedItems dragged_;
    bool dragging_ = false;
    bool busy_ = false;
    bool followingGameRunning_ = false;
};
