#pragma once

#include "halyx/changelog/changelog_notifier.h"
#include "models/version.h"
#include "utils/state/provider_container.h"

#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTextBrowser;
class QToolButton;
class ThemedCircularProgressIndicator;

// Where the viewer's web links go. The application root hands them to the shell's link
// opener; without one they open with the system's default handler.
std::function<void(const QString& url)>& changelogLinkOpener();

// Halyx's changelog from a version on, with a chip per version heading that jumps to it and a
// button that fetches the changelog again.
class HalyxChangelogViewer final : public QWidget {
    Q_OBJECT

public:
    HalyxChangelogViewer(ProviderContainer& container, std::optional<Version> version, QWidget* parent = nullptr);

    const std::optional<QString>& selectedHeader() const { return selectedHeader_; }
    // Selects a version heading; the selected one again clears the selection.
    void toggleHeader(const QString& header);

    // Only web links open; anything else in an outside text stays where it is.
    static bool opensLink(const QUrl& url);

    // For tests and screenshots: the parts.
    QToolButton* refreshButton() const { return refresh_; }
    QScrollArea* chipsRow() const { return chipsArea_; }
    const QList<QPushButton*>& chips() const { return chips_; }
    QTextBrowser* markdownView() const { return markdown_; }
    QLabel* errorLabel() const { return error_; }
    ThemedCircularProgressIndicator* spinner() const { return spinner_; }
    QWidget* currentContent() const;

private:
    void show(const AsyncValue<QString>& value);
    void showText();
    void rebuildChips(const QStringList& headers);

    ProviderContainer& container_;
    std::optional<Version> version_;
    std::optional<QString> selectedHeader_;
    QString cutText_;
    QToolButton* refresh_ = nullptr;
    QScrollArea* chipsArea_ = nullptr;
    QWidget* chipsBox_ = nullptr;
    QList<QPushButton*> chips_;
    QStackedWidget* content_ = nullptr;
    ThemedCircularProgressIndicator* spinner_ = nullptr;
    QLabel* error_ = nullptr;
    QTextBrowser* markdown_ = nullptr;
};
