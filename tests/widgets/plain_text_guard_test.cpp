/*
 * Checks that the application-wide guard makes labels and Qt tooltips show markup as written
 * unless they are marked rich. Text with hostile tags goes into real widgets, and `renderedAsRead`
 * turns the result into what a reader would see, so a tag that took effect would be missing from
 * it.
 */
#include "widgets/plain_text_guard.h"

#include "support/plain_text_check.h"
#include "support/test_support.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString hostileVersion = QStringLiteral("1.0<b>BOLD</b><font color=red>RED</font>");

// What Qt's tooltip shows, as a reader sees it.
QString shownToolTipText() {
    // A hidden tooltip counts as empty text, so callers can wait on the text alone.
    if (!QToolTip::isVisible()) return {};
    return renderedAsRead(QToolTip::text(), Qt::AutoText);
}

void askForToolTip(QWidget* widget) {
    QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(widget, &event);
}

TEST(PlainTextGuard, LabelsShowMarkupAsWrittenUnlessMadeRichOnPurpose) {
    installPlainTextGuard(*qApp);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* plain = new QLabel(hostileVersion);
    auto* setLater = new QLabel;
    auto* rich = new QLabel(QStringLiteral("<b>Heading</b>"));
    // The format is chosen before the window is shown; the guard must leave this explicit choice
    // alone.
    rich->setTextFormat(Qt::RichText);
    layout->addWidget(plain);
    layout->addWidget(setLater);
    layout->addWidget(rich);
    window.show();
    // Set after showing, to prove that the protection also covers text that arrives later.
    setLater->setText(hostileVersion);

    EXPECT_EQ(plain->textFormat(), Qt::PlainText);
    EXPECT_EQ(renderedAsRead(setLater->text(), setLater->textFormat()), hostileVersion);
    EXPECT_EQ(rich->textFormat(), Qt::RichText);
    EXPECT_EQ(renderedAsRead(rich->text(), rich->textFormat()), QStringLiteral("Heading"));
    EXPECT_TRUE(placesDrawingMarkup(&window, hostileVersion, QStringLiteral("BOLD")).isEmpty());
}

TEST(PlainTextGuard, QtToolTipsShowMarkupAsWrittenUnlessMarkedRich) {
    installPlainTextGuard(*qApp);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* plainTip = new QPushButton(QStringLiteral("plain"));
    plainTip->setToolTip(hostileVersion);
    auto* richTip = new QPushButton(QStringLiteral("rich"));
    // A rich tip renders markup, so the version is escaped by hand and only the heading is bold.
    setRichToolTip(richTip, QStringLiteral("<b>mod_info.json</b> ") + hostileVersion.toHtmlEscaped());
    layout->addWidget(plainTip);
    layout->addWidget(richTip);
    window.show();

    askForToolTip(plainTip);
    ASSERT_TRUE(runUntil([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(shownToolTipText(), hostileVersion);

    askForToolTip(richTip);
    // The plain tip may still be visible here, so the wait is for the new text, not for
    // visibility.
    ASSERT_TRUE(runUntil([] { return shownToolTipText().startsWith(QStringLiteral("mod_info.json")); }));
    EXPECT_EQ(shownToolTipText(), QStringLiteral("mod_info.json ") + hostileVersion);
    QToolTip::hideText();
}

}  // namespace
