/*
 * Shows facts about the process as labels and opens dialogs with dumps of the program's state. The
 * constructor takes the facts once, so the labels keep the values from when the card was made,
 * while each dialog reads its data at the moment it is opened. The text views turn their data into
 * indented JSON and pass it to showInformationDialog(), which wraps it in a read-only editor. That
 * and the compatibility view, which brings a widget of its own, share informationDialog() for the
 * window, heading and closing behaviour.
 */
#include "halyx/settings/ui/diagnostics_card.h"
#include "widgets/controls/scaled_font.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/debug/diagnostics.h"
#include "halyx/settings/ui/debug_controls.h"
#include "halyx/settings/ui/mod_compatibility_filter_widget.h"
#include "l10n/app_localizations.h"
#include "mod_manager/version_checker_notifier.h"
#include "mod_profiles/mod_profile_manager.h"
#include "utils/constants.h"
#include "utils/number_utils.h"
#include "widgets/dialogs/common_dialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSysInfo>
#include <QThread>
#include <QVBoxLayout>

namespace {

// Zero bytes is a value and is formatted as one; only an absent reading gives the "unknown" text.
QString memoryText(const std::optional<qint64>& bytes) {
    return bytes ? bytesAsReadableMB(*bytes) : appText("debug.ramUnknown"_msg);
}

// Takes over `content`, which arrives without a parent and gets the dialog as its parent when it
// joins the layout. The dialog belongs to the context's top-level window, not to the context
// itself, so it can outlive the widget that asked for it. A null context gives a dialog without a
// parent.
QDialog* informationDialog(QWidget* context, const QString& title, QWidget* content) {
    QWidget* window = context ? context->window() : nullptr;
    auto* dialog = new QDialog(window);
    // The dialog deletes itself when closed, so a caller must not use the returned pointer after
    // that without guarding it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->resize(700, 560);
    auto* column = new QVBoxLayout(dialog);
    auto* heading = new QLabel(title, dialog);
    QFont font = heading->font();
    font = scaledFont(font, 1.3);
    heading->setFont(font);
    column->addWidget(heading);
    // The stretch of 1 gives the content the height left over by the heading.
    column->addWidget(content, 1);
    closeOnClickOutside(dialog);
    showDialog(dialog);
    return dialog;
}

}  // namespace

QDialog* showInformationDialog(QWidget* context, const QString& title, const QString& text) {
    // Made without a parent; informationDialog() takes ownership.
    auto* view = new QPlainTextEdit;
    view->setObjectName(QStringLiteral("informationText"));
    view->setReadOnly(true);
    view->setPlainText(text);
    return informationDialog(context, title, view);
}

