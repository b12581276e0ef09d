/*
 * Provides the dialogs of a mod install: one to choose which found mods to install, one to list
 * failures, and a presenter that shows them and waits as a coroutine. In the selection dialog the
 * selection model holds the truth. Check boxes and the "replace all" box change the model, and
 * refresh() then writes the model back into all widgets. Cards, check boxes and status labels are
 * stored by choice index, so these lists have to stay the same length as the choices. The
 * presenter's dialogs delete themselves on close, so the chosen values are copied out when the
 * dialog is accepted.
 */
#include "mod_manager/ui/mod_install_dialogs.h"
#include "widgets/controls/scaled_font.h"

#include "l10n/app_localizations.h"
#include "models/dependency_checks.h"
#include "utils/files/file_helpers.h"
#include "utils/platform/platform.h"
#include "widgets/dialog_finished.h"
#include "widgets/plain_text_guard.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const char* const warningYellowCss = "#FDD418";
const char* const errorOrangeCss = "#FC6300";

// Walks up the parents to the first widget and returns its top-level window, so a context that is
// no widget can still give the dialog a parent. A null context, or a chain without widgets, gives
// null and the dialog has no parent.
QWidget* widgetOf(QObject* context) {
    for (QObject* object = context; object; object = object->parent()) {
        if (auto* widget = qobject_cast<QWidget*>(object)) return widget->window();
    }
    return nullptr;
}

// The label has no parent until it is added to a layout. An empty `colour` sets no style sheet, so
// the text keeps its normal colour.
QLabel* smallLabel(const QString& text, const QString& colour = {}) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font = scaledFont(font, 0.85);
    label->setFont(font);
    if (!colour.isEmpty()) label->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    return label;
}

}  // namespace

