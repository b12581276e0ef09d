/*
 * Displays the changelog with a refresh button, a row of version chips and one area that holds a
 * spinner, an error or the text. The widget listens to changelogProvider, and show() turns each
 * state into one of those three pages. A loaded text is first cut at the given version and kept in
 * cutText_; the chips are made from that cut text, and choosing one only changes where the
 * displayed part begins. Refreshing goes through the notifier, so its result comes back by the
 * same listener.
 */
#include "halyx/changelog/ui/halyx_changelog_viewer.h"

#include "l10n/app_localizations.h"
#include "utils/logging.h"
#include "utils/platform/platform.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/progress_indicators.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/controls/theme_applier.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString bullhornIcon = QStringLiteral("assets/images/icon-bullhorn-variant.svg");

}  // namespace

// Returns a reference to one function shared by all viewers, so assigning to it changes how each
// of them opens links. It may be set to an empty function, which the click handler tests for.
std::function<void(const QString& url)>& changelogLinkOpener() {
    static std::function<void(const QString& url)> opener = [](const QString& url) {
        Platform::instance().openWithDefaultHandler(url);
    };
    return opener;
}

HalyxChangelogViewer::HalyxChangelogViewer(ProviderContainer& container, std::optional<Version> version,
                                           QWidget* parent)
    : QWidget(parent), container_(container), version_(std::move(version)) {
    setObjectName(QStringLiteral("halyxChangelogViewer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* header = new QHBoxLayout;
    auto* icon = new QLabel;
    header->addWidget(icon);
    header->addSpacing(8);
    auto* title = new QLabel(appText("changelog.title"_msg));
    QFont titleFont = title->font();
    titleFont.setPointSize(24);
    title->setFont(titleFont);
    header->addWidget(title);
    header->addStretch(1);
    refresh_ = new QToolButton;
    refresh_->setObjectName(QStringLiteral("refreshChangelogButton"));
    refresh_->setToolTip(appText("changelog.refresh"_msg));
    refresh_->setAutoRaise(true);
    header->addWidget(refresh_);
    layout->addLayout(header);
    // The icons are drawn in a theme colour and get their pictures nowhere else, so they have to
    // be made again in this callback when the colours change.
    followThemeColors(container_, this, [this, icon] {
        const QColor onSurface = controlThemeData(this).colorScheme.onSurface;
        icon->setPixmap(halyxIcon(bullhornIcon, onSurface, 36).pixmap(36, 36));
        refresh_->setIcon(halyxIcon(QStringLiteral("refresh"), onSurface, 24));
    });
    connect(refresh_, &QToolButton::clicked, this, [this] {
        auto refreshing = container_.notifier(changelogProvider).refresh();
        Q_UNUSED(refreshing);
    });

    chipsArea_ = new QScrollArea;
    chipsArea_->setObjectName(QStringLiteral("changelogVersionChips"));
    chipsArea_->setFixedHeight(48);
    chipsArea_->setFrameShape(QFrame::NoFrame);
    chipsArea_->setWidgetResizable(true);
    chipsArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    chipsArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipsArea_->hide();
    layout->addWidget(chipsArea_);

    // The order of adding is fixed: show() and showText() select the pages by index, 0 for the
    // spinner, 1 for the error and 2 for the text.
    content_ = new QStackedWidget;
    auto* spinnerBox = new QWidget;
    auto* spinnerLayout = new QVBoxLayout(spinnerBox);
    spinner_ = new ThemedCircularProgressIndicator(std::nullopt, 4);
    spinnerLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    content_->addWidget(spinnerBox);
    error_ = new QLabel;
    // The message can contain text from outside, and as plain text its tags are displayed instead
    // of interpreted.
    error_->setTextFormat(Qt::PlainText);
    error_->setAlignment(Qt::AlignCenter);
    error_->setWordWrap(true);
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    content_->addWidget(error_);
    markdown_ = new QTextBrowser;
    markdown_->setObjectName(QStringLiteral("changelogMarkdown"));
    // Left on, the browser would try to load a clicked link as its own document. Turned off, it
    // still emits anchorClicked, and the handler below decides.
    markdown_->setOpenLinks(false);
    markdown_->setOpenExternalLinks(false);
    markdown_->setFrameShape(QFrame::NoFrame);
    markdown_->document()->setDocumentMargin(16);
    connect(markdown_, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
        if (opensLink(url) && changelogLinkOpener()) changelogLinkOpener()(url.toString());
    });
    content_->addWidget(markdown_);
    layout->addWidget(content_, 1);

    // Stays last in the constructor: the listener is called at once with the current state, and
    // show() uses the chip area, the stack and the labels created above.
    container_.listen(
        changelogProvider, this, [this](const AsyncValue<QString>& value) { show(value); },
        /*fireImmediately=*/true);
}

namespace {

// Rethrowing is the way to learn the type behind an exception_ptr; a time-out gets its own
// translated sentence, everything else the logged form.
QString changelogErrorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ChangelogTimeoutException&) {
        return appText("changelog.timedOut"_msg);
    } catch (...) {
        return LoggedError(error).text();
    }
}

}  // namespace

