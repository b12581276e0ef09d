/*
 * Lays out one parsed log: the system facts and the mods on top, the error lines under a filter
 * below. The constructor builds the widgets once; setLog then stores a copy of the log in chips_
 * and refills them, and the copy buttons and the mods dialog read that same copy. Filtering runs
 * at once against the error lines, while a coroutine prepares lowercased copies in the background
 * to make later filtering cheaper. Those copies must match chips_.errorBlock line for line, so
 * setLog discards them when a new log comes in, and a generation number keeps late results out.
 * Icons and faded colours are set in recolour, which runs through the palette hook.
 */
#include "brannix/ui/readout.h"

#include "brannix/log_copy_text.h"
#include "brannix/ui/mods_list.h"
#include "l10n/app_localizations.h"
#include "utils/state/run_in_background.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/theme_applier.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/game_log/brannix_log.h"
#include "widgets/icons/halyx_icons.h"

#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel* plainLabel(const QString& text = {}) {
    auto* label = new QLabel(text);
    // Everything here but the fixed words comes from the log.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* sectionTitle(const QString& text) {
    QLabel* title = plainLabel(text);
    QFont font = title->font();
    font.setPixelSize(18);
    font.setBold(true);
    title->setFont(font);
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return title;
}

void copyToClipboard(const QString& text) { QGuiApplication::clipboard()->setText(text); }

}  // namespace

