/*
 * Builds the gallery's tooltip showcase: a row of buttons that each carry a different kind of
 * tooltip, and below it the widgets tooltips are made of, placed directly in the grid. One
 * generated picture in a temporary folder serves the image tooltip, the title header and the
 * resized image, and lasts as long as the section. The in-game content comes from a single helper,
 * used both by the game-style tooltip and by the framed card in the grid, so the two stay alike.
 * For a screenshot, a delayed pointer entry on the game-style button brings up its tooltip without
 * a user.
 */
#include "gallery_sections.h"

#include "l10n/app_localizations.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "widgets/tooltip/hoverable_widget.h"
#include "widgets/tooltip/in_game_tooltip.h"
#include "widgets/tooltip/mod_tooltip_fancy_title_header.h"
#include "widgets/tooltip/rainbow_border.h"
#include "widgets/tooltip/safe_resize_image.h"
#include "widgets/tooltip/text_halyx.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A picture for the image tooltip, the icon-coloured header and the resized image.
QString galleryPicture(QObject* owner) {
    // QTemporaryDir removes its folder when deleted, so a local object would take the picture away
    // on return. Its deletion is tied to the owner's destruction instead, and the returned path is
    // valid only until then.
    auto* dir = new QTemporaryDir;
    QObject::connect(owner, &QObject::destroyed, owner, [dir] { delete dir; });
    const QString path = dir->filePath(QStringLiteral("nebula_portrait.png"));
    QImage image(640, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 640, 400);
    gradient.setColorAt(0, QColor(0x3A, 0x12, 0x6B));
    gradient.setColorAt(0.5, QColor(0xC2, 0x3B, 0x6E));
    gradient.setColorAt(1, QColor(0xF2, 0xA6, 0x3B));
    // Covers the whole image, which matters because a new QImage starts with undefined pixels.
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor(0xFF, 0xF4, 0xD6));
    painter.setPen(Qt::NoPen);
    // Centre (460, 140) with radius 60 spans x 400 to 520 and y 80 to 200, well inside the 640 by
    // 400 picture.
    painter.drawEllipse(QPoint(460, 140), 60, 60);
    painter.end();
    image.save(path);
    return path;
}

// Builds a new card without a parent on each call, so the tooltip and the grid each get a widget
// of their own; the caller has to give it a parent or an owner.
QWidget* inGameCard(const HalyxThemeData& theme) {
    auto* card = new QWidget;
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    // The blocks bring no outer margin, as the frame around the card is added by whoever shows it.
    column->setSpacing(4);
    column->addWidget(tooltipTitleWithDesignType(theme, appText("gallery.tooltips.shipName"_msg),
                                                 appText("gallery.tooltips.designType"_msg), true));
    column->addWidget(tooltipSectionHeader(theme, appText("gallery.tooltips.section"_msg)));
    column->addWidget(tooltipStatsGrid(theme,
                                       {tooltipRow(appText("gallery.tooltips.hull"_msg), QStringLiteral("8000")),
                                        tooltipRow(appText("gallery.tooltips.armor"_msg), QStringLiteral("1500")),
                                        tooltipRow(appText("gallery.tooltips.flux"_msg), QStringLiteral("600"),
                                                   std::nullopt, 1),
                                        tooltipNote(appText("gallery.tooltips.note"_msg)),
                                        tooltipRow(appText("gallery.tooltips.speed"_msg), QStringLiteral("45")),
                                        tooltipRow(appText("gallery.tooltips.longLabel"_msg), QStringLiteral("12"))},
                                       120));
    column->addWidget(tooltipHairline(theme));
    DescriptionWithSubstitutionsOptions options;
    options.showPlaceholderNote = true;
    column->addWidget(descriptionWithSubstitutions(theme, appText("gallery.tooltips.description"_msg), options));
    return card;
}

// Maximum makes the size hint the upper limit, so a button stays as wide as its text when the row
// has space to spare.
QPushButton* galleryButton(MessageId text) {
    auto* button = new QPushButton(appText(text));
    button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return button;
}

}  // namespace

