/*
 * Shows the looked-up mods and dependencies of install links as tiles, lets the user tick them,
 * and hands the ticked ones to the awaiting caller. The entries live in a shared value that may
 * change while the dialog is open; ticks are kept apart from it, by entry key. A change of data or
 * ticks rebuilds the whole body from both, so tile widgets are short-lived and hold no state of
 * their own. Clicks therefore change the ticks only after their own event has ended.
 */
#include "halyx/links/ui/deep_link_confirmation_dialog.h"
#include "widgets/controls/scaled_font.h"

#include "halyx/settings/app_settings_notifier.h"
#include "l10n/app_localizations.h"
#include "widgets/controls/checkbox_with_label.h"
#include "widgets/controls/hint_font.h"
#include "widgets/dialog_finished.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "widgets/layout/clear_layout.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Installable first, then failed ones, then the installed ones; each group in data order.
QList<ResolvedModEntry> inStatusOrder(const QList<ResolvedModEntry>& entries) {
    // The three conditions exclude each other and cover every case, so each entry comes out
    // exactly once. One that is installed and also has an error lands in the last group.
    QList<ResolvedModEntry> ordered;
    for (const ResolvedModEntry& entry : entries)
        if (entry.isInstallable()) ordered << entry;
    for (const ResolvedModEntry& entry : entries)
        if (entry.error && !entry.alreadyInstalled) ordered << entry;
    for (const ResolvedModEntry& entry : entries)
        if (entry.alreadyInstalled) ordered << entry;
    return ordered;
}

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(alpha);
    return color;
}

const QColor errorColour(0xFFE57373);
const QColor installedColour(0xFF66BB6A);

// A label whose text can be selected and copied; a plain click (no selection made) toggles.
class DetailLabel final : public QLabel {
public:
    DetailLabel(const QString& text, std::function<void()> onTap) : QLabel(text), onTap_(std::move(onTap)) {
        // Names and addresses come from links and version files, so markup in them is shown as
        // text, not rendered.
        setTextFormat(Qt::PlainText);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setWordWrap(true);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The base class handles the release first, so that hasSelectedText() reflects the
        // finished drag: selecting text to copy it does not toggle the tile.
        QLabel::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && !hasSelectedText() && onTap_) onTap_();
    }

private:
    std::function<void()> onTap_;
};

}  // namespace

