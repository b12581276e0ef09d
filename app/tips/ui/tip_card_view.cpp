/*
 * Draws one tip as a card with its own background and border, and reports clicks and menu choices
 * through the Actions callbacks instead of changing tips itself. The constructor lays out the
 * labels and the checkbox once; later changes of selection or hiding come in through setFlags(),
 * and refresh() brings icons, texts and colours in line with the flags and the palette.
 * heightFor() repeats the constructor's layout as plain arithmetic, so a change of margins, fonts
 * or rows in one has to be made in the other as well.
 */
#include "tips/ui/tip_card_view.h"

#include "l10n/app_localizations.h"
#include "utils/platform/platform.h"
#include "widgets/context_menu/context_menu_region.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/mod_controls/ui/mod_pictures.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The layout itself uses only the padding and the gap; the header, footer and side box sizes are
// what heightFor() allows for parts that the layout sizes by itself.
constexpr int tipCardPadding = 10;
constexpr int tipCardHeaderHeight = 26;
constexpr int tipCardFooterHeight = 18;
constexpr int tipCardGap = 6;
constexpr int tipCardSideBox = 24;

// The tip's text in the font of `base` (the page's, which the theme sets) at 13 pixels.
QFont tipTextFont(QFont base) {
    base.setPixelSize(13);
    return base;
}

QString tipCardText(const ModTip& tip) { return tip.tipObj.tip ? *tip.tipObj.tip : appText("tips.noText"_msg); }

}  // namespace

TipCardView::TipCardView(ProviderContainer& container, ModTip tip, bool selected, bool hidden, Actions actions,
                         bool showMod, QWidget* parent)
    : QFrame(parent), tip_(std::move(tip)), selected_(selected), hidden_(hidden), showMod_(showMod),
      actions_(std::move(actions)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(tipCardPadding, tipCardPadding, tipCardPadding, tipCardPadding);
    column->setSpacing(tipCardGap);
    checkbox_ = new QCheckBox;
    checkbox_->setChecked(selected_);
    // Qt emits clicked for the user's click but not for setChecked(), so refresh() can set the box
    // without calling select again.
    connect(checkbox_, &QCheckBox::clicked, this, [this](bool checked) {
        if (actions_.select) actions_.select(checked);
    });
    hiddenIcon_ = new QLabel;
    // Whether the card has a header row is settled here; setFlags() neither adds nor removes one.
    if (hidden_ || showMod) {
        auto* header = new QHBoxLayout;
        header->setSpacing(6);
        header->addWidget(hiddenIcon_);
        if (showMod) {
            std::optional<ModVariant> first;
            if (!tip_.variants.isEmpty()) first = tip_.variants.first();
            header->addWidget(ModIcon::fromVariant(first, 24));
            const std::optional<QString> name = first ? first->modInfo.name : std::nullopt;
            auto* modName = new QLabel(name ? *name : appText("tips.unknownMod"_msg));
            // Mod names and tips come from files: as plain text, markup in them is shown literally
            // instead of being rendered.
            modName->setTextFormat(Qt::PlainText);
            QFont bold = modName->font();
            bold.setBold(true);
            modName->setFont(bold);
            header->addWidget(modName, 1);
            header->addWidget(checkbox_);
        } else {
            header->addStretch(1);
        }
        column->addLayout(header);
    }
    auto* body = new QHBoxLayout;
    text_ = new QLabel(tipCardText(tip_));
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    // heightFor() measures with this same font, or the height it works out would not fit the
    // label.
    text_->setFont(tipTextFont(font()));
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    body->addWidget(text_, 1);
    // Without the mod's row the checkbox stands beside the text, which is why heightFor() takes
    // the side box off the text width in that case.
    if (!showMod) body->addWidget(checkbox_, 0, Qt::AlignTop);
    column->addLayout(body, 1);

    auto* footer = new QHBoxLayout;
    freq_ = new QLabel;
    freq_->setTextFormat(Qt::PlainText);
    QFont small = freq_->font();
    small.setPixelSize(11);
    freq_->setFont(small);
    MovingTooltip::text(freq_, appText("tips.freqTooltip"_msg));
    footer->addWidget(freq_, 1);
    auto* info = new QLabel;
    info_ = info;
    QStringList versions;
    for (const ModVariant& variant : tip_.variants) {
        versions << (variant.modInfo.version ? variant.modInfo.version->toString() : QStringLiteral("null"));
    }
    // Both values go into one arg() call, so a "%2" inside a mod name is not taken for a
    // placeholder.
    MovingTooltip::text(info, appText("tips.addedBy"_msg).arg(tip_.modName(), versions.join(QStringLiteral(", "))));
    footer->addWidget(info);
    column->addLayout(footer);

    // The menu is put together by a callback that reads hidden_ when it runs, so it offers the
    // opposite of the card's current flag.
    new ContextMenuRegion(
        this,
        [this] {
            ContextMenu menu;
            if (hidden_) {
                menu.entries.append(std::make_shared<MenuItem>(appText("tips.unhide"_msg), [this] {
                    if (actions_.restore) actions_.restore();
                }));
            } else {
                menu.entries.append(std::make_shared<MenuItem>(appText("tips.hide"_msg), [this] {
                    if (actions_.hide) actions_.hide();
                }));
            }
            const QString folder = QFileInfo(tip_.tipFile).absolutePath();
            menu.entries.append(std::make_shared<MenuItem>(
                appText("tips.openFolder"_msg), [folder] { Platform::instance().openWithDefaultHandler(folder); }));
            return menu;
        },
        &container);
    refresh();
}

