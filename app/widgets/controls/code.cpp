/*
 * Fills the label's background with the theme colour and lets QLabel draw the text on top.
 */
#include "widgets/controls/code.h"

#include "widgets/controls/control_theme.h"
#include "widgets/controls/font_substitutions.h"

#include <QPainter>

Code::Code(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setObjectName(QStringLiteral("code"));
    setTextFormat(Qt::PlainText);
    QFont mono(substituteFontFamily(QStringLiteral("Roboto Mono")));
    // Steers Qt to another monospace font if the family is not available.
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(14);
    setFont(mono);
    setContentsMargins(4, 2, 4, 2);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Code::paintEvent(QPaintEvent* event) {
    {
        // The scope closes this painter before QLabel opens its own on the same widget.
        QPainter painter(this);
        painter.fillRect(rect(), controlThemeData(this).colorScheme.surfaceContainer);
    }
    QLabel::paintEvent(event);
}

#include "moc_code.cpp"
