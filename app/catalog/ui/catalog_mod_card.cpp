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

constexpr int cardPadding = 12;
constexpr int cardImageSize = 60;

QColor cardAlpha(QColor color, double opacity) {
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

QLabel* cardIcon(const QString& name, const QColor& color, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(halyxIconPixmap(name, color, size, label->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

QLabel* cardText(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QFont cardFont(const QFont& base, int pixels, bool bold = false, bool italic = false) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// The badge with the "S" square and the required base version.
class CatalogVersionBadge final : public QWidget {
public:
    CatalogVersionBadge(ProviderContainer& container, QString required, QWidget* parent)
        : QWidget(parent), container_(container), required_(std::move(required)) {
        setObjectName(QStringLiteral("catalogVersionBadge"));
        container.listen(
            GameFolderChain::starsectorVersion, this,
            [this](const AsyncValue<std::optional<QString>>& version) {
                const std::optional<QString>* installed = version.valueOrNull();
                refresh(installed ? *installed : std::nullopt);
            },
            true);
    }
    const CatalogVersionBadgeText& text() const { return text_; }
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
        const QRect square(4, (height() - 14) / 2, 14, 14);
        // The square's outline as thin filled rects: a translucent stroke is slow to draw.
        const QColor outline = cardAlpha(theme.colorScheme.onSurface, 0.6);
        painter.fillRect(QRect(square.left(), square.top(), square.width(), 1), outline);
        painter.fillRect(QRect(square.left(), square.bottom(), square.width(), 1), outline);
        painter.fillRect(QRect(square.left(), square.top() + 1, 1, square.height() - 2), outline);
        painter.fillRect(QRect(square.right(), square.top() + 1, 1, square.height() - 2), outline);
        QFont letter = cardFont(font(), 11, true);
        letter.setFamily(QStringLiteral("Orbitron"));
        letter.setWeight(QFont::Black);
        painter.setFont(letter);
        painter.setPen(theme.colorScheme.onSurface);
        painter.drawText(square, Qt::AlignCenter, QStringLiteral("S"));
        painter.setFont(cardFont(font(), 11, true));
        painter.drawText(QRect(square.right() + 7, 0, width() - square.right() - 7, height()),
                         Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(text_.shown, Qt::ElideRight, width() - square.right() - 7));
    }

private:
    void refresh(const std::optional<QString>& installed) {
        text_ = catalogVersionBadgeText(required_, installed);
        setToolTip(text_.tooltip);
        updateGeometry();
        adjustSize();
        update();
    }

    ProviderContainer& container_;
    QString required_;
    CatalogVersionBadgeText text_;
};

}  // namespace

CatalogVersionBadgeText catalogVersionBadgeText(const QString& required, const std::optional<QString>& installed) {
    CatalogVersionBadgeText text;
    const QString base = normalizeBaseVersion(required);
    text.shown = base.isEmpty() ? required : base;
    text.mismatch = gameVersionMatchesInstalled(required, installed) == std::optional<bool>(false);
    text.tooltip = QStringLiteral("Game version required: ") + required;
    if (installed && !installed->isEmpty()) text.tooltip += QStringLiteral("\nYour game: ") + *installed;
    return text;
}

CatalogModCard::CatalogModCard(ProviderContainer& container, CatalogMod mod, CatalogOpenUrl openUrl, bool isSelected,
                               std::optional<VersionCheckComparison> updateCheck, bool builtInBrowserAvailable,
                               QWidget* parent)
    : QFrame(parent), container_(container), mod_(std::move(mod)), openUrl_(std::move(openUrl)),
      isSelected_(isSelected), updateCheck_(std::move(updateCheck)), builtInBrowserAvailable_(builtInBrowserAvailable),
      postsLease_(container.notifier(forumDetailsByTopicId).lease()) {
    setObjectName(QStringLiteral("catalogModCard"));
    setProperty("catalogCard", true);
    const HalyxThemeData& theme = catalogTheme(container_, this);
    const QColor onSurface = theme.colorScheme.onSurface;

    if (mod_.installedMod) {
        const auto& metadata = container_.read(ModState::modsMetadata);
        if (const ModsMetadata* loaded = metadata.valueOrNull(); loaded && updateCheck_) {
            const std::optional<ModMetadata> merged = loaded->getMergedModMetadata(mod_.installedMod->id());
            updateMuted_ = merged && merged->isUpdateHidden(updateCheck_->remoteVersionString().value_or(QString()));
        }
    }

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(cardPadding, cardPadding, cardPadding + 4, cardPadding);
    layout->setSpacing(16);
    auto* image = new ModImage(container_, mod_, cardImageSize, this);
    image->setFixedWidth(cardImageSize);
    image->setMaximumHeight(cardImageSize);
    layout->addWidget(image, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    layout->addLayout(column, 1);

    name_ = new TextHalyx(mod_.entry.name.isEmpty() ? QStringLiteral("???") : mod_.entry.name, this);
    name_->setObjectName(QStringLiteral("catalogCardName"));
    name_->setFont(cardFont(font(), 14, true));
    name_->setMaxLines(1);
    name_->setOverflow(Qt::ElideRight);
    column->addWidget(name_);
    if (!mod_.authors.isEmpty()) {
        auto* authors = new TextHalyx(mod_.authors, this);
        authors->setFont(cardFont(font(), 10, false, true));
        authors->setMaxLines(1);
        authors->setOverflow(Qt::ElideRight);
        column->addWidget(authors);
    }
    if (mod_.partOfThreadTitle) {
        auto* line = new QHBoxLayout;
        line->setSpacing(4);
        line->addWidget(cardIcon(QStringLiteral("layers"), cardAlpha(onSurface, 0.6), 11, this));
        auto* part = new TextHalyx(appText("catalog.card.partOf"_msg).arg(*mod_.partOfThreadTitle), this);
        part->setFont(cardFont(font(), 10, false, true));
        part->setMaxLines(1);
        part->setToolTip(appText("catalog.card.partOfTip"_msg).arg(*mod_.partOfThreadTitle));
        line->addWidget(part, 1);
        column->addLayout(line);
    }

    const AiSummaryMode mode = container_.read(effectiveCatalogAiSummaryModeProvider);
    const std::optional<ResolvedSummary> summary = resolveSummaryText(mod_, AiTextLength::sentence, mode);
    QStringList lines;
    for (const QString& line : (summary ? summary->text : appText("catalog.card.noDescription"_msg)).split('\n')) {
        if (!line.trimmed().isEmpty()) lines.append(line);
        if (lines.size() == 2) break;
    }
    auto* descriptionLine = new QHBoxLayout;
    descriptionLine->setContentsMargins(0, 4, 0, 0);
    descriptionLine->setSpacing(4);
    if (summary && summary->source == ModSummarySource::ai) {
        QColor sparkle = onSurface;
        sparkle.setAlpha(120);
        descriptionLine->addWidget(cardIcon(QStringLiteral("sparkle"), sparkle, 12, this), 0, Qt::AlignTop);
    }
    auto* description = new TextHalyx(lines.join('\n'), this);
    description->setObjectName(QStringLiteral("catalogCardDescription"));
    QColor dim = onSurface;
    dim.setAlpha(150);
    description->setTextColor(dim);
    description->setFont(cardFont(font(), 11, false, !summary));
    description->setMaxLines(2);
    description->setOverflow(Qt::ElideRight);
    descriptionLine->addWidget(description, 1);
    column->addLayout(descriptionLine);
    column->addStretch(1);

    const bool hasMutedBell = mod_.installedMod && updateMuted_;
    auto* bottom = new QVBoxLayout;
    bottom->setContentsMargins(0, 0, hasMutedBell ? 108 : 80, 0);
    bottom->setSpacing(2);
    if (mod_.views || mod_.replies || mod_.lastPostDate || mod_.sourceCodeUrl || mod_.license)
        bottom->addWidget(buildStatsRow());
    const QString tags = catalogTagsText(mod_.entry);
    if (!tags.isEmpty()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(2);
        row->addWidget(cardIcon(QStringLiteral("tag"), cardAlpha(onSurface, 0.5), 12, this));
        tags_ = new TextHalyx(tags, this);
        tags_->setObjectName(QStringLiteral("catalogCardTags"));
        tags_->setFont(cardFont(font(), 11));
        tags_->setTextColor(cardAlpha(onSurface, 0.6));
        tags_->setMaxLines(1);
        tags_->setOverflow(Qt::ElideRight);
        row->addWidget(tags_, 1);
        bottom->addLayout(row);
    }
    column->addLayout(bottom);

    if (mod_.entry.gameVersionReq && !mod_.entry.gameVersionReq->isEmpty())
        badge_ = new CatalogVersionBadge(container_, *mod_.entry.gameVersionReq, this);
    if (mod_.installedMod) {
        statusBar_ = new QWidget(this);
        statusBar_->setObjectName(QStringLiteral("catalogCardStatusBar"));
        QColor bar;
        if (updateCheck_ && updateCheck_->hasUpdate() && !updateMuted_) {
            bar = theme.colorScheme.primary;
        } else if (mod_.installedMod->isEnabledInGame()) {
            bar = cardAlpha(theme.extension.success, 0.7);
        } else {
            bar = cardAlpha(theme.extension.neutral, 0.5);
        }
        // Painted by the card, so the bar needs no style sheet of its own.
        statusBarColor_ = bar;
        statusBar_->setToolTip(mod_.installedMod->isEnabledInGame() ? appText("catalog.card.enabled"_msg)
                                                                    : appText("catalog.card.installedDisabled"_msg));
    }
    bottomRight_ = new QWidget(this);
    auto* corner = new QHBoxLayout(bottomRight_);
    corner->setContentsMargins(0, 0, 0, 0);
    corner->setSpacing(8);
    if (mod_.installedMod) {
        const std::optional<QString> remote = updateCheck_ ? updateCheck_->remoteVersionString() : std::nullopt;
        if (QWidget* bell = buildMutedUpdatesIcon(container_, mod_.installedMod->id(), remote, bottomRight_))
            corner->addWidget(bell);
    }
    button_ = new CatalogDownloadButton(container_, mod_.entry, mod_.installedMod, updateCheck_, openUrl_, mod_.llmMod,
                                        updateMuted_, bottomRight_);
    corner->addWidget(button_);
    placeOverlays();

    MovingTooltip::FramedOptions hover;
    hover.showDelay = std::chrono::milliseconds(400);
    hover.container = &container_;
    MovingTooltip::framed(
        this, [this] { return buildPreview(); }, hover);
}

std::optional<ForumModDetails> CatalogModCard::forumPost() const {
    const std::optional<qint64> topicId = extractForumTopicId(mod_.entry.getUrls().value(ModUrlType::Forum));
    if (!topicId) return std::nullopt;
    std::optional<ForumModDetails> details = forumDetailsForTopic(container_.read(forumDetailsByTopicId), *topicId);
    if (!details || details->isPlaceholderDetail) return std::nullopt;
    return details;
}

CatalogMod CatalogModCard::previewMod() const {
    const std::optional<ForumModDetails> details = forumPost();
    if (!details) return mod_;
    const ForumIndexByTopicId& index = container_.read(forumDataByTopicId);
    const auto found = index.constFind(*extractForumTopicId(mod_.entry.getUrls().value(ModUrlType::Forum)));
    return gatherCatalogMod(found != index.cend() ? std::optional(*found) : std::nullopt, mod_.installedMod, mod_.entry,
                            details);
}

bool CatalogModCard::hasPreview() const {
    const ModRepoEntry& entry = mod_.entry;
    if (forumPost() || mod_.topicUrl) return true;
    if ((entry.description && !entry.description->isEmpty()) || (entry.summary && !entry.summary->isEmpty()))
        return true;
    if (entry.images && !entry.images->isEmpty()) return true;
    return !resolveCatalogDownload(entry, mod_.installedMod, updateCheck_, mod_.llmMod, updateMuted_)
                .candidates.isEmpty();
}

QWidget* CatalogModCard::buildPreview() const {
    if (!hasPreview()) return nullptr;
    auto* summary = new CatalogModSummary(container_, previewMod(), ModSummaryConfig::cardPreview());
    summary->setObjectName(QStringLiteral("catalogCardPreview"));
    summary->setMaximumWidth(500);
    return summary;
}

QWidget* CatalogModCard::buildStatsRow() {
    const QColor onSurface = catalogTheme(container_, this).colorScheme.onSurface;
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("catalogCardStats"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QFont base = cardFont(font(), 11);
    const auto segment = [&](const QString& icon, const QString& text, const QString& tooltip, double opacity) {
        auto* part = new QWidget(row);
        auto* line = new QHBoxLayout(part);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        line->addWidget(cardIcon(icon, cardAlpha(onSurface, opacity), 12, part));
        QLabel* label = cardText(text, base, cardAlpha(onSurface, opacity), part);
        line->addWidget(label);
        part->setToolTip(tooltip);
        layout->addWidget(part);
        return label;
    };
    if (mod_.views) {
        segment(QStringLiteral("eye"), compactNumberText(*mod_.views),
                appText("catalog.card.views"_msg).arg(decimalNumberText(*mod_.views)), 0.6);
    }
    if (mod_.replies) {
        segment(QStringLiteral("chat-bubble"), compactNumberText(*mod_.replies),
                appText("catalog.card.replies"_msg).arg(decimalNumberText(*mod_.replies)), 0.6);
    }
    if (mod_.lastPostDate) {
        age_ = segment(
            QStringLiteral("clock"), catalogCompactAge(*mod_.lastPostDate),
            appText("catalog.card.lastPost"_msg).arg(dateTextBySkeleton(*mod_.lastPostDate, QStringLiteral("yMMMMd"))),
            catalogAgeIsOld(*mod_.lastPostDate) ? 0.35 : 0.6);
        age_->setObjectName(QStringLiteral("catalogCardAge"));
    }
    const auto action = [&](const QString& icon, const QString& tooltip, std::function<void()> onClick) {
        auto* button = new QToolButton(row);
        button->setAutoRaise(true);
        button->setIcon(halyxIcon(icon, cardAlpha(onSurface, 0.6), 12));
        button->setIconSize(QSize(12, 12));
        button->setFixedSize(18, 18);
        button->setToolTip(tooltip);
        connect(button, &QToolButton::clicked, button, std::move(onClick));
        layout->addWidget(button);
    };
    if (mod_.sourceCodeUrl) {
        const QString address = *mod_.sourceCodeUrl;
        action(QStringLiteral("code"),
               appText("catalog.card.sourceCode"_msg).arg(sourceCodeHostName(address)) + QLatin1Char('\n') +
                   appText("catalog.card.clickToOpen"_msg),
               [this, address] { openWebAddress(this, address, QString()); });
    }
    if (mod_.license) {
        if (const std::optional<QString> address = mod_.licenseUrl()) {
            action(QStringLiteral("balance"), *address + QLatin1Char('\n') + appText("catalog.card.clickToOpen"_msg),
                   [this, url = *address] { openWebAddress(this, url, QString()); });
        } else {
            action(QStringLiteral("balance"),
                   catalogLicenseTooltip(*mod_.license, appText("catalog.card.readFullLicense"_msg)), [] {});
        }
    }
    layout->addStretch(1);
    return row;
}

QString CatalogModCard::nameText() const { return name_->text(); }

QString CatalogModCard::tagsText() const { return tags_ ? tags_->text() : QString(); }

void CatalogModCard::placeOverlays() {
    if (badge_) {
        badge_->adjustSize();
        badge_->move(8, 4);
        badge_->raise();
    }
    if (statusBar_) {
        statusBar_->setGeometry(0, 0, 4, height());
        statusBar_->raise();
    }
    if (bottomRight_) {
        bottomRight_->adjustSize();
        bottomRight_->move(width() - cardPadding - bottomRight_->width(),
                           height() - cardPadding - bottomRight_->height());
        bottomRight_->raise();
    }
}

void CatalogModCard::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    placeOverlays();
}

void CatalogModCard::paintEvent(QPaintEvent*) {
    const HalyxThemeData& theme = catalogTheme(container_, this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = theme.cardColor;
    if (isSelected_) fill = fill.lighter(112);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.setClipPath(shape);
    painter.fillPath(shape, fill);
    // The border is filled as a ring: stroking a translucent pen is slow in the raster engine.
    QPainterPath ring = shape;
    ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
    ring.setFillRule(Qt::OddEvenFill);
    painter.fillPath(ring, cardAlpha(theme.colorScheme.surface, 0.5));
    if (statusBar_) painter.fillRect(QRect(0, 0, 4, height()), statusBarColor_);
}

ContextMenu CatalogModCard::contextMenu() {
    const QColor iconColor = catalogTheme(container_, this).colorScheme.onSurface;
    const auto icon = [&](const char* name) { return halyxIcon(QString::fromLatin1(name), iconColor, 16); };
    ContextMenu menu;
    const auto addItem = [&](const QString& label, QIcon itemIcon, std::function<void()> onSelected) {
        menu.entries.append(std::make_shared<MenuItem>(label, std::move(onSelected), std::move(itemIcon)));
    };
    QPointer<CatalogModCard> self(this);
    const CatalogDownloadChoice choice =
        resolveCatalogDownload(mod_.entry, mod_.installedMod, updateCheck_, mod_.llmMod, updateMuted_);
    if (!choice.candidates.isEmpty()) {
        menu.entries.append(std::make_shared<MenuHeader>(appText("catalog.menu.downloads"_msg)));
        for (const DownloadCandidate& candidate : choice.candidates) {
            const QString label = candidate.host && !candidate.host->isEmpty()
                                      ? candidate.label + QStringLiteral("  ·  ") + *candidate.host
                                      : candidate.label;
            auto item = std::make_shared<MenuItem>(label, [self, candidate] {
                if (!self) return;
                executeDownloadCandidate(self, self->container_, candidate, self->openUrl_, self->mod_.entry.name,
                                         DownloadSourceHint::fromModRepoEntry(self->mod_.entry), false);
            });
            ProviderContainer* container = &container_;
            item->leading = [container, candidate]() {
                return downloadCandidateIconWidget(*container, candidate, nullptr);
            };
            menu.entries.append(item);
        }
        const QString best = choice.primary ? choice.primary->url : choice.candidates.first().url;
        addItem(appText("catalog.menu.copyDownloadLink"_msg), icon("link"), [self, best] {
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
        const bool enabled = mod_.installedMod->isEnabledInGame();
        addItem(enabled ? appText("catalog.menu.disable"_msg) : appText("catalog.menu.enable"_msg),
                icon(enabled ? "eye-off" : "eye"), [self, enabled] {
                    if (self) self->setModEnabled(!enabled);
                });
        menu.entries.append(std::make_shared<MenuDivider>());
    }
    const QMap<ModUrlType, QString> urls = mod_.entry.getUrls();
    ContextMenuEntries links;
    const auto addLink = [&](const QString& label, QIcon linkIcon, std::function<void()> onSelected) {
        links.append(std::make_shared<MenuItem>(label, std::move(onSelected), std::move(linkIcon)));
    };
    if (const QString forum = urls.value(ModUrlType::Forum); !forum.isEmpty())
        addLink(appText("catalog.menu.openForum"_msg), icon("globe"),
                [self, forum] { openWebAddress(self, forum, {}); });
    if (const QString discord = urls.value(ModUrlType::Discord); !discord.isEmpty()) {
        addLink(appText("catalog.menu.openDiscord"_msg), icon("chat-bubble"), [self, discord] {
            QString app = discord;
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
    addItem(appText("catalog.menu.debugInfo"_msg), icon("bug"), [self] {
        if (self) self->showDebugDialog();
    });
    return menu;
}

void CatalogModCard::contextMenuEvent(QContextMenuEvent* event) {
    ContextMenu menu = contextMenu();
    menu.position = QPointF(mapTo(window(), event->pos()));
    openContextMenu(this, std::move(menu), {}, &container_);
    event->accept();
}

void CatalogModCard::setModEnabled(bool enable) {
    if (!mod_.installedMod) return;
    const Mod mod = *mod_.installedMod;
    std::optional<ModVariant> variant;
    if (enable) {
        variant = mod.findHighestVersion();
        if (!variant) return;
    }
    [](ProviderContainer* container, Mod mod, std::optional<ModVariant> variant) -> QCoro::Task<> {
        try {
            auto task = container->notifier(modManager).changeActiveModVariant(mod, variant);
            co_await task;
        } catch (...) {
            Fimber::e(QStringLiteral("Couldn't change ") + mod.id(), std::current_exception());
        }
    }(&container_, mod, variant);
}

void CatalogModCard::showDebugDialog() {
    QStringList blocks;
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
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(mod_.entry.name);
    auto* layout = new QVBoxLayout(dialog);
    auto* text = new QPlainTextEdit(blocks.join(QStringLiteral("\n\n")), dialog);
    text->setReadOnly(true);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(appText("catalog.menu.close"_msg), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->resize(640, 480);
    dialog->open();
}

void CatalogModCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void CatalogModCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        // A card with nothing more to show ignores clicks.
        if (hasPreview()) openDetailsDialog();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void CatalogModCard::openDetailsDialog() {
    if (const std::optional<ForumModDetails> details = forumPost()) {
        // The thread's index entry as it is at the moment of the click.
        const ForumIndexByTopicId& index = container_.read(forumDataByTopicId);
        const qint64 topicId = *extractForumTopicId(mod_.entry.getUrls().value(ModUrlType::Forum));
        const auto found = index.constFind(topicId);
        showForumPostDialog(this, container_, builtInBrowserAvailable_, *details,
                            found != index.cend() ? std::optional(*found) : std::nullopt, openUrl_, mod_.entry);
        return;
    }
    showCatalogModDetailsDialog(this, container_, builtInBrowserAvailable_, mod_, openUrl_);
}

#include "moc_catalog_mod_card.cpp"
