/*
 * Shows short notices over the bottom of a window, one at a time. The free functions find the
 * window's host, or make it, and hand it the content; the host picks colours from the type and the
 * loaded theme, wraps the content in a Notice, places it and starts the timer if there is no
 * action. Timeout, action, click and replacement all end in dismiss(). The host also filters its
 * window's events to keep its place and stay on top.
 */
#include "widgets/controls/snack_bar.h"

#include "halyx/app_state.h"
#include "themes/theme_manager.h"
#include "widgets/controls/app_root.h"
#include "widgets/controls/control_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

// Without a theme each case falls back to fixed colours. Only a notice without a type is not bold.
SnackBarColors snackBarColors(std::optional<SnackBarType> type, const HalyxThemeData* theme) {
    const QColor white = Qt::white;
    if (!type) {
        // The toolkit's own snack bar: the inverse surface with its text colour.
        if (!theme) return {QColor::fromRgba(0xFF313033), QColor::fromRgba(0xFFF4EFF4), false};
        return {theme->colorScheme.inverseSurface, theme->colorScheme.onInverseSurface, false};
    }
    switch (*type) {
    case SnackBarType::info:
        if (!theme) return {QColor::fromRgba(0xFF2196F3), white, true};
        return {theme->extension.info, theme->extension.onInfo, true};
    case SnackBarType::warn:
        if (!theme) return {QColor::fromRgba(0xFFFDD418), white, true};
        return {theme->extension.warning, theme->extension.onWarning, true};
    case SnackBarType::error: break;
    }
    // Orange with white text whatever the theme says: an error must read the same everywhere.
    return {QColor::fromRgba(0xFFFC6300), white, true};
}

namespace {

// Null when the widget has no container or the theme state has no value yet; callers must cope
// with both.
const HalyxThemeData* loadedTheme(QWidget* context) {
    ProviderContainer* container = AppRoot::containerOf(context);
    if (!container) return nullptr;
    const ThemeState* state = container->read(AppState::themeData).valueOrNull();
    return state ? &state->themeData : nullptr;
}

// Gives the content and everything in it the notice's text colour (and weight).
void styleContent(QWidget* content, const SnackBarColors& colors) {
    // Set on the content alone: child widgets inherit the palette and the font unless they set
    // their own.
    if (colors.text) {
        QPalette palette = content->palette();
        palette.setColor(QPalette::WindowText, *colors.text);
        palette.setColor(QPalette::Text, *colors.text);
        content->setPalette(palette);
    }
    if (colors.bold) {
        QFont font = content->font();
        font.setWeight(QFont::Bold);
        content->setFont(font);
    }
}

}  // namespace

// One shown notice: the content, an optional action button and the background. Adding the content
// to the layout makes it a child, so it is deleted together with the notice.
class SnackBarHost::Notice final : public QWidget {
public:
    Notice(SnackBarHost* host, QWidget* content, const SnackBarColors& colors, std::optional<SnackBarAction> action,
           const QColor& actionColor)
        : QWidget(host), host_(host), background_(colors.background) {
        setObjectName(QStringLiteral("snackBarNotice"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 14, 8, 14);
        row->setSpacing(8);
        styleContent(content, colors);
        row->addWidget(content, 1);
        if (action) {
            auto* button = new QPushButton(action->label);
            button->setObjectName(QStringLiteral("snackBarAction"));
            button->setFlat(true);
            button->setCursor(Qt::PointingHandCursor);
            QPalette palette = button->palette();
            palette.setColor(QPalette::ButtonText, actionColor);
            button->setPalette(palette);
            row->addWidget(button, 0, Qt::AlignVCenter);
            // The handler is copied into the connection, which lasts as long as the notice.
            // dismiss() deletes the notice later, not at once, so the copy is still there to be
            // called afterwards.
            QObject::connect(button, &QPushButton::clicked, this, [host, onPressed = action->onPressed] {
                // The notice goes first: the action may show the next one.
                host->dismiss();
                if (onPressed) onPressed();
            });
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), background_);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            // Put off until this mouse event has been handled. Nothing happens if the host is gone
            // by then.
            QTimer::singleShot(0, host_, [host = QPointer<SnackBarHost>(host_)] {
                if (host) host->dismiss();
            });
        }
    }

