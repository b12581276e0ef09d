/*
 * Lays out what is known about a mod as a column: a header block with picture, name, author, dates
 * and counts, then a divider and titled sections for the data the mod has. rebuild() deletes the
 * old widgets and makes new ones, in the constructor and when the effective AI summary mode
 * changes. It collects the pieces that header() and section() return, and section() also records
 * the titles that sectionTitles() reports. The interactive flag in config_ switches between
 * clickable links and plain text. The caller's trailing widget is moved out of the old header
 * before each rebuild deletes it.
 */
#include "catalog/ui/catalog_mod_summary.h"

#include "catalog/data/catalog_manager.h"
#include "catalog/data/catalog_mods.h"
#include "catalog/ui/catalog_theme.h"
#include "catalog/ui/mod_image.h"
#include "halyx/settings/app_settings_notifier.h"
#include "l10n/app_localizations.h"
#include "utils/locale_formats.h"
#include "utils/string_utils.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/open_web_address.h"
#include "widgets/tooltip/text_halyx.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace {

QColor faded(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// The label has no parent until a layout takes it. Plain text format shows markup in a mod's texts
// literally. Italic is set either way, while bold is only ever switched on, so false leaves the
// weight of the text style as it is.
QLabel* textLabel(const QString& text, const HalyxThemeData& theme, TextStyleRole role, double opacity = 1,
                  bool italic = false, bool bold = false) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = theme.textTheme.style(role).toFont(QFont());
    font.setItalic(italic);
    if (bold) font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, faded(theme.colorScheme.onSurface, opacity));
    label->setPalette(palette);
    return label;
}

// The button is the connection's own context, so the handler goes away with it when a rebuild
// deletes the button. The tip is separate from the label so that a short label can still show the
// full address on hover.
QToolButton* linkButton(const QString& label, const QString& tip, const HalyxThemeData& theme,
                        std::function<void()> onClick) {
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIcon(halyxIcon(QStringLiteral("open-in-new"), theme.colorScheme.primary, 14));
    button->setText(label);
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    QObject::connect(button, &QToolButton::clicked, button, std::move(onClick));
    return button;
}

// A clickable line that shows or hides its body; only the first entry starts open.
class Disclosure final : public QWidget {
public:
    // Takes over both widgets by adding them to its layouts. apply() comes last because it needs
    // the chevron and the body in place.
    Disclosure(QWidget* title, QWidget* body, bool open, const HalyxThemeData& theme)
        : chevronColor_(faded(theme.colorScheme.onSurface, 0.5)), open_(open) {
        setObjectName(QStringLiteral("changelogEntry"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto* line = new QWidget(this);
        line->setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(5);
        chevron_ = new QLabel(line);
        row->addWidget(chevron_);
        row->addWidget(title);
        row->addStretch();
        column->addWidget(line);
        body_ = body;
        // The indent lines the body up with the title: 14 for the chevron plus 5 for the row's
        // spacing makes 19. Change it together with those two.
        body_->setContentsMargins(19, 0, 0, 0);
        column->addWidget(body_);
        // The filter watches the title line and not the body, so selecting text in an open entry
        // does not close it.
        line->installEventFilter(this);
        apply();
    }
    bool isOpen() const { return open_; }

protected:
    // Works on release and swallows the event, so the click that toggles the entry does not travel
    // on to the widgets around it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            open_ = !open_;
            apply();
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    // Brings the chevron and the body in line with open_. The body must already have a parent
    // here, since showing a widget without one would open it as a separate window.
    void apply() {
        chevron_->setPixmap(
            halyxIcon(open_ ? QStringLiteral("expand-more") : QStringLiteral("chevron-right"), chevronColor_, 14)
                .pixmap(14, 14));
        body_->setVisible(open_);
    }
    QColor chevronColor_;
    QLabel* chevron_;
    QWidget* body_;
    bool open_;
};

}  // namespace

CatalogModSummary::CatalogModSummary(ProviderContainer& container, CatalogMod mod, ModSummaryConfig config,
                                     QWidget* trailing, QWidget* parent)
    : QWidget(parent), container_(container), mod_(std::move(mod)), config_(config), trailing_(trailing),
      layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("catalogModSummary"));
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(12);
    // Makes this widget the owner of the trailing widget from the start; header() then moves it
    // into the name row.
    if (trailing_) trailing_->setParent(this);
    container_.listen(
        effectiveCatalogAiSummaryModeProvider, this, [this](const auto&) { rebuild(); }, false);
    rebuild();
}

