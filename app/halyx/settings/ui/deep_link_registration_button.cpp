/*
 * A push button that runs its work as coroutines on the event loop and draws itself from two
 * values, registered_ and busy_. A click starts toggle(), which changes the registration, stores
 * the choice and then awaits refresh() to read the real state back. Code that changes either value
 * calls showState() afterwards, as nothing else updates the text, icon, indicator and enabled
 * state. The button may be destroyed while a coroutine waits, so members are touched after a wait
 * only once a QPointer has been checked.
 */
#include "halyx/settings/ui/deep_link_registration_button.h"

#include "halyx/links/protocol_registration.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/ui/debug_controls.h"
#include "l10n/app_localizations.h"
#include "widgets/controls/control_theme.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "widgets/controls/theme_applier.h"

#include "widgets/controls/progress_indicators.h"

#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionButton>

namespace {
constexpr int iconSide = 18;
}  // namespace

DeepLinkRegistrationButton::DeepLinkRegistrationButton(ProviderContainer& container, QWidget* parent)
    : QPushButton(parent), container_(container) {
    setObjectName(QStringLiteral("deepLinkRegistration"));
    setToolTip(appText("debug.linksTooltip"_msg));
    setIconSize(QSize(iconSide, iconSide));
    indicator_ = new ThemedCircularProgressIndicator(std::nullopt, 2, std::nullopt, Qt::RoundCap, this);
    indicator_->setFixedSize(iconSide, iconSide);
    // Clicks on the indicator fall through to the button beneath it.
    indicator_->setAttribute(Qt::WA_TransparentForMouseEvents);
    indicator_->hide();
    MovingTooltip::followToolTip(this);
    connect(this, &QPushButton::clicked, this, [this] { toggle(); });
    followThemeColors(container_, this, [this] { showState(); });
    showState();
    // Starts the first query without waiting for it; until it answers, registered_ is empty and
    // showState() leaves the button disabled.
    refresh();
}

void DeepLinkRegistrationButton::showState() {
    const bool isRegistered = registered_.value_or(false);
    setText(isRegistered ? appText("debug.disableLinks"_msg) : appText("debug.enableLinks"_msg));
    const QColor color = controlThemeData(this).colorScheme.primary;
    if (busy_) {
        // An empty icon keeps the place the indicator stands on.
        QPixmap blank(iconSide, iconSide);
        blank.fill(Qt::transparent);
        setIcon(QIcon(blank));
    } else {
        setIcon(debugIcon(isRegistered ? QStringLiteral("link_off") : QStringLiteral("link"), color, iconSide));
    }
    indicator_->setVisible(busy_);
    placeIndicator();
    setEnabled(registered_.has_value() && !busy_);
}

void DeepLinkRegistrationButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    placeIndicator();
}

// Works out by hand where the style puts the icon, because the indicator is a child widget outside
// the button's layout. With text 100 pixels wide the pair takes 18 + 4 + 100 = 122, so the
// indicator starts 61 pixels left of the centre and 9 above it.
void DeepLinkRegistrationButton::placeIndicator() {
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // The icon and the text are centred together, the icon first.
    const int width = iconSide + 4 + fontMetrics().horizontalAdvance(text());
    indicator_->move(contents.center().x() - width / 2, contents.center().y() - iconSide / 2);
}

QCoro::Task<> DeepLinkRegistrationButton::refresh() {
    const QPointer<DeepLinkRegistrationButton> self(this);
    auto asking = ProtocolRegistration::isRegistered(container_);
    const bool answer = co_await asking;
    if (!self) co_return;
    registered_ = answer;
    showState();
    // After a change this fires while busy_ is still true, since toggle() clears it only once
    // refresh() has returned.
    emit registrationRead();
}

QCoro::Task<> DeepLinkRegistrationButton::toggle() {
    const QPointer<DeepLinkRegistrationButton> self(this);
    // A reference of its own, so that the steps after a wait don't reach the container through a
    // button that may be gone.
    ProviderContainer& container = container_;
    auto holding = container.holdWhileRunning();
    // Read once before the first wait: both the branch below and the stored setting must follow
    // from the same starting state.
    const bool wasRegistered = registered_.value_or(false);
    busy_ = true;
    showState();
    try {
        if (wasRegistered) {
            auto removing = ProtocolRegistration::unregisterScheme(container);
            co_await removing;
        } else {
            auto adding = ProtocolRegistration::registerScheme(container);
            co_await adding;
        }
        auto storing = container.notifier(appSettings).update([wasRegistered](const Settings& settings) {
            return settings.copyWith([wasRegistered](Settings& s) { s.deepLinkProtocolRegistered = !wasRegistered; });
        });
        co_await storing;
        // The setting is stored even if the button has gone by now; only the steps that touch the
        // button are skipped.
        if (!self) co_return;
        auto reading = refresh();
        co_await reading;
        if (!self) co_return;
        busy_ = false;
        showState();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // A failed change must also end the busy state, or the button would stay disabled with its
        // indicator showing.
        if (self) {
            busy_ = false;
            showState();
        }
        reportUncaughtError(error);
    }
}

#include "moc_deep_link_registration_button.cpp"
