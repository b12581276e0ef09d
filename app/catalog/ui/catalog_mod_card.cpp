/*
 * Shows one catalog entry as a card that can be bound again to another entry. The constructor
 * makes the parts once in buildParts(), then bind() stores the entry, its opener and its update
 * check, and fills or hides each part. Version badge, status strip and bottom right corner lie
 * outside the layouts and are positioned by placeOverlays() after binding and on resize. Hover
 * preview, click and context menu read the stored entry when they are used, so they follow the
 * latest binding. The download choice is resolved from the same stored values wherever it is
 * needed, which keeps button, menu and preview in agreement.
 */
#include "catalog/ui/catalog_mod_card.h"

#include "catalog/catalog_card_text.h"
#include "catalog/data/catalog_download_state.h"
#include "catalog/data/catalog_mods.h"
#include "catalog/ui/catalog_download_button.h"
#include "catalog/ui/catalog_mod_details_dialog.h"
#include "catalog/ui/catalog_mod_summary.h"
#include "catalog/ui/forum_post_dialog.h"
#include "catalog/ui/mod_image.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/game_folder_chain.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "mod_manager/mod_manager_notifier.h"
#include "utils/locale_formats.h"
#include "utils/search/catalog_sorting.h"
#include "utils/platform/platform.h"
#include "utils/search/download_source_hint.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "catalog/ui/catalog_theme.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/mod_controls/ui/version_check_icon.h"
#include "widgets/open_web_address.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "widgets/tooltip/text_halyx.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Used for the layout's margins and again in placeOverlays(), which keeps the corner in line with
// the layout's content.
constexpr int cardPadding = 12;
constexpr int cardImageSize = 60;

