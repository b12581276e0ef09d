#pragma once

// The body of the About dialog: what the program is, its forum thread and source code, its
// privacy policy and its use of AI. All of its text can be selected; links open in the browser.

#include <QWidget>

class AboutPage final : public QWidget {
    Q_OBJECT

public:
    // `sendsCrashReports`: whether this build can send reports at all (it names a report
    // service); the privacy policy says what the build does.
    explicit AboutPage(const QString& appName, bool sendsCrashReports, QWidget* parent = nullptr);

    // The text as HTML with every web address a link, shown without its scheme; a period that
    // ends an address is not part of it.
    static QString linkedHtml(const QString& text);
};
