/*
 * Shows a toast with one text and a row of buttons, and hands a single yes or no to the callback
 * it was given. It opens with the offer: accepting answers true at once, while declining swaps the
 * text and buttons in place for the admission, whose buttons answer false or true. The final
 * buttons meet in answerWith, which lets the first answer through and closes the toast.
 */
#include "april_fools_2026_toast.h"

#include "l10n/app_localizations.h"
#include "widgets/controls/animated_gradient_border.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/halyx_buttons.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/layout/clear_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AprilFools2026Toast::AprilFools2026Toast(std::function<void(bool)> answer, QWidget* parent)
    : QFrame(parent), answer_(std::move(answer)) {
    setObjectName(QStringLiteral("aprilFools2026Toast"));
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("aprilFoolsCard"));
    card->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    auto* sparkle = new QLabel;
    sparkle->setObjectName(QStringLiteral("sparkle"));
    sparkle->setPixmap(halyxIcon(QStringLiteral("sparkle"), controlThemeData(this).iconColor, 28).pixmap(28, 28));
    row->addWidget(sparkle, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    text_ = new QLabel;
    text_->setObjectName(QStringLiteral("text"));
    text_->setWordWrap(true);
    column->addWidget(text_);
    buttons_ = new QHBoxLayout;
    // The stretch is the row's first item, so buttons added later are pushed to its end;
    // showAdmission relies on it being first.
    buttons_->addStretch();
    column->addLayout(buttons_);
    row->addLayout(column, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The many-coloured line that turns around the card.
    layout->addWidget(new AnimatedGradientBorder(card, 12));
    // Runs last because it fills text_ and buttons_.
    showOffer();
}

QString AprilFools2026Toast::text() const { return text_->text(); }

void AprilFools2026Toast::addButton(const QString& objectName, const QString& label, std::function<void()> onPressed) {
    auto* button = new HalyxOutlinedButton(label);
    button->setObjectName(objectName);
    connect(button, &QPushButton::clicked, this, [onPressed = std::move(onPressed)] { onPressed(); });
    buttons_->addWidget(button);
}

void AprilFools2026Toast::showOffer() {
    text_->setText(appText("activityPanel.aprilFools.offer"_msg));
    addButton(QStringLiteral("enable"), appText("activityPanel.aprilFools.enable"_msg), [this] { answerWith(true); });
    addButton(QStringLiteral("noThanks"), appText("activityPanel.aprilFools.noThanks"_msg),
              [this] { showAdmission(); });
}

void AprilFools2026Toast::showAdmission() {
    // Stays true even when the admission is then answered with yes.
    declined_ = true;
    // The offer's buttons go at once; the row keeps its stretch.
    clearLayout(buttons_, {.keepFirst = 1});
    text_->setText(appText("activityPanel.aprilFools.admission"_msg));
    addButton(QStringLiteral("stillNo"), appText("activityPanel.aprilFools.stillNo"_msg),
              [this] { answerWith(false); });
    addButton(QStringLiteral("okFine"), appText("activityPanel.aprilFools.okFine"_msg), [this] { answerWith(true); });
}

void AprilFools2026Toast::answerWith(bool show) {
    // The flag is set before the callback runs, so a second click, or a callback that leads back
    // here, does not answer twice. Closing the toast in another way reports no answer.
    if (answered_) return;
    answered_ = true;
    if (answer_) answer_(show);
    close();
}

#include "moc_april_fools_2026_toast.cpp"
