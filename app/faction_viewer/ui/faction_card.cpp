/*
 * Builds the card that presents one faction: a colour band, logo and names, doctrine pips, counts,
 * the fleet weight bar and a line on its sources. The constructor either builds the content at
 * once or puts the card in a shared queue, which builds waiting cards in short turns of the event
 * loop. Building happens once per card; it lays out the widgets and then listens to the spawn
 * weight providers. Each change they report swaps the single widget at the end of the weights row,
 * and the rest of the card stays as built.
 */
#include "faction_viewer/ui/faction_card.h"
#include "widgets/controls/scaled_font.h"

#include "faction_viewer/spawn_weights/spawn_weight_calculator.h"
#include "faction_viewer/ui/vanilla_share_bar.h"
#include "l10n/app_localizations.h"
#include "utils/files/decoded_image_cache.h"
#include "widgets/controls/control_theme.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/layout/flow_layout.h"
#include "widgets/tooltip/text_halyx.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The logo's side in widget pixels; the image is requested at twice this and scaled down when it
// arrives.
constexpr int kLogoSize = 40;

// Five small bars above a short label.
class DoctrinePips final : public QWidget {
public:
    DoctrinePips(QString label, int filled, QColor colour, QWidget* parent = nullptr)
        : QWidget(parent), label_(std::move(label)), filled_(filled), colour_(colour) {
        // The same scaling is repeated in paintEvent. The two have to agree, because the fixed
        // width is measured with this font and the label is drawn with that one. The minimum of 30
        // is where the fifth pip ends: 1 + 4 × 6 + 5.
        QFont small = font();
        small = scaledFont(small, 0.7);
        // As wide as its label, the five pips at least.
        setFixedSize(std::max(30, QFontMetrics(small).horizontalAdvance(label_) + 1), 20);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Colours are read from the theme at each paint, so a repaint is enough to follow a theme
        // change.
        QColor faint = controlThemeData(this).colorScheme.onSurface;
        faint.setAlphaF(0.15f);
        for (int pip = 0; pip < 5; ++pip) {
            // Pips start at 1, 7, 13, 19 and 25. A value of 3 colours pips 0 to 2 and leaves the
            // last two faint.
            painter.fillRect(QRect(1 + pip * 6, 2, 5, 4), pip < filled_ ? colour_ : faint);
        }
        QFont small = font();
        small = scaledFont(small, 0.7);
        painter.setFont(small);
        painter.setPen(controlThemeData(this).colorScheme.onSurfaceVariant);
        painter.drawText(QRect(0, 6, width(), height() - 6), Qt::AlignLeft | Qt::AlignVCenter, label_);
    }

private:
    QString label_;
    int filled_;
    QColor colour_;
};

// The theme comes from the owner because the label has no parent until the caller puts it in a
// layout. Plain text keeps names that look like markup literal. The colour is copied into the
// palette here, once.
QLabel* mutedLabel(const QString& text, QWidget* owner, double scale = 0.85) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    QFont small = label->font();
    small = scaledFont(small, scale);
    label->setFont(small);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, controlThemeData(owner).colorScheme.onSurfaceVariant);
    label->setPalette(palette);
    return label;
}

