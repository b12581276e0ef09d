#include "widgets/plain_text_guard.h"

#include "widgets/application_filter.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QTextDocument>
#include <QToolTip>

namespace {

constexpr const char* richToolTipProperty = "halyxRichToolTip";

class PlainTextGuard final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Polish:
            if (auto* label = qobject_cast<QLabel*>(watched); label && label->textFormat() == Qt::AutoText) {
                label->setTextFormat(Qt::PlainText);
            }
            break;
        case QEvent::ToolTip:
            if (auto* widget = qobject_cast<QWidget*>(watched)) return showPlainToolTip(widget, event);
            break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Qt decides by the text's look whether a tooltip is rich; a tooltip that would render as
    // markup is shown escaped instead, unless the widget asked for rich text.
    static bool showPlainToolTip(QWidget* widget, QEvent* event) {
        const QString text = widget->toolTip();
        if (text.isEmpty() || widget->property(richToolTipProperty).toBool() || !Qt::mightBeRichText(text)) {
            return false;
        }
        // The hover hint that replaces Qt's tooltip draws its text plainly already.
        if (widget->findChild<MovingTooltip*>(QString(), Qt::FindDirectChildrenOnly)) return false;
        const auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal), widget);
        return true;
    }
};

}  // namespace

void installPlainTextGuard(QApplication& application) {
    installApplicationFilterOnce<PlainTextGuard>(application, QStringLiteral("plainTextGuard"));
}

void setRichToolTip(QWidget* widget, const QString& html) {
    widget->setProperty(richToolTipProperty, true);
    widget->setToolTip(html);
}
