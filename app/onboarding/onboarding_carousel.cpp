/*
 * Shows the first-run dialog: three pages that collect the game folder, the update preferences,
 * the crash-report choice and the install-link choice. The controls write into the shared
 * answers_, and the refresh methods bring the widgets back in line with it; nothing is stored
 * until the user finishes or uses the close button. Finishing saves all answers and restarts the
 * app's root, while the close button stores only a refusal of crash reports. Page changes run
 * through goToPage, where currentPage_ names the page being headed for and the stack's index
 * follows when the slide ends.
 */
#include "onboarding/onboarding_carousel.h"
#include "widgets/controls/scaled_font.h"

#include "widgets/app_icon.h"
#include "widgets/controls/app_root.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/game_folder_chain.h"
#include "halyx/links/protocol_registration.h"
#include "l10n/app_localizations.h"
#include "utils/game/game_folder_paths.h"
#include "utils/logging.h"
#include "widgets/controls/hint_font.h"
#include "widgets/dialogs/file_pickers.h"
#include "widgets/link_icon.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "widgets/controls/theme_applier.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QShowEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

constexpr auto exampleReportUrl =
    "https://raw.githubusercontent.com/halyx-app/halyx/main/docs/crash-report-example.png";

// The label has no parent yet; the layout it is added to hands it to the page, which then owns it.
QLabel* heading(const QString& text, int pointSize) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(pointSize);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

QLabel* paragraph(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

// The ease-in-out of the page slide: the cubic (0.42, 0) (0.58, 1).
QEasingCurve easeInOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

// An empty count means no limit, so it gets a text of its own without a number.
QString keepAllTooltip(const std::optional<qint64>& count) {
    return count ? appText("onboarding.updates.keepAllTooltip"_msg).arg(*count)
                 : appText("onboarding.updates.keepAllNoLimitTooltip"_msg);
}

}  // namespace

OnboardingCarousel::OnboardingCarousel(ProviderContainer& container, QPointer<AppRoot> root, QWidget* parent)
    : QDialog(parent), container_(container), root_(std::move(root)) {
    setObjectName(QStringLiteral("onboarding"));
    setWindowTitle(appText("onboarding.title"_msg));
    setModal(true);
    setMinimumSize(640, 560);

    const Settings settings = container_.read(appSettings);
    // While the folder chain still loads, the configured folder is the settings' own.
    std::optional<QString> gameFolder = settings.gameDir;
    if (const auto* folder = container_.read(GameFolderChain::gameFolder).valueOrNull()) gameFolder = *folder;
    // Has to come before the pages are built, because they read answers_ to preselect their radio
    // buttons.
    answers_ = OnboardingAnswers::initial(settings, gameFolder);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addStretch();
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("onboardingClose"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(appText("onboarding.closeTooltip"_msg));
    MovingTooltip::followToolTip(close);
    connect(close, &QToolButton::clicked, this, [this] { closeRefusingReports(); });
    top->addWidget(close);
    layout->addLayout(top);

    auto* icon = new HalyxAppIcon(container_, 48, 48);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = heading(appText("onboarding.title"_msg), 18);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);

    pages_ = new QStackedWidget;
    pages_->setObjectName(QStringLiteral("onboardingPages"));
    // The order here sets the page indexes, and the number of pages has to match pageCount:
    // goToPage, the dots and the switch from Next to Finish all rely on it.
    pages_->addWidget(buildGameDirectoryAndModPreferencesPage());
    pages_->addWidget(buildCrashReportingPage());
    pages_->addWidget(buildDeepLinkPage());
    // Connected only after the pages are added. Adding the first page to an empty stack already
    // changes the index, and refreshNavigation would then touch buttons that buildBottomNavigation
    // has not created yet.
    connect(pages_, &QStackedWidget::currentChanged, this, [this](int index) {
        currentPage_ = index;
        refreshNavigation();
    });
    layout->addWidget(pages_, 1);
    layout->addWidget(buildBottomNavigation());

    // Opens with a short decelerating fade.
    openAnimation_ = new QPropertyAnimation(this, "windowOpacity", this);
    openAnimation_->setDuration(openAnimationMs);
    openAnimation_->setStartValue(0.0);
    openAnimation_->setEndValue(1.0);
    openAnimation_->setEasingCurve(QEasingCurve::OutQuad);

    slide_ = new QVariantAnimation(this);
    slide_->setDuration(pageSlideMs);
    slide_->setStartValue(0.0);
    slide_->setEndValue(1.0);
    slide_->setEasingCurve(easeInOut());
    connect(slide_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { placeSlidingPages(value.toDouble()); });
    connect(slide_, &QVariantAnimation::finished, this, [this] {
        // Making the entering page current lets the stack hide the one left behind. Both pages
        // then go back to the origin, since the slide has moved them sideways.
        pages_->setCurrentIndex(slideTo_);
        pages_->widget(slideFrom_)->move(0, 0);
        pages_->widget(slideTo_)->move(0, 0);
    });

    // Setting a text fires textChanged and so runs setGamePath and refreshNavigation, which need
    // the navigation bar to exist.
    gameFolderField_->setText(answers_.gamePath.value_or(QString()));
    refreshVersionChoice();
    // Still needed after the line above: with no folder the field stays empty, textChanged does
    // not fire, and the buttons and dots would keep their unset state.
    refreshNavigation();
}

