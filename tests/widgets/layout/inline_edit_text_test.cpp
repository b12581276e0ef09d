/*
 * Drives an inline text editor through its child widgets, as a user would: open the edit row,
 * change the field, then confirm or cancel. A small harness shows the editor as the active window
 * and finds the children by object name. The tests then compare the stored text, the text on
 * display and the number of change signals, which are three separate results.
 */
#include "widgets/layout/inline_edit_text.h"

#include "l10n/app_localizations.h"
#include "layout_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

struct LayoutInlineEditor {
    explicit LayoutInlineEditor(const QString& text) : edit(QStringLiteral("Downloaded From: "), text) {
        SyncAppLocalizationsDelegate::load(QLocale(QLocale::English));
        // Keyboard focus needs an active window; without it the wait in startEditing() and the key
        // presses would have no focused field to reach.
        layoutActivate(edit);
    }
    QLineEdit* field() const { return edit.findChild<QLineEdit*>(QStringLiteral("field")); }
    QLabel* value() const { return edit.findChild<QLabel*>(QStringLiteral("value")); }
    QToolButton* button(const char* name) const { return edit.findChild<QToolButton*>(QLatin1String(name)); }
    void startEditing() {
        button("edit")->click();
        // The field takes the focus once the edit row is there.
        EXPECT_TRUE(runUntil([&] { return field()->hasFocus(); }));
    }

    InlineEditText edit;
};

TEST(InlineEditText, ConfirmingAnUnchangedTextCallsNothing) {
    LayoutInlineEditor editor(QStringLiteral("https://example.org"));
    int changed = 0;
    QObject::connect(&editor.edit, &InlineEditText::changed, [&] { ++changed; });
    editor.startEditing();
    EXPECT_TRUE(editor.field()->isVisible());
    editor.button("confirm")->click();
    EXPECT_FALSE(editor.edit.isEditing());
    EXPECT_EQ(changed, 0);

    // Typing and then returning to the first text is no change either.
    editor.startEditing();
    // The field is changed twice but ends on the text it began with, so what counts is the final
    // text against the old one, not whether edits took place.
    editor.field()->setText(QStringLiteral("other"));
    editor.field()->setText(QStringLiteral("https://example.org"));
    layoutPressKey(Qt::Key_Return);
    EXPECT_FALSE(editor.edit.isEditing());
    EXPECT_EQ(changed, 0);
}

TEST(InlineEditText, AConfirmedChangeIsReportedOnceAndShownTrimmed) {
    // The braces matter: with round brackets, `editor(QString())` would declare a function instead
    // of an object.
    LayoutInlineEditor editor{QString()};
    int changed = 0;
    QObject::connect(&editor.edit, &InlineEditText::changed, [&] { ++changed; });
    editor.startEditing();
    editor.field()->setText(QStringLiteral("  <b>Nexus</b> "));
    layoutPressKey(Qt::Key_Return);
    EXPECT_EQ(changed, 1);
    // The stored text keeps its outer spaces, while the label below shows it trimmed.
    EXPECT_EQ(editor.edit.text(), QStringLiteral("  <b>Nexus</b> "));
    // Shown as plain text, never as markup.
    EXPECT_EQ(editor.value()->text(), QStringLiteral("<b>Nexus</b>"));
    EXPECT_EQ(editor.value()->textFormat(), Qt::PlainText);
}

TEST(InlineEditText, EscapeAndCancelRestoreTheOldText) {
    LayoutInlineEditor editor(QStringLiteral("old"));
    int changed = 0;
    QObject::connect(&editor.edit, &InlineEditText::changed, [&] { ++changed; });
    editor.startEditing();
    editor.field()->setText(QStringLiteral("new"));
    // The helper returns whether the press was accepted, so this also checks that Escape is
    // consumed and not just acted on.
    EXPECT_TRUE(layoutPressKey(Qt::Key_Escape));
    EXPECT_FALSE(editor.edit.isEditing());
    EXPECT_EQ(editor.edit.text(), QStringLiteral("old"));
    EXPECT_EQ(editor.value()->text(), QStringLiteral("old"));

    editor.startEditing();
    editor.field()->setText(QStringLiteral("newer"));
    editor.button("cancelEdit")->click();
    EXPECT_EQ(editor.edit.text(), QStringLiteral("old"));
    EXPECT_EQ(changed, 0);
}

TEST(InlineEditText, ABlankValueShowsEmptyAndAClickOnTheValueStartsEditing) {
    LayoutInlineEditor editor(QStringLiteral("   "));
    // Three spaces trim to nothing, so the label falls back to an italic placeholder.
    EXPECT_EQ(editor.value()->text(), QStringLiteral("(empty)"));
    EXPECT_TRUE(editor.value()->font().italic());
    const QPoint centre = editor.value()->rect().center();
    // A label has no click(), so the press and the release are sent by hand. On release the left
    // button is the one that changed but is no longer held, hence NoButton.
    QMouseEvent press(QEvent::MouseButtonPress, centre, editor.value()->mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, editor.value()->mapToGlobal(centre), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(editor.value(), &press);
    QApplication::sendEvent(editor.value(), &release);
    EXPECT_TRUE(editor.edit.isEditing());
    // Editing starts from the stored spaces, not from the placeholder on display.
    EXPECT_EQ(editor.field()->text(), QStringLiteral("   "));
}

}  // namespace