// Builds the card from top to bottom in display order: the note, one label for each fact, then the
// buttons.
DiagnosticsCard::DiagnosticsCard(ProviderContainer& container, QWidget* parent)
    : QFrame(parent), container_(container) {
    setObjectName(QStringLiteral("diagnosticsCard"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    column->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* note = new QLabel(appText("debug.diagnosticsNote"_msg), this);
    QFont bold = note->font();
    bold.setBold(true);
    bold.setPointSize(13);
    note->setFont(bold);
    note->setContentsMargins(4, 4, 4, 4);
    // QLabel text can't be selected by default, so the note and each fact turn it on to let the
    // user copy them.
    note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(note);
    for (const QString& line : factLines()) {
        auto* label = new QLabel(line, this);
        label->setObjectName(QStringLiteral("fact"));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(label);
    }

    // Makes one button, connects it with the card as context so the connection ends with the card,
    // and appends it to the column. `name` replaces the object name that createDebugButton() gives
    // all its buttons, which lets each be found on its own.
    const auto button = [this, column](const char* icon, const QString& text, const char* name, auto onPressed) {
        QPushButton* made = createDebugButton(container_, QLatin1String(icon), text, this);
        made->setObjectName(QLatin1String(name));
        connect(made, &QPushButton::clicked, this, onPressed);
        column->addWidget(made, 0, Qt::AlignLeft);
    };
    button("settings", appText("debug.showSettings"_msg), "showSettings", [this] { showAppSettings(); });
    button("view_carousel", appText("debug.showProfiles"_msg), "showProfiles", [this] { showModProfiles(); });
    button("landscape", appText("debug.showEnvironment"_msg), "showEnvironment", [this] { showEnvironmentVariables(); });
    button("heart_broken", appText("debug.showCompatibility"_msg), "showCompatibility", [this] { showModCompatibility(); });
    button("check", appText("debug.showVersionCheckerCache"_msg), "showVersionCheckerCache",
           [this] { showVersionCheckerCache(); });
}

QStringList DiagnosticsCard::factLines() const {
    // The canonical path below has symbolic links resolved, so a program started through a link
    // reports the real file and its folder. The working directory is a separate fact and may
    // differ from that folder.
    const QFileInfo executable(QCoreApplication::applicationFilePath());
    // Read once, so the current and peak figures come from the same reading.
    const ProcessMemory memory = readProcessMemory();
    // The order here is the order on the card. QLocale::system() is the system's locale, while a
    // plain QLocale() is the program's default one, which can be set apart from it. The system
    // line fills two places in a single arg() call, so a percent sign in the first value can't be
    // taken for a place marker.
    return {
        appText("debug.currentDirEnv"_msg).arg(QDir::currentPath()),
        appText("debug.currentDirExe"_msg).arg(QFileInfo(executable.canonicalFilePath()).absolutePath()),
        appText("debug.currentExe"_msg).arg(executable.canonicalFilePath()),
        appText("debug.tempFolder"_msg).arg(QDir::tempPath()),
        appText("debug.locale"_msg).arg(QLocale::system().name()),
        appText("debug.formatLocale"_msg).arg(QLocale().name()),
        appText("debug.ram"_msg).arg(memoryText(memory.resident)),
        appText("debug.maxRam"_msg).arg(memoryText(memory.peakResident)),
        appText("debug.version"_msg).arg(Constants::currentVersionText()),
        appText("debug.runtime"_msg).arg(QString::fromLatin1(qVersion())),
        appText("debug.os"_msg).arg(QSysInfo::kernelType(), QSysInfo::prettyProductName()),
        appText("debug.processors"_msg).arg(QThread::idealThreadCount()),
    };
}

// An indent of 2 makes dump() write one entry per line instead of a single long line.
QDialog* DiagnosticsCard::showAppSettings() {
    const QString text = fromStd(toJson(container_.read(appSettings)).dump(2));
    return showInformationDialog(this, appText("debug.settingsTitle"_msg), text);
}

QDialog* DiagnosticsCard::showModProfiles() {
    const auto& profiles = container_.read(modProfilesProvider);
    // With no value to show, as before the profiles have loaded, the dialog still opens, with an
    // empty text.
    const QString text = profiles.valueOrNull() ? fromStd(toJson(*profiles.valueOrNull()).dump(2)) : QString();
    return showInformationDialog(this, appText("debug.profilesTitle"_msg), text);
}

QDialog* DiagnosticsCard::showEnvironmentVariables() {
    // The variables are those of this process, taken when the button is pressed.
    const QString text = fromStd(environmentVariablesJson(QProcessEnvironment::systemEnvironment()).dump(2));
    return showInformationDialog(this, appText("debug.environmentTitle"_msg), text);
}

QDialog* DiagnosticsCard::showModCompatibility() {
    auto* scroll = new QScrollArea;
    // Lets the filter widget grow with the dialog instead of staying at its size hint.
    scroll->setWidgetResizable(true);
    // The scroll area takes ownership of the widget, so it goes when the dialog does.
    scroll->setWidget(new ModCompatibilityFilterWidget(container_));
    return informationDialog(this, appText("debug.compatibilityTitle"_msg), scroll);
}

QDialog* DiagnosticsCard::showVersionCheckerCache() {
    const auto& results = container_.read(versionCheckResultsProvider);
    // As with the profiles, no results means an empty view rather than no dialog.
    const QString text = results.valueOrNull() ? fromStd(results.valueOrNull()->toMap().dump(2)) : QString();
    return showInformationDialog(this, appText("debug.versionCheckerCacheTitle"_msg), text);
}

#include "moc_diagnostics_card.cpp"