QWidget* OnboardingCarousel::buildGameDirectoryAndModPreferencesPage() {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->addWidget(heading(appText("onboarding.gameFolder.heading"_msg), 16));

    auto* row = new QHBoxLayout;
    gameFolderStatus_ = new QLabel;
    gameFolderStatus_->setObjectName(QStringLiteral("gameFolderStatus"));
    row->addWidget(gameFolderStatus_);
    auto* fieldColumn = new QVBoxLayout;
    auto* fieldLabel = new QLabel(appText("onboarding.gameFolder.label"_msg));
    fieldColumn->addWidget(fieldLabel);
    gameFolderField_ = new QLineEdit;
    gameFolderField_->setObjectName(QStringLiteral("gameFolderField"));
    gameFolderField_->setPlaceholderText(appText("onboarding.gameFolder.hint"_msg));
    // textChanged fires for typing and for setText alike, so a folder picked with the browse
    // button reaches answers_ by the same path as a typed one.
    connect(gameFolderField_, &QLineEdit::textChanged, this, [this](const QString& text) { setGamePath(text); });
    fieldColumn->addWidget(gameFolderField_);
    row->addLayout(fieldColumn, 1);
    auto* browse = new QToolButton;
    browse->setObjectName(QStringLiteral("gameFolderBrowse"));
    browse->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    browse->setToolTip(appText("onboarding.gameFolder.browse"_msg));
    MovingTooltip::followToolTip(browse);
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString folder =
            filePickers().pickFolder(this, appText("onboarding.gameFolder.hint"_msg), gameFolderField_->text());
        // An empty result leaves the field as it was, so a folder already entered is not lost.
        if (!folder.isEmpty()) gameFolderField_->setText(folder);
    });
    row->addWidget(browse);
    layout->addLayout(row);

    layout->addSpacing(16);
    layout->addWidget(heading(appText("onboarding.updates.heading"_msg), 12));
    layout->addWidget(paragraph(appText("onboarding.updates.note1"_msg)));
    layout->addWidget(paragraph(appText("onboarding.updates.note2"_msg)));

    auto* group = new QButtonGroup(content);
    keepOne_ = new QRadioButton(appText("onboarding.updates.keepOne"_msg));
    keepOne_->setObjectName(QStringLiteral("keepOneVersion"));
    keepOne_->setToolTip(appText("onboarding.updates.keepOneTooltip"_msg));
    MovingTooltip::followToolTip(keepOne_);
    // Its tooltip depends on the chosen count, so refreshVersionChoice sets it.
    keepAll_ = new QRadioButton(appText("onboarding.updates.keepAll"_msg));
    MovingTooltip::followToolTip(keepAll_);
    keepAll_->setObjectName(QStringLiteral("keepAllVersions"));
    group->addButton(keepOne_);
    group->addButton(keepAll_);
    layout->addWidget(keepOne_);
    auto* allRow = new QHBoxLayout;
    allRow->addWidget(keepAll_);
    versionCountRow_ = new QWidget;
    auto* countLayout = new QHBoxLayout(versionCountRow_);
    countLayout->setContentsMargins(0, 0, 0, 0);
    countLayout->addWidget(new QLabel(appText("onboarding.updates.upTo"_msg)));
    versionCount_ = new QComboBox;
    versionCount_->setObjectName(QStringLiteral("versionCount"));
    // The counts 2 to 10 take indexes 0 to 8, each with its number as item data.
    for (int count = 2; count <= 10; ++count) versionCount_->addItem(QStringLiteral(" %1").arg(count), count);
    // The unlimited entry carries an invalid QVariant, which the handler below turns into an empty
    // count. It has to stay last, because refreshVersionChoice finds it as count() - 1.
    versionCount_->addItem(QStringLiteral(" ∞"), QVariant());
    countLayout->addWidget(versionCount_);
    countLayout->addWidget(new QLabel(appText("onboarding.updates.close"_msg)));
    allRow->addWidget(versionCountRow_);
    allRow->addStretch();
    layout->addLayout(allRow);
    layout->addStretch();

    // Only the button being switched on writes the answer; the other one's "off" signal merely
    // refreshes the row.
    connect(keepOne_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) answers_.keepSeveralVersions = false;
        refreshVersionChoice();
    });
    connect(keepAll_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) answers_.keepSeveralVersions = true;
        refreshVersionChoice();
    });
    // activated fires only when the user picks an entry, so the setCurrentIndex call in
    // refreshVersionChoice does not come back through here.
    connect(versionCount_, &QComboBox::activated, this, [this](int index) {
        const QVariant value = versionCount_->itemData(index);
        answers_.versionCount = value.isValid() ? std::optional<qint64>(value.toLongLong()) : std::nullopt;
        refreshVersionChoice();
    });

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of the content, and with it of the button group, whose
    // parent is the content.
    scroll->setWidget(content);
    return scroll;
}

