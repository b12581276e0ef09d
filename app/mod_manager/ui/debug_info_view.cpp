/*
 * Turns debug cards into one HTML text and shows it in a read-only browser, either as a bare
 * widget or inside a dialog. The cards are gathered once at construction and no provider is
 * listened to, so an open view keeps the state it started with. Plain text is escaped in
 * debugEscaped, which the row and heading helpers call; debugSectionHtml only wraps markup that is
 * already finished.
 */
#include "mod_manager/ui/debug_info_view.h"

#include "l10n/app_localizations.h"
#include "widgets/controls/control_theme.h"
#include "widgets/dialogs/common_dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// Escaping has to come before the line breaks are put in, otherwise the inserted break tags would
// be escaped too and show as text.
QString debugEscaped(const QString& text) {
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return escaped;
}

QString debugRowHtml(const DebugInfoRow& row) {
    return QStringLiteral("<div style=\"margin: 2px 0\"><span style=\"font-weight: 300\">") + debugEscaped(row.label) +
           QStringLiteral("</span><b>") + debugEscaped(row.value) + QStringLiteral("</b></div>");
}

// Takes finished markup and does not escape it, so callers must have escaped the values inside.
QString debugSectionHtml(const QString& inner) {
    return QStringLiteral("<tr><td style=\"padding: 10px\">") + inner + QStringLiteral("</td></tr>");
}

}  // namespace

DebugInfo::DebugInfo(ProviderContainer& container, Mod mod, QWidget* parent)
    : DebugInfo(debugInfoCards(container, mod), parent) {}

DebugInfo::DebugInfo(QList<DebugInfoCard> cards, QWidget* parent) : QWidget(parent), cards_(std::move(cards)) {
    setObjectName(QStringLiteral("debugInfo"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    text_ = new QTextBrowser;
    // Without this a clicked link would make the browser load its target in place of the debug
    // text.
    text_->setOpenLinks(false);
    text_->setFrameShape(QFrame::NoFrame);
    layout->addWidget(text_);
    // This is the private show() below, which hides QWidget::show() inside the class: it fills in
    // the text and does not make the widget visible.
    show();
}

// Each card becomes its own table with one row per section, in the order the sections are
// appended. No cards give an empty string.
QString DebugInfo::cardsHtml(const QList<DebugInfoCard>& cards) {
    QString html;
    for (const DebugInfoCard& card : cards) {
        QString inner;
        QString identity = QStringLiteral("<div style=\"font-size: 20px; font-weight: bold\">") +
                           debugEscaped(card.title) + QStringLiteral("</div>");
        for (const DebugInfoRow& row : card.identity) identity += debugRowHtml(row);
        inner += debugSectionHtml(identity);
        // Escapes both arguments, so it suits plain text bodies only.
        const auto headed = [](const QString& heading, const QString& body) {
            return debugSectionHtml(QStringLiteral("<b>") + debugEscaped(heading) + QStringLiteral("</b><br>") +
                                    debugEscaped(body));
        };
        inner += headed(appText("debugInfo.modInfo"_msg), card.modInfo);
        inner += headed(appText("debugInfo.checkerLocal"_msg), card.versionCheckerLocal);
        inner += headed(appText("debugInfo.checkerRemote"_msg), card.versionCheckerRemote);
        // Put together by hand because its body is row markup, which headed would escape.
        QString metadata = QStringLiteral("<b>") + debugEscaped(appText("debugInfo.metadata"_msg)) + QStringLiteral("</b>");
        for (const DebugInfoRow& row : card.metadata) metadata += debugRowHtml(row);
        inner += debugSectionHtml(metadata);
        inner += headed(appText("debugInfo.searchTags"_msg), card.searchTags);
        html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" border=\"1\" style=\"border-style: solid; "
                               "margin-bottom: 4px\">") +
                inner + QStringLiteral("</table>");
    }
    return html;
}

void DebugInfo::show() {
    text_->setHtml(cardsHtml(cards_));
}

QDialog* showDebugViewDialog(ProviderContainer& container, QWidget* context, const Mod& mod) {
    auto* dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("debugViewDialog"));
    // The dialog deletes itself on closing, so the returned pointer must not be used after that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const std::optional<ModVariant> highest = mod.findHighestVersion();
    // The title falls back from the highest version's name to that version's id, and to the mod's
    // own id when there is no version.
    dialog->setWindowTitle(highest ? highest->modInfo.name.value_or(highest->modInfo.id) : mod.id());
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new DebugInfo(container, mod), 1);
    auto* buttons = new QDialogButtonBox;
    QPushButton* close = buttons->addButton(appText("debugInfo.close"_msg), QDialogButtonBox::RejectRole);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->resize(800, 700);
    // On the theme's surface, not the dialogs' own colour.
    dialog->setStyleSheet(QStringLiteral("QDialog#debugViewDialog { background-color: %1; }")
                              .arg(controlThemeData(dialog).colorScheme.surface.name()));
    closeOnClickOutside(dialog);
    showDialog(dialog);
    return dialog;
}

#include "moc_debug_info_view.cpp"