private:
    SnackBarHost* host_;
    QColor background_;
};

// Defined here because turning a Notice pointer into a QWidget pointer needs the complete class.
QWidget* SnackBarHost::notice() const { return notice_.data(); }

SnackBarHost::SnackBarHost(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("snackBarHost"));
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &SnackBarHost::dismiss);
    window->installEventFilter(this);
    // An explicit hide keeps the empty host from appearing when the window is shown.
    QWidget::hide();
}

SnackBarHost* SnackBarHost::of(QWidget* context) {
    if (!context) return nullptr;
    QWidget* window = context->window();
    // Direct children only, so the host of a dialog that is a child of this window is not taken
    // for this window's own.
    if (auto* found = window->findChild<SnackBarHost*>(QString(), Qt::FindDirectChildrenOnly)) return found;
    return new SnackBarHost(window);
}

void SnackBarHost::showNotice(QWidget* content, std::optional<SnackBarType> type,
                              std::optional<SnackBarAction> action) {
    // Also stops the timer, so the time left for the old notice cannot cut the new one short.
    // Replacing a notice therefore emits noticeChanged twice: first with none, then with the new
    // one.
    dismiss();
    const HalyxThemeData* theme = loadedTheme(parentWidget());
    // The action colour needs some theme even before one has loaded, hence the fallback to the
    // control theme.
    const QColor actionColor = (theme ? theme : &controlThemeData(parentWidget()))->colorScheme.inversePrimary;
    const bool hasAction = action.has_value();
    notice_ = new Notice(this, content, snackBarColors(type, theme), std::move(action), actionColor);
    content_ = content;
    // Placed before it is shown, so it does not appear first with a wrong geometry.
    place();
    notice_->show();
    QWidget::show();
    raise();
    if (!hasAction) timer_->start(displayDuration_);
    emit noticeChanged();
}

// With no notice this only stops the timer and emits nothing, so it may be called at any time.
void SnackBarHost::dismiss() {
    timer_->stop();
    if (!notice_) return;
    notice_->hide();
    // The call may come from a click on the notice's own button, which must outlive its signal.
    notice_->deleteLater();
    // Cleared now, so that notice() and content() read null before the deletion happens.
    notice_ = nullptr;
    content_ = nullptr;
    QWidget::hide();
    emit noticeChanged();
}

void SnackBarHost::place() {
    QWidget* window = parentWidget();
    if (!window || !notice_) return;
    const int width = window->width();
    // Wrapped text has a height that depends on the width; otherwise heightForWidth is not
    // positive and the size hint counts. A height of 48 in a window of 800 by 600 puts the host at
    // y = 552.
    const int height =
        notice_->heightForWidth(width) > 0 ? notice_->heightForWidth(width) : notice_->sizeHint().height();
    setGeometry(0, window->height() - height, width, height);
    notice_->setGeometry(0, 0, width, height);
}

bool SnackBarHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        place();
    }
    // A child added later would lie above the host.
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded && isVisible()) raise();
    return QWidget::eventFilter(watched, event);
}

void showSnackBar(QWidget* context, QWidget* content, std::optional<SnackBarType> type,
                  std::optional<SnackBarAction> action) {
    SnackBarHost* host = SnackBarHost::of(context);
    if (!host) {
        // The content was handed over, so with no window to show it in it is deleted here.
        delete content;
        return;
    }
    host->showNotice(content, type, std::move(action));
}

void showSnackBar(QWidget* context, const QString& text, std::optional<SnackBarType> type,
                  std::optional<SnackBarAction> action) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    // Wrapping gives the label the height for width that place() asks for.
    label->setWordWrap(true);
    showSnackBar(context, label, type, std::move(action));
}

#include "moc_snack_bar.cpp"
