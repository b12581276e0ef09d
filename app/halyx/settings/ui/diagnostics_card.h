#pragma once

// The last item of the debug section: facts about the running process, all selectable, and
// buttons that open read-only views of the settings, the mod profiles, the environment (its
// secrets masked), the installed variants' compatibility and the version-check cache.

#include <QFrame>

class ProviderContainer;
class QDialog;

class DiagnosticsCard final : public QFrame {
    Q_OBJECT

public:
    explicit DiagnosticsCard(ProviderContainer& container, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(DiagnosticsCard)

    // The card's lines of facts, as shown.
    QStringList factLines() const;

    // Each opens its dialog and returns it (shown, closed by a click outside it).
    QDialog* showAppSettings();
    QDialog* showModProfiles();
    QDialog* showEnvironmentVariables();
    QDialog* showModCompatibility();
    QDialog* showVersionCheckerCache();

private:
    ProviderContainer& container_;
};

// A dialog of the diagnostics card: its title over a scrolling, selectable text.
QDialog* showInformationDialog(QWidget* context, const QString& title, const QString& text);