// A relative link has an empty scheme and is refused, as are "file:" and "mailto:" links; "HTTPS"
// passes because the scheme is compared in lower case.
bool HalyxChangelogViewer::opensLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QWidget* HalyxChangelogViewer::currentContent() const { return content_->currentWidget(); }

void HalyxChangelogViewer::show(const AsyncValue<QString>& value) {
    // Tested before anything else because the loading state of a refresh may still carry the old
    // text; the spinner is shown all the same.
    if (value.isLoading()) {
        chipsArea_->hide();
        content_->setCurrentIndex(0);
        return;
    }
    if (value.hasError()) {
        chipsArea_->hide();
        error_->setText(appText("changelog.error"_msg).arg(changelogErrorText(value.errorPointer())));
        content_->setCurrentIndex(1);
        return;
    }
    // The headings are taken from the cut text, so no chip is made for a version above the cut.
    cutText_ = changelogFromVersion(*value.valueOrNull(), version_);
    rebuildChips(changelogVersionHeaders(cutText_));
    showText();
}

// Runs for each loaded text. The chosen header outlives a refresh, and its chip is checked again
// if the new text still has that heading.
void HalyxChangelogViewer::rebuildChips(const QStringList& headers) {
    chips_.clear();
    chipsBox_ = new QWidget;
    auto* row = new QHBoxLayout(chipsBox_);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    for (const QString& header : headers) {
        auto* chip = new QPushButton(header);
        chip->setCheckable(true);
        chip->setChecked(selectedHeader_ == header);
        chip->setFlat(true);
        connect(chip, &QPushButton::clicked, this, [this, header] { toggleHeader(header); });
        row->addWidget(chip);
        chips_.append(chip);
    }
    row->addStretch(1);
    // The scroll area takes ownership and deletes the previous box with its chips, which is why
    // chips_ was emptied first. The box needs its layout before this call, or it would not become
    // visible.
    chipsArea_->setWidget(chipsBox_);
    chipsArea_->setVisible(!headers.isEmpty());
    // A theme without a valid container colour falls back to its primary colour.
    const QColor selected = controlThemeData(this).colorScheme.primaryContainer.isValid()
                                ? controlThemeData(this).colorScheme.primaryContainer
                                : controlThemeData(this).colorScheme.primary;
    chipsBox_->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid palette(mid); border-radius: 8px; "
                                            "padding: 4px 12px; } QPushButton:checked { background: %1; }")
                                 .arg(selected.name(QColor::HexArgb)));
}

// Choosing the selected header again clears the choice: "1.4.0" and then "1.4.0" ends with none.
// The click has already flipped the chip's own mark, so all marks are set from selectedHeader_.
// The chips must not be rebuilt here, because that would delete the one whose click is still
// running and the header it passed in.
void HalyxChangelogViewer::toggleHeader(const QString& header) {
    selectedHeader_ = selectedHeader_ == header ? std::nullopt : std::optional<QString>(header);
    for (QPushButton* chip : chips_) chip->setChecked(selectedHeader_ == chip->text());
    showText();
}

// Starts from cutText_ each time, so changing the choice needs no new fetch. The text runs from
// the chosen heading to the end, not just to the next heading.
void HalyxChangelogViewer::showText() {
    const QString shown = changelogFromHeader(cutText_, selectedHeader_);
    // Outside text: no raw HTML reaches the document.
    markdown_->document()->setMarkdown(
        shown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub | QTextDocument::MarkdownNoHTML));
    content_->setCurrentIndex(2);
}

#include "moc_halyx_changelog_viewer.cpp"