QStringList CatalogModSummary::sectionTitles() const { return sections_; }

QWidget* CatalogModSummary::header() {
    const HalyxThemeData& theme = catalogTheme(container_, this);
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    const int side = int(std::lround(config_.imageSize));
    auto* image = new ModImage(container_, mod_, side, holder);
    image->setMaximumSize(side, side);
    row->addWidget(image, 0, Qt::AlignTop);
    auto* info = new QVBoxLayout;
    info->setSpacing(4);
    auto* nameRow = new QHBoxLayout;
    auto* name = new TextHalyx(mod_.name.isEmpty() ? QStringLiteral("???") : mod_.name, holder);
    name->setObjectName(QStringLiteral("summaryName"));
    QFont nameFont = theme.textTheme.style(TextStyleRole::titleMedium).toFont(QFont());
    nameFont.setBold(true);
    name->setFont(nameFont);
    nameRow->addWidget(name, 1);
    if (trailing_) nameRow->addWidget(trailing_);
    info->addLayout(nameRow);

    // Names made only of spaces count as none, and then the post count and the author's title are
    // left out too, as both belong to the author's chip.
    const QString authors = mod_.authors.trimmed();
    if (!authors.isEmpty()) {
        auto* chip = textLabel(authors, theme, TextStyleRole::titleSmall, 1, false, true);
        chip->setObjectName(QStringLiteral("authorChip"));
        QStringList tip;
        if (config_.interactive) {
            tip << appText("catalog.summary.profileTip"_msg).arg(authors);
            chip->setCursor(Qt::PointingHandCursor);
            // The name is percent-encoded so that its characters cannot break up the query: "A &
            // B" becomes "A%20%26%20B". The finished address is stored as a property on the chip,
            // where eventFilter() finds it on a click.
            const QString profile = container_.read(catalogAddressesProvider).gameForumRootUrl +
                                    QStringLiteral("index.php?action=profile;user=") +
                                    QString::fromUtf8(QUrl::toPercentEncoding(authors));
            chip->setProperty("profileAddress", profile);
            chip->installEventFilter(this);
        }
        // The post count shows even when the summary is not interactive; it is then the tip's only
        // line. With neither line the joined text is empty and no tooltip appears.
        if (mod_.authorPostCount)
            tip << appText("catalog.summary.posts"_msg).arg(decimalNumberText(*mod_.authorPostCount));
        chip->setToolTip(tip.join(QLatin1Char('\n')));
        info->addWidget(chip);
        if (mod_.authorTitle && !mod_.authorTitle->isEmpty()) {
            info->addWidget(textLabel(*mod_.authorTitle, theme, TextStyleRole::labelSmall, 0.7, true));
        }
    }
    if (mod_.category && !mod_.category->trimmed().isEmpty()) {
        info->addWidget(textLabel(appText("catalog.summary.category"_msg).arg(mod_.category->trimmed()), theme,
                                  TextStyleRole::labelSmall, 0.6));
    }
    // An edit time equal to the creation time is not shown as an edit. An edit time without a
    // creation time does count, because an empty optional differs from a filled one.
    const bool edited = mod_.editedAt && mod_.editedAt != mod_.createdAt;
    if (mod_.createdAt || edited) {
        QString dates;
        const QString skeleton = QStringLiteral("yMMMMdjm");
        if (mod_.createdAt)
            dates += appText("catalog.summary.posted"_msg) + dateTextBySkeleton(*mod_.createdAt, skeleton);
        if (edited) dates += appText("catalog.summary.edited"_msg) + dateTextBySkeleton(*mod_.editedAt, skeleton);
        // The two parts are joined without a separator, so any space between them has to come from
        // the message texts. Trimming drops what is left over at the ends when one part is
        // missing.
        auto* line = textLabel(dates.trimmed(), theme, TextStyleRole::labelSmall, 0.8);
        line->setObjectName(QStringLiteral("datesLine"));
        info->addWidget(line);
    }
    // This tests whether a count is known, not whether it is above zero, so a known count of 0 is
    // still shown.
    if (mod_.views || mod_.replies) {
        auto* stats = new QHBoxLayout;
        stats->setSpacing(8);
        // Shows the shortened number and keeps the exact one in the tooltip, on the icon as well
        // as the text so that hovering either shows it.
        const auto item = [&](const QString& icon, qint64 value, MessageId tip) {
            auto* iconLabel = new QLabel;
            iconLabel->setPixmap(halyxIcon(icon, faded(theme.colorScheme.onSurface, 0.7), 12).pixmap(12, 12));
            auto* text = textLabel(compactNumberText(value), theme, TextStyleRole::labelSmall, 0.7);
            const QString exact = appText(tip).arg(decimalNumberText(value));
            iconLabel->setToolTip(exact);
            text->setToolTip(exact);
            stats->addWidget(iconLabel);
            stats->addWidget(text);
        };
        if (mod_.views) item(QStringLiteral("eye"), *mod_.views, "catalog.card.views"_msg);
        if (mod_.replies) item(QStringLiteral("chat-bubble"), *mod_.replies, "catalog.card.replies"_msg);
        stats->addStretch();
        info->addLayout(stats);
    }
    info->addStretch();
    // The nested layouts have no parent widget until this call. It hands the labels added above,
    // and the trailing widget, to holder, which is why rebuild() has to pull the trailing widget
    // out before deleting the header.
    row->addLayout(info, 1);
    return holder;
}