// selection_ is built from the member choices_, since the parameter has been moved from by then.
// Members are initialized in declaration order, so choices_ has to be declared before selection_.
ModInstallSelectionDialog::ModInstallSelectionDialog(QList<ModInstallChoice<int>> choices,
                                                     std::optional<QString> gameVersion,
                                                     QList<InvalidInstallItem> invalidItems, QWidget* parent)
    : QDialog(parent),
      choices_(std::move(choices)),
      invalidItems_(std::move(invalidItems)),
      selection_(choiceInfos(choices_)) {
    setModal(true);
    setMinimumWidth(400);
    setMaximumWidth(700);
    auto* layout = new QVBoxLayout(this);
    title_ = new QLabel;
    QFont titleFont = title_->font();
    titleFont = scaledFont(titleFont, 1.3);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    layout->addWidget(title_);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    // Sized up front because cards are built group by group, and their indices needn't come in
    // ascending order. Each card then stores its widgets at its own choice index.
    checkBoxes_.resize(choices_.size());
    statusLabels_.resize(choices_.size());
    cards_.resize(choices_.size());
    // Captures by reference, which works because it is called only within this constructor. The
    // toggle handler inside it runs later and so captures `index` by value.
    const auto buildCard = [&](int index) {
        const auto& choice = choices_[index];
        const ModInfo& modInfo = choice.mod.modInfo;
        auto* card = new QFrame;
        card->setObjectName(QStringLiteral("installChoiceCard"));
        auto* cardLayout = new QVBoxLayout(card);
        // A mod without a name is shown by its id.
        auto* check = new QCheckBox(modInfo.name.value_or(modInfo.id));
        QFont bold = check->font();
        bold.setWeight(QFont::DemiBold);
        check->setFont(bold);
        cardLayout->addWidget(check);
        const QString version = modInfo.version ? modInfo.version->toString() : QString();
        const char* colour = nullptr;
        // A perfect match leaves `colour` null, so the span below gets an empty style and the
        // version keeps the normal text colour.
        switch (isCompatibleWithGame(modInfo, gameVersion)) {
        case GameCompatibility::incompatible: colour = errorOrangeCss; break;
        case GameCompatibility::warning: colour = warningYellowCss; break;
        case GameCompatibility::perfectMatch: break;
        }
        // Both versions are escaped because the label is rich text. With mod version 1.2 and game
        // version 0.97a rated as a warning, the result is "v1.2  •  0.97a" with the second part in
        // yellow. Passing both values in one arg() call keeps a percent sign in the first from
        // being taken as a placeholder.
        auto* versions = new QLabel(QStringLiteral("v") + version.toHtmlEscaped() + QStringLiteral("  •  ") +
                                    QStringLiteral("<span style=\"%1\">%2</span>")
                                        .arg(colour ? QStringLiteral("color: %1;").arg(QLatin1String(colour)) : QString(),
                                             modInfo.gameVersion.value_or(QString()).toHtmlEscaped()));
        versions->setTextFormat(Qt::RichText);
        cardLayout->addWidget(versions);
        // The path is cut in the middle to 560 pixels, so its beginning and the file name at its
        // end stay readable.
        auto* where = new QLabel;
        where->setText(where->fontMetrics().elidedText(choice.mod.extractedFile.relativePath, Qt::ElideMiddle, 560));
        cardLayout->addWidget(where);
        auto* description = smallLabel(firstSentence(modInfo.description));
        description->setWordWrap(true);
        description->setContentsMargins(16, 0, 0, 0);
        cardLayout->addWidget(description);
        // Stays null for a mod that isn't installed yet; refresh() tests for that before setting a
        // status text.
        QLabel* status = nullptr;
        if (choice.existingVariant) {
            status = smallLabel(QString(), QLatin1String(warningYellowCss));
            cardLayout->addWidget(status);
        }
        // The tooltip is rich text too, so the JSON is escaped; the pre element keeps its line
        // breaks and indentation.
        setRichToolTip(card, QStringLiteral("<b>mod_info.json</b><pre style=\"font-size: 12pt\">") +
                                 jsonEncodePrettily(toJson(modInfo)).toHtmlEscaped() + QStringLiteral("</pre>"));
        connect(check, &QCheckBox::toggled, this, [this, index](bool on) {
            // setChecked() in refresh() emits toggled as well. Without this test, each
            // programmatic change would feed back into the selection and start another refresh.
            if (refreshing_) return;
            // One toggle may change more than its own choice in the model, so the refresh goes
            // over all cards and not just this one.
            selection_.toggle(index, on);
            refresh();
        });
        checkBoxes_[index] = check;
        statusLabels_[index] = status;
        cards_[index] = card;
        return card;
    };
    // A group of one goes straight into the list. Larger groups hold choices with the same id and
    // version and get a frame with a note above their cards.
    for (const QList<int>& group : selection_.choiceGroups()) {
        if (group.size() == 1) {
            contentLayout->addWidget(buildCard(group.first()));
            continue;
        }
        auto* box = new QFrame;
        box->setObjectName(QStringLiteral("installChoiceGroup"));
        // The selector names the object, so the border applies to the box and isn't inherited by
        // the labels and cards inside it.
        box->setStyleSheet(QStringLiteral("#installChoiceGroup { border: 1px solid palette(mid); border-radius: 12px; }"));
        auto* boxLayout = new QVBoxLayout(box);
        auto* note = new QLabel(appText("install.select.sameIdAndVersion"_msg));
        QFont semiBold = note->font();
        semiBold.setWeight(QFont::DemiBold);
        note->setFont(semiBold);
        note->setWordWrap(true);
        boxLayout->addWidget(note);
        for (int index : group) boxLayout->addWidget(buildCard(index));
        contentLayout->addWidget(box);
    }

    if (!invalidItems_.isEmpty()) {
        // The divider separates failed items from the choices, so it is left out when there are no
        // choices above it.
        if (!choices_.isEmpty()) {
            auto* divider = new QFrame;
            divider->setFrameShape(QFrame::HLine);
            contentLayout->addWidget(divider);
        }
        const QString heading = invalidItems_.size() == 1
                                    ? appText("install.select.failedHeadingOne"_msg)
                                    : appText("install.select.failedHeadingMany"_msg).arg(invalidItems_.size());
        auto* headingLabel = new QLabel(heading);
        headingLabel->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(errorOrangeCss)));
        contentLayout->addWidget(headingLabel);
        for (const InvalidInstallItem& item : invalidItems_) {
            auto* row = new QWidget;
            auto* rowLayout = new QVBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            auto* name = new QLabel(QStringLiteral("⚠ ") + item.name);
            rowLayout->addWidget(name);
            if (item.errorMessage) {
                auto* message = smallLabel(*item.errorMessage, QLatin1String(errorOrangeCss));
                message->setWordWrap(true);
                // Selectable, so the user can copy the error message.
                message->setTextInteractionFlags(Qt::TextSelectableByMouse);
                rowLayout->addWidget(message);
            }
            contentLayout->addWidget(row);
        }
    }
    contentLayout->addStretch();

    // The "replace all" box exists only if some choices conflict; refresh() tests the pointer for
    // the other case.
    if (!selection_.conflictIndices().isEmpty()) {
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        layout->addWidget(divider);
        replaceAll_ = new QCheckBox(appText("install.select.replaceAll"_msg));
        replaceAll_->setTristate(true);
        replaceAll_->setToolTip(appText("install.select.replaceAllTooltip"_msg));
        // Clicks run "replace all"; the shown state always follows the selection.
        connect(replaceAll_, &QCheckBox::clicked, this, [this]() {
            // Qt emits clicked for user clicks but not for setCheckState(), so no refreshing_ test
            // is needed here. Qt has already moved the box to its next state by now; refresh()
            // replaces that with the state from the model.
            selection_.toggleReplaceAll();
            refresh();
        });
        layout->addWidget(replaceAll_);
    }

    auto* buttons = new QDialogButtonBox;
    cancelButton_ = buttons->addButton(appText("install.select.cancel"_msg), QDialogButtonBox::RejectRole);
    // Created without text, because the text depends on the selection and is set by refresh().
    installButton_ = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    installButton_->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // Comes last: refresh() uses the title, all cards and the install button, so they have to
    // exist by now.
    refresh();
}

