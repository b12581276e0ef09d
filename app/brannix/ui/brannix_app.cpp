/*
 * Builds the log page and ties its widgets to the shared log state. Button clicks, the paste
 * shortcut and the file picker ask the state's notifier to load a log; each change comes back
 * through the listener to showState, which reads the state again and updates the buttons and the
 * drop area. Copying and opening also read the state at the moment of the click, so the page keeps
 * no log of its own.
 */
#include "brannix/ui/brannix_app.h"

#include "widgets/layout/halyx_card.h"
#include "brannix/brannix_state.h"
#include "brannix/log_copy_text.h"
#include "brannix/ui/desktop_drop.h"
#include "l10n/app_localizations.h"
#include "utils/logging.h"
#include "utils/platform/platform.h"
#include "utils/state/run_in_background.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/halyx_buttons.h"
#include "widgets/controls/theme_applier.h"
#include "widgets/dialogs/file_pickers.h"
#include "widgets/icons/halyx_icons.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTemporaryFile>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace {

// The pointer refers to the record held by the state, so callers fetch it anew and use it at once
// instead of keeping it across a state change.
const LogChips* parsedLog(ProviderContainer& container) {
    const AsyncValue<std::optional<LogChips>>& state = container.read(BrannixState::logRawContents);
    // Loading and error show as no log.
    if (!state.hasData() || !*state.valueOrNull()) return nullptr;
    return &**state.valueOrNull();
}

QPushButton* cardButton(const QString& objectName, const QString& icon, const QString& text) {
    auto* button = new QPushButton(text);
    button->setObjectName(objectName);
    // The icon is not set here: recolour reads this name and draws the icon in the theme's text
    // colour.
    button->setProperty("iconName", icon);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A log fetched through a shortcut has no file of its own: it is written to a temporary one,
// which the system's handler opens; the shortcut itself is never handed over.
QCoro::Task<> openFetchedLog(QString text) {
    // The text is taken by value and moved into the job, so the writing does not depend on a
    // string of the caller's that may change or go away meanwhile.
    auto writing = runInBackground([text = std::move(text)]() -> QString {
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/halyx-fetched-XXXXXX.log"));
        // The file object dies at the end of this function; with automatic removal the log would
        // be gone before the handler could open it.
        file.setAutoRemove(false);
        if (!file.open())
            throw HalyxException(QStringLiteral("Could not write a temporary log: ") + file.errorString());
        const QByteArray bytes = text.toUtf8();
        // The flush pushes buffered bytes out, so that a write error shows here and not unnoticed
        // when the file closes.
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            throw HalyxException(QStringLiteral("Could not write a temporary log: ") + file.errorString());
        }
        return file.fileName();
    });
    try {
        const QString path = co_await writing;
        Platform::instance().openWithDefaultHandler(path);
    } catch (...) {
        // openLogFile does not wait for this task, so a failure is logged here instead of being
        // passed on.
        Fimber::e(QStringLiteral("Error opening the fetched log."), std::current_exception());
    }
}

}  // namespace