QWidget* logoOf(const Faction& faction, const std::optional<QString>& gameCoreFolder, QWidget* owner) {
    auto* logo = new QLabel;
    logo->setObjectName(QStringLiteral("factionLogo"));
    logo->setFixedSize(kLogoSize, kLogoSize);
    logo->setAlignment(Qt::AlignCenter);
    // Used both right away and from the image callback. The owner is the card that becomes the
    // logo's parent, so it is still there whenever the logo is.
    const auto showFlag = [logo, owner] {
        logo->setProperty("flagIcon", true);
        logo->setPixmap(
            halyxIcon(QStringLiteral("flag"), controlThemeData(owner).colorScheme.onSurfaceVariant, 32).pixmap(32, 32));
    };
    const std::optional<QString> file = faction.resolveImageFile(faction.logo, gameCoreFolder);
    if (!file) {
        showFlag();
        return logo;
    }
    // Decoded off the UI thread through the shared cache: a gallery holds many cards.
    loadDecodedImage(*file, QSize(kLogoSize * 2, kLogoSize * 2)).then(logo, [logo, showFlag](const DecodedImage& image) {
        // Reached later, with the logo as the context of the callback. An image that could not be
        // decoded ends in the same flag as a faction without a logo file.
        if (!image || image->isNull()) {
            showFlag();
            return;
        }
        // The aspect ratio is kept, so an image twice as wide as high becomes 40 by 20 and the
        // label's alignment centres it.
        logo->setPixmap(
            QPixmap::fromImage(image->scaled(kLogoSize, kLogoSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    });
    return logo;
}

// The cards waiting for their content, built in order a few at a time: each turn builds cards
// until its budget is spent (at least one), then leaves the rest to the next turn, so that
// painting the cards just built fits the same turn.
class CardContentQueue final : public QObject {
public:
    // Allocated on first use and never deleted, so no destructor of this object runs while the
    // program shuts down.
    static CardContentQueue& instance() {
        static auto* queue = new CardContentQueue;
        return *queue;
    }
    // One timer serves a whole burst: the first card starts it and the cards added before it fires
    // only join the list. The zero delay puts the building after control returns to the event
    // loop, when the card's constructor has finished.
    void add(FactionCard* card) {
        waiting_.append(card);
        if (!scheduled_) {
            scheduled_ = true;
            QTimer::singleShot(0, this, [this] { run(); });
        }
    }

private:
    // Six milliseconds, in nanoseconds to compare with the clock. It is checked after a card is
    // built, so a turn can overrun by part of one: with cards of 4 ms each, two are built.
    static constexpr qint64 budgetNs = 6'000'000;

    void run() {
        // Cleared before building, so a card added meanwhile can schedule the next turn itself;
        // the check at the end then avoids starting a second timer.
        scheduled_ = false;
        QElapsedTimer clock;
        clock.start();
        while (!waiting_.isEmpty()) {
            const QPointer<FactionCard> card = waiting_.takeFirst();
            // The pointer is null when the card was deleted while it waited.
            if (!card) continue;
            card->buildContent();
            if (clock.nsecsElapsed() >= budgetNs) break;
        }
        if (!waiting_.isEmpty() && !scheduled_) {
            scheduled_ = true;
            QTimer::singleShot(0, this, [this] { run(); });
        }
    }

    // Not owning: the entries turn null by themselves when a card goes away.
    QList<QPointer<FactionCard>> waiting_;
    bool scheduled_ = false;
};

}  // namespace

QString factionSourceLineText(const Faction& faction) {
    const std::optional<FactionSource> adder = faction.addedBy();
    // Sources without one that adds the faction mean that it is only patched; with no sources at
    // all the line stays empty.
    if (!adder) return faction.sources.isEmpty() ? QString() : appText("factions.card.patchOnly"_msg);
    const qsizetype others = faction.modifiedBy().size();
    if (others == 0) return adder->name;
    // The number and the word are joined without a space, so any space between them has to come
    // from the translated text. The word for one mod is chosen when exactly one other source
    // modifies the faction.
    return adder->name + QStringLiteral(" +") + QString::number(others) +
           (others == 1 ? appText("factions.card.oneMod"_msg) : appText("factions.card.mods"_msg));
}

// 7 fills five pips and -1 none. Clamping happens in 64 bits, before the narrowing to int, so a
// huge value cannot wrap round.
int FactionCard::filledPips(qint64 value) { return int(std::clamp<qint64>(value, 0, 5)); }

FactionCard::FactionCard(ProviderContainer& container, Faction faction, std::optional<QString> gameCoreFolder,
                         std::function<void()> onTap, bool onlyEnabledMods, QWidget* parent, Content content)
    : QFrame(parent), container_(container), faction_(std::move(faction)), gameCoreFolder_(std::move(gameCoreFolder)),
      onTap_(std::move(onTap)), onlyEnabledMods_(onlyEnabledMods) {
    setObjectName(QStringLiteral("factionCard"));
    setFrameShape(QFrame::StyledPanel);
    // Reads the member, not the parameter, which has been moved from by now.
    setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (content == Content::now) {
        buildContent();
    } else {
        // Until its turn comes the card shows just its frame and colour band.
        CardContentQueue::instance().add(this);
    }
}

void FactionCard::buildContent() {
    // A second run would add another layout and a second pair of listeners.
    if (hasContent_) return;
    hasContent_ = true;
    const std::optional<QString>& gameCoreFolder = gameCoreFolder_;
    const QColor colour = faction_.factionColor();
    auto* column = new QVBoxLayout(this);
    // The top margin of 12 keeps the content clear of the 4 pixel band painted along the upper
    // edge.
    column->setContentsMargins(10, 12, 10, 8);
    column->setSpacing(2);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(logoOf(faction_, gameCoreFolder, this));
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    auto* name = new TextHalyx(faction_.displayName);
    name->setObjectName(QStringLiteral("factionName"));
    name->setMaxLines(1);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    names->addWidget(name);
    if (faction_.shipNamePrefix) {
        QLabel* prefix = mutedLabel(*faction_.shipNamePrefix, this);
        prefix->setObjectName(QStringLiteral("factionPrefix"));
        names->addWidget(prefix);
    }
    header->addLayout(names, 1);
    column->addLayout(header);

    if (faction_.doctrine) {
        struct Stat {
            // Message keys as bare pointers; they point to string literals, which live as long as
            // the program.
            const char* shortKey;
            const char* fullKey;
            qint64 value;
        };
        const FactionDoctrine& d = *faction_.doctrine;
        const QList<Stat> stats{{"factions.card.war", "factions.card.warFull", d.warships},
                                {"factions.card.carr", "factions.card.carrFull", d.carriers},
                                {"factions.card.phse", "factions.card.phseFull", d.phaseShips},
                                {"factions.card.offq", "factions.card.offqFull", d.officerQuality},
                                {"factions.card.shpq", "factions.card.shpqFull", d.shipQuality},
                                {"factions.card.fleet", "factions.card.fleetFull", d.numShips},
                                {"factions.card.shpn", "factions.card.shpnFull", d.shipSize},
                                {"factions.card.aggr", "factions.card.aggrFull", d.aggression}};
        auto* doctrine = new QWidget;
        doctrine->setObjectName(QStringLiteral("factionDoctrine"));
        // Eight stats fit one line of the narrowest card (280); a narrower one wraps them.
        auto* grid = new FlowLayout(1, 1, doctrine);
        grid->setContentsMargins(0, 0, 0, 0);
        for (int index = 0; index < stats.size(); ++index) {
            const Stat& stat = stats.at(index);
            auto* pips = new DoctrinePips(appText(MessageId(stat.shortKey)), filledPips(stat.value), colour);
            pips->setObjectName(QStringLiteral("doctrinePips"));
            pips->setProperty("filled", filledPips(stat.value));
            // The tooltip gives the value unclamped, so a stat of 7 shows five pips but reads 7.
            pips->setToolTip(appText("factions.card.doctrineTooltip"_msg)
                                 .arg(appText(MessageId(stat.fullKey)), QString::number(stat.value)));
            grid->addWidget(pips);
        }
        doctrine->setMinimumHeight(20);
        column->addWidget(doctrine);
    }
    // Takes up spare height, which keeps the counts, weights and source lines at the bottom of
    // cards of any height.
    column->addStretch(1);

    QLabel* counts = mutedLabel(appText("factions.card.stats"_msg)
                                    .arg(faction_.knownShipIds.size())
                                    .arg(faction_.knownWeaponIds.size())
                                    .arg(faction_.knownHullModIds.size()),
                                this);
    counts->setObjectName(QStringLiteral("factionStats"));
    column->addWidget(counts);

    // Kept as a member because showFleetWeights replaces the widget beside the label later on.
    weightsRow_ = new QHBoxLayout;
    weightsRow_->setSpacing(6);
    QLabel* weightsLabel = mutedLabel(appText("factions.card.fleetWeights"_msg), this);
    weightsLabel->setToolTip(appText("factions.card.fleetWeightsTooltip"_msg));
    weightsRow_->addWidget(weightsLabel);
    column->addLayout(weightsRow_);
    // Called directly first, so the row is filled from the current state. Both providers are then
    // listened to because the outcome depends on the two together and either may be the last to
    // change.
    showFleetWeights();
    container_.listen(spawnWeightsReadyProvider(onlyEnabledMods_), this,
                      [this](const auto&...) { showFleetWeights(); });
    container_.listen(factionSpawnSummariesProvider(onlyEnabledMods_), this,
                      [this](const auto&...) { showFleetWeights(); });

    auto* source = new TextHalyx(factionSourceLineText(faction_));
    source->setObjectName(QStringLiteral("factionSource"));
    source->setMaxLines(1);
    source->setTextColor(controlThemeData(this).colorScheme.onSurfaceVariant);
    source->setToolTip(faction_.attributionTooltip());
    column->addWidget(source);
    // Built after the card was shown: its new children show with it.
    if (isVisible()) {
        // Widgets in the nested layouts are direct children of the card as well, and showing each
        // brings up its own children. One whose visibility was already set explicitly is left
        // alone, so a deliberately hidden widget stays hidden.
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide)) child->show();
        }
    }
}