int TipCardView::heightFor(const ModTip& tip, int width, bool hidden, bool showMod, const QFont& font) {
    // A little narrower than the label: where the two wrap a line differently, the card is a
    // line too tall rather than clipping the text.
    const int textWidth = width - 2 * tipCardPadding - (showMod ? 0 : tipCardSideBox + 6) - 8;
    const QFontMetrics metrics(tipTextFont(font));
    // The width never goes below 40, even for a tiny card, and the height of 100000 leaves room
    // for long wrapped texts.
    const int text =
        metrics.boundingRect(QRect(0, 0, std::max(40, textWidth), 100000), Qt::TextWordWrap, tipCardText(tip)).height();
    const int header = hidden || showMod ? tipCardHeaderHeight + tipCardGap : 0;
    // With no header and a text 15 high in a card 350 wide, the text is measured at 350 - 20 - 30
    // - 8 = 292, the side box of 24 wins over 15, and the card is 20 + 0 + 24 + 6 + 18 + 4 = 72
    // high.
    return 2 * tipCardPadding + header + std::max(text, showMod ? 0 : tipCardSideBox) + tipCardGap +
           tipCardFooterHeight + 4;
}

// "0" and "0.0" both dim the card; a missing weight or one that is not a number does not parse and
// leaves it undimmed.
bool TipCardView::isDimmed() const {
    bool number = false;
    const double weight = tip_.tipObj.freq.value_or(QString()).toDouble(&number);
    return number && weight == 0;
}

void TipCardView::setFlags(bool selected, bool hidden) {
    if (selected == selected_ && hidden == hidden_) return;
    selected_ = selected;
    hidden_ = hidden;
    refresh();
}

void TipCardView::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // A new theme: the icons and the dimmed texts take its colours.
    if (event->type() == QEvent::PaletteChange) refresh();
}

void TipCardView::refresh() {
    checkbox_->setChecked(selected_);
    const QColor ink = palette().color(QPalette::WindowText);
    hiddenIcon_->setPixmap(halyxIconPixmap(QStringLiteral("eye-off"), ink, 18, devicePixelRatioF()));
    info_->setPixmap(halyxIconPixmap(QStringLiteral("info-outline"), ink, 16, devicePixelRatioF()));
    hiddenIcon_->setVisible(hidden_);
    // A hidden tip shows a fixed wording in place of its weight, and a tip without a weight is
    // shown as "1".
    freq_->setText(appText("tips.freq"_msg)
                       .arg(hidden_ ? appText("tips.freqHidden"_msg) : tip_.tipObj.freq.value_or(QStringLiteral("1"))));
    // Both label palettes start from the card's palette, not the label's, so repeated calls do not
    // fade the text further. Once set they no longer follow the theme's text colour, hence the
    // call from changeEvent().
    QPalette dimmed = palette();
    QColor textColor = palette().color(QPalette::WindowText);
    if (isDimmed()) textColor.setAlphaF(0.5);
    dimmed.setColor(QPalette::WindowText, textColor);
    text_->setPalette(dimmed);
    QPalette faint = palette();
    QColor footerColor = palette().color(QPalette::WindowText);
    footerColor.setAlphaF(0.7);
    faint.setColor(QPalette::WindowText, footerColor);
    freq_->setPalette(faint);
    hiddenIcon_->setEnabled(!isDimmed());
    update();
}

void TipCardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    QColor fill = colors.color(QPalette::Base);
    // Selection wins over hiding: a tip that is both gets the highlight fill.
    if (selected_) {
        fill = colors.color(QPalette::Highlight);
        fill.setAlphaF(0.16);
    } else if (hidden_) {
        fill = colors.color(QPalette::AlternateBase);
    }
    QColor border = selected_ ? colors.color(QPalette::Highlight) : colors.color(QPalette::WindowText);
    if (!selected_) border.setAlphaF(0.15);
    QPainterPath path;
    // Moved in by half a pixel so that the border's pen stays inside the widget and a line one
    // pixel wide falls on whole pixels.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(path, fill);
    painter.setPen(QPen(border, selected_ ? 1.5 : 1));
    painter.drawPath(path);
}

void TipCardView::mouseReleaseEvent(QMouseEvent* event) {
    // A press dragged off the card and released outside selects nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        if (actions_.select) actions_.select(!selected_);
        event->accept();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

#include "moc_tip_card_view.cpp"
