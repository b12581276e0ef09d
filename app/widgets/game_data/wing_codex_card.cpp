/*
 * Fills a column from top to bottom with the title, role, figures, mod and hull, leaving out the
 * lines for which the wing has no value. buildWingContent() does the building and returns a widget
 * without a parent, and WingCodexCard::create() puts that widget into a card. The tap callback is
 * moved along this chain until a WingInlineLink holds it, and releasing the left button on the
 * link calls it.
 */
#include "widgets/game_data/wing_codex_card.h"

#include "l10n/app_localizations.h"
#include "utils/number_utils.h"
#include "utils/string_utils.h"
#include "widgets/game_data/game_data_card_parts.h"
#include "widgets/tooltip/in_game_tooltip.h"

#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

constexpr int wingValueColumnWidth = 56;

// The hull id as a link: the theme's primary colour, underlined under the pointer.
class WingInlineLink final : public QLabel {
public:
    // The Maximum width policy keeps the label from growing past its text, so the hand cursor and
    // the underline do not appear over empty space beside it.
    WingInlineLink(const HalyxThemeData& theme, const QString& text, std::function<void()> onTap)
        : QLabel(text), onTap_(std::move(onTap)) {
        setObjectName(QStringLiteral("wingShipLink"));
        setTextFormat(Qt::PlainText);
        setFont(gameDataCardFont(theme));
        setCursor(Qt::PointingHandCursor);
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, theme.colorScheme.primary);
        setPalette(palette);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    }
    bool isHovered() const { return hovered_; }

protected:
    void enterEvent(QEnterEvent* event) override {
        setHovered(true);
        QLabel::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        setHovered(false);
        QLabel::leaveEvent(event);
    }
    // A click counts on release and only while the pointer is still over the label, so dragging
    // off before letting go cancels it. The callback runs before the base handler, so the label
    // must still be alive when it returns.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
        QLabel::mouseReleaseEvent(event);
    }

private:
    // Starts from the current font, so the family and size set in the constructor survive each
    // change of the underline.
    void setHovered(bool hovered) {
        hovered_ = hovered;
        QFont underlined = font();
        underlined.setUnderline(hovered);
        setFont(underlined);
    }

    std::function<void()> onTap_;
    bool hovered_ = false;
};

}  // namespace

QWidget* buildWingContent(const HalyxThemeData& theme, const QString& title, const Wing& wing,
                          std::function<void()> onShipTap) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(tooltipTitle(theme, title));
    if (wing.roleDesc && !wing.roleDesc->isEmpty()) {
        column->addSpacing(4);
        column->addWidget(gameDataCardItalicLine(theme, *wing.roleDesc));
    }
    column->addSpacing(8);
    column->addWidget(tooltipSectionHeader(theme, appText("wings.card.data"_msg)));
    column->addSpacing(4);

    QList<TooltipStatEntry> rows;
    if (wing.role) rows.append(tooltipRow(appText("wings.card.role"_msg), toTitleCase(*wing.role)));
    // Turns an optional figure into a double for the formatter. It tests for presence and not for
    // the number, so a figure of 0 still gets its row.
    const auto add = [&](MessageId label, const auto& value) {
        if (value) rows.append(tooltipRow(appText(label), tooltipFmt(double(*value))));
    };
    add("wings.card.fleetPoints"_msg, wing.fleetPts);
    add("wings.card.opCost"_msg, wing.opCost);
    add("wings.card.numCraft"_msg, wing.numCraft);
    add("wings.card.tier"_msg, wing.tier);
    add("wings.card.rarity"_msg, wing.rarity);
    add("wings.card.refit"_msg, wing.refit);
    column->addWidget(tooltipStatsGrid(theme, rows, wingValueColumnWidth));

    if (wing.modVariant) {
        column->addSpacing(4);
        // A mod without a name is shown by its id.
        column->addWidget(gameDataCardLine(
            theme,
            appText("wings.card.mod"_msg) + wing.modVariant->modInfo.name.value_or(wing.modVariant->modInfo.id)));
    }
    if (wing.hullId) {
        column->addSpacing(8);
        column->addWidget(tooltipSectionHeader(theme, appText("wings.card.ship"_msg)));
        column->addSpacing(4);
        if (onShipTap) {
            column->addWidget(new WingInlineLink(theme, *wing.hullId, std::move(onShipTap)), 0, Qt::AlignLeft);
        } else {
            column->addWidget(gameDataCardLine(theme, *wing.hullId));
        }
    }
    return content;
}

WingCodexCard::WingCodexCard(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

WingCodexCard* WingCodexCard::create(const HalyxThemeData& theme, const QString& title, const Wing& wing,
                                     std::function<void()> onShipTap, QWidget* parent) {
    auto* card = new WingCodexCard(parent);
    // The layout makes the content a child of the card, so deleting the card deletes both. Without
    // a parent the caller owns the card.
    card->layout()->addWidget(buildWingContent(theme, title, wing, std::move(onShipTap)));
    return card;
}

#include "moc_wing_codex_card.cpp"