QWidget* OnboardingCarousel::buildCrashReportingPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(heading(appText("onboarding.crash.heading"_msg), 16));
    const QString link = QStringLiteral("<a href=\"%1\">%1</a>").arg(QLatin1String(exampleReportUrl));
    // Escaped before the link goes in: the other way round, the link's own markup would be shown
    // as plain text. Line breaks are converted because rich text treats a bare newline as a space.
    QString text = appText("onboarding.crash.text"_msg).toHtmlEscaped();
    text.replace(QLatin1String("%1"), link);
    text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    auto* body = paragraph(text);
    body->setTextFormat(Qt::RichText);
    body->setOpenExternalLinks(true);
    layout->addWidget(body);
    auto* group = new QButtonGroup(page);
    auto* allow = new QRadioButton(appText("onboarding.crash.allow"_msg));
    allow->setObjectName(QStringLiteral("allowReporting"));
    auto* deny = new QRadioButton(appText("onboarding.crash.deny"_msg));
    deny->setObjectName(QStringLiteral("denyReporting"));
    group->addButton(allow);
    group->addButton(deny);
    (answers_.allowCrashReports ? allow : deny)->setChecked(true);
    // One connection covers both choices. The group is exclusive, so picking "deny" switches
    // "allow" off and this handler receives false. The initial choice is set before connecting and
    // so does not pass through here.
    connect(allow, &QRadioButton::toggled, this, [this](bool on) { answers_.allowCrashReports = on; });
    layout->addWidget(allow);
    layout->addWidget(deny);
    layout->addStretch();
    return page;
}

QWidget* OnboardingCarousel::buildDeepLinkPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* headingRow = new QHBoxLayout;
    headingRow->addWidget(new LinkIcon(45));
    headingRow->addWidget(heading(appText("onboarding.links.heading"_msg), 16), 1);
    layout->addLayout(headingRow);
    layout->addWidget(paragraph(appText("onboarding.links.text1"_msg)));
    layout->addWidget(paragraph(appText("onboarding.links.text2"_msg)));
    auto* group = new QButtonGroup(page);
    auto* enable = new QRadioButton(appText("onboarding.links.enable"_msg));
    enable->setObjectName(QStringLiteral("enableInstallLinks"));
    auto* refuse = new QRadioButton(appText("onboarding.links.noThanks"_msg));
    refuse->setObjectName(QStringLiteral("refuseInstallLinks"));
    group->addButton(enable);
    group->addButton(refuse);
    (answers_.installLinkSupport ? enable : refuse)->setChecked(true);
    // Picking "refuse" arrives here as false. This only records the answer; the link scheme is
    // registered or unregistered in saveSettings.
    connect(enable, &QRadioButton::toggled, this, [this](bool on) { answers_.installLinkSupport = on; });
    layout->addWidget(enable);
    layout->addWidget(refuse);
    layout->addStretch();
    return page;
}

