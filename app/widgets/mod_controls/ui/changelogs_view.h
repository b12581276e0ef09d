#pragma once

// One mod's changelog from the changelogs provider: the title, optionally a row of version
// chips (a tap jumps to that version, a second tap shows everything again), and the text with
// its version headers set off. Follows the provider: a spinner until the entry arrives.

#include "models/mod.h"

#include <QStringList>
#include <QWidget>

#include <optional>

class ProviderContainer;
class QHBoxLayout;
class QPushButton;
class QStackedWidget;
class QTextBrowser;
class QScrollArea;
struct ModChangelog;

class Changelogs final : public QWidget {
    Q_OBJECT

public:
    Changelogs(ProviderContainer& container, Mod mod, bool withVersionChips, QWidget* parent = nullptr);

    // The chip labels: the parsed versions' texts, else the lines that start with "version".
    static QStringList chipLabels(const ModChangelog& changelog);
    // The shown text as HTML: from the selected version on (everything without a match).
    static QString changelogHtml(const ModChangelog& changelog, const std::optional<QString>& selected,
                                 const QColor& headerColor);

    bool isLoading() const { return loading_; }
    const QList<QPushButton*>& chips() const { return chips_; }
    std::optional<QString> selectedVersion() const { return selected_; }
    // The text as shown, without its formatting.
    QString shownText() const;
    void selectChip(const QString& label);

private:
    void refresh();
    void showText();

    ProviderContainer& container_;
    Mod mod_;
    bool withChips_;
    bool loading_ = false;
    std::optional<QString> selected_;
    QWidget* chipRow_ = nullptr;
    QHBoxLayout* chipLayout_ = nullptr;
    QScrollArea* chipScroll_ = nullptr;
    QList<QPushButton*> chips_;
    QStackedWidget* body_ = nullptr;
    QTextBrowser* text_ = nullptr;
    QStringList shownLabels_;
};