Readout::Readout(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("readout"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    // Only records the icon's name and size as properties and adds the button to iconButtons_;
    // recolour reads them back to draw the icon in the current text colour. A button made without
    // this helper would miss that.
    const auto iconButton = [this](const QString& objectName, const QString& icon, const QString& tooltip,
                                   int size = 18) {
        auto* button = new QToolButton;
        button->setObjectName(objectName);
        button->setProperty("iconName", icon);
        button->setProperty("halyxIconPixels", size);
        button->setToolTip(tooltip);
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        iconButtons_.append(button);
        return button;
    };

    // The top row: System and Mods side by side.
    topRow_ = new QWidget;
    auto* top = new QHBoxLayout(topRow_);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(16);

    systemColumn_ = new QWidget;
    systemColumn_->setObjectName(QStringLiteral("readoutSystem"));
    auto* system = new QVBoxLayout(systemColumn_);
    system->setContentsMargins(0, 0, 0, 0);
    auto* systemHeader = new QHBoxLayout;
    systemHeader->addWidget(sectionTitle(appText("brannix.system"_msg)));
    QToolButton* copySystem = iconButton(QStringLiteral("copySystem"), QStringLiteral("assets/images/icon-copy.svg"),
                                         appText("brannix.copy"_msg));
    // chips_ is read at the moment of the click, so the button copies the log now on show without
    // being reconnected for each one.
    connect(copySystem, &QToolButton::clicked, this, [this] { copyToClipboard(createSystemCopyString(chips_)); });
    systemHeader->addWidget(copySystem);
    systemHeader->addStretch(1);
    system->addLayout(systemHeader);
    auto* facts = new QGridLayout;
    facts->setHorizontalSpacing(4);
    facts->setVerticalSpacing(2);
    const QList<QString> factLabels = {appText("brannix.starsectorLabel"_msg), appText("brannix.jreLabel"_msg),
                                       appText("brannix.osLabel"_msg)};
    // The order is shared with showSystem, which fills systemValues_ by index: row 0 the game
    // version, row 1 the Java version, row 2 the operating system.
    for (int row = 0; row < factLabels.size(); ++row) {
        QLabel* label = plainLabel(factLabels[row]);
        dimLabels_.append(label);
        QLabel* value = plainLabel();
        value->setObjectName(QStringLiteral("systemValue%1").arg(row));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        systemValues_.append(value);
        facts->addWidget(label, row, 0);
        facts->addWidget(value, row, 1);
    }
    facts->setColumnStretch(1, 1);
    system->addLayout(facts);
    system->addStretch(1);
    // Equal stretch gives System and Mods half the width each; when setLog hides System, Mods
    // takes the whole row.
    top->addWidget(systemColumn_, 1);

    auto* modsColumn = new QWidget;
    modsColumn->setObjectName(QStringLiteral("readoutMods"));
    auto* mods = new QVBoxLayout(modsColumn);
    mods->setContentsMargins(0, 0, 0, 0);
    auto* modsHeader = new QHBoxLayout;
    // Gets its picture in recolour and its visibility in showMods.
    incomplete_ = new QLabel;
    incomplete_->setObjectName(QStringLiteral("modsIncomplete"));
    incomplete_->setToolTip(appText("brannix.mayBeIncomplete"_msg));
    modsHeader->addWidget(incomplete_);
    modsTitle_ = sectionTitle(QString());
    modsTitle_->setObjectName(QStringLiteral("modsTitle"));
    modsHeader->addWidget(modsTitle_);
    QToolButton* copyMods = iconButton(QStringLiteral("copyMods"), QStringLiteral("assets/images/icon-copy.svg"),
                                       appText("brannix.copy"_msg));
    connect(copyMods, &QToolButton::clicked, this, [this] { copyToClipboard(createModsCopyString(chips_)); });
    QToolButton* copyModsLess =
        iconButton(QStringLiteral("copyModsLess"), QStringLiteral("assets/images/icon-copy.svg"),
                   appText("brannix.copyLessInfo"_msg), 14);
    connect(copyModsLess, &QToolButton::clicked, this, [this] { copyToClipboard(createModsCopyString(chips_, true)); });
    QToolButton* popup =
        iconButton(QStringLiteral("modsPopup"), QStringLiteral("open-in-full"), appText("brannix.popup"_msg));
    connect(popup, &QToolButton::clicked, this, &Readout::openModsDialog);
    modsHeader->addWidget(copyMods);
    modsHeader->addWidget(copyModsLess);
    modsHeader->addWidget(popup);
    modsHeader->addStretch(1);
    fileName_ = plainLabel();
    fileName_->setObjectName(QStringLiteral("readoutFileName"));
    chippedIn_ = plainLabel();
    chippedIn_->setObjectName(QStringLiteral("readoutChippedIn"));
    for (QLabel* small : {fileName_, chippedIn_}) {
        QFont font = small->font();
        font.setPixelSize(12);
        small->setFont(font);
    }
    // Copied after the loop above, so the file name keeps the 12 pixel size and only gains weight.
    QFont bolder = fileName_->font();
    bolder.setWeight(QFont::DemiBold);
    fileName_->setFont(bolder);
    modsHeader->addWidget(fileName_);
    modsHeader->addWidget(chippedIn_);
    mods->addLayout(modsHeader);
    modsList_ = new ModsList;
    // Leaves the height to the errors below; a longer list scrolls here or opens in the dialog.
    modsList_->setMaximumHeight(150);
    connect(modsList_, &ModsList::tapped, this, &Readout::openModsDialog);
    mods->addWidget(modsList_);
    top->addWidget(modsColumn, 1);
    column->addWidget(topRow_);

    // The errors under their filter.
    errorsSection_ = new QWidget;
    errorsSection_->setObjectName(QStringLiteral("readoutErrors"));
    auto* errors = new QVBoxLayout(errorsSection_);
    errors->setContentsMargins(0, 8, 0, 0);
    auto* errorsHeader = new QHBoxLayout;
    errorsTitle_ = sectionTitle(QString());
    errorsTitle_->setObjectName(QStringLiteral("errorsTitle"));
    errorsHeader->addWidget(errorsTitle_);
    QToolButton* copyErrors = iconButton(QStringLiteral("copyErrors"), QStringLiteral("assets/images/icon-copy.svg"),
                                         appText("brannix.copy"_msg));
    // Every error line, not only the ones the filter keeps.
    connect(copyErrors, &QToolButton::clicked, this, [this] { copyToClipboard(createErrorsCopyString(chips_)); });
    errorsHeader->addWidget(copyErrors);
    errorsHeader->addStretch(1);
    errors->addLayout(errorsHeader);
    filterField_ = new QLineEdit;
    filterField_->setObjectName(QStringLiteral("errorsFilter"));
    filterField_->setPlaceholderText(appText("brannix.filter"_msg));
    // Shown only while the field holds text.
    filterField_->setClearButtonEnabled(true);
    filterField_->setMaximumWidth(400);
    auto* searchIcon = new QAction(filterField_);
    searchIcon->setProperty("iconName", QStringLiteral("search"));
    filterField_->addAction(searchIcon, QLineEdit::LeadingPosition);
    // textChanged also fires when the text is changed from code, and setLog relies on that when it
    // clears the field.
    connect(filterField_, &QLineEdit::textChanged, this, &Readout::applyFilter);
    errors->addWidget(filterField_);
    errorList_ = new BrannixLog({}, QString(), 14);
    errors->addWidget(errorList_, 1);
    column->addWidget(errorsSection_, 1);
    column->addStretch(0);

    // The search icon is an action, not one of iconButtons_, so it is tinted here. The field owns
    // the action, and both last as long as this widget's children do.
    followAppPalette(this, [this, searchIcon] {
        recolour();
        searchIcon->setIcon(
            halyxIcon(QStringLiteral("search"), colorWithOpacity(palette().color(QPalette::Text), 0.6), 18));
    });
}

void Readout::recolour() {
    const QColor text = palette().color(QPalette::WindowText);
    for (QToolButton* button : iconButtons_) {
        // The same size goes to the drawn icon and to the button, so the icon isn't scaled.
        const int size = button->property("halyxIconPixels").toInt();
        button->setIcon(halyxIcon(button->property("iconName").toString(), text, size));
        button->setIconSize(QSize(size, size));
    }
    // Replaces only the text colour in the label's palette. The colours passed in derive from this
    // widget's palette, so repeated runs don't fade a label further.
    const auto tint = [](QLabel* label, const QColor& color) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    };
    for (QLabel* label : dimLabels_) tint(label, colorWithOpacity(text, 0.6));
    tint(fileName_, colorWithOpacity(text, 0.75));
    tint(chippedIn_, colorWithOpacity(text, 0.6));
    // A label shows a fixed pixmap, so the device pixel ratio is passed in to keep it sharp on
    // scaled screens.
    incomplete_->setPixmap(halyxIconPixmap(QStringLiteral("assets/images/icon-warning.svg"),
                                           controlThemeData(this).colorScheme.error, 18, devicePixelRatioF()));
}

