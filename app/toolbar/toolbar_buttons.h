#pragma once

// The small action buttons of the top bars and the brand header. Each reads the settings and
// the application state itself and changes settings only through the settings notifier; a
// hidden button takes no space.

#include "halyx/halyx_tools.h"
#include "halyx/settings/settings.h"
#include "process_detection/process_detection_diagnostics.h"
#include "widgets/controls/toolbar_style.h"
#include "widgets/context_menu/context_menu.h"

#include <QLabel>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <optional>

class ProviderContainer;

// Stores a change of the settings; a failure is logged.
void changeSettings(ProviderContainer& container, std::function<void(Settings&)> change);

// A flat icon button of the bars, `iconSize` logical pixels, in a colour of the theme in force
// (its icon colour unless told otherwise).
class ToolbarIconButton : public QToolButton {
    Q_OBJECT

public:
    using ColorRole = QColor ToolbarColors::*;

    ToolbarIconButton(ProviderContainer& container, QString glyph, int iconSize = 20, QWidget* parent = nullptr,
                      ColorRole role = &ToolbarColors::icon);
    void setGlyph(const QString& glyph, ColorRole role = &ToolbarColors::icon);
    const QString& glyph() const { return glyph_; }

protected:
    ProviderContainer& container_;

private:
    QString glyph_;
    ColorRole role_ = &ToolbarColors::icon;
    int iconSize_;
};

// The icons the small buttons of a top bar (the full one's, else the compact one's) draw as the
// bar is built, in the theme in force, as requests to draw ahead.
QList<HalyxIconRequest> barButtonIconRequests(ProviderContainer& container, bool fullBar);

class GameFolderButton final : public ToolbarIconButton {
    Q_OBJECT
public:
    explicit GameFolderButton(ProviderContainer& container, QWidget* parent = nullptr);

private:
    std::optional<QString> folder_;
};

class LogFileButton final : public ToolbarIconButton {
    Q_OBJECT
public:
    explicit LogFileButton(ProviderContainer& container, QWidget* parent = nullptr);
    // Opens the folder of the log file; failures are logged.
    void openLogFolder();
};

class BugReportButton final : public ToolbarIconButton {
    Q_OBJECT
public:
    explicit BugReportButton(ProviderContainer& container, QWidget* parent = nullptr);
    // The confirmation before the crash-report client's form; the button's press opens it.
    void startBugReport();
};

class ToolbarLayoutToggle final : public ToolbarIconButton {
    Q_OBJECT
public:
    explicit ToolbarLayoutToggle(ProviderContainer& container, QWidget* parent = nullptr);
    // The secondary-click menu: "Hide layout toggle".
    ContextMenu buildContextMenu();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};

class SettingsNavButton final : public ToolbarIconButton {
    Q_OBJECT
public:
    SettingsNavButton(ProviderContainer& container, std::function<void(HalyxTools)> changeTab,
                      QWidget* parent = nullptr);
    void setCurrentPage(HalyxTools tool);
};

class AboutButton final : public ToolbarIconButton {
    Q_OBJECT
public:
    explicit AboutButton(ProviderContainer& container, QWidget* parent = nullptr);
};

class ChangelogButton final : public ToolbarIconButton {
    Q_OBJECT
public:
    explicit ChangelogButton(ProviderContainer& container, QWidget* parent = nullptr);
};

class DonateButton final : public ToolbarIconButton {
    Q_OBJECT
public:
    explicit DonateButton(ProviderContainer& container, QWidget* parent = nullptr);
    // The secondary-click menu: "Hide donation button".
    ContextMenu buildContextMenu();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};

// The donation text and the two donation pages.
class DonateView final : public QWidget {
    Q_OBJECT
public:
    explicit DonateView(ProviderContainer& container, std::function<void()> close, QWidget* parent = nullptr);
};

// The rules.csv switch of the full top bar: the hot-reload eye with its caption (the reload
// itself, while shown); a click flips the setting.
class RulesHotReloadButton final : public QToolButton {
    Q_OBJECT
public:
    explicit RulesHotReloadButton(ProviderContainer& container, bool inFullTopBar = false, QWidget* parent = nullptr);
};

// The tooltip of the rules.csv switch, for `enabled`.
QString rulesHotReloadTooltip(bool enabled);

class DebugToolbarButton final : public ToolbarIconButton {
    Q_OBJECT
public:
    explicit DebugToolbarButton(ProviderContainer& container, QWidget* parent = nullptr);
};

// The debug readout's text: the game-detection diagnostics, one "label: value" per line.
QString debugReadoutText(bool checkIfGameIsRunning, const std::optional<ProcessDetectionDiagnostics>& diagnostics);

class AdminPermissionShield final : public QLabel {
    Q_OBJECT
public:
    explicit AdminPermissionShield(ProviderContainer& container, QWidget* parent = nullptr);
};

// Shows when a selected vmparams file cannot be written. It checks each new list of selected
// files, not the one already there when it is built.
class FilePermissionShield final : public QWidget {
    Q_OBJECT
public:
    explicit FilePermissionShield(ProviderContainer& container, QWidget* parent = nullptr);
    void check(const QStringList& files);
    bool areAllWritable() const { return allWritable_; }
    const QStringList& notWritablePaths() const { return notWritable_; }
    bool hasChecked() const { return checked_; }
    QString caption() const;

private:
    void refresh();
    ProviderContainer& container_;
    bool allWritable_ = true;
    QStringList notWritable_;
    bool checked_ = false;
    QLabel* icon_ = nullptr;
    QLabel* caption_ = nullptr;
};

// The application's icon, name and version; `compact` for the compact top bar.
class AppBrandHeader final : public QWidget {
    Q_OBJECT
public:
    AppBrandHeader(ProviderContainer& container, bool compact, QWidget* parent = nullptr);
    QString displayedName() const;
    // Starts drawing the header's icon on a worker, for the header built next to take.
    static void drawIconAhead(bool compact);
    // What that icon is drawn ahead under.
    static QString iconAheadKey(bool compact);

private:
    QLabel* name_ = nullptr;
};

// The application icon: a rainbow ring around the initial, drawn at `size`.
QPixmap halyxAppIconPixmap(int size);
