/*
 * Turns drags and drops over the shell's content into installs, game log reads and link
 * hand-overs. Drag events raise and lower a tinted layer, whose middle element is chosen from
 * busy_ and the game-running state and swapped when either changes during a drag. A drop first
 * passes a row of refusals; its links are then handed over at once, while its files go to a
 * coroutine that sorts out in the background what they are and then acts on the answer. The time
 * of the last drop is shared by all handlers in the process.
 */
#include "ui/drag_drop_handler.h"

#include "halyx/app_state.h"
#include "halyx/downloads/download_manager.h"
#include "halyx/state/game_folder_chain.h"
#include "widgets/dialogs/common_dialogs.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "mod_manager/install/batch_installation.h"
#include "utils/logging.h"
#include "utils/state/run_in_background.h"
#include "widgets/controls/progress_indicators.h"
#include "widgets/drag_drop_install_mod_overlay.h"
#include "widgets/controls/theme_applier.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

// The tint over the content with the middle element; it catches the drag itself, so a drag
// over it always reaches the handler.
class DragDropHandler::Layer final : public QWidget {
public:
    explicit Layer(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("dragDropLayer")); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(tintColor));
    }
};

// The providers are held by reference, so those passed in through `inputs` must outlive the
// handler.
DragDropHandler::DragDropHandler(ProviderContainer& container, std::function<void(const QString&)> onGameLogDropped,
                                 QWidget* parent, Inputs inputs)
    : QWidget(parent), container_(container), onGameLogDropped_(std::move(onGameLogDropped)),
      isGameRunning_(inputs.isGameRunning ? *inputs.isGameRunning : ModState::isGameRunning),
      ignoringDrop_(inputs.ignoringDrop ? *inputs.ignoringDrop : AppState::ignoringDrop),
      canWriteToModsFolder_(inputs.canWriteToModsFolder ? *inputs.canWriteToModsFolder
                                                        : GameFolderChain::canWriteToModsFolder),
      now_(inputs.now ? std::move(inputs.now) : [] { return QDateTime::currentMSecsSinceEpoch(); }) {
    setObjectName(QStringLiteral("dragDropHandler"));
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Kept out of the layout so that it can lie over the content; showLayer and resizeEvent size
    // it by hand instead.
    layer_ = new Layer(this);
    layer_->hide();

    // Ignoring can be switched on while a drag rests over the window and sends no event, so the
    // layer is taken down from here too.
    container_.listen(ignoringDrop_, this, [this](bool ignoring) {
        if (ignoring && dragging_) hideLayer();
    });
}

// The previous content is destroyed once control is back in the event loop, so callers must not
// hold on to it. Null leaves the handler empty.
void DragDropHandler::setContent(QWidget* content) {
    if (content_) {
        layout()->removeWidget(content_);
        content_->deleteLater();
    }
    content_ = content;
    if (content_) layout()->addWidget(content_);
    // A child added later is stacked above its siblings and would cover the layer.
    layer_->raise();
}

bool DragDropHandler::isShowingDragLayer() const { return layer_->isVisible(); }

DragDropInstallModOverlay* DragDropHandler::installOverlay() const { return installOverlay_; }

QLabel* DragDropHandler::gameRunningLabel() const { return gameRunningLabel_; }

bool DragDropHandler::ignoringDrops() { return container_.read(ignoringDrop_); }

namespace {

// Process-wide: a drop delivered twice reaches whichever handler is under the pointer.
std::optional<qint64>& lastAcceptedDrop() {
    static std::optional<qint64> at;
    return at;
}

}  // namespace

void DragDropHandler::resetLastDropForTests() { lastAcceptedDrop().reset(); }

bool DragDropHandler::modsFolderIsReadOnly() {
    const AsyncValue<bool>& writable = container_.read(canWriteToModsFolder_);
    return writable.hasValue() && !*writable.valueOrNull();
}