QWidget* OnboardingCarousel::buildBottomNavigation() {
    auto* bar = new QWidget;
    auto* layout = new QHBoxLayout(bar);
    back_ = new QPushButton(appText("onboarding.back"_msg));
    back_->setObjectName(QStringLiteral("onboardingBack"));
    // Counts from currentPage_, not from the stack's index, so a click during a slide starts from
    // the page already being headed for.
    connect(back_, &QPushButton::clicked, this, [this] { goToPage(currentPage_ - 1); });
    layout->addWidget(back_);
    layout->addStretch();

    auto* middle = new QVBoxLayout;
    auto* hint = new QLabel(appText("onboarding.hint"_msg));
    hint->setObjectName(QStringLiteral("onboardingHint"));
    hint->setFont(scaledFont(hintFont(hint->font()), 0.85));
    followAppPalette(hint, [hint] {
        QPalette hintPalette = hint->palette();
        // Read from the application's palette, since the label's own palette holds the colour set
        // here the last time and would not follow a theme change.
        QColor hintColour = QApplication::palette().color(QPalette::WindowText);
        hintColour.setAlphaF(0.7);
        hintPalette.setColor(QPalette::WindowText, hintColour);
        hint->setPalette(hintPalette);
    });
    hint->setAlignment(Qt::AlignHCenter);
    middle->addWidget(hint);
    auto* dotsRow = new QHBoxLayout;
    dotsRow->addStretch();
    for (int i = 0; i < pageCount; ++i) {
        auto* dot = new QLabel;
        dot->setFixedSize(8, 8);
        dot->setContentsMargins(0, 0, 0, 0);
        // The position in dots_ is the page index that refreshNavigation compares with
        // currentPage_.
        dots_ << dot;
        dotsRow->addSpacing(4);
        dotsRow->addWidget(dot);
        dotsRow->addSpacing(4);
    }
    dotsRow->addStretch();
    middle->addLayout(dotsRow);
    layout->addLayout(middle);
    layout->addStretch();

    next_ = new QPushButton(appText("onboarding.next"_msg) + QStringLiteral(" →"));
    next_->setObjectName(QStringLiteral("onboardingNext"));
    connect(next_, &QPushButton::clicked, this, [this] { goToPage(currentPage_ + 1); });
    layout->addWidget(next_);
    finish_ = new QPushButton(QStringLiteral("✓ ") + appText("onboarding.finish"_msg));
    finish_->setObjectName(QStringLiteral("onboardingFinish"));
    // A QCoro task starts running at once, so dropping the returned task does not cancel the
    // saving.
    connect(finish_, &QPushButton::clicked, this, [this] { saveSettings(); });
    layout->addWidget(finish_);
    return bar;
}

// The page the stack has settled on. During a slide from page 0 to page 1 it is still 0, while
// currentPage_ is already 1.
int OnboardingCarousel::restingPage() const { return pages_->currentIndex(); }

void OnboardingCarousel::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; the fade is meant only for a show requested by the program.
    if (!event->spontaneous()) openAnimation_->start();
}

// Requests beyond either end or for the current page are ignored. Two quick clicks on Next from
// page 0 work like this: the first starts the slide 0 to 1 and sets currentPage_ to 1; the second
// asks for page 2, lets finishSlide land on 1, and then slides from 1 to 2.
void OnboardingCarousel::goToPage(int page) {
    if (page < 0 || page >= pageCount || page == currentPage_) return;
    finishSlide();
    if (!isVisible() || page == pages_->currentIndex()) {
        // While the dialog is hidden there is nothing to animate. The currentChanged handler then
        // updates currentPage_ and the buttons.
        pages_->setCurrentIndex(page);
        return;
    }
    // Read after finishSlide, so this is the page the previous slide landed on and not the one it
    // started from.
    slideFrom_ = pages_->currentIndex();
    slideTo_ = page;
    // The index follows the change at once: buttons and dots answer for the page ahead.
    currentPage_ = page;
    refreshNavigation();
    QWidget* entering = pages_->widget(slideTo_);
    // The stack has this page hidden and possibly at an outdated size. It gets its size and its
    // starting place outside the visible area before it is shown, so it does not flash over the
    // leaving page.
    entering->setGeometry(pages_->rect());
    placeSlidingPages(0.0);
    entering->show();
    entering->raise();
    slide_->start();
}

// Places both pages for a progress from 0 to 1. With a width of 640 and progress 0.25, the shift
// is 160: going forward, the leaving page stands at -160 and the entering one at 480; going back,
// they stand at 160 and -480. Both positions use the same rounded shift, so the pages stay edge to
// edge.
void OnboardingCarousel::placeSlidingPages(double progress) {
    const int width = pages_->width();
    const int direction = slideTo_ > slideFrom_ ? 1 : -1;
    const int shift = qRound(progress * width);
    pages_->widget(slideFrom_)->move(-direction * shift, 0);
    pages_->widget(slideTo_)->move(direction * (width - shift), 0);
}

