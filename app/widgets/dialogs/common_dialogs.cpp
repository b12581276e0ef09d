/*
 * Builds the shared dialogs, shows them and lets a coroutine wait for their end. createAlertDialog
 * and createMyDialog both start from createEmptyDialog, put their content in a scrolling body and
 * add a button row; showDialogAndWait then shows the result and suspends until it finishes or is
 * destroyed. Closing on an outside click has to be set up before showing, because it changes the
 * modality, marks the dialog for showDialog and adds a layer that reacts to the dialog's show and
 * hide events. Dialogs delete themselves on close, so a pointer to one must not be used after
 * that.
 */
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/controls/scaled_font.h"

#include "l10n/app_localizations.h"
#include "utils/logging.h"
#include "utils/platform/platform.h"
#include "widgets/dialog_finished.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A null context gives a dialog without a parent, for which closeOnClickOutside does nothing.
QWidget* dialogParent(QWidget* context) { return context ? context->window() : nullptr; }

void openDialogLink(const QString& link) {
    const QUrl url(link);
    if (!isOpenableDialogLink(url)) {
        // Only the scheme is logged, not the link itself.
        Fimber::w(QStringLiteral("Not opening a link of scheme '") + url.scheme() + QStringLiteral("'."));
        return;
    }
    Platform::instance().openWithDefaultHandler(url.toString());
}

QLabel* selectableLabel(const QString& text, Qt::TextFormat format) {
    auto* label = new QLabel(text);
    label->setTextFormat(format);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
    // Were this on, QLabel would open links by itself instead of emitting linkActivated, and the
    // check in openDialogLink would be passed by.
    label->setOpenExternalLinks(false);
    QObject::connect(label, &QLabel::linkActivated, label, &openDialogLink);
    return label;
}

// The layer of closeOnClickOutside: it covers the dialog's window, takes every pointer event
// and closes the dialog on a press.
class ClickOutsideLayer final : public QWidget {
public:
    ClickOutsideLayer(QWidget* window, QDialog* dialog) : QWidget(window), dialog_(dialog) {
        setObjectName(QStringLiteral("clickOutsideLayer"));
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(window->rect());
        // Two objects are watched: the window for its size and activation, the dialog for being
        // shown and hidden. The layer is a child of the window, while the dialog may go earlier,
        // hence the QPointer.
        window->installEventFilter(this);
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The layer is up exactly while the dialog shows.
        if (watched == dialog_ && event->type() == QEvent::Show) {
            // Raised at each show, since widgets added to the window in the meantime would lie
            // above the layer.
            setGeometry(parentWidget()->rect());
            raise();
            show();
        } else if (watched == dialog_ && event->type() == QEvent::Hide) {
            hide();
        } else if (watched == parentWidget()) {
            if (event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
            // Keys go to the dialog, not to the page behind it.
            if (event->type() == QEvent::WindowActivate && dialog_ && dialog_->isVisible()) dialog_->activateWindow();
        }
        // The filter only observes; returning true would keep the event from the dialog or the
        // window.
        return false;
    }
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        // The rejection hides the dialog, and its Hide event takes the layer down through the
        // filter above.
        if (dialog_) dialog_->reject();
    }
    // QWidget's own handlers ignore these events, and an ignored one travels on to the parent,
    // here the window being shielded.
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }

private:
    QPointer<QDialog> dialog_;
};

}  // namespace

QScrollArea* dialogScrollingBody(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("dialogBodyScroll"));
    // Lets the content follow the width of the view, so that wrapped texts break anew; with the
    // horizontal bar off, anything wider would be cut.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

QDialog* createEmptyDialog(QWidget* context, const std::optional<QString>& title) {
    auto* dialog = new QDialog(dialogParent(context));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    if (title) dialog->setWindowTitle(*title);
    return dialog;
}

QCoro::Task<> showDialogAndWait(QDialog* dialog) {
    showDialog(dialog);
    auto finished = dialogFinished(dialog);
    // The result code is dropped: acceptance, rejection and destruction all just end the wait.
    co_await finished;
}

void closeOnClickOutside(QDialog* dialog) {
    QWidget* parent = dialog->parentWidget();
    // Returning here leaves the dialog modal and unmarked, so showDialog still opens it the usual
    // way.
    if (!parent) return;
    dialog->setModal(false);
    dialog->setProperty("closesOnClickOutside", true);
    auto* layer = new ClickOutsideLayer(parent->window(), dialog);
    // An explicit hide also keeps the layer down when the window itself is shown later, which
    // would otherwise show its children too.
    layer->hide();
    // The window owns the layer, so without this one would pile up there for each dialog.
    QObject::connect(dialog, &QObject::destroyed, layer, &QObject::deleteLater);
}

void showDialog(QDialog* dialog) {
    // A dialog never marked has no such property; the invalid variant reads as false and leads to
    // open().
    if (dialog->property("closesOnClickOutside").toBool()) {
        dialog->show();
    } else {
        dialog->open();
    }
}

