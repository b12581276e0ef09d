/*
 * Renders one mod's changelog as HTML and keeps it in step with the changelogs provider. A
 * provider event runs refresh, which picks the spinner or the text page, rebuilds the version
 * chips if their labels changed, and ends in showText. A chip click or a theme change goes
 * straight to showText, which reads the provider again and renders from the selected version on.
 * The selection is held as a chip's label, so chipLabels and changelogHtml must derive the same
 * string from a version.
 */
#include "widgets/mod_controls/ui/changelogs_view.h"

#include "changelogs/mod_changelogs.h"
#include "l10n/app_localizations.h"
#include "utils/state/provider_container.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/progress_indicators.h"
#include "widgets/controls/theme_applier.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// Leading spaces and case don't matter: "  VERSION 1.2" counts as a header line.
bool isVersionLine(const QString& line) { return line.trimmed().toLower().startsWith(QLatin1String("version")); }

QString versionHeaderText(const ChangelogVersion& version) {
    return version.version.raw ? *version.version.raw : version.version.toStringFromParts();
}

// Only the colour goes through arg(); the text is escaped and appended afterwards, so a "%1" or a
// "<" in a changelog appears as written.
QString headerHtml(const QString& text, const QColor& color) {
    return QStringLiteral("<b style=\"color:%1\">").arg(color.name()) + text.toHtmlEscaped() +
           QStringLiteral("</b><br>");
}

QString bodyHtml(const QString& text) {
    // Escaping has to come first, or the inserted line breaks would be escaped too and show up as
    // text.
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return escaped + QStringLiteral("<br>");
}

}  // namespace

QStringList Changelogs::chipLabels(const ModChangelog& changelog) {
    QStringList labels;
    if (changelog.parsedVersions) {
        for (const ChangelogVersion& version : *changelog.parsedVersions) labels.append(version.version.toString());
        return labels;
    }
    // Without parsed versions the labels are the trimmed header lines themselves, which
    // changelogHtml later looks for in the raw text.
    for (const QString& line : changelog.changelog.split(QLatin1Char('\n'))) {
        if (isVersionLine(line)) labels.append(line.trimmed());
    }
    return labels;
}

QString Changelogs::changelogHtml(const ModChangelog& changelog, const std::optional<QString>& selected,
                                  const QColor& headerColor) {
    QString html;
    if (changelog.parsedVersions) {
        const QList<ChangelogVersion>& versions = *changelog.parsedVersions;
        // Stays 0 when nothing is selected or the selected label no longer matches, so the whole
        // changelog is shown. With versions 1.2, 1.1 and 1.0 and "1.1" selected, start becomes 1
        // and the text holds 1.1 and 1.0.
        qsizetype start = 0;
        if (selected) {
            for (qsizetype i = 0; i < versions.size(); ++i) {
                if (versions[i].version.toString() == *selected) {
                    start = i;
                    break;
                }
            }
        }
        for (qsizetype i = start; i < versions.size(); ++i) {
            html += headerHtml(versionHeaderText(versions[i]), headerColor) + bodyHtml(versions[i].changelog);
        }
        return html;
    }
    const QStringList lines = changelog.changelog.split(QLatin1Char('\n'));
    qsizetype start = 0;
    if (selected) {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // The label was trimmed but the line was not, so an indented header would fail a test
            // for equality.
            if (isVersionLine(lines[i]) && lines[i].contains(*selected)) {
                start = i;
                break;
            }
        }
    }
    for (qsizetype i = start; i < lines.size(); ++i) {
        html += isVersionLine(lines[i]) ? headerHtml(lines[i], headerColor) : bodyHtml(lines[i]);
    }
    return html;
}

