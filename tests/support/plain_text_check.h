#pragma once

// Finds where text from outside is drawn as formatting: every label and Qt tooltip below a
// widget whose shown text would render `marker` wrapped in markup as formatting rather than
// as the characters written. Header-only: only widget tests include it.

#include <QLabel>
#include <QString>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

// What a reader sees of `text` in `format`, as Qt decides it.
inline QString renderedAsRead(const QString& text, Qt::TextFormat format) {
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich) return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// The places below `root` (itself included) that show `marker` other than inside `written`, the
// text as it came from outside (for example written "<b>HX</b>", marker "HX"). Labels are
// polished first, as showing them would.
inline QStringList placesDrawingMarkup(QWidget* root, const QString& written, const QString& marker) {
    QStringList places;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        const auto drawsMarkup = [&](QString shown) { return shown.remove(written).contains(marker); };
        const auto describe = [widget](const char* what) {
            return QStringLiteral("%1 %2 (%3)")
                .arg(QLatin1String(what), widget->objectName(), QLatin1String(widget->metaObject()->className()));
        };
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            label->ensurePolished();
            const QString shown = renderedAsRead(label->text(), label->textFormat());
            if (drawsMarkup(shown)) places << describe("label");
        }
        const QString tip = widget->toolTip();
        if (!tip.isEmpty()) {
            // Qt's own tooltip decides by the look of the text, unless the widget is marked rich.
            const bool markedRich = widget->property("halyxRichToolTip").toBool();
            const QString shown = markedRich ? renderedAsRead(tip, Qt::RichText) : tip;
            if (drawsMarkup(shown)) places << describe("tooltip");
        }
    }
    return places;
}