// Translates selected indices into the values the caller attached to the choices. With values 10,
// 20 and 30 and indices 0 and 2 selected, the result is 10 and 30.
QList<int> ModInstallSelectionDialog::selectedValues() const {
    QList<int> values;
    for (int index : selection_.selectedIndices()) values.append(choices_[index].value);
    return values;
}

// Writes the state of the selection into the widgets and never the other way round, so it can be
// called after any change.
void ModInstallSelectionDialog::refresh() {
    // Set for the whole pass, so that the toggled signals raised below are ignored.
    refreshing_ = true;
    title_->setText(selection_.title(static_cast<int>(invalidItems_.size())));
    for (int i = 0; i < choices_.size(); ++i) {
        const bool selected = selection_.isSelected(i);
        checkBoxes_[i]->setChecked(selected);
        // An unselected card keeps a transparent border of the same width, so its contents don't
        // shift when it is selected.
        cards_[i]->setStyleSheet(
            selected ? QStringLiteral("#installChoiceCard { border: 1px solid rgba(42, 130, 218, 200); border-radius: 10px; }")
                     : QStringLiteral("#installChoiceCard { border: 1px solid transparent; border-radius: 10px; }"));
        if (QLabel* status = statusLabels_[i]) {
            // Selecting a mod that is already installed means replacing it. Otherwise the status
            // names the installed version, or just says that the mod is installed when that
            // version is unknown.
            if (selected) {
                status->setText(appText("install.select.willReplace"_msg));
            } else {
                const auto& existing = choices_[i].existingVariant;
                status->setText(existing && existing->modInfo.version
                                    ? appText("install.select.alreadyInstalledVersion"_msg)
                                          .arg(existing->modInfo.version->toString())
                                    : appText("install.select.alreadyInstalled"_msg));
            }
        }
    }
    if (replaceAll_) {
        // An empty value stands for a mixed state and is shown as partially checked; true and
        // false map to checked and unchecked.
        const std::optional<bool> value = selection_.replaceAllValue();
        replaceAll_->setCheckState(!value ? Qt::PartiallyChecked : (*value ? Qt::Checked : Qt::Unchecked));
    }
    installButton_->setText(selection_.installButtonText());
    // With nothing selected there is nothing to install, so the dialog can then only be cancelled.
    installButton_->setEnabled(!selection_.selectedIndices().isEmpty());
    refreshing_ = false;
}

