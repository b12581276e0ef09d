/*
 * Builds the body of the About dialog as one column of sections, filled once in the constructor.
 * The texts go through aboutLabel, which shows them as typed unless it is told that they are HTML.
 * Text that holds web addresses passes through linkedHtml first, which escapes it and adds the
 * links, so what reaches a label as HTML has been escaped. A click on a link comes back to the
 * label's handler, which opens it outside the program.
 */
#include "about/ui/about_page.h"

#include "l10n/app_localizations.h"
#include "utils/platform/platform.h"

#include <QLabel>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

// The page's links: Halyx's forum thread, its source repository, and an example of the data a
// crash report holds. Build settings.
#ifndef HALYX_FORUM_THREAD_URL
#define HALYX_FORUM_THREAD_URL "https://fractalsoftworks.com/forum/index.php?topic=29658.0"
#endif
#ifndef HALYX_SOURCE_REPOSITORY_URL
// An override has to be a quoted string literal too, because QStringLiteral is applied to it.
#define HALYX_SOURCE_REPOSITORY_URL "https://github.com/halyx-app/halyx"
#endif
#ifndef HALYX_CRASH_REPORT_EXAMPLE_URL
#define HALYX_CRASH_REPORT_EXAMPLE_URL "https://github.com/halyx-app/halyx/blob/main/docs/crash-report-example.png"
#endif

namespace {

// Pass `rich` just for text that is already escaped HTML. The label does not open links by itself:
// without setOpenExternalLinks, QLabel emits linkActivated, and the handler below decides.
QLabel* aboutLabel(const QString& text, bool rich = false) {
    auto* label = new QLabel;
    label->setTextFormat(rich ? Qt::RichText : Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    if (rich) {
        QObject::connect(label, &QLabel::linkActivated, label, [](const QString& link) {
            const QUrl url(link);
            // QUrl lower-cases the scheme, so these two comparisons are enough; a link with
            // another scheme does nothing when clicked.
            if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
                Platform::instance().openWithDefaultHandler(link);
            }
        });
    }
    return label;
}

QLabel* aboutTitle(const QString& text, bool centred = false) {
    QLabel* label = aboutLabel(text);
    QFont font = label->font();
    font.setBold(true);
    font.setPixelSize(16);
    label->setFont(font);
    if (centred) label->setAlignment(Qt::AlignCenter);
    return label;
}

// The tabs indent because the label is plain text; HTML would fold them into one space.
QLabel* aboutSubLine(const QString& text) { return aboutLabel(QStringLiteral("\t\t\t\t- ") + text); }

}  // namespace

// Matching runs on the raw text, and the gaps and addresses are escaped one by one as they are
// written. Escaping first would change the addresses before they are matched. `last` marks how far
// the raw text has been written.
QString AboutPage::linkedHtml(const QString& text) {
    static const QRegularExpression address(QStringLiteral(R"(https?://[^\s<>"]+)"));
    QString html;
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = address.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        QString url = match.captured();
        while (url.endsWith(QLatin1Char('.'))) url.chop(1);
        html += text.mid(last, match.capturedStart() - last).toHtmlEscaped();
        QString shown = url;
        shown.remove(QRegularExpression(QStringLiteral("^https?://")));
        // Both values go into one arg call. With two calls in a row, a "%2F" inside the address
        // would be taken for the second place marker.
        html += QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), shown.toHtmlEscaped());
        // Counts the shortened address, not the match: for a match of 20 characters ending in one
        // period, `last` moves on 19, and the period is written with the text that follows.
        last = match.capturedStart() + url.size();
    }
    html += text.mid(last).toHtmlEscaped();
    // Comes after the escaping, which would otherwise turn the break tags into visible text.
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return html;
}

AboutPage::AboutPage(const QString& appName, bool sendsCrashReports, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("aboutPage"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(16);
    QLabel* intro = aboutLabel(appText("about.intro"_msg).arg(appName));
    intro->setAlignment(Qt::AlignCenter);
    column->addWidget(intro);

    // The labels are made without a parent. Joining the filled section to the column makes the
    // page their parent, and so their owner.
    auto* forum = new QVBoxLayout;
    forum->addWidget(aboutTitle(appText("about.forumThread"_msg)));
    forum->addWidget(aboutLabel(linkedHtml(QStringLiteral(HALYX_FORUM_THREAD_URL)), true));
    column->addLayout(forum);
    auto* source = new QVBoxLayout;
    source->addWidget(aboutTitle(appText("about.sourceCode"_msg)));
    source->addWidget(aboutLabel(linkedHtml(QStringLiteral(HALYX_SOURCE_REPOSITORY_URL)), true));
    column->addLayout(source);

    auto* privacy = new QVBoxLayout;
    privacy->setSpacing(4);
    privacy->addWidget(aboutTitle(appText("about.privacyPolicy"_msg), true));
    if (sendsCrashReports) {
        // The values are filled in before linkedHtml runs, so the example's address becomes a link
        // and the application's name is escaped with the rest.
        privacy->addWidget(aboutLabel(
            linkedHtml(appText("about.privacyCollected"_msg)
                           .arg(appName, QStringLiteral("Sentry"), QStringLiteral(HALYX_CRASH_REPORT_EXAMPLE_URL))),
            true));
        privacy->addWidget(aboutLabel(appText("about.privacyNotAllowed"_msg).arg(appName)));
    } else {
        // A build without a report service sends no report, whatever the setting says.
        privacy->addWidget(aboutLabel(appText("about.privacyNoReports"_msg).arg(appName)));
        privacy->addWidget(aboutLabel(appText("about.privacyInternet"_msg).arg(appName)));
    }
    privacy->addWidget(aboutLabel(appText("about.privacyNoPersonal"_msg)));
    column->addLayout(privacy);

    auto* ai = new QVBoxLayout;
    ai->setSpacing(4);
    ai->addWidget(aboutTitle(appText("about.aiDisclosure"_msg), true));
    ai->addWidget(aboutLabel(appText("about.aiCatalog"_msg).arg(appName)));
    ai->addWidget(aboutSubLine(appText("about.aiCatalogMultiple"_msg)));
    ai->addWidget(aboutSubLine(appText("about.aiCatalogChangelogs"_msg)));
    ai->addWidget(aboutSubLine(appText("about.aiCatalogLinks"_msg)));
    ai->addWidget(aboutSubLine(appText("about.aiCatalogSummaries"_msg)));
    ai->addWidget(aboutLabel(appText("about.aiWrite"_msg).arg(appName)));
    ai->addWidget(aboutLabel(appText("about.aiContent"_msg)));
    ai->addWidget(aboutLabel(appText("about.aiNoService"_msg).arg(appName)));
    column->addLayout(ai);
    column->addStretch(1);
}

#include "moc_about_page.cpp"