BrannixApp::BrannixApp(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("brannixApp"));
    auto* column = new QVBoxLayout(this);

    auto* card = new HalyxCard;
    card->setObjectName(QStringLiteral("brannixCard"));
    auto* buttons = new QHBoxLayout(card);
    buttons->setContentsMargins(8, 4, 8, 4);
    loadMyLog_ = cardButton(QStringLiteral("loadMyLog"), QStringLiteral("refresh"), appText("brannix.loadMyLog"_msg));
    copyAll_ = cardButton(QStringLiteral("copyAll"), QStringLiteral("assets/images/icon-copy.svg"),
                          appText("brannix.copyAll"_msg));
    openLogFile_ =
        cardButton(QStringLiteral("openLogFile"), QStringLiteral("open-in-new"), appText("brannix.openLogFile"_msg));
    buttons->addWidget(loadMyLog_);
    buttons->addWidget(copyAll_);
    buttons->addWidget(openLogFile_);
    buttons->addStretch(1);
    column->addWidget(card);

    drop_ = new DesktopDrop;
    column->addWidget(drop_, 1);

    // A child of the page but in no layout, so it floats over the drop area; placeUploadButton
    // sets its position.
    upload_ = new HalyxFabButton(this);
    upload_->setObjectName(QStringLiteral("uploadLogFile"));
    upload_->setToolTip(appText("brannix.uploadLogFile"_msg));
    upload_->setCursor(Qt::PointingHandCursor);
    upload_->setFixedSize(56, 56);
    upload_->setIconSize(QSize(24, 24));

    // recolour uses all four buttons, so they must exist by now.
    followThemeColors(container_, this, [this] { recolour(); });

    connect(loadMyLog_, &QPushButton::clicked, this,
            [this] { container_.notifier(BrannixState::logRawContents).loadDefaultLog(); });
    connect(copyAll_, &QPushButton::clicked, this, [this] {
        if (const LogChips* log = parsedLog(container_))
            QGuiApplication::clipboard()->setText(createCopyAllString(*log));
    });
    connect(openLogFile_, &QPushButton::clicked, this, &BrannixApp::openLogFile);
    connect(upload_, &QToolButton::clicked, this, &BrannixApp::pickLogFile);
    auto* paste = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_V), this);
    // Limits the shortcut to when the focus is on the page or inside it, so pasting elsewhere in
    // the window is left alone.
    paste->setContext(Qt::WidgetWithChildrenShortcut);
    connect(paste, &QShortcut::activated, this,
            [this] { container_.notifier(BrannixState::logRawContents).pasteLog(); });

    container_.listen(BrannixState::logRawContents, static_cast<QObject*>(this), [this](const auto&) { showState(); });
    showState();
    // The first time the page is built without a log, the game's own is read.
    if (!container_.read(BrannixState::logRawContents).isLoading() && !parsedLog(container_)) {
        container_.notifier(BrannixState::logRawContents).loadDefaultLog();
    }
}

void BrannixApp::recolour() {
    const HalyxThemeData& theme = controlThemeData(this);
    const QColor text = palette().color(QPalette::WindowText);
    // Icons are drawn in a fixed colour, so they have to be made again whenever the theme changes.
    for (QPushButton* button : {loadMyLog_, copyAll_, openLogFile_}) {
        button->setIcon(halyxIcon(button->property("iconName").toString(), text, 18));
    }
    upload_->setIcon(
        halyxIcon(QStringLiteral("upload-file"),
                  theme.floatingActionButtonTheme.foregroundColor.value_or(theme.colorScheme.onPrimaryContainer), 24));
}

void BrannixApp::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Built before the shell placed it, the page first drew with the palette's theme.
    recolour();
}

void BrannixApp::showState() {
    const bool loading = container_.read(BrannixState::logRawContents).isLoading();
    const LogChips* log = parsedLog(container_);
    copyAll_->setVisible(log != nullptr);
    openLogFile_->setVisible(log != nullptr);
    drop_->showState(log, loading);
}

void BrannixApp::openLogFile() {
    const LogChips* log = parsedLog(container_);
    // A pasted log has no file.
    if (!log || !log->filePath) return;
    const BrannixLogParserNotifier& state = container_.notifier(BrannixState::logRawContents);
    // Tested before the ".url" ending, so that a fetched log opens even though its path may be
    // that of the shortcut. A shortcut without fetched text opens nothing.
    if (state.fetchedLogText()) {
        openFetchedLog(*state.fetchedLogText());
        return;
    }
    if (log->filePath->endsWith(QStringLiteral(".url"))) return;
    Platform::instance().openWithDefaultHandler(QDir::cleanPath(QFileInfo(*log->filePath).absoluteFilePath()));
}

void BrannixApp::pickLogFile() {
    try {
        const QString path = filePickers().pickFile(this, appText("brannix.pickTitle"_msg), QString(), {});
        if (path.isEmpty()) {
            Fimber::w(QStringLiteral("Error reading file! ") + path);
            return;
        }
        // The page is not updated here; the new state reaches it through the listener.
        container_.notifier(BrannixState::logRawContents).parseLogAndSetState(LogFile{path, std::nullopt});
    } catch (...) {
        Fimber::e(QStringLiteral("Error reading log file."), std::current_exception());
    }
}

void BrannixApp::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The button is in no layout, so it has to be moved by hand at each new size. Qt also sends a
    // resize event before the first show, which gives the button its first place.
    placeUploadButton();
}

void BrannixApp::placeUploadButton() {
    // Keeps 24 pixels to the right and bottom edges: on a page of 800 by 600 the 56 pixel button
    // goes to (720, 520).
    upload_->move(width() - upload_->width() - 24, height() - upload_->height() - 24);
    upload_->raise();
}

// The page is made without a parent, so the caller has to take ownership of it.
QWidget* createBrannixPage(ProviderContainer& container) { return new BrannixApp(container); }

#include "moc_brannix_app.cpp"