// A plain stop() in mid-slide would not emit finished, and the handler that makes the new page
// current and resets both positions would not run.
void OnboardingCarousel::finishSlide() {
    // Jumping to the end stops the slide and lands on its page.
    if (slide_->state() == QAbstractAnimation::Running) slide_->setCurrentTime(slide_->duration());
}

void OnboardingCarousel::keyPressEvent(QKeyEvent* event) {
    // QDialog would reject the dialog on Escape, which closes it without storing a crash-report
    // choice, so the key is swallowed here.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void OnboardingCarousel::setGamePath(const QString& text) {
    // An emptied field counts as no folder at all, not as a folder with an empty path.
    answers_.gamePath = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    refreshNavigation();
}

// Brings the folder mark, the buttons and the dots in line with answers_ and currentPage_. It runs
// on each edit of the folder and each page change, and needs the first page and the navigation bar
// to be built. Without a valid folder both Next and Finish are disabled, so the user cannot move
// on or finish, but Back stays usable.
void OnboardingCarousel::refreshNavigation() {
    const bool valid = answers_.hasValidGameFolder();
    gameFolderStatus_->setText(valid ? QStringLiteral("✔") : QStringLiteral("✘"));
    gameFolderStatus_->setProperty("valid", valid);
    back_->setVisible(currentPage_ > 0);
    next_->setVisible(currentPage_ < pageCount - 1);
    finish_->setVisible(currentPage_ == pageCount - 1);
    next_->setEnabled(valid);
    finish_->setEnabled(valid);
    for (int i = 0; i < dots_.size(); ++i) {
        dots_[i]->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 4px;")
                                    .arg(i == currentPage_ ? QStringLiteral("#2196F3") : QStringLiteral("#9E9E9E")));
    }
}

// Checking a button calls this method again through its toggled handler. That ends by itself,
// because setChecked on a button already checked emits nothing.
void OnboardingCarousel::refreshVersionChoice() {
    (answers_.keepSeveralVersions ? keepAll_ : keepOne_)->setChecked(true);
    // A count of 5 is found at index 3, and no count selects the unlimited entry at index 9. A
    // count that is not in the list gives -1 and also shows the last entry, while answers_ keeps
    // its number.
    const int index = answers_.versionCount ? versionCount_->findData(QVariant::fromValue(int(*answers_.versionCount)))
                                            : versionCount_->count() - 1;
    versionCount_->setCurrentIndex(index >= 0 ? index : versionCount_->count() - 1);
    // Disabled controls show at half opacity.
    versionCountRow_->setEnabled(answers_.keepSeveralVersions);
    keepAll_->setToolTip(keepAllTooltip(answers_.versionCount));
}

QCoro::Task<> OnboardingCarousel::saveSettings() {
    QPointer<OnboardingCarousel> self(this);
    // A copy taken at the moment of the click, so later edits in the dialog do not alter what is
    // being saved.
    const OnboardingAnswers answers = answers_;
    try {
        // The answers are applied to the settings the notifier passes in, not to the ones read in
        // the constructor.
        auto updating = container_.notifier(appSettings).update([answers](const Settings& settings) {
            return applyOnboardingAnswers(settings, answers);
        });
        co_await updating;
    } catch (...) {
        Fimber::e(QStringLiteral("Error saving the set-up answers."), std::current_exception());
        // After a failed save the dialog stays open with its answers, the link registration is
        // left untouched, and the user can press Finish again.
        co_return;
    }
    if (answers.installLinkSupport) {
        ProtocolRegistration::registerSchemeUnawaited(container_);
    } else {
        ProtocolRegistration::unregisterSchemeUnawaited(container_);
    }
    if (!self) co_return;
    // Every page and provider starts again from the new settings.
    if (root_) auto restarting = root_->softRestart();
    accept();
}

// Stores only the refusal of crash reports; the other answers are dropped. Unlike saveSettings, it
// closes the dialog even when storing fails, so the user is not held in it.
QCoro::Task<> OnboardingCarousel::closeRefusingReports() {
    QPointer<OnboardingCarousel> self(this);
    try {
        auto updating = container_.notifier(appSettings).update([](const Settings& settings) {
            return settings.copyWith([](Settings& s) { s.allowCrashReporting = false; });
        });
        co_await updating;
    } catch (...) {
        Fimber::e(QStringLiteral("Error storing the crash-report choice."), std::current_exception());
    }
    // The dialog may have been destroyed while the update was awaited, so it is touched only if it
    // still exists.
    if (self) done(QDialog::Rejected);
}

#include "moc_onboarding_carousel.cpp"
