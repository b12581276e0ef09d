#pragma once

// The first-run set-up: where the game is, how old mod versions are handled on updates,
// whether crash reports may be sent, and whether install links are handled. Finish stores
// the answers and restarts the user interface on the new settings; the close button stores
// only the refusal of crash reports.

#include "halyx/startup/onboarding_answers.h"

#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

class ProviderContainer;
class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPropertyAnimation;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QVariantAnimation;
class AppRoot;

class OnboardingCarousel final : public QDialog {
    Q_OBJECT

public:
    static constexpr int pageCount = 3;
    static constexpr int openAnimationMs = 100;
    static constexpr int pageSlideMs = 300;

    // `container` is the running application's state; `root` is restarted on Finish.
    OnboardingCarousel(ProviderContainer& container, QPointer<AppRoot> root, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(OnboardingCarousel)

    const OnboardingAnswers& answers() const { return answers_; }
    // The page shown, or the one a running slide is heading to.
    int currentPage() const { return currentPage_; }
    // The page the paged view shows at rest (during a slide: the page it left).
    int restingPage() const;
    // Slides to `page` (300 ms, ease-in-out); a slide still running jumps to its end first.
    void goToPage(int page);

    QPropertyAnimation* openAnimation() const { return openAnimation_; }
    QVariantAnimation* slideAnimation() const { return slide_; }

    // Finish: stores the answers, registers or removes the link scheme, restarts the user
    // interface and closes.
    QCoro::Task<> saveSettings();
    // The close button: stores that crash reports are off, then closes.
    QCoro::Task<> closeRefusingReports();

protected:
    // Escape and the system's back action do not leave the set-up.
    void reject() override {}
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildGameDirectoryAndModPreferencesPage();
    QWidget* buildCrashReportingPage();
    QWidget* buildDeepLinkPage();
    QWidget* buildBottomNavigation();
    void setGamePath(const QString& text);
    void refreshNavigation();
    void refreshVersionChoice();
    void placeSlidingPages(double progress);
    void finishSlide();

    ProviderContainer& container_;
    QPointer<AppRoot> root_;
    OnboardingAnswers answers_;
    int currentPage_ = 0;

    QStackedWidget* pages_ = nullptr;
    QLineEdit* gameFolderField_ = nullptr;
    QLabel* gameFolderStatus_ = nullptr;
    QRadioButton* keepOne_ = nullptr;
    QRadioButton* keepAll_ = nullptr;
    QComboBox* versionCount_ = nullptr;
    QWidget* versionCountRow_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* finish_ = nullptr;
    QList<QLabel*> dots_;
    QPropertyAnimation* openAnimation_ = nullptr;
    QVariantAnimation* slide_ = nullptr;
    int slideFrom_ = 0;
    int slideTo_ = 0;
};