// Appends the title to sections_ as a side effect, so each call stands for one section that is
// really shown and the calls must come in display order. A null body gives a heading alone.
QWidget* CatalogModSummary::section(const QString& icon, const QString& title, QWidget* body, bool indented) {
    const HalyxThemeData& theme = catalogTheme(container_, this);
    sections_ << title;
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    auto* iconLabel = new QLabel;
    iconLabel->setPixmap(halyxIcon(icon, faded(theme.colorScheme.onSurface, 0.75), 14).pixmap(14, 14));
    head->addWidget(iconLabel);
    head->addWidget(textLabel(title, theme, TextStyleRole::labelLarge, 0.75, false, true));
    head->addStretch();
    column->addLayout(head);
    if (body) {
        // The indent puts the body under the title instead of the icon: 14 for the icon plus 6 for
        // the spacing makes 20.
        body->setContentsMargins(indented ? 20 : 0, 0, 0, 0);
        column->addWidget(body);
    }
    return holder;
}

void CatalogModSummary::rebuild() {
    while (QLayoutItem* item = layout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The trailing widget sits inside the old header at this point. Without moving it out
            // first, deleting the header would destroy it and leave trailing_ dangling for the
            // header() call below.
            if (trailing_ && widget->isAncestorOf(trailing_)) trailing_->setParent(this);
            delete widget;
        }
        delete item;
    }
    // Must come before the first section() call, or the titles of the last build would stay in the
    // list next to the new ones.
    sections_.clear();
    const HalyxThemeData& theme = catalogTheme(container_, this);
    layout_->addWidget(header());

    // Sections are gathered here first and added to the layout at the end, so that the divider
    // appears only when there is something below it.
    QList<QWidget*> parts;
    const AiSummaryMode mode = container_.read(effectiveCatalogAiSummaryModeProvider);
    if (const auto summary = resolveSummaryText(mod_, AiTextLength::paragraph, mode)) {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        column->addWidget(textLabel(summary->text, theme, TextStyleRole::labelMedium));
        QString note;
        // The note under the summary tells the reader where the text came from. There is no
        // default case, so a new source needs its own case here or its note stays empty.
        switch (summary->source) {
        case ModSummarySource::ai: note = appText("catalog.summary.noteAi"_msg); break;
        case ModSummarySource::modInfoFile: note = appText("catalog.summary.noteModInfo"_msg); break;
        case ModSummarySource::modIndex:
            note = appText("catalog.summary.noteIndex"_msg).arg(summaryPlaceName(mod_.entry.getSources()));
            break;
        }
        auto* noteLabel = textLabel(note, theme, TextStyleRole::labelSmall, 150.0 / 255, true);
        noteLabel->setObjectName(QStringLiteral("summaryNote"));
        column->addWidget(noteLabel);
        parts << section(QStringLiteral("save"), appText("catalog.summary.summary"_msg), body);
    }
    if (mod_.saveCompatibility && !mod_.saveCompatibility->trimmed().isEmpty()) {
        auto* body = textLabel(mod_.saveCompatibility->trimmed(), theme, TextStyleRole::bodySmall);
        QWidget* part = section(QStringLiteral("save"), appText("catalog.summary.saveCompatibility"_msg), body);
        part->setToolTip(appText("catalog.summary.saveCompatibilityTip"_msg));
        parts << part;
    }
    const auto& changelog = mod_.changelog;
    // The changelog, its entries and its link can each be missing. Either some entries or a link
    // that is not blank is enough for the section.
    const bool hasEntries = changelog && changelog->entries && !changelog->entries->isEmpty();
    const QString changelogLink = changelog && changelog->link ? changelog->link->trimmed() : QString();
    if (changelog && (hasEntries || !changelogLink.isEmpty())) {
        // Asking for more entries than there are returns what exists: with a limit of 5, a
        // changelog of 3 gives 3 and one of 12 gives the first 5.
        const ForumLlmChangelogEntries shown =
            hasEntries ? changelog->entries->mid(0, config_.maxChangelogEntries) : ForumLlmChangelogEntries{};
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        const auto titleRow = [&](const QString& version, const std::optional<QString>& date) {
            auto* row = new QWidget;
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(8);
            layout->addWidget(textLabel(version, theme, TextStyleRole::labelMedium, 1, false, true));
            if (date) layout->addWidget(textLabel(*date, theme, TextStyleRole::labelSmall, 0.6));
            layout->addStretch();
            return row;
        };
        QString title = appText("catalog.summary.recentUpdates"_msg);
        if (config_.interactive) {
            if (!changelogLink.isEmpty()) {
                column->addWidget(
                    linkButton(appText("catalog.summary.fullChangelog"_msg), changelogLink, theme,
                               [this, changelogLink] { openWebAddress(this, changelogLink, QString()); }));
            }
            // Counts the entries shown after the limit, not the whole changelog: 12 entries with a
            // limit of 5 read as 5. With a link alone the title stays without a number.
            if (!shown.isEmpty()) title = appText("catalog.summary.recentUpdatesCount"_msg).arg(shown.size());
            for (qsizetype i = 0; i < shown.size(); ++i) {
                // The cleaning step yields the date apart from the body, so the date can stand in
                // the title row while the text goes below it.
                const CleanedChangelogEntry cleaned = cleanChangelogEntry(shown[i].first, shown[i].second);
                auto* text = textLabel(cleaned.body, theme, TextStyleRole::bodySmall);
                text->setTextInteractionFlags(Qt::TextSelectableByMouse);
                column->addWidget(new Disclosure(titleRow(shown[i].first, cleaned.date), text, i == 0, theme));
            }
        } else {
            for (const auto& [version, text] : shown) {
                const CleanedChangelogEntry cleaned = cleanChangelogEntry(version, text);
                column->addWidget(titleRow(version, cleaned.date));
                // At most five lines.
                QStringList lines = cleaned.body.split(QLatin1Char('\n'));
                // Lines are counted by line breaks, so a long line that wraps still counts as one.
                // Exactly five lines stay as they are; of eight, the first five remain and the
                // fifth gets the ellipsis.
                if (lines.size() > 5) {
                    lines = lines.mid(0, 5);
                    lines.last() += QStringLiteral("…");
                }
                auto* label = textLabel(lines.join(QLatin1Char('\n')), theme, TextStyleRole::bodySmall);
                label->setObjectName(QStringLiteral("changelogBody"));
                column->addWidget(label);
            }
        }
        parts << section(QStringLiteral("assets/images/icon-bullhorn-variant.svg"), title, body);
    }
    if (mod_.sourceCodeUrl) {
        // The lambda below captures this local by value, so the button keeps its own copy of the
        // address.
        const QString address = *mod_.sourceCodeUrl;
        const QString host = sourceCodeHostName(address);
        QWidget* body = nullptr;
        if (config_.interactive) {
            body = linkButton(host, address, theme, [this, address] { openWebAddress(this, address, QString()); });
        } else {
            // Without links the address has to be readable in the text itself. Passing both values
            // to one arg() call fills them in a single pass, so a sequence such as %20 in one is
            // not mistaken for a placeholder.
            body = textLabel(appText("catalog.summary.sourceLine"_msg).arg(host, address), theme,
                             TextStyleRole::bodySmall);
        }
        parts << section(QStringLiteral("code"), appText("catalog.summary.sourceCode"_msg), body);
    }
    if (mod_.license) {
        // The view settles which form the licence takes: an address gives a link button and
        // nothing else, otherwise its text is shown, with a button for the full licence when the
        // view asks for one.
        const LicenseView view = catalogLicenseView(*mod_.license, mod_.licenseUrl(), config_.interactive);
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        if (view.address) {
            const QString address = *view.address;
            column->addWidget(linkButton(appText("catalog.summary.readLicense"_msg), address, theme,
                                         [this, address] { openWebAddress(this, address, QString()); }));
        } else {
            auto* text = textLabel(view.text, theme, TextStyleRole::bodySmall);
            text->setObjectName(QStringLiteral("licenseText"));
            column->addWidget(text);
            if (view.readFullButton) {
                auto* button = new QToolButton;
                button->setObjectName(QStringLiteral("readFullLicense"));
                button->setAutoRaise(true);
                button->setText(appText("catalog.summary.readFullLicense"_msg));
                // The button opens the mod's whole licence text, not view.text, which is what the
                // label above it shows.
                const QString license = *mod_.license;
                connect(button, &QToolButton::clicked, this,
                        [this, license] { showLicenseDialog(this, license, mod_.name); });
                column->addWidget(button, 0, Qt::AlignLeft);
            }
        }
        parts << section(QStringLiteral("balance"), appText("catalog.summary.license"_msg), body);
    }
    // Donation links need both the option and an interactive summary, since the chips do nothing
    // but open addresses.
    if (config_.showDonationLinks && config_.interactive && !mod_.supportLinks.isEmpty()) {
        auto* body = new QWidget;
        auto* row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        for (const ForumLlmSupportLink& link : mod_.supportLinks) {
            auto* chip = new QToolButton;
            chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            chip->setIcon(halyxIcon(donationIconName(link.type.toLower()), theme.colorScheme.onSurface, 16));
            // A link without a type gets an icon alone; its address is still in the tooltip.
            chip->setText(link.type.isEmpty() ? QString() : toTitleCase(link.type));
            chip->setToolTip(link.url);
            chip->setCursor(Qt::PointingHandCursor);
            const QString address = link.url;
            connect(chip, &QToolButton::clicked, this, [this, address] { openWebAddress(this, address, QString()); });
            row->addWidget(chip);
        }
        row->addStretch();
        // Passing false drops the indent, so the row of chips starts at the left edge under the
        // section's icon.
        parts << section(QStringLiteral("favorite"), appText("catalog.summary.donations"_msg), body, false);
    }
    if (!parts.isEmpty()) {
        auto* divider = new QWidget;
        divider->setObjectName(QStringLiteral("summaryDivider"));
        divider->setFixedHeight(1);
        // A plain child widget does not paint its own background by default; without this the
        // palette colour set below would not show and the line would be invisible.
        divider->setAutoFillBackground(true);
        QPalette palette = divider->palette();
        palette.setColor(QPalette::Window, theme.colorScheme.outlineVariant);
        divider->setPalette(palette);
        layout_->addWidget(divider);
        for (QWidget* part : parts) layout_->addWidget(part);
    }
}

// Serves the author chip, recognised by its stored profile address. For an object without that
// property the value is invalid, and the event goes on to the base class.
bool CatalogModSummary::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const QVariant profile = watched->property("profileAddress");
        if (profile.isValid()) {
            openWebAddress(this, profile.toString(), QString());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Shows the licence text in full, under a title with the mod's name; the context widget is passed
// on to the alert dialog.
void showLicenseDialog(QWidget* context, const QString& license, const QString& modName) {
    AlertDialogOptions options;
    options.title = appText("catalog.summary.licenseTitle"_msg).arg(modName);
    options.content = license;
    showDialog(createAlertDialog(context, std::move(options)));
}

#include "moc_catalog_mod_summary.cpp"
