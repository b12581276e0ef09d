/*
 * Builds the dialog that picks the catalog source and shows one card for each source document. A
 * card is built blank and filled by setInfo(), which showCard() calls with the source's current
 * state joined to a snapshot of its cache. The snapshots are read on opening and again after a
 * refresh or clear, while a change in a watched source redraws its card from the snapshot already
 * held. The switch saves its choice to the settings and follows them in turn. A refresh is a
 * coroutine that can outlive the dialog, so it checks that the dialog still exists before touching
 * it.
 */
#include "catalog/ui/catalog_data_sources_dialog.h"

#include "catalog/ui/catalog_theme.h"
#include "halyx/settings/app_settings_notifier.h"
#include "l10n/app_localizations.h"
#include "utils/constants.h"
#include "utils/logging.h"
#include "utils/platform/platform.h"
#include "widgets/controls/mode_switcher.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/open_web_address.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with opacity
// 0.6 ends at 0.3.
QColor sourcesAlpha(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QFont sourcesFont(const HalyxThemeData& theme, TextStyleRole role) {
    return theme.textTheme.style(role).toFont(QFont());
}

// The error status leaves the switch and takes the last return, which also serves a value outside
// the enum. With no default case, compilers can warn when a new status is not handled here.
QColor sourcesStatusColor(const HalyxThemeData& theme, DataSourceStatus status) {
    switch (status) {
    case DataSourceStatus::notCached: return sourcesAlpha(theme.colorScheme.onSurfaceVariant, 0.4);
    case DataSourceStatus::loading: return theme.colorScheme.primary;
    case DataSourceStatus::loaded: return theme.extension.success;
    case DataSourceStatus::error: break;
    }
    return theme.colorScheme.error;
}

// A filled circle 10 pixels across in the status's colour, taken from the theme when drawn.
class SourcesStatusDot final : public QWidget {
public:
    SourcesStatusDot(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
        setObjectName(QStringLiteral("dataSourceStatusDot"));
        setFixedSize(10, 10);
    }
    // Only the status is stored; paintEvent() looks the colour up, so a repaint after a theme
    // change needs no new call here.
    void setStatus(DataSourceStatus status) {
        status_ = status;
        setToolTip(dataSourceStatusLabel(status));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(sourcesStatusColor(catalogTheme(container_, this), status_));
        painter.drawEllipse(QRectF(rect()));
    }

private:
    ProviderContainer& container_;
    DataSourceStatus status_ = DataSourceStatus::notCached;
};

// Selectable text that wraps anywhere (paths and addresses have no spaces to wrap at), as high
// as its lines, at most `maxLines`.
class SourcesWrappedText final : public QPlainTextEdit {
public:
    SourcesWrappedText(int maxLines, const QFont& font, QWidget* parent) : QPlainTextEdit(parent), maxLines_(maxLines) {
        setReadOnly(true);
        setFrameShape(QFrame::NoFrame);
        setFont(font);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // fitHeight() counts text lines plus a fixed four pixels, so a document margin would take
        // room it does not plan for.
        document()->setDocumentMargin(0);
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
        fitHeight();
    }
    void setText(const QString& text) {
        // Setting the same text again would drop the user's selection and scroll position, and
        // cards are refilled whenever their source reports a change.
        if (toPlainText() == text) return;
        setPlainText(text);
        fitHeight();
    }

protected:
    // A new width changes where the text wraps and so how many lines it needs.
    void resizeEvent(QResizeEvent* event) override {
        QPlainTextEdit::resizeEvent(event);
        fitHeight();
    }

private:
    // Measures the text at the current width and turns its height into a line count between 1 and
    // maxLines_. With a line spacing of 15, text 45 high and maxLines_ 2, the 3 lines are cut to 2
    // and the height is 34; the rest is reached by scrolling. Empty text still gets one line.
    void fitHeight() {
        const QFontMetrics metrics(font());
        const int room = std::max(1, viewport()->width());
        const QRect needed = metrics.boundingRect(QRect(0, 0, room, 100000), Qt::TextWrapAnywhere, toPlainText());
        const int lines = std::clamp(needed.height() / std::max(1, metrics.lineSpacing()), 1, maxLines_);
        const int height = metrics.lineSpacing() * lines + 4;
        // Setting the height causes another resizeEvent(), which calls back here; the comparison
        // ends that loop once the height fits.
        if (this->height() != height) setFixedHeight(height);
    }

    int maxLines_;
};

QToolButton* sourcesIconButton(const QString& icon, const QString& tooltip, const QColor& color, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(halyxIcon(icon, color, 16));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QToolButton* sourcesTextButton(const QString& icon, const QString& label, const QColor& color, QWidget* parent) {
    auto* button = sourcesIconButton(icon, QString(), color, parent);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setText(label);
    return button;
}

QLabel* sourcesRowCaption(const QString& text, const HalyxThemeData& theme, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = sourcesFont(theme, TextStyleRole::labelMedium);
    font.setBold(true);
    label->setFont(font);
    label->setFixedWidth(56);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// Opens an existing local file or folder with the system; nothing for one that is not there.
void openSourcesLocalPath(const QString& path) {
    if (!QFileInfo::exists(path)) return;
    // The path is made absolute first, because a file URL cannot stand for a path relative to the
    // working directory.
    Platform::instance().openWithDefaultHandler(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString());
}

// Saves the choice in the background. The source is taken by value so that it stays valid while
// the coroutine is suspended; the container is a reference and must outlive the save. The switch's
// callback drops the returned task, so a failure is caught and logged here, where somebody can
// still see it.
QCoro::Task<> saveCatalogDataSource(ProviderContainer& container, CatalogDataSourceSetting source) {
    // Being a local of the coroutine, the hold lasts across the suspension until the save has
    // ended or failed.
    const ProviderComputationHold hold = container.holdWhileRunning();
    try {
        // The change is made on a copy of the settings handed to the function, so the other fields
        // keep the values they have at that moment, not those from when the dialog opened.
        auto saving = container.notifier(appSettings).update([source](const Settings& current) {
            Settings next = current;
            next.catalogDataSource = source;
            return next;
        });
        co_await saving;
    } catch (...) {
        Fimber::w(QStringLiteral("Failed to save catalog data source"), std::current_exception());
    }
}

}  // namespace

// Creates the widgets without content; setInfo() must follow before the card says anything about
// its document. Fonts and colours are taken from the theme once, here, except for the status
// dot's. The card does not know which source it stands for: refreshing and clearing are left to
// the two callbacks.
CatalogDataSourceCard::CatalogDataSourceCard(ProviderContainer& container, std::function<void()> onRefresh,
                                             std::function<void()> onClear, QWidget* parent)
    : QFrame(parent), container_(container) {
    setObjectName(QStringLiteral("dataSourceCard"));
    const HalyxThemeData& theme = catalogTheme(container_, this);
    const QColor onSurface = theme.colorScheme.onSurface;
    setFrameShape(QFrame::StyledPanel);
    // The rule is tied to the object name because QLabel is a QFrame too, and a rule by class
    // would put borders around the labels. HexArgb keeps the alpha in the colour's name; the
    // default form leaves it out.
    setStyleSheet(QStringLiteral("#dataSourceCard { background: %1; border: 1px solid %2; border-radius: 8px; }")
                      .arg(theme.cardColor.name(QColor::HexArgb),
                           sourcesAlpha(theme.colorScheme.outlineVariant, 0.6).name(QColor::HexArgb)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 8);
    column->setSpacing(6);

    auto* head = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    title_ = new QLabel(this);
    // Plain text stops QLabel from reading a title that contains markup as rich text.
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(sourcesFont(theme, TextStyleRole::titleMedium));
    titles->addWidget(title_);
    subtitle_ = new QLabel(this);
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setWordWrap(true);
    QFont italic = sourcesFont(theme, TextStyleRole::bodySmall);
    italic.setItalic(true);
    subtitle_->setFont(italic);
    QPalette dim = subtitle_->palette();
    dim.setColor(QPalette::WindowText, sourcesAlpha(onSurface, 0.6));
    subtitle_->setPalette(dim);
    titles->addWidget(subtitle_);
    head->addLayout(titles, 1);
    dot_ = new SourcesStatusDot(container_, this);
    head->addWidget(dot_, 0, Qt::AlignTop);
    column->addLayout(head);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("dataSourceSummary"));
    summary_->setTextFormat(Qt::PlainText);
    summary_->setWordWrap(true);
    summary_->setFont(sourcesFont(theme, TextStyleRole::bodySmall));
    column->addWidget(summary_);

    const QFont small = sourcesFont(theme, TextStyleRole::bodySmall);
    const QColor iconColor = sourcesAlpha(onSurface, 0.8);
    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(sourcesRowCaption(appText("catalogSources.sourceRow"_msg), theme, this), 0, Qt::AlignTop);
    address_ = new SourcesWrappedText(2, small, this);
    address_->setObjectName(QStringLiteral("dataSourceAddress"));
    sourceRow->addWidget(address_, 1);
    copy_ = sourcesIconButton(QStringLiteral("assets/images/icon-copy.svg"), appText("catalogSources.copyUrl"_msg),
                              iconColor, this);
    // The handler reads info_ when clicked, so it copies the address from the latest setInfo(),
    // not one from when the card was built. The file and website buttons work the same way.
    connect(copy_, &QToolButton::clicked, this, [this] { QApplication::clipboard()->setText(info_.url); });
    sourceRow->addWidget(copy_, 0, Qt::AlignTop);
    column->addLayout(sourceRow);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(sourcesRowCaption(appText("catalogSources.pathRow"_msg), theme, this), 0, Qt::AlignTop);
    path_ = new SourcesWrappedText(3, small, this);
    path_->setObjectName(QStringLiteral("dataSourcePath"));
    pathRow->addWidget(path_, 1);
    openFile_ =
        sourcesIconButton(QStringLiteral("open-in-new"), appText("catalogSources.openFile"_msg), iconColor, this);
    connect(openFile_, &QToolButton::clicked, this, [this] { openSourcesLocalPath(info_.cachePath); });
    pathRow->addWidget(openFile_, 0, Qt::AlignTop);
    column->addLayout(pathRow);

    auto* actions = new QHBoxLayout;
    const QColor primary = theme.colorScheme.primary;
    website_ = sourcesTextButton(QStringLiteral("globe"), appText("catalogSources.website"_msg), primary, this);
    connect(website_, &QToolButton::clicked, this, [this] { openWebAddress(this, info_.webPage, QString()); });
    actions->addWidget(website_);
    actions->addStretch(1);
    refresh_ = sourcesTextButton(QStringLiteral("refresh"), appText("catalogSources.refresh"_msg), primary, this);
    refresh_->setObjectName(QStringLiteral("dataSourceRefresh"));
    connect(refresh_, &QToolButton::clicked, this, std::move(onRefresh));
    actions->addWidget(refresh_);
    clear_ = sourcesTextButton(QStringLiteral("delete"), appText("catalogSources.clear"_msg), primary, this);
    clear_->setObjectName(QStringLiteral("dataSourceClear"));
    connect(clear_, &QToolButton::clicked, this, std::move(onClear));
    actions->addWidget(clear_);
    column->addLayout(actions);
}

// Can be called as often as the source changes; it sets every varying part of the card, so nothing
// from the former state remains.
void CatalogDataSourceCard::setInfo(const DataSourceInfo& info) {
    info_ = info;
    title_->setText(info.title);
    subtitle_->setText(info.subtitle);
    // dot_, address_ and path_ are declared in the header by their Qt base classes, as their own
    // classes exist only in this file. The constructor alone assigns them, which is what makes
    // these casts valid; giving one of them another type means changing its cast as well.
    static_cast<SourcesStatusDot*>(dot_)->setStatus(info.status);
    summary_->setText(dataSourceSummaryLine(info));
    static_cast<SourcesWrappedText*>(address_)->setText(info.url);
    static_cast<SourcesWrappedText*>(path_)->setText(info.cachePath);
    website_->setToolTip(info.webPage);
    // A document that is loading cannot be refreshed again from its card; the tooltip tells why
    // the button is disabled.
    refresh_->setEnabled(!info.isLoading);
    refresh_->setToolTip(info.isLoading ? appText("catalogSources.refreshBusyTip"_msg)
                                        : appText("catalogSources.refreshTip"_msg));
    // Either value is enough: a cache whose size is known but whose time is not can still be
    // cleared.
    const bool anythingCached = info.cachedAt.has_value() || info.sizeBytes.has_value();
    clear_->setEnabled(anythingCached);
    clear_->setToolTip(anythingCached ? appText("catalogSources.clearTip"_msg)
                                      : appText("catalogSources.clearNothingTip"_msg));
}

CatalogDataSourcesDialog::CatalogDataSourcesDialog(QWidget* context, ProviderContainer& container)
    : QDialog(context), container_(container) {
    setObjectName(QStringLiteral("catalogDataSourcesDialog"));
    // Closing deletes the dialog, even while a refresh is running; refresh() is written with that
    // in mind.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setWindowTitle(appText("catalogSources.title"_msg));
    const HalyxThemeData& theme = catalogTheme(container_, this);

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(appText("catalogSources.title"_msg), this);
    title->setFont(sourcesFont(theme, TextStyleRole::titleLarge));
    layout->addWidget(title);

    auto* body = new QWidget;
    body->setMaximumWidth(640);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The three choices need the whole width: the caption stands above them.
    auto* sourceRow = new QVBoxLayout;
    sourceRow->setSpacing(4);
    sourceRow->addWidget(new QLabel(appText("catalogSources.sourceCaption"_msg), body));
    const CatalogDataSourceSetting current = container_.read(appSettings).catalogDataSource;
    // The switch starts at the stored setting. A choice by the user goes to
    // saveCatalogDataSource(), and the listener below brings the setting's changes back to the
    // switch, including those made elsewhere.
    switch_ = new ModeSwitcher<CatalogDataSourceSetting>(
        current,
        {{CatalogDataSourceSetting::auto_, appText("catalogSources.choice.auto"_msg)},
         {CatalogDataSourceSetting::oxle, appText("catalogSources.choice.oxle"_msg)},
         {CatalogDataSourceSetting::fossic, appText("catalogSources.choice.fossic"_msg)}},
        [this](const CatalogDataSourceSetting& source) { saveCatalogDataSource(container_, source); }, {}, false, body);
    switch_->setObjectName(QStringLiteral("catalogDataSourceSwitch"));
    // The three long choices fit the dialog's width in the smaller label style.
    switch_->setStyleSheet(QStringLiteral("font-size: 12px;"));
    sourceRow->addWidget(switch_, 0, Qt::AlignRight);
    column->addLayout(sourceRow);
    container_.listen(
        settingsSelector<&Settings::catalogDataSource>(), this,
        [this](const CatalogDataSourceSetting& source) { switch_->setSelected(source); }, false);

    // Has to come before the loop, because showCard() takes the cache details from snapshots_ and
    // would otherwise show defaults.
    readSnapshots();
    for (const CatalogDataSourceKind kind : catalogDataSourceKinds()) {
        // The callbacks capture the kind by value, since the loop variable is gone by the time a
        // button is clicked.
        auto* card = new CatalogDataSourceCard(
            container_, [this, kind] { refresh(kind); }, [this, kind] { clear(kind); }, body);
        // The card is entered before the source is watched and shown, as showCard() finds it
        // through this map and does nothing for a kind without a card.
        cards_.insert(kind, card);
        column->addWidget(card);
        // Watching the source keeps it loading while the dialog is open, whichever is active.
        watchCatalogDataSource(container_, kind, this, [this, kind] { showCard(kind); });
        showCard(kind);
    }
    column->addStretch(1);
    auto* scroll = dialogScrollingBody(body);
    layout->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    openFolder_ = new QPushButton(halyxIcon(QStringLiteral("folder"), theme.colorScheme.primary, 18),
                                  appText("catalogSources.openCacheFolder"_msg), this);
    openFolder_->setObjectName(QStringLiteral("dataSourcesOpenCacheFolder"));
    openFolder_->setToolTip(appText("catalogSources.openCacheFolderTip"_msg));
    // Does nothing while the cache folder does not exist yet.
    connect(openFolder_, &QPushButton::clicked, this, [] { openSourcesLocalPath(Constants::cacheDirPath()); });
    buttons->addWidget(openFolder_);
    buttons->addStretch(1);
    close_ = new QPushButton(appText("catalogSources.close"_msg), this);
    close_->setObjectName(QStringLiteral("dataSourcesClose"));
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close_);
    layout->addLayout(buttons);
    resize(680, 720);
}

void CatalogDataSourcesDialog::readSnapshots() {
    for (const CatalogDataSourceKind kind : catalogDataSourceKinds())
        snapshots_.insert(kind, readDataSourceSnapshot(catalogDataSourceFetcher(container_, kind)));
}

// Joins the source's state as it is now with the snapshot last read. It reads no snapshot itself,
// so after the cache has changed readSnapshots() must run first for the card to show the new time
// and size.
void CatalogDataSourcesDialog::showCard(CatalogDataSourceKind kind) {
    if (CatalogDataSourceCard* card = cards_.value(kind))
        card->setInfo(catalogDataSourceInfo(container_, kind, snapshots_.value(kind)));
}

// Runs as a coroutine started by a card's button. The dialog may be closed and deleted during the
// wait, so the container is held in a local reference and the members are used again only after
// the check on self.
QCoro::Task<> CatalogDataSourcesDialog::refresh(CatalogDataSourceKind kind) {
    const QPointer<CatalogDataSourcesDialog> self(this);
    ProviderContainer& container = container_;
    const ProviderComputationHold hold = container.holdWhileRunning();
    // Marked before the wait, so isRefreshing() is true from the click until the coroutine
    // resumes.
    refreshing_.insert(kind);
    auto refreshing = refreshCatalogDataSource(container, kind);
    co_await refreshing;
    // From here on the code uses members, which are gone if the dialog was closed in the meantime.
    if (!self) co_return;
    refreshing_.remove(kind);
    readSnapshots();
    // Every snapshot has just been read again, so every card is redrawn, not only the refreshed
    // one.
    for (const CatalogDataSourceKind each : catalogDataSourceKinds()) showCard(each);
}

// There is no suspension here, so no check on the dialog's life is needed as in refresh(). The
// snapshots are read after the clearing, so the card's time, size and clear button follow from
// what is left of the cache.
void CatalogDataSourcesDialog::clear(CatalogDataSourceKind kind) {
    clearCatalogDataSource(container_, kind);
    readSnapshots();
    for (const CatalogDataSourceKind each : catalogDataSourceKinds()) showCard(each);
}

// The caller does not own the returned dialog. It is deleted on closing, so a pointer kept for
// longer should be a QPointer.
CatalogDataSourcesDialog* showCatalogDataSourcesDialog(QWidget* context, ProviderContainer& container) {
    auto* dialog = new CatalogDataSourcesDialog(context, container);
    showDialog(dialog);
    return dialog;
}

#include "moc_catalog_data_sources_dialog.cpp"
