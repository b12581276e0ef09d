/*
 * Checks the shared dialogs: which buttons and text they carry, which links they open, and how
 * they close. Some tests build a dialog with a create function and inspect it unshown; others show
 * it and drive it through clicks, with runUntil or controlsClick moving events along. Dialogs made
 * without a parent are held in a unique_ptr, whereas those that may delete themselves on closing
 * are watched through a QPointer. Link tests go from the pure functions, which judge an address or
 * turn text into HTML, to a real alert whose opened addresses land in a fake platform.
 */
#include "widgets/dialogs/common_dialogs.h"

#include "about/ui/about_dialog.h"
#include "support/test_support.h"
#include "utils/platform/fake_platform.h"
#include "utils/platform/platform.h"
#include "widgets/controls/controls_test_support.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace {

// Searches the whole dialog, so a stray button anywhere in it makes the comparison fail as well as
// a missing one.
QStringList commonDialogsButtonTexts(QDialog* dialog) {
    QStringList texts;
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) texts << button->text();
    return texts;
}

TEST(CommonDialogs, AnAlertWithoutActionsHasOneCloseButtonAndItsTextInAScrollingArea) {
    std::unique_ptr<QDialog> dialog(createAlertDialog(
        nullptr, {.title = QStringLiteral("Heads up"), .content = QStringLiteral("Plain <b>text</b>")}));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Heads up"));
    EXPECT_EQ(commonDialogsButtonTexts(dialog.get()), QStringList{QStringLiteral("Close")});
    auto* content = dialog->findChild<QLabel*>(QStringLiteral("alertContent"));
    ASSERT_NE(content, nullptr);
    // Outside text stays text.
    EXPECT_TRUE(content->text().contains(QStringLiteral("&lt;b&gt;text&lt;/b&gt;")));
    EXPECT_TRUE(content->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_NE(dialog->findChild<QScrollArea*>(), nullptr);

    // Given actions replace "Close"; pressing one runs it and closes the dialog.
    bool pressed = false;
    bool finished = false;
    // The lambda captures by reference and the coroutine uses those captures after it suspends. It
    // is therefore kept in a named variable that outlives the task; calling a temporary would
    // leave the captures dangling.
    auto asking = [&]() -> QCoro::Task<> {
        auto showing =
            showAlertDialog(nullptr, {.content = QString(),
                                      .actions = QList<DialogAction>{{QStringLiteral("Yes"), [&] { pressed = true; }},
                                                                     {QStringLiteral("No"), nullptr}}});
        co_await showing;
        finished = true;
    };
    auto task = asking();
    QDialog* shown = nullptr;
    // showAlertDialog gives back only the task, so the dialog has to be found among the top-level
    // widgets by its object name.
    ASSERT_TRUE(runUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == u"alertDialog" && widget->isVisible()) shown = qobject_cast<QDialog*>(widget);
        }
        return shown != nullptr;
    }));
    EXPECT_TRUE(shown->windowTitle().isEmpty());
    EXPECT_EQ(commonDialogsButtonTexts(shown), (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
    // The comparison above fixes the order, so the first button is "Yes". The click both runs its
    // callback and closes the dialog, which in turn lets the awaiting coroutine reach finished.
    shown->findChildren<QPushButton*>().first()->click();
    ASSERT_TRUE(runUntil([&] { return finished; }));
    EXPECT_TRUE(pressed);
}

TEST(CommonDialogs, OnlyWebAndMailLinksOpen) {
    struct Case {
        const char* url;
        bool opens;
    };
    for (const Case& item : {Case{"https://fractalsoftworks.com/forum", true}, Case{"http://example.org", true},
                             Case{"mailto:someone@example.org", true}, Case{"file:///etc/passwd", false},
                             Case{"javascript:alert(1)", false}, Case{"steam://run/1", false}, Case{"https://", false},
                             Case{"/home/user/mods", false}}) {
        EXPECT_EQ(isOpenableDialogLink(QUrl(QString::fromLatin1(item.url))), item.opens) << item.url;
    }
}

TEST(CommonDialogs, AClickedLinkOfAnAlertOpensOnlyForTheWebAndMail) {
    // Stands in for the platform while in scope and records the addresses to open, so no browser
    // or mail program starts.
    FakePlatformScope platform;
    std::unique_ptr<QDialog> dialog(
        createAlertDialog(nullptr, {.content = QStringLiteral("Write to me@example.org or see https://example.org")}));
    auto* content = dialog->findChild<QLabel*>(QStringLiteral("alertContent"));
    ASSERT_NE(content, nullptr);
    for (const QString& link : {QStringLiteral("mailto:me@example.org"), QStringLiteral("https://example.org"),
                                QStringLiteral("file:///home/player/.ssh/id_rsa"), QStringLiteral("starsector:run")}) {
        // The signal is emitted directly, which allows addresses that do not occur in the text.
        // The check has to sit in the handler, not only in the code that turns text into links.
        emit content->linkActivated(link);
    }
    EXPECT_EQ(platform->opened,
              (QStringList{QStringLiteral("mailto:me@example.org"), QStringLiteral("https://example.org")}));
}

TEST(CommonDialogs, AddressesInATextBecomeLinksAndTheRestIsEscaped) {
    // The full stop after c=2 and the exclamation mark after the mail address end sentences, so
    // they stay outside the links. The ampersand is escaped both in the href and in the visible
    // text, the line break becomes a br tag, and the tag-like rest is escaped.
    EXPECT_EQ(
        linkifiedDialogHtml(QStringLiteral("See https://example.org/a?b=1&c=2. Or write to me@example.org!\n<i>")),
        QStringLiteral("See <a href=\"https://example.org/a?b=1&amp;c=2\">https://example.org/a?b=1&amp;c=2</a>. "
                       "Or write to <a href=\"mailto:me@example.org\">me@example.org</a>!<br>&lt;i&gt;"));
    EXPECT_EQ(linkifiedDialogHtml(QStringLiteral("www.example.org")),
              QStringLiteral("<a href=\"https://www.example.org\">www.example.org</a>"));
    EXPECT_EQ(linkifiedDialogHtml(QStringLiteral("no links")), QStringLiteral("no links"));
}

TEST(CommonDialogs, MyDialogStacksItsBodyWithACloseButton) {
    auto* title = new QLabel(QStringLiteral("Title"));
    std::unique_ptr<QDialog> dialog(
        createMyDialog(nullptr, {new QLabel(QStringLiteral("one")), new QLabel(QStringLiteral("two"))}, title));
    EXPECT_EQ(commonDialogsButtonTexts(dialog.get()), QStringList{QStringLiteral("Close")});
    // Looks only inside the scroll area, so the title is not counted among the two labels. It
    // belongs to the dialog itself and does not scroll away with the body.
    const auto labels = dialog->findChild<QScrollArea*>()->widget()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_TRUE(labels[0]->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_EQ(title->parentWidget(), dialog.get());
}

TEST(CommonDialogs, ADialogThatClosesOnAClickOutsideClosesOnAPressBesideItOnly) {
    ScopedAppLanguage english(QLocale::English);
    QWidget window;
    window.resize(600, 400);
    window.show();
    // Both kinds of dialog go through the same checks, so the about dialog and an alert with
    // closeOnClickOutside have to behave alike.
    const std::function<QDialog*()> makers[] = {
        [&] { return createHalyxAboutDialog(&window, QStringLiteral("Halyx")); },
        [&] {
            AlertDialogOptions options;
            options.content = QStringLiteral("Closes on a click outside.");
            options.closeOnClickOutside = true;
            return createAlertDialog(&window, options);
        },
    };
    for (const auto& make : makers) {
        QPointer<QDialog> dialog = make();
        int rejected = 0;
        QObject::connect(dialog.data(), &QDialog::rejected, [&rejected] { ++rejected; });
        showDialog(dialog);
        // Not modal: the window behind must see the press.
        EXPECT_EQ(dialog->windowModality(), Qt::NonModal);
        // A press inside the dialog comes first and must leave it open, or the next check could
        // not tell an outside press from any press.
        controlsClick(dialog, QPoint(4, 4));
        EXPECT_TRUE(dialog->isVisible());
        // The page behind does not get the press; the dialog closes.
        controlsClick(&window, QPoint(5, 5));
        // Exactly one rejection: closing must not report twice, for example once for the press and
        // again for the hiding.
        EXPECT_EQ(rejected, 1);
        // The dialog may be deleted or merely hidden after closing, and both count as closed.
        EXPECT_TRUE(!dialog || !dialog->isVisible());
        const QWidget* layer = window.findChild<QWidget*>(QStringLiteral("clickOutsideLayer"));
        EXPECT_TRUE(!layer || !layer->isVisible());
    }

    // A plain alert stays modal and has no layer.
    AlertDialogOptions plain;
    plain.content = QStringLiteral("Stays.");
    QPointer<QDialog> modal = createAlertDialog(&window, plain);
    showDialog(modal);
    EXPECT_EQ(modal->windowModality(), Qt::WindowModal);
    const auto layers = window.findChildren<QWidget*>(QStringLiteral("clickOutsideLayer"));
    // Layers from the earlier dialogs may still exist as hidden children of the window, so
    // visibility is tested and not presence. With no layers left at all, none_of is true as well.
    EXPECT_TRUE(std::none_of(layers.begin(), layers.end(), [](QWidget* layer) { return layer->isVisible(); }));
    delete modal;
}

}  // namespace
