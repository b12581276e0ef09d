/*
 * Keeps three faces in one stacked layout and shows one of them at a time: a spinner with a
 * phrase, the readout of a log, or the instructions for getting a log here. The constructor builds
 * all three once, and showState only switches between them, so the readout keeps its contents
 * while another face is up. face_ records the choice and has to change together with the stack's
 * current widget. Labels that need a fainter colour are collected in two lists while the page is
 * built, and recolour walks those lists when the palette changes.
 */
#include "brannix/ui/desktop_drop.h"

#include "brannix/ui/readout.h"
#include "l10n/app_localizations.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/progress_indicators.h"
#include "widgets/controls/theme_applier.h"

#include <QGridLayout>
#include <QLabel>
#include <QRandomGenerator>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// Plain text matters for the Linux path: rich text detection could take "<game folder>" for a tag
// and swallow it. The label has no parent until a layout adopts it.
QLabel* sizedLabel(const QString& text, int pixelSize, bool bolder = false) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    if (bolder) font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

}  // namespace

// Looked up on each call instead of being cached, so the phrases follow the language in use. The
// list must not become empty, because showState picks an element from it without checking.
QStringList DesktopDrop::loadingPhrases() {
    return {appText("brannix.loading.thinking"_msg),  appText("brannix.loading.processing"_msg),
            appText("brannix.loading.parsing"_msg),   appText("brannix.loading.pondering"_msg),
            appText("brannix.loading.chipping"_msg),  appText("brannix.loading.breakingDown"_msg),
            appText("brannix.loading.analyzing"_msg), appText("brannix.loading.analysing"_msg),
            appText("brannix.loading.spinning"_msg),  appText("brannix.loading.pleaseWait"_msg),
            appText("brannix.loading.pleaseHold"_msg)};
}

DesktopDrop::DesktopDrop(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("desktopDrop"));
    faces_ = new QStackedLayout(this);

    loading_ = new QWidget;
    loading_->setObjectName(QStringLiteral("dropLoading"));
    auto* loadingColumn = new QVBoxLayout(loading_);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(new ThemedCircularProgressIndicator, 0, Qt::AlignHCenter);
    loadingColumn->addSpacing(10);
    // Blank until showState draws a phrase for it.
    loadingPhrase_ = sizedLabel(QString(), 24);
    loadingPhrase_->setObjectName(QStringLiteral("loadingPhrase"));
    loadingColumn->addWidget(loadingPhrase_, 0, Qt::AlignHCenter);
    loadingColumn->addStretch(1);
    faces_->addWidget(loading_);

    readout_ = new Readout;
    faces_->addWidget(readout_);

    instructions_ = new QWidget;
    instructions_->setObjectName(QStringLiteral("dropInstructions"));
    auto* instructions = new QVBoxLayout(instructions_);
    instructions->addStretch(1);
    instructions->addWidget(sizedLabel(appText("brannix.dropHere"_msg), 28), 0, Qt::AlignHCenter);
    instructions->addSpacing(10);
    QLabel* orPaste = sizedLabel(appText("brannix.orPaste"_msg), 16);
    dimLabels_.append(orPaste);
    instructions->addWidget(orPaste, 0, Qt::AlignHCenter);
    QLabel* dash = sizedLabel(QStringLiteral("—"), 16);
    dimLabels_.append(dash);
    instructions->addWidget(dash, 0, Qt::AlignHCenter);
    // Where the game keeps its log; the paths are the same in every language.
    auto* places = new QGridLayout;
    places->setVerticalSpacing(10);
    const QList<std::pair<QString, QString>> paths = {
        {appText("brannix.windowsLabel"_msg),
         QStringLiteral("C:/Program Files (x86)/Fractal Softworks/Starsector/starsector-core/starsector.log")},
        {appText("brannix.macLabel"_msg), QStringLiteral("/Applications/Starsector.app/logs/starsector.log")},
        {appText("brannix.linuxLabel"_msg), QStringLiteral("<game folder>/starsector.log")},
    };
    // The row number ties each system's label to its path across the two grid columns.
    for (int row = 0; row < paths.size(); ++row) {
        QLabel* label = sizedLabel(paths[row].first, 14);
        dimLabels_.append(label);
        QLabel* path = sizedLabel(paths[row].second, 14, true);
        path->setTextInteractionFlags(Qt::TextSelectableByMouse);
        pathLabels_.append(path);
        places->addWidget(label, row, 0, Qt::AlignRight);
        places->addWidget(path, row, 1, Qt::AlignLeft);
    }
    // The stretches on both sides keep the grid at its natural width in the middle, so labels and
    // paths stay close together.
    auto* placesRow = new QHBoxLayout;
    placesRow->addStretch(1);
    placesRow->addLayout(places);
    placesRow->addStretch(1);
    instructions->addSpacing(10);
    instructions->addLayout(placesRow);
    instructions->addSpacing(30);
    QLabel* privacy = sizedLabel(appText("brannix.nothingUploaded"_msg), 12);
    dimLabels_.append(privacy);
    instructions->addWidget(privacy, 0, Qt::AlignHCenter);
    instructions->addStretch(1);
    faces_->addWidget(instructions_);
    // A stacked layout starts on the first widget added, here the loading face, so the
    // instructions are chosen explicitly to agree with face_'s initial value.
    faces_->setCurrentWidget(instructions_);

    followAppPalette(this, [this] { recolour(); });
}

// Both tints start from this widget's own text colour, not from the label's current one. Otherwise
// the opacity would compound with each palette change, 0.6 turning into 0.36 on the second run.
void DesktopDrop::recolour() {
    const QColor text = palette().color(QPalette::WindowText);
    for (QLabel* label : dimLabels_) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colorWithOpacity(text, 0.6));
        label->setPalette(palette);
    }
    for (QLabel* label : pathLabels_) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colorWithOpacity(text, 0.85));
        label->setPalette(palette);
    }
}

// A null chips means there is no log. While loading is true chips is ignored and the readout stays
// untouched.
void DesktopDrop::showState(const LogChips* chips, bool loading) {
    if (loading) {
        // A phrase drawn afresh every time the zone starts loading.
        const QStringList phrases = loadingPhrases();
        // bounded(n) yields 0 to n - 1, so the 11 phrases give an index from 0 to 10.
        loadingPhrase_->setText(phrases.at(QRandomGenerator::global()->bounded(static_cast<int>(phrases.size()))));
        face_ = Face::loading;
        faces_->setCurrentWidget(loading_);
        return;
    }
    if (chips) {
        // Filled before the switch, so the previous log's contents don't come up first.
        readout_->setLog(*chips);
        face_ = Face::readout;
        faces_->setCurrentWidget(readout_);
        return;
    }
    face_ = Face::instructions;
    faces_->setCurrentWidget(instructions_);
}

#include "moc_desktop_drop.cpp"