Changelogs::Changelogs(ProviderContainer& container, Mod mod, bool withVersionChips, QWidget* parent)
    : QWidget(parent), container_(container), mod_(std::move(mod)), withChips_(withVersionChips) {
    setObjectName(QStringLiteral("changelogs"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(appText("dashboard.changelogTitle"_msg));
    QFont font = title->font();
    font.setBold(true);
    font.setUnderline(true);
    font.setPixelSize(20);
    title->setFont(font);
    column->addWidget(title);

    chipScroll_ = new QScrollArea;
    chipScroll_->setObjectName(QStringLiteral("changelogChips"));
    chipScroll_->setFixedHeight(40);
    chipScroll_->setFrameShape(QFrame::NoFrame);
    chipScroll_->setWidgetResizable(true);
    chipScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipRow_ = new QWidget;
    chipLayout_ = new QHBoxLayout(chipRow_);
    chipLayout_->setContentsMargins(0, 0, 0, 0);
    chipLayout_->setSpacing(8);
    chipScroll_->setWidget(chipRow_);
    chipScroll_->hide();
    column->addWidget(chipScroll_);

    body_ = new QStackedWidget;
    auto* spinnerPage = new QWidget;
    auto* spinnerLayout = new QHBoxLayout(spinnerPage);
    spinnerLayout->addWidget(new ThemedCircularProgressIndicator, 0, Qt::AlignCenter);
    body_->addWidget(spinnerPage);
    text_ = new QTextBrowser;
    text_->setObjectName(QStringLiteral("changelogText"));
    text_->setOpenLinks(false);
    text_->setFrameShape(QFrame::NoFrame);
    body_->addWidget(text_);
    column->addWidget(body_, 1);

    // The immediate call runs refresh inside the constructor, so the chip row, both pages and the
    // text view must exist by this point.
    container_.listen(
        changelogsProvider, static_cast<QObject*>(this),
        [this](const AsyncValue<QMap<QString, ModChangelog>>&) { refresh(); }, /*fireImmediately=*/true);
    // The header colour is written into the HTML, so a theme change needs the text rendered again.
    followThemeColors(container_, this, [this] { showText(); });
}

void Changelogs::refresh() {
    const AsyncValue<QMap<QString, ModChangelog>>& value = container_.read(changelogsProvider);
    const QMap<QString, ModChangelog>* map = value.hasError() ? nullptr : value.valueOrNull();
    const auto entry =
        map && map->contains(mod_.id()) ? std::optional<ModChangelog>(map->value(mod_.id())) : std::nullopt;
    // Text means loaded; an address without text means the text is still awaited. With neither,
    // loading_ keeps its earlier value here, which doesn't show because the widget is hidden
    // below.
    if (!entry) {
        loading_ = true;
    } else if (!entry->changelog.isEmpty()) {
        loading_ = false;
    } else if (!entry->url.isEmpty()) {
        loading_ = true;
    }
    // A provider that is loading wins even over an entry with text: the spinner covers the text
    // and the chips go until it is done.
    if (value.isLoading()) loading_ = true;
    // An entry without an address shows nothing at all.
    setVisible(!(entry && entry->url.isEmpty()));

    const QStringList labels = entry && !loading_ && withChips_ ? chipLabels(*entry) : QStringList();
    // Chips are replaced only when the labels differ, so other provider events leave the existing
    // buttons alone. The selection is not reset here.
    if (labels != shownLabels_) {
        shownLabels_ = labels;
        qDeleteAll(chips_);
        chips_.clear();
        for (const QString& label : labels) {
            auto* chip = new QPushButton(label);
            chip->setFlat(true);
            chip->setCheckable(true);
            chip->setCursor(Qt::PointingHandCursor);
            connect(chip, &QPushButton::clicked, this, [this, label] { selectChip(label); });
            chipLayout_->addWidget(chip);
            chips_.append(chip);
        }
    }
    chipScroll_->setVisible(!labels.isEmpty());
    // The indexes follow the order the pages were added in: spinner 0, text 1.
    body_->setCurrentIndex(loading_ ? 0 : 1);
    showText();
}

void Changelogs::selectChip(const QString& label) {
    // Clicking the selected chip again clears the selection, which brings back the full text.
    selected_ = selected_ == label ? std::nullopt : std::optional<QString>(label);
    showText();
}

void Changelogs::showText() {
    // A checkable button flips itself when clicked, so every chip is set again from selected_;
    // this leaves at most the selected label checked. setChecked does not emit clicked, so
    // selectChip isn't entered again.
    for (QPushButton* chip : chips_) chip->setChecked(selected_ && chip->text() == *selected_);
    const AsyncValue<QMap<QString, ModChangelog>>& value = container_.read(changelogsProvider);
    const QMap<QString, ModChangelog>* map = value.hasError() ? nullptr : value.valueOrNull();
    // A provider error is treated like a missing entry: the old text is cleared rather than left
    // standing.
    if (!map || !map->contains(mod_.id())) {
        text_->clear();
        return;
    }
    const HalyxColorScheme& scheme = controlThemeData(this).colorScheme;
    text_->setHtml(changelogHtml(map->value(mod_.id()), selected_, scheme.secondary));
}

QString Changelogs::shownText() const { return text_->toPlainText(); }

#include "moc_changelogs_view.cpp"