bool DragDropHandler::gameIsRunning() {
    // Followed from the first drag on: reading it starts the game-running check, which has no
    // business running for a shell that never sees a drag.
    if (!followingGameRunning_) {
        // Set before listening: if listen calls back at once during a drag, refreshLayer comes
        // back into this method, and the flag keeps it from listening a second time.
        followingGameRunning_ = true;
        container_.listen(isGameRunning_, this, [this](const AsyncValue<bool>&) {
            if (dragging_) refreshLayer();
        });
    }
    // As long as no value is known the game counts as not running, so drops are not held up by a
    // check that is still under way.
    const AsyncValue<bool>& running = container_.read(isGameRunning_);
    return running.hasValue() && *running.valueOrNull();
}

void DragDropHandler::dragEnterEvent(QDragEnterEvent* event) {
    if (ignoringDrops() || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    // Having URLs is not enough: if none of them yields a file, folder or link, the drag is
    // refused and no layer appears.
    DroppedItems items = readDroppedItems(event->mimeData()->urls());
    if (items.isEmpty()) {
        event->ignore();
        return;
    }
    // Taken even while the game runs, so the layer can say why the drop will be refused.
    event->acceptProposedAction();
    showLayer(std::move(items));
}

void DragDropHandler::dragMoveEvent(QDragMoveEvent* event) {
    if (ignoringDrops()) {
        // Later moves of the same drag do not bring the layer back; only dragEnterEvent shows it.
        hideLayer();
        event->ignore();
        return;
    }
    // The position is refused but the layer stays, since its spinner or message gives the reason.
    // Each move is judged afresh, so the same drag becomes acceptable once the state clears.
    if (busy_ || gameIsRunning()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void DragDropHandler::dragLeaveEvent(QDragLeaveEvent* event) {
    hideLayer();
    event->accept();
}

void DragDropHandler::dropEvent(QDropEvent* event) {
    // Done before any check, so that no refusal below leaves the layer standing.
    hideLayer();
    if (ignoringDrops()) {
        event->ignore();
        return;
    }
    if (busy_) {
        Fimber::i(QStringLiteral("Still busy with the last drop; this one is not taken."));
        event->ignore();
        return;
    }
    if (gameIsRunning()) {
        Fimber::w(QStringLiteral("Game is running; the dropped items are not installed."));
        event->ignore();
        return;
    }
    const qint64 now = now_();
    // With a drop taken at 10000 ms, one at 10399 is ignored and one at 10400 goes through. An
    // ignored repeat does not move the stored time, so the window does not grow.
    if (lastAcceptedDrop() && now - *lastAcceptedDrop() < repeatedDropWindowMs) {
        event->ignore();
        return;
    }
    // Stored before the checks below, so a double delivery to a read-only folder brings up one
    // dialog, not two.
    lastAcceptedDrop() = now;
    const QList<QUrl> urls = event->mimeData()->urls();
    Fimber::i(QStringLiteral("Dropped %1 files.").arg(urls.size()));
    if (urls.isEmpty()) {
        event->ignore();
        return;
    }
    // Checked before the items are told apart, so links and game logs are turned away here as
    // well.
    if (modsFolderIsReadOnly()) {
        event->ignore();
        AlertDialogOptions options;
        options.title = appText("drop.readOnly.title"_msg);
        // A missing folder is not fixed by permissions: the user is told where to pick it.
        const auto folder = [this](const AsyncProvider<std::optional<QString>>& provider) {
            const AsyncValue<std::optional<QString>>& value = container_.read(provider);
            return value.hasValue() ? *value.valueOrNull() : std::nullopt;
        };
        // The general read-only text is used only when there is no advice about a missing folder.
        // A provider without a value is passed on as no folder.
        options.content =
            missingModsFolderAdvice(folder(GameFolderChain::gameFolder), folder(GameFolderChain::modsFolder))
                .value_or(appText("drop.readOnly.text"_msg));
        showDialog(createAlertDialog(window(), std::move(options)));
        return;
    }
    DroppedItems items = readDroppedItems(urls);
    event->acceptProposedAction();
    for (const QUrl& link : items.links) handOverDroppedLink(link);
    // A drop of links alone ends within this event and never sets busy_; one with files emits
    // dropHandled from handleDrop later.
    if (items.entities.isEmpty()) {
        Fimber::i(QStringLiteral("No files dropped."));
        emit dropHandled();
        return;
    }
    // A QCoro task starts running at once, so busy_ is already set when this returns. Letting go
    // of the task object does not stop the coroutine.
    auto handling = handleDrop(QPointer<DragDropHandler>(this), std::move(items));
}

// Static, with a guarded pointer and its own copy of the items, because the handler may be
// destroyed while the coroutine is suspended. `self` has to be tested after the wait before it is
// used.
QCoro::Task<> DragDropHandler::handleDrop(QPointer<DragDropHandler> self, DroppedItems items) {
    self->busy_ = true;
    // Telling a folder from a file may wait on a slow disk.
    DropAction action = DropAction::none;
    try {
        auto deciding = runInBackground([entities = items.entities] { return dropActionFor(entities); });
        action = co_await deciding;
    } catch (...) {
        // The action stays `none`, so nothing is handed on, yet busy_ is still cleared and
        // dropHandled still emitted.
        Fimber::e(QStringLiteral("Error reading the dropped items."), std::current_exception());
    }
    if (!self) co_return;
    // Busy covers only the sorting out, not the installs started below. A drag that came in
    // meanwhile shows the spinner, which the refresh replaces.
    self->busy_ = false;
    if (self->dragging_) self->refreshLayer();

    switch (action) {
    case DropAction::install: {
        Fimber::i(QStringLiteral("Installing %1 dropped item(s).").arg(items.entities.size()));
        const DroppedInstall sorted = sortDroppedEntities(items.entities);
        auto& batches = self->container_.notifier(batchInstallationProvider);
        // All files share one batch, while each folder gets its own: two files and two folders
        // make three create calls.
        if (!sorted.files.isEmpty()) auto installing = batches.create(sorted.files);
        // Each folder gets its own entry in the download list, which reports its install.
        for (const QString& folder : sorted.folders) {
            // Caught per folder, so one that fails does not keep the rest from being started.
            try {
                auto& downloads = self->container_.notifier(downloadManager);
                const Download entry = downloads.addInstallation(QFileInfo(folder).fileName(), folder);
                auto installing = batches.create({folder}, downloads.batchDownloadFor(entry));
            } catch (...) {
                Fimber::e(QStringLiteral("Failed to install mod from directory"), std::current_exception());
            }
        }
        break;
    }
    case DropAction::readGameLog: {
        // There is a first entry, because dropEvent does not start this coroutine with an empty
        // list.
        const QString path = items.entities.first();
        Fimber::i(QStringLiteral("Reading dropped file as a game log: ") + path);
        handOverDroppedGameLog(path);
        if (self->onGameLogDropped_) self->onGameLogDropped_(path);
        break;
    }
    case DropAction::none: break;
    }
    // The game log callback runs outside code that may have destroyed the handler.
    if (!self) co_return;
    emit self->dropHandled();
}

void DragDropHandler::showLayer(DroppedItems items) {
    dragged_ = std::move(items);
    dragging_ = true;
    // A new drag builds a new card, so sizes are worked out afresh.
    delete centre_;
    // Without this, refreshLayer could find a middle of the same name and keep the card of the
    // previous drag, with its old files.
    centre_ = nullptr;
    // Sized before refreshLayer, because placeCentre measures the room from the layer's rectangle.
    layer_->setGeometry(rect());
    layer_->show();
    layer_->raise();
    refreshLayer();
}

void DragDropHandler::hideLayer() {
    dragging_ = false;
    layer_->hide();
    // Takes its children along, which turns installOverlay_ and gameRunningLabel_ null by
    // themselves. With no middle there is nothing to delete, so calling this repeatedly does no
    // harm.
    delete centre_;
    centre_ = nullptr;
}

void DragDropHandler::refreshLayer() {
    enum class Shows { spinner, gameRunning, install };
    // Busy wins over a running game; while busy, gameIsRunning() is not even called and so does
    // not start the check.
    const Shows shows = busy_ ? Shows::spinner : gameIsRunning() ? Shows::gameRunning : Shows::install;
    const char* name = shows == Shows::spinner       ? "dragDropBusy"
                       : shows == Shows::gameRunning ? "dragDropGameRunningBox"
                                                     : "dragDropInstallBox";
    // The object name doubles as the record of what is shown. An unchanged state keeps its widget,
    // so a repeated notification does not build the install card again.
    if (centre_ && centre_->objectName() == QLatin1String(name)) return;
    delete centre_;
    centre_ = new QWidget(layer_);
    centre_->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(centre_);
    layout->setContentsMargins(0, 0, 0, 0);
    switch (shows) {
    case Shows::spinner: {
        auto* spinner = new ThemedCircularProgressIndicator(std::nullopt, 4, std::nullopt, Qt::RoundCap);
        spinner->setObjectName(QStringLiteral("dragDropSpinner"));
        spinner->setFixedSize(48, 48);
        layout->addWidget(spinner, 0, Qt::AlignCenter);
        break;
    }
    case Shows::gameRunning: {
        auto* label = new QLabel(appText("drop.gameRunning"_msg));
        label->setObjectName(QStringLiteral("dragDropGameRunning"));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        QFont font = label->font();
        font.setPixelSize(16);
        label->setFont(font);
        followAppPalette(label, [label] {
            const QPalette palette = QApplication::palette();
            // A style sheet holds fixed colours, so it is written anew from the palette on each
            // call; HexArgb keeps their alpha.
            label->setStyleSheet(
                QStringLiteral("QLabel { background: %1; color: %2; border-radius: 6px; padding: 16px; }")
                    .arg(palette.color(QPalette::AlternateBase).name(QColor::HexArgb),
                         palette.color(QPalette::WindowText).name(QColor::HexArgb)));
        });
        layout->addWidget(label);
        gameRunningLabel_ = label;
        break;
    }
    case Shows::install: {
        auto* overlay = new DragDropInstallModOverlay(dragged_.entities, dragged_.links);
        // The size lines change the card's size once they are known.
        connect(overlay, &DragDropInstallModOverlay::sizesFinished, this, &DragDropHandler::placeCentre);
        layout->addWidget(overlay);
        installOverlay_ = overlay;
        break;
    }
    }
    // A child added to a parent that is already visible stays hidden until it is shown.
    centre_->show();
    placeCentre();
}

// In a layer of 1000 x 700 the room is 984 x 684. An install card that asks for 320 x 200, with no
// height for width, is widened to 400 and placed at 300, 250.
void DragDropHandler::placeCentre() {
    if (!centre_) return;
    // 8 free on every side; the card is at least 400 wide and otherwise as large as it needs.
    const QRect available = layer_->rect().adjusted(8, 8, -8, -8);
    const QSize hint = centre_->sizeHint();
    int width = hint.width();
    if (installOverlay_ && installOverlay_->parentWidget() == centre_) {
        width = std::max(width, static_cast<int>(DragDropInstallModOverlay::minimumWidth));
    }
    // Comes after the minimum, so a narrow window wins: a layer 300 wide leaves 284 for the card.
    width = std::min(width, available.width());
    // Wrapped text grows taller as it gets narrower, so the height is worked out from the final
    // width.
    int height = centre_->hasHeightForWidth() ? centre_->heightForWidth(width) : hint.height();
    height = std::min(std::max(height, hint.height()), available.height());
    // A layer under 16 in either direction leaves negative room, which is cut to zero here.
    QRect box(0, 0, std::max(0, width), std::max(0, height));
    box.moveCenter(available.center());
    centre_->setGeometry(box);
}

void DragDropHandler::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layer_->setGeometry(rect());
    // Returns at once when no drag is showing, as there is no middle to place.
    placeCentre();
}

#include "moc_drag_drop_handler.cpp"