// Multiplies the alpha the colour brings along: 0.5 scaled by 0.6 gives 0.3.
QColor cardAlpha(QColor color, double opacity) {
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

// The picture is drawn once, in the colour and for the pixel ratio given at making; nothing here
// redraws it.
QLabel* cardIcon(const QString& name, const QColor& color, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(halyxIconPixmap(name, color, size, label->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

// Plain text stops QLabel from detecting markup and rendering it. The colour goes through the
// palette's WindowText role, which QLabel draws its text with, so no style sheet is needed.
QLabel* cardText(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// Takes family and the rest from the base but sets bold and italic explicitly, so neither leaks in
// from the parent's font.
QFont cardFont(const QFont& base, int pixels, bool bold = false, bool italic = false) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

}  // namespace

// The badge with the "S" square and the required base version.
class CatalogVersionBadge final : public QWidget {
public:
    // Listening to the installed game version lets the badge correct its warning colour and
    // tooltip by itself, without the card being bound again.
    CatalogVersionBadge(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
        setObjectName(QStringLiteral("catalogVersionBadge"));
        container.listen(
            GameFolderChain::starsectorVersion, this, [this](const AsyncValue<std::optional<QString>>&) { refresh(); },
            false);
    }
    // The requirement is stored because a later change of the installed version runs refresh()
    // with it again.
    void setRequired(const QString& required) {
        required_ = required;
        refresh();
    }
    const CatalogVersionBadgeText& text() const { return text_; }
    // Margin 4, square 14, gap 6, text and margin 6: text 40 pixels wide asks for 70 by 18.
    // paintEvent() places its parts by the same numbers, so they have to change together.
    QSize sizeHint() const override {
        const QFontMetrics metrics(cardFont(font(), 11, true));
        return {4 + 14 + 6 + metrics.horizontalAdvance(text_.shown) + 6, 18};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The container's theme: looking it up through the window at every paint is slow.
        const HalyxThemeData& theme = catalogTheme(container_, this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(text_.mismatch ? cardAlpha(theme.extension.warning, 0.3) : cardAlpha(theme.cardColor, 0.9));
        painter.drawRoundedRect(rect(), 4, 4);
        // In a badge 18 high the square starts at y = 2. It covers x = 4 to 17, and right()
        // returns that last column, 17, not 18.
        const QRect square(4, (height() - 14) / 2, 14, 14);
        // The square's outline as thin filled rects: a translucent stroke is slow to draw.
        const QColor outline = cardAlpha(theme.colorScheme.onSurface, 0.6);
        painter.fillRect(QRect(square.left(), square.top(), square.width(), 1), outline);
        painter.fillRect(QRect(square.left(), square.bottom(), square.width(), 1), outline);
        // The side strips begin one pixel lower and are two shorter than the square, so the
        // corners are not filled twice; overlapping translucent fills would show there as darker
        // dots.
        painter.fillRect(QRect(square.left(), square.top() + 1, 1, square.height() - 2), outline);
        painter.fillRect(QRect(square.right(), square.top() + 1, 1, square.height() - 2), outline);
        QFont letter = cardFont(font(), 11, true);
        letter.setFamily(QStringLiteral("Orbitron"));
        letter.setWeight(QFont::Black);
        painter.setFont(letter);
        painter.setPen(theme.colorScheme.onSurface);
        painter.drawText(square, Qt::AlignCenter, QStringLiteral("S"));
        // Back to the text font before the next call, because painter.fontMetrics() measures the
        // elided text with whatever font is set.
        painter.setFont(cardFont(font(), 11, true));
        // Text starts at 17 + 7 = 24. In a badge 70 wide that leaves 70 - 17 - 7 = 46 pixels: the
        // 40 of the text and the right margin of 6, so text of the hinted width is not shortened.
        painter.drawText(QRect(square.right() + 7, 0, width() - square.right() - 7, height()),
                         Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(text_.shown, Qt::ElideRight, width() - square.right() - 7));
    }

private:
    void refresh() {
        // Two kinds of absence meet here: a null pointer when the provider has no value, and an
        // empty optional when it has one without a version. Both reach the text function as
        // nullopt.
        const std::optional<QString>* installed = container_.read(GameFolderChain::starsectorVersion).valueOrNull();
        text_ = catalogVersionBadgeText(required_, installed ? *installed : std::nullopt);
        setToolTip(text_.tooltip);
        updateGeometry();
        // The badge is in no layout, so nobody else applies the new size hint; without this call
        // it would keep the width of the former text.
        adjustSize();
        update();
    }

    ProviderContainer& container_;
    QString required_;
    CatalogVersionBadgeText text_;
};

// Works out the badge's content from its two arguments alone, apart from the widget that paints
// it.
CatalogVersionBadgeText catalogVersionBadgeText(const QString& required, const std::optional<QString>& installed) {
    CatalogVersionBadgeText text;
    const QString base = normalizeBaseVersion(required);
    // A requirement from which no base version can be taken is shown as it was written.
    text.shown = base.isEmpty() ? required : base;
    // The comparison has three results: match, mismatch and unknown. Only a definite false colours
    // the badge as a warning, so an unknown installed version does not.
    text.mismatch = gameVersionMatchesInstalled(required, installed) == std::optional<bool>(false);
    text.tooltip = QStringLiteral("Game version required: ") + required;
    // The second line is added only when there is a version to name.
    if (installed && !installed->isEmpty()) text.tooltip += QStringLiteral("\nYour game: ") + *installed;
    return text;
}

// buildParts() has to run before bind(), which writes into the widgets it makes. The lease on the
// forum details is held as a member for the card's lifetime.
CatalogModCard::CatalogModCard(ProviderContainer& container, CatalogMod mod, CatalogOpenUrl openUrl, bool isSelected,
                               std::optional<VersionCheckComparison> updateCheck, bool builtInBrowserAvailable,
                               QWidget* parent)
    : QFrame(parent), container_(container), isSelected_(isSelected), builtInBrowserAvailable_(builtInBrowserAvailable),
      postsLease_(container.notifier(forumDetailsByTopicId).lease()) {
    setObjectName(QStringLiteral("catalogModCard"));
    setProperty("catalogCard", true);
    buildParts();
    bind(std::move(mod), std::move(openUrl), std::move(updateCheck));

    // The callback builds the preview when the hover asks for it, so it shows the entry bound at
    // that time and costs nothing while the card is made.
    MovingTooltip::FramedOptions hover;
    hover.showDelay = std::chrono::milliseconds(400);
    hover.container = &container_;
    MovingTooltip::framed(
        this, [this] { return buildPreview(); }, hover);
}

// Every part an entry may show, made once; binding fills them in and hides those it has none for.
void CatalogModCard::buildParts() {
    // The fixed icons and texts below take their colour here, once. The icons in the stats row are
    // different: bindStats() draws them again at each binding.
    const QColor onSurface = catalogTheme(container_, this).colorScheme.onSurface;
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(cardPadding, cardPadding, cardPadding + 4, cardPadding);
    layout->setSpacing(16);
    // Starts with an empty mod as a placeholder; bind() hands over the real one through setMod().
    image_ = new ModImage(container_, CatalogMod{}, cardImageSize, this);
    image_->setFixedWidth(cardImageSize);
    image_->setMaximumHeight(cardImageSize);
    layout->addWidget(image_, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    layout->addLayout(column, 1);

    name_ = new TextHalyx(QString(), this);
    name_->setObjectName(QStringLiteral("catalogCardName"));
    name_->setFont(cardFont(font(), 14, true));
    name_->setMaxLines(1);
    name_->setOverflow(Qt::ElideRight);
    column->addWidget(name_);
    authors_ = new TextHalyx(QString(), this);
    authors_->setFont(cardFont(font(), 10, false, true));
    authors_->setMaxLines(1);
    authors_->setOverflow(Qt::ElideRight);
    column->addWidget(authors_);
    // Icon and text share this one widget, so a single setVisible() in bind() removes the whole
    // line and its space.
    partLine_ = new QWidget(this);
    auto* line = new QHBoxLayout(partLine_);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    line->addWidget(cardIcon(QStringLiteral("layers"), cardAlpha(onSurface, 0.6), 11, partLine_));
    part_ = new TextHalyx(QString(), partLine_);
    part_->setFont(cardFont(font(), 10, false, true));
    part_->setMaxLines(1);
    line->addWidget(part_, 1);
    column->addWidget(partLine_);

    auto* descriptionLine = new QHBoxLayout;
    descriptionLine->setContentsMargins(0, 4, 0, 0);
    descriptionLine->setSpacing(4);
    QColor sparkle = onSurface;
    // setAlpha() sets an absolute value out of 255, unlike cardAlpha(), which scales: 120 is about
    // 0.47, and the 150 used for the description about 0.59.
    sparkle.setAlpha(120);
    sparkle_ = cardIcon(QStringLiteral("sparkle"), sparkle, 12, this);
    descriptionLine->addWidget(sparkle_, 0, Qt::AlignTop);
    description_ = new TextHalyx(QString(), this);
    description_->setObjectName(QStringLiteral("catalogCardDescription"));
    QColor dim = onSurface;
    dim.setAlpha(150);
    description_->setTextColor(dim);
    description_->setMaxLines(2);
    description_->setOverflow(Qt::ElideRight);
    descriptionLine->addWidget(description_, 1);
    column->addLayout(descriptionLine);
    // Takes up the spare height, which keeps stats and tags at the card's lower edge however short
    // the texts above are.
    column->addStretch(1);

    // Kept as a member because bind() changes its right margin to leave room for the corner.
    bottom_ = new QVBoxLayout;
    bottom_->setSpacing(2);
    stats_ = buildStatsRow();
    bottom_->addWidget(stats_);
    tagsRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(tagsRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(cardIcon(QStringLiteral("tag"), cardAlpha(onSurface, 0.5), 12, tagsRow_));
    tags_ = new TextHalyx(QString(), tagsRow_);
    tags_->setObjectName(QStringLiteral("catalogCardTags"));
    tags_->setFont(cardFont(font(), 11));
    tags_->setTextColor(cardAlpha(onSurface, 0.6));
    tags_->setMaxLines(1);
    tags_->setOverflow(Qt::ElideRight);
    row->addWidget(tags_, 1);
    bottom_->addWidget(tagsRow_);
    column->addLayout(bottom_);

    // These three are children of the card but are added to no layout, so they may lie over the
    // other parts. placeOverlays() gives them their place.
    badge_ = new CatalogVersionBadge(container_, this);
    statusBar_ = new QWidget(this);
    statusBar_->setObjectName(QStringLiteral("catalogCardStatusBar"));
    bottomRight_ = new QWidget(this);
    auto* corner = new QHBoxLayout(bottomRight_);
    corner->setContentsMargins(0, 0, 0, 0);
    corner->setSpacing(8);
}

// Serves the first entry and any later one, so each part has to be set or hidden here; a part left
// out would still show the former entry. The members are stored first because the helpers called
// below read them and not the parameters.
void CatalogModCard::bind(CatalogMod mod, CatalogOpenUrl openUrl, std::optional<VersionCheckComparison> updateCheck) {
    mod_ = std::move(mod);
    openUrl_ = std::move(openUrl);
    updateCheck_ = std::move(updateCheck);
    const HalyxThemeData& theme = catalogTheme(container_, this);

    // Cleared first, so that a former entry's muted state cannot carry over. It stays false
    // without an installed mod, without an update check or while the metadata has no value. It
    // must be settled before the strip's colour and the corner, which depend on it.
    updateMuted_ = false;
    if (mod_.installedMod) {
        const auto& metadata = container_.read(ModState::modsMetadata);
        if (const ModsMetadata* loaded = metadata.valueOrNull(); loaded && updateCheck_) {
            const std::optional<ModMetadata> merged = loaded->getMergedModMetadata(mod_.installedMod->id());
            // Muting is asked for the remote version at hand, not for the mod in general.
            updateMuted_ = merged && merged->isUpdateHidden(updateCheck_->remoteVersionString().value_or(QString()));
        }
    }

    image_->setMod(mod_);
    name_->setText(mod_.entry.name.isEmpty() ? QStringLiteral("???") : mod_.entry.name);
    authors_->setText(mod_.authors);
    authors_->setVisible(!mod_.authors.isEmpty());
    // Without a thread title the old text stays in the label, which does not show because the
    // whole line is hidden below.
    if (mod_.partOfThreadTitle) {
        part_->setText(appText("catalog.card.partOf"_msg).arg(*mod_.partOfThreadTitle));
        part_->setToolTip(appText("catalog.card.partOfTip"_msg).arg(*mod_.partOfThreadTitle));
    }
    partLine_->setVisible(mod_.partOfThreadTitle.has_value());

    const AiSummaryMode mode = container_.read(effectiveCatalogAiSummaryModeProvider);
    const std::optional<ResolvedSummary> summary = resolveSummaryText(mod_, AiTextLength::sentence, mode);
    QStringList lines;
    // Keeps the first two lines that are not blank: from A, a blank line, B and C the card shows A
    // and B. The label's own limit of two lines still applies when A alone wraps.
    for (const QString& line : (summary ? summary->text : appText("catalog.card.noDescription"_msg)).split('\n')) {
        if (!line.trimmed().isEmpty()) lines.append(line);
        if (lines.size() == 2) break;
    }
    // The sparkle marks a description whose text came from the AI summary; the fallback text has
    // no summary and so no sparkle.
    sparkle_->setVisible(summary && summary->source == ModSummarySource::ai);
    // Italics set the "no description" fallback apart from a real summary.
    description_->setFont(cardFont(font(), 11, false, !summary));
    description_->setText(lines.join('\n'));

    const bool hasMutedBell = mod_.installedMod && updateMuted_;
    // Reserves width for the corner, which the layout knows nothing about; stats and tags would
    // otherwise run underneath it. The muted bell beside the button takes 28 pixels more: 108
    // instead of 80.
    bottom_->setContentsMargins(0, 0, hasMutedBell ? 108 : 80, 0);
    bindStats();
    const QString tags = catalogTagsText(mod_.entry);
    tags_->setText(tags);
    tagsRow_->setVisible(!tags.isEmpty());

    // versionBadge() repeats this condition, and placeOverlays() relies on it; keep the two the
    // same.
    const bool hasBadge = mod_.entry.gameVersionReq && !mod_.entry.gameVersionReq->isEmpty();
    if (hasBadge) badge_->setRequired(*mod_.entry.gameVersionReq);
    badge_->setVisible(hasBadge);
    if (mod_.installedMod) {
        // The first match wins: an unmuted update goes before enabled, and enabled before
        // disabled. An enabled mod whose update is muted therefore gets the success colour.
        if (updateCheck_ && updateCheck_->hasUpdate() && !updateMuted_) {
            statusBarColor_ = theme.colorScheme.primary;
        } else if (mod_.installedMod->isEnabledInGame()) {
            statusBarColor_ = cardAlpha(theme.extension.success, 0.7);
        } else {
            statusBarColor_ = cardAlpha(theme.extension.neutral, 0.5);
        }
        // Painted by the card, so the bar needs no style sheet of its own.
        statusBar_->setToolTip(mod_.installedMod->isEnabledInGame() ? appText("catalog.card.enabled"_msg)
                                                                    : appText("catalog.card.installedDisabled"_msg));
    }
    statusBar_->setVisible(mod_.installedMod.has_value());
    // The corner is filled before placeOverlays(), which measures it to find its position.
    bindCorner();
    placeOverlays();
    // Asks for a repaint, since the strip's colour is drawn in paintEvent() and not by a child
    // widget.
    update();
}

// The bell and the button hold the entry's state at their making: they are made for each entry.
void CatalogModCard::bindCorner() {
    // The cast gives both elements one type, as the list requires. Either pointer may be null:
    // both at the first binding, the bell also for an entry without one.
    for (QWidget* old : {bell_, static_cast<QWidget*>(button_)}) {
        if (!old) continue;
        // The old button may be the one whose click led here: it goes once the click is over.
        old->hide();
        // deleteLater() leaves the old widget alive until control is back in the event loop.
        // Taking it out of the layout now keeps it from counting when the corner is measured.
        bottomRight_->layout()->removeWidget(old);
        old->deleteLater();
    }
    // Must be cleared, because no new bell may follow; the next binding would otherwise handle a
    // widget that is already deleted.
    bell_ = nullptr;
    if (mod_.installedMod) {
        const std::optional<QString> remote = updateCheck_ ? updateCheck_->remoteVersionString() : std::nullopt;
        bell_ = buildMutedUpdatesIcon(container_, mod_.installedMod->id(), remote, bottomRight_);
        // No bell is made for some installed mods, in which case the corner holds the button
        // alone.
        if (bell_) bottomRight_->layout()->addWidget(bell_);
    }
    button_ = new CatalogDownloadButton(container_, mod_.entry, mod_.installedMod, updateCheck_, openUrl_, mod_.llmMod,
                                        updateMuted_, bottomRight_);
    bottomRight_->layout()->addWidget(button_);
}

// Gives a post only when the entry's forum address yields a topic id, details are at hand for it
// and they are more than a placeholder. A returned value thus proves that the id can be extracted,
// which previewMod() and openDetailsDialog() count on.
std::optional<ForumModDetails> CatalogModCard::forumPost() const {
    const std::optional<qint64> topicId = extractForumTopicId(mod_.entry.getUrls().value(ModUrlType::Forum));
    if (!topicId) return std::nullopt;
    std::optional<ForumModDetails> details = forumDetailsForTopic(container_.read(forumDetailsByTopicId), *topicId);
    if (!details || details->isPlaceholderDetail) return std::nullopt;
    return details;
}

// Without a forum post the bound mod serves as it is. With one, the mod is gathered anew, so that
// the preview includes what the post adds since the card was bound.
CatalogMod CatalogModCard::previewMod() const {
    const std::optional<ForumModDetails> details = forumPost();
    if (!details) return mod_;
    const ForumIndexByTopicId& index = container_.read(forumDataByTopicId);
    // Dereferenced without a test, because forumPost() has already found an id in this same
    // address.
    const auto found = index.constFind(*extractForumTopicId(mod_.entry.getUrls().value(ModUrlType::Forum)));
    // The index may lack a thread whose details are known; the mod is then gathered without an
    // index entry.
    return gatherCatalogMod(found != index.cend() ? std::optional(*found) : std::nullopt, mod_.installedMod, mod_.entry,
                            details);
}

// Decides for hover and click alike whether there is more to show than the card does. The download
// choice is resolved last, so it is skipped as soon as anything else is enough.
bool CatalogModCard::hasPreview() const {
    const ModRepoEntry& entry = mod_.entry;
    if (forumPost() || mod_.topicUrl) return true;
    if ((entry.description && !entry.description->isEmpty()) || (entry.summary && !entry.summary->isEmpty()))
        return true;
    if (entry.images && !entry.images->isEmpty()) return true;
    return !resolveCatalogDownload(entry, mod_.installedMod, updateCheck_, mod_.llmMod, updateMuted_)
                .candidates.isEmpty();
}

// Returns null when there is nothing to add. Otherwise the widget is made without passing a
// parent, and the caller receives it.
QWidget* CatalogModCard::buildPreview() const {
    if (!hasPreview()) return nullptr;
    auto* summary = new CatalogModSummary(container_, previewMod(), ModSummaryConfig::cardPreview());
    summary->setObjectName(QStringLiteral("catalogCardPreview"));
    summary->setMaximumWidth(500);
    return summary;
}

// The row must already have its layout, as the segment adds itself to it.
CatalogModCard::StatsSegment CatalogModCard::buildStatsSegment(QWidget* row, const QString& icon) {
    StatsSegment segment;
    segment.part = new QWidget(row);
    auto* line = new QHBoxLayout(segment.part);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    segment.icon = new QLabel(segment.part);
    segment.icon->setFixedSize(12, 12);
    // The icon's name travels with the label, so that bindStats() can draw the pixmap later in the
    // colour the value calls for.
    segment.icon->setProperty("catalogIcon", icon);
    line->addWidget(segment.icon);
    // The invalid colour is only a placeholder; bindStats() sets the real one before it fills the
    // text.
    segment.text = cardText(QString(), cardFont(font(), 11), QColor(), segment.part);
    line->addWidget(segment.text);
    row->layout()->addWidget(segment.part);
    return segment;
}

QWidget* CatalogModCard::buildStatsRow() {
    const QColor onSurface = catalogTheme(container_, this).colorScheme.onSurface;
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("catalogCardStats"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    views_ = buildStatsSegment(row, QStringLiteral("eye"));
    replies_ = buildStatsSegment(row, QStringLiteral("chat-bubble"));
    age_ = buildStatsSegment(row, QStringLiteral("clock"));
    age_.text->setObjectName(QStringLiteral("catalogCardAge"));
    // Makes the small icon buttons alike. It captures by reference, which is fine because it is
    // called only within this method.
    const auto action = [&](const QString& icon) {
        auto* button = new QToolButton(row);
        button->setAutoRaise(true);
        button->setIcon(halyxIcon(icon, cardAlpha(onSurface, 0.6), 12));
        button->setIconSize(QSize(12, 12));
        button->setFixedSize(18, 18);
        layout->addWidget(button);
        return button;
    };
    // The addresses are read at the click: the card may show another entry by then.
    sourceCode_ = action(QStringLiteral("code"));
    connect(sourceCode_, &QToolButton::clicked, this, [this] {
        if (mod_.sourceCodeUrl) openWebAddress(this, *mod_.sourceCodeUrl, QString());
    });
    license_ = action(QStringLiteral("balance"));
    connect(license_, &QToolButton::clicked, this, [this] {
        if (!mod_.license) return;
        // A license without a web address makes the click do nothing; its text is then in the
        // tooltip that bindStats() sets.
        if (const std::optional<QString> address = mod_.licenseUrl()) openWebAddress(this, *address, QString());
    });
    layout->addStretch(1);
    return row;
}

void CatalogModCard::bindStats() {
    const QColor onSurface = catalogTheme(container_, this).colorScheme.onSurface;
    // Shows or hides one segment. Without a text it returns right after hiding, so the old icon
    // and text stay behind unseen until a later entry fills them.
    const auto show = [&](StatsSegment& segment, const std::optional<QString>& text, const QString& tooltip,
                          double opacity) {
        segment.part->setVisible(text.has_value());
        if (!text) return;
        const QColor color = cardAlpha(onSurface, opacity);
        // Drawn again at each binding because the opacity can differ from entry to entry, as it
        // does for the age.
        segment.icon->setPixmap(halyxIconPixmap(segment.icon->property("catalogIcon").toString(), color, 12,
                                                segment.icon->devicePixelRatioF()));
        segment.text->setText(*text);
        QPalette palette = segment.text->palette();
        palette.setColor(QPalette::WindowText, color);
        segment.text->setPalette(palette);
        segment.part->setToolTip(tooltip);
    };
    // The row shows the compact number and the tooltip the full one. What counts is whether a
    // value is present, not its size, so a count of zero is shown too.
    show(views_, mod_.views ? std::optional(compactNumberText(*mod_.views)) : std::nullopt,
         mod_.views ? appText("catalog.card.views"_msg).arg(decimalNumberText(*mod_.views)) : QString(), 0.6);
    show(replies_, mod_.replies ? std::optional(compactNumberText(*mod_.replies)) : std::nullopt,
         mod_.replies ? appText("catalog.card.replies"_msg).arg(decimalNumberText(*mod_.replies)) : QString(), 0.6);
    if (mod_.lastPostDate) {
        // An old last post is dimmed to 0.35, where the other figures have 0.6.
        show(age_, catalogCompactAge(*mod_.lastPostDate),
             appText("catalog.card.lastPost"_msg).arg(dateTextBySkeleton(*mod_.lastPostDate, QStringLiteral("yMMMMd"))),
             catalogAgeIsOld(*mod_.lastPostDate) ? 0.35 : 0.6);
    } else {
        show(age_, std::nullopt, QString(), 0.6);
    }
    sourceCode_->setVisible(mod_.sourceCodeUrl.has_value());
    if (mod_.sourceCodeUrl) {
        sourceCode_->setToolTip(appText("catalog.card.sourceCode"_msg).arg(sourceCodeHostName(*mod_.sourceCodeUrl)) +
                                QLatin1Char('\n') + appText("catalog.card.clickToOpen"_msg));
    }
    license_->setVisible(mod_.license.has_value());
    if (mod_.license) {
        const std::optional<QString> address = mod_.licenseUrl();
        // With an address the tooltip names it and says that a click opens it. Without one it has
        // to carry the license itself, since the click has nothing to open.
        license_->setToolTip(address
                                 ? *address + QLatin1Char('\n') + appText("catalog.card.clickToOpen"_msg)
                                 : catalogLicenseTooltip(*mod_.license, appText("catalog.card.readFullLicense"_msg)));
    }
    // Hides the row when none of its five parts has a value, so that it takes no height. A part
    // added to the row has to be added here as well.
    stats_->setVisible(mod_.views || mod_.replies || mod_.lastPostDate || mod_.sourceCodeUrl || mod_.license);
}

QString CatalogModCard::nameText() const { return name_->text(); }

QString CatalogModCard::tagsText() const { return catalogTagsText(mod_.entry).isEmpty() ? QString() : tags_->text(); }

// The label exists for every entry, so its pointer alone tells nothing. Like versionBadge() and
// statusBar(), this returns null when the bound entry does not use the part, and it asks the entry
// rather than the widget's visibility.
QLabel* CatalogModCard::ageLabel() const { return mod_.lastPostDate ? age_.text : nullptr; }

QWidget* CatalogModCard::versionBadge() const {
    return mod_.entry.gameVersionReq && !mod_.entry.gameVersionReq->isEmpty() ? badge_ : nullptr;
}

// Also the test that placeOverlays() and paintEvent() use to tell whether the strip is there.
QWidget* CatalogModCard::statusBar() const { return mod_.installedMod ? statusBar_ : nullptr; }

// Sizes and places the parts outside the layouts, and raises them above the widgets the layouts
// manage.
void CatalogModCard::placeOverlays() {
    if (versionBadge()) {
        badge_->adjustSize();
        badge_->move(8, 4);
        badge_->raise();
    }
    if (statusBar()) {
        // This widget only carries the tooltip; paintEvent() draws the visible strip over the same
        // 4 pixels, so the two widths belong together.
        statusBar_->setGeometry(0, 0, 4, height());
        statusBar_->raise();
    }
    if (bottomRight_) {
        bottomRight_->adjustSize();
        // Measured from the lower right: a card of 400 by 120 with a corner of 70 by 30 puts it at
        // x = 400 - 12 - 70 = 318 and y = 120 - 12 - 30 = 78.
        bottomRight_->move(width() - cardPadding - bottomRight_->width(),
                           height() - cardPadding - bottomRight_->height());
        bottomRight_->raise();
    }
}

// No layout moves the overlays, so each change of size has to place them again.
void CatalogModCard::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    placeOverlays();
}

void CatalogModCard::paintEvent(QPaintEvent*) {
    const HalyxThemeData& theme = catalogTheme(container_, this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = theme.cardColor;
    // A factor of 112 raises the brightness by 12 percent, which sets the selected card apart.
    if (isSelected_) fill = fill.lighter(112);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    // The clip holds for everything drawn after it, so the square status strip follows the card's
    // rounded left corners.
    painter.setClipPath(shape);
    painter.fillPath(shape, fill);
    // The border is filled as a ring: stroking a translucent pen is slow in the raster engine.
    QPainterPath ring = shape;
    ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
    // With the odd-even rule the area inside both outlines counts twice and stays empty, which
    // leaves a ring one pixel wide. The inner radius of 7 is the outer 8 less that pixel.
    ring.setFillRule(Qt::OddEvenFill);
    painter.fillPath(ring, cardAlpha(theme.colorScheme.surface, 0.5));
    // Drawn last, so that it covers the border on the left side.
    if (statusBar()) painter.fillRect(QRect(0, 0, 4, height()), statusBarColor_);
}

// Built afresh for each opening from the entry bound at that time. Sections without entries leave
// out their header and divider too.
ContextMenu CatalogModCard::contextMenu() {
    const QColor iconColor = catalogTheme(container_, this).colorScheme.onSurface;
    const auto icon = [&](const char* name) { return halyxIcon(QString::fromLatin1(name), iconColor, 16); };
    ContextMenu menu;
    const auto addItem = [&](const QString& label, QIcon itemIcon, std::function<void()> onSelected) {
        menu.entries.append(std::make_shared<MenuItem>(label, std::move(onSelected), std::move(itemIcon)));
    };
    // The card can be gone before an item is chosen. Callbacks that use its members or methods
    // test this pointer first.
    QPointer<CatalogModCard> self(this);
    const CatalogDownloadChoice choice =
        resolveCatalogDownload(mod_.entry, mod_.installedMod, updateCheck_, mod_.llmMod, updateMuted_);
    if (!choice.candidates.isEmpty()) {
        menu.entries.append(std::make_shared<MenuHeader>(appText("catalog.menu.downloads"_msg)));
        for (const DownloadCandidate& candidate : choice.candidates) {
            // The host follows the label only when it is known and not empty.
            const QString label = candidate.host && !candidate.host->isEmpty()
                                      ? candidate.label + QStringLiteral("  ·  ") + *candidate.host
                                      : candidate.label;
            auto item = std::make_shared<MenuItem>(label, [self, candidate] {
                if (!self) return;
                executeDownloadCandidate(self, self->container_, candidate, self->openUrl_, self->mod_.entry.name,
                                         DownloadSourceHint::fromModRepoEntry(self->mod_.entry), false);
            });
            // Captured on its own, so that drawing the item's icon does not depend on the card
            // still being there.
            ProviderContainer* container = &container_;
            item->leading = [container, candidate]() {
                return downloadCandidateIconWidget(*container, candidate, nullptr);
            };
            menu.entries.append(item);
        }
        // Without a primary candidate the first one is taken; the list is known not to be empty at
        // this point.
        const QString best = choice.primary ? choice.primary->url : choice.candidates.first().url;
        addItem(appText("catalog.menu.copyDownloadLink"_msg), icon("link"), [self, best] {
            // Copying needs no card, so it happens in either case; only the message needs one to
            // appear on.
            QApplication::clipboard()->setText(best);
            if (self) showSnackBar(self, appText("catalog.menu.downloadLinkCopied"_msg), SnackBarType::info);
        });
        menu.entries.append(std::make_shared<MenuDivider>());
    }
    if (const std::optional<QString> website = mod_.entry.getBestWebsiteUrl(); website && !website->isEmpty()) {
        menu.entries.append(std::make_shared<MenuHeader>(appText("catalog.menu.open"_msg)));
        addItem(appText("catalog.menu.openInBrowser"_msg), icon("globe"),
                [self, address = *website] { openWebAddress(self, address, QString()); });
        if (builtInBrowserAvailable_) {
            addItem(appText("catalog.menu.openBuiltIn"_msg), icon("web-page"), [self, address = *website] {
                if (self && self->openUrl_) self->openUrl_(address);
            });
        }
        menu.entries.append(std::make_shared<MenuDivider>());
    }
    if (mod_.installedMod) {
        menu.entries.append(std::make_shared<MenuHeader>(appText("catalog.menu.installedMod"_msg)));
        // The state at opening decides label, icon and action together, so the item does what its
        // label says even if the state changes while the menu is open.
        const bool enabled = mod_.installedMod->isEnabledInGame();
        addItem(enabled ? appText("catalog.menu.disable"_msg) : appText("catalog.menu.enable"_msg),
                icon(enabled ? "eye-off" : "eye"), [self, enabled] {
                    if (self) self->setModEnabled(!enabled);
                });
        menu.entries.append(std::make_shared<MenuDivider>());
    }
    const QMap<ModUrlType, QString> urls = mod_.entry.getUrls();
    // Collected apart from the menu, because the header and divider are wanted only if at least
    // one link turns up.
    ContextMenuEntries links;
    const auto addLink = [&](const QString& label, QIcon linkIcon, std::function<void()> onSelected) {
        links.append(std::make_shared<MenuItem>(label, std::move(onSelected), std::move(linkIcon)));
    };
    // value() returns an empty string for a missing key, so one test covers both an absent and an
    // empty address.
    if (const QString forum = urls.value(ModUrlType::Forum); !forum.isEmpty())
        addLink(appText("catalog.menu.openForum"_msg), icon("globe"),
                [self, forum] { openWebAddress(self, forum, {}); });
    if (const QString discord = urls.value(ModUrlType::Discord); !discord.isEmpty()) {
        addLink(appText("catalog.menu.openDiscord"_msg), icon("chat-bubble"), [self, discord] {
            QString app = discord;
            // Swaps the web scheme for the one the Discord app registers, so that the app opens
            // instead of the browser. The check below looks at the address as it was before the
            // swap.
            app.replace(QStringLiteral("https://"), QStringLiteral("discord://"));
            app.replace(QStringLiteral("http://"), QStringLiteral("discord://"));
            // Only a link that was a web address may become a Discord one.
            if (isOpenableWebAddress(discord)) Platform::instance().openWithDefaultHandler(app);
        });
        addLink(appText("catalog.menu.copyDiscord"_msg), icon("link"), [self, discord] {
            QApplication::clipboard()->setText(discord);
            if (self) showSnackBar(self, appText("catalog.menu.discordCopied"_msg), SnackBarType::info);
        });
    }
    if (const QString nexus = urls.value(ModUrlType::NexusMods); !nexus.isEmpty())
        addLink(appText("catalog.menu.openNexus"_msg), icon("apps"),
                [self, nexus] { openWebAddress(self, nexus, {}); });
    if (!links.isEmpty()) {
        menu.entries.append(std::make_shared<MenuHeader>(appText("catalog.menu.links"_msg)));
        menu.entries.append(links);
        menu.entries.append(std::make_shared<MenuDivider>());
    }
    // Added without a condition, so the menu has at least this entry for any mod.
    addItem(appText("catalog.menu.debugInfo"_msg), icon("bug"), [self] {
        if (self) self->showDebugDialog();
    });
    return menu;
}

void CatalogModCard::contextMenuEvent(QContextMenuEvent* event) {
    ContextMenu menu = contextMenu();
    // The event's position is relative to the card, while the menu expects window coordinates.
    menu.position = QPointF(mapTo(window(), event->pos()));
    openContextMenu(this, std::move(menu), {}, &container_);
    event->accept();
}

// Disabling passes no variant to the manager, and enabling passes the highest version. A mod
// without any variant cannot be enabled, so the method returns early.
void CatalogModCard::setModEnabled(bool enable) {
    if (!mod_.installedMod) return;
    const Mod mod = *mod_.installedMod;
    std::optional<ModVariant> variant;
    if (enable) {
        variant = mod.findHighestVersion();
        if (!variant) return;
    }
    // The lambda captures nothing on purpose. Parameters are copied into the coroutine's frame,
    // while captures would live in the lambda object, which is gone at the end of this statement
    // although the coroutine may still be suspended. The card is not used inside, so it may
    // disappear in the meantime.
    [](ProviderContainer* container, Mod mod, std::optional<ModVariant> variant) -> QCoro::Task<> {
        try {
            auto task = container->notifier(modManager).changeActiveModVariant(mod, variant);
            co_await task;
        } catch (...) {
            // Nobody awaits the returned task, so a failure has to be caught and logged here or it
            // would go unnoticed.
            Fimber::e(QStringLiteral("Couldn't change ") + mod.id(), std::current_exception());
        }
    }(&container_, mod, variant);
}

void CatalogModCard::showDebugDialog() {
    QStringList blocks;
    // Skips empty values, so no heading appears without content; an entry without candidates
    // simply lacks that block.
    const auto add = [&blocks](const QString& label, const QString& value) {
        if (!value.isEmpty()) blocks.append(QStringLiteral("=== ") + label + QStringLiteral(" ===\n") + value);
    };
    add(QStringLiteral("Catalog mod"), mod_.entry.toString());
    if (mod_.llmMod) add(QStringLiteral("LLM mod (this card)"), mod_.llmMod->toString());
    QStringList candidates;
    for (const DownloadCandidate& candidate :
         resolveCatalogDownload(mod_.entry, mod_.installedMod, updateCheck_, mod_.llmMod, updateMuted_).candidates)
        candidates.append(candidate.toString());
    add(QStringLiteral("Resolved download candidates"), candidates.join(QStringLiteral("\n\n")));
    auto* dialog = new QDialog(this);
    // open() returns at once instead of waiting, so the dialog must live on the heap and delete
    // itself when it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(mod_.entry.name);
    auto* layout = new QVBoxLayout(dialog);
    auto* text = new QPlainTextEdit(blocks.join(QStringLiteral("\n\n")), dialog);
    text->setReadOnly(true);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(dialog);
    // The reject role makes a click emit rejected(), which the connection below turns into closing
    // the dialog.
    buttons->addButton(appText("catalog.menu.close"_msg), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->resize(640, 480);
    dialog->open();
}

// Accepting the left press makes the card the receiver of the matching release. An ignored press
// would pass to the parent, and the release would go there.
void CatalogModCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void CatalogModCard::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the card is no click, so the user can still back out by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        // A card with nothing more to show ignores clicks.
        if (hasPreview()) openDetailsDialog();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

// An entry with a loaded forum post opens the post itself; any other opens the general details of
// the bound mod.
void CatalogModCard::openDetailsDialog() {
    if (const std::optional<ForumModDetails> details = forumPost()) {
        // The thread's index entry as it is at the moment of the click.
        const ForumIndexByTopicId& index = container_.read(forumDataByTopicId);
        // The id is certain to exist here, as forumPost() returned details for it.
        const qint64 topicId = *extractForumTopicId(mod_.entry.getUrls().value(ModUrlType::Forum));
        const auto found = index.constFind(topicId);
        showForumPostDialog(this, container_, builtInBrowserAvailable_, *details,
                            found != index.cend() ? std::optional(*found) : std::nullopt, openUrl_, mod_.entry);
        return;
    }
    showCatalogModDetailsDialog(this, container_, builtInBrowserAvailable_, mod_, openUrl_);
}

#include "moc_catalog_mod_card.cpp"