bool isOpenableDialogLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == u"mailto") return !url.path().isEmpty();
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

QString linkifiedDialogHtml(const QString& text) {
    static const QRegularExpression links(
        QStringLiteral(R"((https?://[^\s<>"]+|www\.[^\s<>"]+)|([A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}))"));
    QString html;
    qsizetype last = 0;
    auto it = links.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // Each piece is escaped on its own after matching. Escaping the whole text first would let
        // the pattern run into entities such as "&quot;".
        html += text.mid(last, match.capturedStart() - last).toHtmlEscaped();
        QString shown = match.captured();
        // Sentence punctuation after an address is not part of it.
        QString trailing;
        while (!shown.isEmpty() && QStringLiteral(".,;:!?)").contains(shown.back())) {
            trailing.prepend(shown.back());
            shown.chop(1);
        }
        // The scheme is added because isOpenableDialogLink refuses an address without one when the
        // link is clicked.
        const QString target = match.capturedLength(2) > 0 ? QStringLiteral("mailto:") + shown
                               : shown.startsWith(QStringLiteral("www."), Qt::CaseInsensitive)
                                   ? QStringLiteral("https://") + shown
                                   : shown;
        html += QStringLiteral("<a href=\"") + QString::fromLatin1(QUrl(target).toEncoded()).toHtmlEscaped() +
                QStringLiteral("\">") + shown.toHtmlEscaped() + QStringLiteral("</a>") + trailing.toHtmlEscaped();
        last = match.capturedEnd();
    }
    html += text.mid(last).toHtmlEscaped();
    // Done last, as escaping would turn the tags into text. No match can contain a line break, so
    // a link is never split by this.
    html.replace(u'\n', QStringLiteral("<br>"));
    return html;
}

QDialog* createAlertDialog(QWidget* context, AlertDialogOptions options) {
    QDialog* dialog = createEmptyDialog(context, options.title);
    dialog->setObjectName(QStringLiteral("alertDialog"));
    auto* layout = new QVBoxLayout(dialog);
    QWidget* body = options.widget;
    if (!body) {
        body = selectableLabel(linkifiedDialogHtml(options.content.value_or(QString())), Qt::RichText);
        body->setObjectName(QStringLiteral("alertContent"));
    }
    layout->addWidget(dialogScrollingBody(body), 1);

    auto* buttons = new QDialogButtonBox;
    // Only an absent list gets the default button; a list that is present but empty stays empty
    // and the button row is hidden below.
    const QList<DialogAction> actions =
        options.actions.value_or(QList<DialogAction>{{appText("dialogs.close"_msg), nullptr}});
    for (const DialogAction& action : actions) {
        auto* button = buttons->addButton(action.label, QDialogButtonBox::AcceptRole);
        // The callback is copied into the connection, since `actions` ends with this function. It
        // must leave the dialog alive, because accept() is called on it afterwards.
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, onPressed = action.onPressed] {
            if (onPressed) onPressed();
            dialog->accept();
        });
    }
    layout->addWidget(buttons);
    if (actions.isEmpty()) buttons->hide();
    if (options.closeOnClickOutside) closeOnClickOutside(dialog);
    return dialog;
}

QDialog* createMyDialog(QWidget* context, const QList<QWidget*>& body, QWidget* title) {
    QDialog* dialog = createEmptyDialog(context, std::nullopt);
    dialog->setObjectName(QStringLiteral("myDialog"));
    auto* layout = new QVBoxLayout(dialog);
    // The title stays outside the scrolling area and so remains in view.
    if (title) layout->addWidget(title);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    for (QWidget* element : body) {
        // Texts in the body can be selected and copied.
        if (auto* label = qobject_cast<QLabel*>(element)) {
            // Added to the flags the label has, so that links in it keep working. Labels nested
            // inside other body widgets are not reached.
            label->setTextInteractionFlags(label->textInteractionFlags() | Qt::TextSelectableByMouse);
        }
        column->addWidget(element);
    }
    // Takes up spare height, keeping a short body at the top.
    column->addStretch();
    layout->addWidget(dialogScrollingBody(content), 1);
    auto* buttons = new QDialogButtonBox;
    QPushButton* close = buttons->addButton(appText("dialogs.close"_msg), QDialogButtonBox::RejectRole);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return dialog;
}

QCoro::Task<> showAlertDialog(QWidget* context, AlertDialogOptions options) {
    // `context` is needed only to build the dialog, before the first suspension. If its window
    // goes during the wait, the dialog goes too and the task ends.
    auto showing = showDialogAndWait(createAlertDialog(context, std::move(options)));
    co_await showing;
}

QCoro::Task<> showMyDialog(QWidget* context, QList<QWidget*> body, QWidget* title) {
    auto showing = showDialogAndWait(createMyDialog(context, body, title));
    co_await showing;
}
