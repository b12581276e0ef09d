/*
 * Builds the modal dialog that explains VRAM and how the estimate is made. Three short paragraphs
 * are visible at once, and the long text sits in an expansion tile with a scroll area of its own.
 * Texts come from the localized messages, except for the formula, which is written in the code.
 * Creating and showing are separate steps, and the dialog deletes itself when closed.
 */
#include "vram_estimator/ui/vram_explanation_dialog.h"

#include "l10n/app_localizations.h"
#include "vram_estimator/ui/vram_ui_support.h"
#include "widgets/controls/code.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/expansion_tile.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/icons/halyx_icons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Wrapping lets long paragraphs follow the dialog's width. Only the text inside the tile is made
// selectable; the opening paragraphs are not.
QLabel* bodyText(const QString& text, QWidget* source, bool selectable = false) {
    QLabel* label = vramLabel(text, {.role = TextStyleRole::bodyMedium}, source);
    label->setWordWrap(true);
    if (selectable) label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

// The two lambdas append to the same column, so the order of the calls below is the reading order.
QWidget* moreInfo(QWidget* source) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 4, 12, 12);
    column->setSpacing(6);
    const auto heading = [&](MessageId id) {
        column->addSpacing(8);
        QLabel* label = vramLabel(appText(id), {.role = TextStyleRole::titleMedium, .weight = 700}, source);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(label);
    };
    const auto text = [&](MessageId id) { column->addWidget(bodyText(appText(id), source, true)); };
    heading("vramExplain.whatHeading"_msg);
    for (const MessageId id :
         {"vramExplain.what1"_msg, "vramExplain.what2"_msg, "vramExplain.what3"_msg, "vramExplain.what4"_msg})
        text(id);
    heading("vramExplain.toolHeading"_msg);
    text("vramExplain.tool1"_msg);
    text("vramExplain.tool2"_msg);
    heading("vramExplain.selectorsHeading"_msg);
    // Messages are listed one by one, so a new paragraph needs its id added here as well as its
    // text.
    for (const MessageId id :
         {"vramExplain.sel1"_msg, "vramExplain.sel2"_msg, "vramExplain.sel3"_msg, "vramExplain.sel4"_msg,
          "vramExplain.sel5"_msg, "vramExplain.sel6"_msg, "vramExplain.sel7"_msg, "vramExplain.sel8"_msg,
          "vramExplain.sel9"_msg, "vramExplain.sel10"_msg, "vramExplain.sel11"_msg})
        text(id);
    QLabel* console = bodyText(appText("vramExplain.console"_msg), source, true);
    // The label's own font is copied and altered, which keeps the family and size of its text
    // style.
    QFont font = console->font();
    font.setBold(true);
    font.setUnderline(true);
    console->setFont(font);
    column->addWidget(console);
    heading("vramExplain.calcHeading"_msg);
    text("vramExplain.calc1"_msg);
    // One formula split over two lines. A 1000 by 500 image with 4 channels of 8 bits takes 4
    // bytes per pixel, and its sides round up to 1024 and 512, giving 2,097,152 bytes before the
    // multiplier.
    for (const char* line : {"((numOfChannels * bitsPerChannel) / bitsPerByte)",
                             "* widthRoundedUpToNearestPowerOfTwo * heightRoundedUpToNearestPowerOfTwo * multiplier"}) {
        auto* code = new Code(QString::fromLatin1(line));
        code->setFont(vramMonospaceFont(code->font(), 14));
        column->addWidget(code);
    }
    text("vramExplain.calc2"_msg);
    text("vramExplain.calc3"_msg);
    text("vramExplain.calc4"_msg);
    auto* scroll = new QScrollArea;
    // The content takes the viewport's width, so the labels wrap instead of running off sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    // Keeps a readable height for this inner scroll area, which is nested in the dialog's own
    // scrolling body.
    scroll->setMinimumHeight(320);
    return scroll;
}

}  // namespace

// Returns the dialog unshown. It is deleted on closing, so a caller must not use the pointer after
// that.
QDialog* createVramExplanationDialog(QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("vramExplanationDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setWindowTitle(appText("vramExplain.title"_msg));
    dialog->resize(640, 520);
    auto* column = new QVBoxLayout(dialog);
    auto* titleRow = new QHBoxLayout;
    auto* icon = new QLabel;
    // The theme is read while building, so these icons keep the colours of the moment the dialog
    // was created.
    icon->setPixmap(halyxIcon(QStringLiteral("memory"), controlThemeData(dialog).iconColor, 28).pixmap(28, 28));
    titleRow->addWidget(icon);
    titleRow->addWidget(vramLabel(appText("vramExplain.title"_msg), {.role = TextStyleRole::titleLarge}, dialog), 1);
    column->addLayout(titleRow);

    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(8);
    bodyColumn->addWidget(bodyText(appText("vramExplain.gpu"_msg), dialog));
    bodyColumn->addWidget(bodyText(appText("vramExplain.usedBy"_msg), dialog));
    bodyColumn->addWidget(bodyText(appText("vramExplain.estimate"_msg), dialog));
    HalyxExpansionTile::Options tile;
    auto* book = new QLabel;
    book->setPixmap(halyxIcon(QStringLiteral("open-book"), controlThemeData(dialog).iconColor, 20).pixmap(20, 20));
    tile.leading = book;
    tile.title = appText("vramExplain.more"_msg);
    // The long text is built together with the dialog, even if the tile is never opened.
    tile.children = {moreInfo(dialog)};
    // Open and collapsed use the same colour, so the tile does not change shade when toggled.
    tile.backgroundColor = controlThemeData(dialog).colorScheme.surfaceContainer;
    tile.collapsedBackgroundColor = controlThemeData(dialog).colorScheme.surfaceContainer;
    auto* expansion = new HalyxExpansionTile(tile);
    expansion->setObjectName(QStringLiteral("vramExplanationMore"));
    bodyColumn->addWidget(expansion);
    // Takes up spare height, keeping the paragraphs at the top.
    bodyColumn->addStretch(1);
    // Only the body scrolls; the title row and the close button stay in view.
    column->addWidget(dialogScrollingBody(body), 1);

    auto* close = new QPushButton(appText("vramPage.close"_msg));
    close->setObjectName(QStringLiteral("vramExplanationClose"));
    // Accepting ends the dialog, which also triggers the deletion set above.
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(close);
    column->addLayout(actions);
    return dialog;
}

void showVramExplanationDialog(QWidget* parent) { showDialog(createVramExplanationDialog(parent)); }