QWidget* buildTooltipSection(const GalleryOptions& options) {
    auto* section = new QWidget;
    const HalyxThemeData theme = tooltipThemeData(nullptr);
    const QString picture = galleryPicture(section);
    auto* grid = new QGridLayout(section);

    QPushButton* textButton = galleryButton("gallery.tooltips.textButton"_msg);
    MovingTooltip::text(textButton, appText("gallery.tooltips.textTooltip"_msg));
    QPushButton* warningButton = galleryButton("gallery.tooltips.warningButton"_msg);
    MovingTooltip::TextOptions warning;
    warning.warningLevel = TooltipWarningLevel::warning;
    warning.maxWidth = 240;
    MovingTooltip::text(warningButton, appText("gallery.tooltips.warningTooltip"_msg), warning);
    QPushButton* framedButton = galleryButton("gallery.tooltips.framedButton"_msg);
    // Takes a function that makes the label rather than a finished label, so the content can be
    // made when it is needed.
    MovingTooltip::framed(framedButton, [] {
        auto* label = new QLabel(appText("gallery.tooltips.textTooltip"_msg));
        // Without this QLabel guesses the format, and text that looks like markup would be
        // rendered as rich text.
        label->setTextFormat(Qt::PlainText);
        return label;
    });
    QPushButton* gameButton = galleryButton("gallery.tooltips.gameButton"_msg);
    // The theme is captured by value because the function may be called on a later hover, when the
    // local variable no longer exists.
    MovingTooltip::starsector(gameButton, [theme] { return inGameCard(theme); });
    QPushButton* imageButton = galleryButton("gallery.tooltips.imageButton"_msg);
    MovingTooltip::image(imageButton, picture);
    auto* buttons = new QHBoxLayout;
    // The game-style one last: the tooltip shown for the screenshot lies over the empty right side.
    for (QPushButton* button : {textButton, warningButton, framedButton, imageButton, gameButton}) {
        buttons->addWidget(button);
    }
    // Pushes the buttons to the left instead of spreading them over the three columns.
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 0, 1, 3);

    auto* cut = new TextHalyx(appText("gallery.tooltips.cutText"_msg));
    // One line at a fixed 220 pixels leaves no room to wrap or grow, so a longer text has to be
    // cut.
    cut->setMaxLines(1);
    cut->setFixedWidth(220);
    grid->addWidget(cut, 1, 0);

    auto* ring = new QLabel(appText("gallery.tooltips.rainbow"_msg));
    ring->setAutoFillBackground(true);
    ring->setContentsMargins(8, 4, 8, 4);
    grid->addWidget(new RainbowBorder(ring, 6, 1.0), 1, 1, Qt::AlignLeft);
    // Spans rows 1 and 2 of the last column, beside the cut text, the ring, the header and the
    // hover row.
    grid->addWidget(new SafeResizeImage(picture, 96, 96), 1, 2, 2, 1, Qt::AlignLeft | Qt::AlignTop);

    // The lambda is called on the spot, since the header takes a finished widget here and not a
    // function that makes one.
    auto* header = new ModTooltipFancyTitleHeader(picture, [] {
        auto* row = new QLabel(appText("gallery.tooltips.modName"_msg));
        row->setContentsMargins(8, 0, 8, 0);
        return row;
    }());
    grid->addWidget(header, 2, 0);
    auto* hoverable = new HoverableWidget([](HoverableWidget* box) {
        auto* label = new QLabel(appText("gallery.tooltips.hoverRow"_msg));
        label->setContentsMargins(8, 6, 8, 6);
        // Disabling the label while the pointer is over it greys the text, which makes the hover
        // state visible.
        HoverData::watch(label, [label](bool hovering) { label->setEnabled(!hovering); });
        Q_UNUSED(box);
        return label;
    });
    grid->addWidget(hoverable, 2, 1);

    // The in-game blocks are drawn in the game-style card, as the game-style tooltip shows them.
    auto* card = inGameStyleFrame(inGameCard(theme), options.container);
    card->setFixedWidth(316);
    grid->addWidget(card, 3, 0, Qt::AlignTop);
    // The last column takes all the spare width, so the first two stay close to the size of their
    // contents.
    grid->setColumnStretch(2, 1);

    if (options.showTooltip) {
        // For the screenshot: once the window is up, the pointer rests on the game-style button.
        QTimer::singleShot(800, gameButton, [gameButton] {
            // The middle of the button, worked out when the timer fires, because the layout gives
            // the button its final size only once the window is up.
            const QPoint local(gameButton->width() / 2, gameButton->height() / 2);
            QCursor::setPos(gameButton->mapToGlobal(local));
            // Moving the cursor from code does not bring an enter event on every platform, so one
            // is made by hand. The same point is given relative to the button, to its window and
            // to the screen. sendEvent delivers it before returning, which is why the event can
            // live on the stack.
            QEnterEvent enter(local, gameButton->mapTo(gameButton->window(), local), gameButton->mapToGlobal(local));
            QApplication::sendEvent(gameButton, &enter);
        });
    }
    return section;
}