DeepLinkConfirmationDialog::DeepLinkConfirmationDialog(std::shared_ptr<DeepLinkConfirmValue> data,
                                                       ProviderContainer* container, QWidget* parent)
    : QDialog(parent), data_(std::move(data)), container_(container) {
    setObjectName(QStringLiteral("deepLinkConfirmationDialog"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    title_ = new QLabel;
    title_->setObjectName(QStringLiteral("deepLinkTitle"));
    QFont titleFont = title_->font();
    titleFont = scaledFont(titleFont, 1.3);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    layout->addWidget(title_);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("deepLinkScroll"));
    // Lets the content follow the viewport's width, so long names and addresses wrap inside it.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumWidth(400);
    scroll->setMaximumWidth(620);
    scroll->setMinimumHeight(360);
    bodyContent_ = new QWidget;
    // The layout is installed before setWidget() below, as QScrollArea needs it to be for the
    // content to show.
    body_ = new QVBoxLayout(bodyContent_);
    body_->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(bodyContent_);
    layout->addWidget(scroll, 1);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    CheckboxWithLabel::Options boxOptions;
    boxOptions.labelText = appText("links.confirm.alwaysInstall"_msg);
    boxOptions.value = false;
    // Runs only on later changes, when alwaysInstall_ has been assigned. An absent value counts as
    // unticked, and the result is written back so that the box and the flag agree.
    boxOptions.onChanged = [this](std::optional<bool> value) {
        alwaysInstallChecked_ = value.value_or(false);
        alwaysInstall_->setValue(alwaysInstallChecked_);
    };
    alwaysInstall_ = new CheckboxWithLabel(boxOptions);
    alwaysInstall_->setObjectName(QStringLiteral("deepLinkAlwaysInstall"));
    layout->addWidget(alwaysInstall_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cancel_ = new QPushButton(appText("dialogs.cancel"_msg));
    cancel_->setObjectName(QStringLiteral("deepLinkCancel"));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel_);
    // Gets its text and enabled state from refreshButton(), through the rebuild() at the end of
    // the constructor.
    confirm_ = new QPushButton;
    confirm_->setObjectName(QStringLiteral("deepLinkConfirm"));
    confirm_->setIcon(halyxIcon(QStringLiteral("download"), palette().color(QPalette::ButtonText), 18));
    confirm_->setDefault(true);
    connect(confirm_, &QPushButton::clicked, this, &DeepLinkConfirmationDialog::confirm);
    buttons->addWidget(confirm_);
    layout->addLayout(buttons);

    // Selection comes before rebuild(), because the tiles' ticks and borders and the button's
    // count are read from selected_.
    applyDefaultSelection();
    rebuild();
    // The handler captures this dialog, so the subscription must not outlive it.
    subscription_ = data_->listen([this](const DeepLinkConfirmData&) {
        applyDefaultSelection();
        rebuild();
    });
}

// Ticks installable entries the first time their key turns up, and only then. If the user unticks
// A and an update then adds B, A is already in seen_ and stays unticked while B is ticked. Calling
// this again with the same data changes nothing.
void DeepLinkConfirmationDialog::applyDefaultSelection() {
    const DeepLinkConfirmData& data = data_->value();
    for (const QList<ResolvedModEntry>* list : {&data.mods, &data.dependencies}) {
        for (const ResolvedModEntry& entry : *list) {
            if (seen_.contains(entry.key())) continue;
            seen_.insert(entry.key());
            if (entry.isInstallable()) selected_.insert(entry.key());
        }
    }
}

// Replaces all tiles, including the one that was clicked, so a tile's event handler must not call
// it directly.
void DeepLinkConfirmationDialog::setSelected(const QString& key, bool selected) {
    if (selected) selected_.insert(key);
    else
        selected_.remove(key);
    rebuild();
}

void DeepLinkConfirmationDialog::rebuild() {
    // Everything in the body goes, including the stretch added at the end of the last run; widgets
    // from an earlier build must not be used after this.
    clearLayout(body_);
    const DeepLinkConfirmData& data = data_->value();
    qsizetype installable = 0;
    for (const QList<ResolvedModEntry>* list : {&data.mods, &data.dependencies}) {
        for (const ResolvedModEntry& entry : *list) installable += entry.isInstallable() ? 1 : 0;
    }
    // Counts what can be installed, not what is listed: one installable mod beside two installed
    // ones gets the singular title, and so does a list with none.
    title_->setText(installable < 2 ? appText("links.confirm.titleOne"_msg) : appText("links.confirm.titleMany"_msg));
    setWindowTitle(title_->text());
    for (const ResolvedModEntry& entry : inStatusOrder(data.mods)) body_->addWidget(tile(entry, true));
    if (!data.dependencies.isEmpty()) {
        auto* heading = new QLabel(appText("links.confirm.dependencies"_msg).arg(data.dependencies.size()));
        heading->setObjectName(QStringLiteral("deepLinkDependencies"));
        QFont font = heading->font();
        font.setWeight(QFont::DemiBold);
        heading->setFont(font);
        heading->setContentsMargins(0, 8, 0, 0);
        body_->addWidget(heading);
        for (const ResolvedModEntry& entry : inStatusOrder(data.dependencies)) body_->addWidget(tile(entry, false));
    }
    // Takes up the spare height, so that a few tiles stay together at the top.
    body_->addStretch();
    refreshButton();
}

void DeepLinkConfirmationDialog::refreshButton() {
    const qsizetype count = selected_.size();
    confirm_->setEnabled(count > 0);
    // "&" would mark a shortcut letter on a button.
    confirm_->setText(
        (count > 0 ? appText("links.confirm.install"_msg).arg(count) : appText("links.confirm.noneSelected"_msg))
            .replace(QLatin1Char('&'), QStringLiteral("&&")));
}

// Builds one tile from the entry and the current ticks. The entry belongs to a temporary list in
// rebuild(), so whatever the click handlers need later is copied out of it.
QWidget* DeepLinkConfirmationDialog::tile(const ResolvedModEntry& entry, bool isMain) {
    const QString key = entry.key();
    const bool selectable = entry.isSelectable();
    const bool selected = selected_.contains(key);
    const QPalette palette = QApplication::palette();
    const QColor text = palette.color(QPalette::WindowText);

    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("deepLinkTile"));
    card->setProperty("entryKey", key);
    // The object name in the selector confines the border to the card; a bare QFrame rule would
    // also frame the labels, since QLabel is a QFrame. Colours are written with their alpha: black
    // text at 0.2 gives #33000000.
    card->setStyleSheet(QStringLiteral("QFrame#deepLinkTile { border: 1px solid %1; border-radius: 6px; }")
                            .arg((selectable && selected ? palette.color(QPalette::Highlight) : withAlpha(text, 0.2))
                                     .name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(8, 6, 8, 6);
    // The zero timer lets the label's mouse event return before setSelected() replaces the label.
    // The tick is looked up when the timer fires, and with the dialog as context a pending call is
    // dropped if the dialog is destroyed.
    const auto toggle = [this, key, selectable] {
        if (selectable) QTimer::singleShot(0, this, [this, key] { setSelected(key, !selected_.contains(key)); });
    };
    // Only an error takes the box away. An installed mod without one keeps it, unticked by
    // default, and can still be chosen for another install.
    if (selectable) {
        auto* box = new QCheckBox;
        box->setObjectName(QStringLiteral("deepLinkTileCheck"));
        // Set before the signal is connected: otherwise a ticked box would report its initial
        // state, cause a rebuild, and the new box would do the same again without end.
        box->setChecked(selected);
        connect(box, &QCheckBox::toggled, this,
                [this, key](bool on) { QTimer::singleShot(0, this, [this, key, on] { setSelected(key, on); }); });
        row->addWidget(box, 0, Qt::AlignTop);
    } else {
        auto* icon = new QLabel;
        icon->setObjectName(QStringLiteral("deepLinkTileError"));
        icon->setPixmap(halyxIcon(QStringLiteral("error"), errorColour, 20).pixmap(20, 20));
        row->addWidget(icon, 0, Qt::AlignTop);
    }
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    row->addLayout(lines, 1);

    auto* name = new DetailLabel(entry.displayName(), toggle);
    name->setObjectName(QStringLiteral("deepLinkTileName"));
    QFont nameFont = name->font();
    nameFont.setWeight(isMain ? QFont::DemiBold : QFont::Normal);
    name->setFont(nameFont);
    lines->addWidget(name);

    // Being installed outranks an error here, and the colour below follows the same order, so text
    // and colour belong together.
    const QString detailText = entry.alreadyInstalled ? appText("links.confirm.alreadyInstalled"_msg)
                               : entry.error          ? *entry.error
                                                      : entry.downloadUrl.host();
    auto* detail = new DetailLabel(detailText, toggle);
    detail->setObjectName(QStringLiteral("deepLinkTileDetail"));
    QFont detailFont = hintFont(detail->font());
    detailFont = scaledFont(detailFont, 0.9);
    detail->setFont(detailFont);
    const QColor detailColour = entry.error && !entry.alreadyInstalled ? errorColour
                                : entry.alreadyInstalled               ? installedColour
                                                                       : withAlpha(text, 0.6);
    detail->setStyleSheet(QStringLiteral("color: %1;").arg(detailColour.name(QColor::HexArgb)));
    lines->addWidget(detail);
    // The detail line already says that the mod is installed, so the error gets a line of its own.
    // This happens, for example, when a dependency is satisfied but its version file could not be
    // fetched.
    if (entry.alreadyInstalled && entry.error) {
        auto* error = new DetailLabel(*entry.error, toggle);
        error->setObjectName(QStringLiteral("deepLinkTileInstalledError"));
        error->setStyleSheet(QStringLiteral("color: %1;").arg(errorColour.name(QColor::HexArgb)));
        lines->addWidget(error);
    }

    // Captures by reference and is therefore only usable within this call; the label it creates
    // receives its own copy of toggle.
    const auto smallLine = [&](const QString& iconName, const QString& value, const QString& tooltip,
                               const char* objectName) {
        auto* line = new QWidget;
        line->setObjectName(QLatin1String(objectName));
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        const QColor dim = withAlpha(text, 0.5);
        auto* icon = new QLabel;
        icon->setPixmap(halyxIcon(iconName, dim, 13).pixmap(13, 13));
        layout->addWidget(icon, 0, Qt::AlignTop);
        auto* label = new DetailLabel(value, toggle);
        QFont font = label->font();
        font.setPointSize(11);
        label->setFont(font);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(dim.name(QColor::HexArgb)));
        layout->addWidget(label, 1);
        if (!tooltip.isEmpty()) MovingTooltip::text(line, tooltip);
        lines->addWidget(line);
    };
    if (entry.entry.id) {
        smallLine(QStringLiteral("assets/images/icon-tag.svg"), *entry.entry.id,
                  appText("links.confirm.idTooltip"_msg).arg(*entry.entry.id), "deepLinkTileId");
    }
    // A dependency shows the version the link requires, not the one found: with 1.2 required and
    // 1.5 in the version file, the line speaks of 1.2. Main mods, and dependencies without a
    // required version, show the looked-up one.
    if (!isMain && entry.entry.version) {
        smallLine(QStringLiteral("assets/images/icon-new-update.svg"),
                  appText("links.confirm.requires"_msg).arg(*entry.entry.version), QString(), "deepLinkTileVersion");
    } else if (entry.version) {
        smallLine(QStringLiteral("assets/images/icon-new-update.svg"), *entry.version,
                  appText("links.confirm.versionTooltip"_msg).arg(*entry.version), "deepLinkTileVersion");
    }
    const bool versionFile = entry.entry.source == DeepLinkModSource::versionFile;
    smallLine(versionFile ? QStringLiteral("assets/images/icon-file-debug.svg") : QStringLiteral("download"),
              entry.entry.url.toString(),
              versionFile ? appText("links.confirm.versionFile"_msg) : appText("links.confirm.downloadLink"_msg),
              "deepLinkTileAddress");
    // After a failed look-up downloadUrl still equals the entry's own address, and the same
    // address is not shown twice.
    if (versionFile && entry.downloadUrl != entry.entry.url) {
        smallLine(QStringLiteral("download"), entry.downloadUrl.toString(), appText("links.confirm.downloadLink"_msg),
                  "deepLinkTileDownload");
    }
    return card;
}

QList<ResolvedModEntry> DeepLinkConfirmationDialog::chosenEntries() const {
    QList<ResolvedModEntry> chosen;
    const DeepLinkConfirmData& data = data_->value();
    for (const QList<ResolvedModEntry>* list : {&data.mods, &data.dependencies}) {
        for (const ResolvedModEntry& entry : *list) {
            // The error is checked again because the data may have changed after the tick was set.
            // The result follows data order, main mods before dependencies, not the order on
            // screen.
            if (selected_.contains(entry.key()) && entry.isSelectable()) chosen << entry;
        }
    }
    return chosen;
}

void DeepLinkConfirmationDialog::confirm() {
    if (selected_.isEmpty()) return;
    // The choice is stored only on confirming, so ticking the box and then cancelling leaves the
    // settings as they were. The update changes a copy of the settings it is given, so the other
    // fields are kept.
    if (alwaysInstallChecked_ && container_) {
        container_->notifier(appSettings).updateUnawaited([](const Settings& settings) {
            Settings changed = settings;
            changed.deepLinkSkipConfirmation = true;
            return changed;
        });
    }
    accept();
}

QCoro::Task<std::optional<QList<ResolvedModEntry>>> showDeepLinkConfirmationDialog(
    QWidget* context, std::shared_ptr<DeepLinkConfirmValue> data, ProviderContainer* container) {
    // The parent may destroy the dialog while this coroutine is suspended; the QPointer then
    // becomes null, which is checked after the wait.
    QPointer<DeepLinkConfirmationDialog> dialog = new DeepLinkConfirmationDialog(std::move(data), container, context);
    // The dialog has to survive its closing, because the chosen entries are read from it
    // afterwards.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    // Returns at once, unlike exec(), so the wait below leaves the event loop free and new data
    // can still reach the tiles.
    dialog->open();
    auto finishing = dialogFinished(dialog);
    const std::optional<int> code = co_await finishing;
    std::optional<QList<ResolvedModEntry>> chosen;
    // Cancelling, or losing the dialog, leaves the result empty as an optional, which the caller
    // can tell apart from a list.
    if (dialog && code && *code == QDialog::Accepted) chosen = dialog->chosenEntries();
    // Deletion is deferred because the coroutine may have been resumed from within one of the
    // dialog's own signals.
    if (dialog) dialog->deleteLater();
    co_return chosen;
}

#include "moc_deep_link_confirmation_dialog.cpp"