void Readout::setLog(const LogChips& chips) {
    // A new parse is a new record; the same one again keeps the filter.
    const bool different = chips.lastUpdated != chips_.lastUpdated || chips.filePath != chips_.filePath ||
                           chips.timeTaken != chips_.timeTaken || chips.errorBlock.size() != chips_.errorBlock.size();
    chips_ = chips;
    if (different) {
        // Dropped at once, not when the replacement arrives: applyFilter indexes these lines by
        // position in errorBlock, and an old, shorter list would be read past its end.
        loweredLines_.reset();
        // Each new log gets the next number. If log 1 finishes lowering after log 2 has started, 1
        // no longer equals the current 2 and its result is thrown away. The returned task can be
        // dropped, as the coroutine runs on without it.
        lowerLines(++generation_, chips_.errorBlock);
    }
    showSystem();
    showMods();
    // An operating system alone doesn't count, so System is hidden unless the game or Java version
    // is known.
    const bool hasSystem = chips_.gameVersion || chips_.javaVersion;
    topRow_->setVisible(hasSystem || !chips_.modList.mods.isEmpty());
    systemColumn_->setVisible(hasSystem);
    errorsSection_->setVisible(!chips_.errorBlock.isEmpty());
    // clear() reaches applyFilter through textChanged, so calling it here too would fill the list
    // twice. An already empty field emits nothing when cleared, which is why that case takes the
    // other branch.
    if (different && !filterField_->text().isEmpty()) {
        // Emptying the field applies the empty filter.
        filterField_->clear();
    } else {
        applyFilter(filterField_->text());
    }
}

void Readout::showSystem() {
    const QString notFound = appText("brannix.notFound"_msg);
    const QList<std::optional<QString>> values = {chips_.gameVersion, chips_.javaVersion, chips_.os};
    // A fact the log didn't give shows the "not found" text instead of a blank.
    for (int row = 0; row < values.size(); ++row) systemValues_[row]->setText(values[row].value_or(notFound));
}