// Lists each failure with its heading, two folder buttons and the error text. The failures aren't
// stored: the handlers keep their own copies of the paths.
ModInstallationErrorDialog::ModInstallationErrorDialog(QList<ModInstallFailure> failures, QWidget* parent)
    : QDialog(parent) {
    setModal(true);
    setWindowTitle(appText("install.error.title"_msg));
    auto* layout = new QVBoxLayout(this);
    // Escaping has to come before the line breaks are replaced; the other way round, the inserted
    // br tags would be escaped and shown as text.
    intro_ = new QLabel(QStringLiteral("<b style=\"font-size: 16pt\">") +
                        errorDialogIntro(static_cast<int>(failures.size())).toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")) +
                        QStringLiteral("</b><br>") +
                        appText("install.error.checkLogs"_msg).toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")));
    intro_->setTextFormat(Qt::RichText);
    layout->addWidget(intro_);
    for (const ModInstallFailure& failure : failures) {
        auto* heading = new QLabel(QStringLiteral("⚠ <b style=\"font-size: 16pt\">") + failureHeading(failure).toHtmlEscaped() +
                                   QStringLiteral("</b>"));
        heading->setTextFormat(Qt::RichText);
        layout->addWidget(heading);
        auto* row = new QHBoxLayout;
        auto* showFile = new QPushButton(appText("install.error.showModFile"_msg));
        auto* openMods = new QPushButton(appText("install.error.openModsFolder"_msg));
        // The folder that contains the source, not the source itself: for /downloads/mod.zip the
        // button opens /downloads.
        const QString sourceFolder = QFileInfo(failure.sourceFileEntity).absolutePath();
        const QString modsFolder = failure.destinationFolder;
        connect(showFile, &QPushButton::clicked, this,
                [sourceFolder]() { Platform::instance().openWithDefaultHandler(sourceFolder); });
        connect(openMods, &QPushButton::clicked, this,
                [modsFolder]() { Platform::instance().openWithDefaultHandler(modsFolder); });
        row->addWidget(showFile);
        row->addWidget(openMods);
        row->addStretch();
        layout->addLayout(row);
        // Keeps the button pairs in the order of the failures, so index i belongs to failure i.
        buttons_.append(std::make_pair(showFile, openMods));
        // The added line break leaves a gap before the next failure.
        auto* text = smallLabel(exceptionText(failure.err) + u'\n');
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(text);
    }
    auto* buttons = new QDialogButtonBox;
    // With the reject role, the button closes the dialog by the same path as the Escape key.
    buttons->addButton(appText("install.error.close"_msg), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Returns the chosen values, or an empty optional if the dialog was closed without being accepted.
QCoro::Task<std::optional<QList<int>>> WidgetInstallDialogPresenter::showSelectionDialog(
    QObject* context, QList<ModInstallChoice<int>> choices, std::optional<QString> gameVersion,
    QList<InvalidInstallItem> invalidItems) {
    QPointer<ModInstallSelectionDialog> dialog =
        new ModInstallSelectionDialog(std::move(choices), std::move(gameVersion), std::move(invalidItems), widgetOf(context));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Shared between the coroutine and the accepted handler, so the result no longer depends on
    // the dialog, which may be deleted before the coroutine resumes.
    auto values = std::make_shared<std::optional<QList<int>>>();
    // Reads the selection while the dialog still exists. A rejected dialog never runs this, so
    // `values` stays empty.
    QObject::connect(dialog.data(), &QDialog::accepted, dialog.data(),
                     [values, raw = dialog.data()]() { *values = raw->selectedValues(); });
    // open() shows the dialog without blocking. The user can't close it before the event loop runs
    // again, so waiting for the end may be set up afterwards.
    dialog->open();
    auto finished = dialogFinished(dialog.data());
    co_await finished;
    co_return std::optional<QList<int>>(*values);
}

// Completes when the user closes the dialog. There is no result, so unlike the selection dialog
// nothing has to be saved from it first.
QCoro::Task<void> WidgetInstallDialogPresenter::showErrorDialog(QObject* context, QList<ModInstallFailure> failures) {
    QPointer<ModInstallationErrorDialog> dialog = new ModInstallationErrorDialog(std::move(failures), widgetOf(context));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    auto finished = dialogFinished(dialog.data());
    co_await finished;
}

#include "moc_mod_install_dialogs.cpp"