void FactionCard::showFleetWeights() {
    // The old widget leaves the layout at once but is deleted from the event loop, so events still
    // under way for it can finish. Both branches below assign a new one, so the member does not
    // keep the old pointer.
    if (weightsContent_) {
        weightsRow_->removeWidget(weightsContent_);
        weightsContent_->deleteLater();
    }
    const SpawnSummaries summaries = container_.read(factionSpawnSummariesProvider(onlyEnabledMods_));
    // The summaries can still be null when the ready flag is set, as they are worked out
    // separately; both are needed before a bar can be drawn.
    if (!container_.read(spawnWeightsReadyProvider(onlyEnabledMods_)) || !summaries) {
        QLabel* calculating = mutedLabel(appText("factions.card.calculating"_msg), this);
        QFont italic = calculating->font();
        italic.setItalic(true);
        calculating->setFont(italic);
        weightsContent_ = calculating;
    } else {
        // A faction that is not in the table gets an empty summary, with a total of 0, instead of
        // staying on the calculating text.
        const FactionSpawnSummary summary = summaries->value(faction_.mergeKey, FactionSpawnSummary{});
        weightsContent_ =
            new VanillaShareBar(container_, summary, 6, faction_.factionColor(), faction_.displayName, false);
    }
    weightsContent_->setObjectName(QStringLiteral("factionFleetWeights"));
    weightsRow_->addWidget(weightsContent_, 1);
}

void FactionCard::mouseReleaseEvent(QMouseEvent* event) {
    // Acts on release and only inside the card, so dragging off before letting go cancels the tap.
    // Other buttons, and cards without a callback, go to the base class.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
        onTap_();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void FactionCard::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    // Painted after the frame, so the band covers its top edge. It needs no child widgets and
    // therefore also shows on a card still waiting for its content.
    painter.fillRect(QRect(0, 0, width(), 4), faction_.factionColor());
}

#include "moc_faction_card.cpp"