void Readout::showMods() {
    const QList<ModEntry>& mods = chips_.modList.mods;
    modsTitle_->setText(appText("brannix.mods"_msg).arg(mods.size()));
    // An empty list gets no warning, even when it is marked incomplete.
    incomplete_->setVisible(!chips_.modList.isComplete && !mods.isEmpty());
    // Only the last part of the path is shown, so "/logs/starsector.log" becomes "starsector.log".
    // Without a path the name is empty and the log is labelled as pasted.
    const QString name = chips_.filePath ? QFileInfo(*chips_.filePath).fileName() : QString();
    fileName_->setText(name.isEmpty() ? appText("brannix.pastedLog"_msg) : name);
    // The default locale groups the digits, so 1234 milliseconds reads 1,234 in English.
    chippedIn_->setText(appText("brannix.chippedIn"_msg) + QLocale().toString(chips_.timeTaken) +
                        appText("brannix.milliseconds"_msg));
    modsList_->setMods(mods);
}

// Rebuilds the error list from chips_ each time instead of narrowing what is shown, so deleting a
// character from the filter brings lines back.
void Readout::applyFilter(const QString& filter) {
    filter_ = filter;
    const QList<LogLine>& all = chips_.errorBlock;
    if (filter_.isEmpty()) {
        errorsTitle_->setText(appText("brannix.errors"_msg).arg(all.size()));
        // The longest length was measured over all the errors, so it is passed only with the full
        // list.
        errorList_->setLines(all, QString(), chips_.longestErrorLength);
        return;
    }
    QList<LogLine> kept;
    if (hasFilterIndex()) {
        // The stored lines are already lowercase, so only the filter needs lowering, once per
        // change. lines[i] is the lowered form of all[i], and the original line is the one kept.
        const QString lowered = filter_.toLower();
        const QStringList& lines = *loweredLines_;
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (lines[i].contains(lowered)) kept.append(all[i]);
        }
    } else {
        for (const LogLine& line : all) {
            // Used until the lowered lines are ready. It folds case on every line for each change
            // of the filter, which is slower but needs no preparation.
            if (fullErrorOf(line).contains(filter_, Qt::CaseInsensitive)) kept.append(line);
        }
    }
    // The size is read here, before kept is moved into the list on the next line.
    errorsTitle_->setText(appText("brannix.errorsFiltered"_msg).arg(kept.size()).arg(all.size()));
    errorList_->setLines(std::move(kept), filter_);
}

// Takes the lines by value because the coroutine outlives the call: a reference to
// chips_.errorBlock could change or dangle while it waits.
QCoro::Task<> Readout::lowerLines(quint64 generation, QList<LogLine> lines) {
    const QPointer<Readout> self(this);
    // The work owns its lines and touches no member, so it shares nothing with the widget while it
    // runs.
    auto lowering = runInBackground([lines = std::move(lines)] {
        auto lowered = std::make_shared<QStringList>();
        lowered->reserve(lines.size());
        for (const LogLine& line : lines) lowered->append(fullErrorOf(line).toLower());
        return std::shared_ptr<const QStringList>(std::move(lowered));
    });
    std::shared_ptr<const QStringList> lowered = co_await lowering;
    // A newer log may have come meanwhile.
    if (!self || generation != self->generation_) co_return;
    // Only stores the lines; the list on display stays as it is, and the next change of the filter
    // uses them.
    self->loweredLines_ = std::move(lowered);
}

// Builds a second list, since modsList_ belongs to the page's layout. Its tapped signal isn't
// connected, so a click inside the dialog selects rows without opening another dialog.
void Readout::openModsDialog() {
    auto* list = new ModsList(chips_.modList.mods);
    // Reckons 22 pixels a row plus 8, up to 600: 10 mods ask for 228, 26 for 580, and from 27 on
    // the limit applies and the list scrolls.
    list->setMinimumSize(520, std::min(600, static_cast<int>(chips_.modList.mods.size()) * 22 + 8));
    QLabel* title = plainLabel(appText("brannix.mods"_msg).arg(chips_.modList.mods.size()));
    auto showing = showMyDialog(this, {list}, title);
}

#include "moc_readout.cpp"
