#include "widgets/filter_engine/ui/smart_search_bar.h"

#include "support/test_support.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QCoreApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

// As the keyboard sends them, so the field reports them as the user's edits.
void typeInto(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}

void pressKey(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

TEST(SmartSearchBar, OffersKeysThenValuesAndReportsEveryChange) {
    QStringList changes;
    QStringList submitted;
    SmartSearchBar::Options options;
    options.fields = [] {
        return QList<SearchFieldMeta>{{"enabled", "Enabled?", false, [] { return QStringList{"true", "false"}; }}};
    };
    options.history = [] { return QStringList{"old query"}; };
    options.onChanged = [&](const QString& text) { changes << text; };
    options.onSubmitted = [&](const QString& text) { submitted << text; };
    options.initialQuery = QStringLiteral("kept");
    SmartSearchBar bar(options, nullptr);
    bar.resize(300, 30);
    bar.show();
    auto* field = bar.findChild<QLineEdit*>(QStringLiteral("search"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(bar.text(), QStringLiteral("kept"));
    field->setFocus();

    field->clear();
    typeInto(field, QStringLiteral("x en"));
    EXPECT_EQ(changes.last(), QStringLiteral("x en"));
    EXPECT_EQ(bar.shownCompletions(), QStringList{"x enabled:"});
    typeInto(field, QStringLiteral("abled:"));
    EXPECT_EQ(bar.shownCompletions(), (QStringList{"x enabled:true ", "x enabled:false "}));

    // Taking the second value writes it and reports the new text, without submitting it.
    ASSERT_TRUE(runUntil([&] { return bar.completer()->popup()->isVisible(); }));
    bar.completer()->popup()->setCurrentIndex(bar.completer()->completionModel()->index(1, 0));
    pressKey(bar.completer()->popup(), Qt::Key_Return);
    ASSERT_TRUE(runUntil([&] { return changes.last() == QStringLiteral("x enabled:false "); }));
    EXPECT_EQ(bar.text(), QStringLiteral("x enabled:false "));
    EXPECT_TRUE(submitted.isEmpty());

    bar.completer()->popup()->hide();
    pressKey(field, Qt::Key_Return);
    EXPECT_EQ(submitted, QStringList{"x enabled:false "});

    // Emptied, the field offers the history.
    field->selectAll();
    pressKey(field, Qt::Key_Backspace);
    EXPECT_EQ(changes.last(), QString());
    EXPECT_EQ(bar.shownCompletions(), QStringList{"old query"});
}

}  // namespace
