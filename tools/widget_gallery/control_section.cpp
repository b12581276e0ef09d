/*
 * Builds the gallery's column of small controls, from checkboxes and outlines to progress
 * indicators and notices, with samples that mostly stand still and a few that answer clicks.
 * Helpers make the rows, plain labels and checkboxes, and buildControlSection() stacks them and
 * gives the ownership to the section through its layouts. The highlight sample works through
 * shared application state and is left out when the options carry no container. Two timers bring
 * up the highlight and a notice without a click; both are tied to the section and do nothing once
 * it is deleted.
 */
#include "gallery_sections.h"

#include "halyx/app_state.h"
#include "l10n/app_localizations.h"
#include "utils/state/provider_container.h"
#include "widgets/controls/animated_gradient_border.h"
#include "widgets/controls/checkbox_with_label.h"
#include "widgets/controls/code.h"
#include "widgets/controls/disable.h"
#include "widgets/controls/dotted_border.h"
#include "widgets/controls/dropdowns.h"
#include "widgets/controls/expansion_tile.h"
#include "widgets/controls/highlightable.h"
#include "widgets/controls/labelled_rows.h"
#include "widgets/controls/mode_switcher.h"
#include "widgets/controls/painted_views.h"
#include "widgets/controls/painters.h"
#include "widgets/controls/progress_indicators.h"
#include "widgets/controls/radio_tile.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/text_link_button.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// The four dashed outlines side by side.
class DashedShapes final : public QWidget {
public:
    // Four cells of 110 pixels, the step used in paintEvent(): a shape of 100 and a gap of 10.
    // Another number of shapes needs another width here.
    DashedShapes() { setFixedSize(4 * 110, 50); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const BorderType types[] = {BorderType::Circle, BorderType::RRect, BorderType::Rect, BorderType::Oval};
        for (int i = 0; i < 4; ++i) {
            DashedPainter dashed;
            dashed.strokeWidth = 2;
            dashed.dashPattern = {6, 4};
            // Read from the palette at each painting, so a change of theme shows at the next
            // repaint.
            dashed.color = palette().color(QPalette::Highlight);
            dashed.borderType = types[i];
            dashed.radius = 10;
            dashed.inset = QMarginsF(2, 2, 2, 2);
            // Each shape is moved from the widget's own origin, to 0, 110, 220 and 330. Without
            // save() and restore() the moves would add up to 0, 110, 330 and 660, and the last two
            // would fall partly or wholly outside.
            painter.save();
            painter.translate(i * 110, 0);
            dashed.paint(painter, QSizeF(100, 44));
            painter.restore();
        }
    }
};

// The layout gives the widgets to the holder, which has no parent until the caller adds it
// somewhere. The stretch at the end keeps them together at the left.
QWidget* row(std::initializer_list<QWidget*> widgets) {
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* widget : widgets) layout->addWidget(widget);
    layout->addStretch(1);
    return holder;
}

// Without the plain format QLabel guesses, and a text that looks like markup would be drawn as
// rich text.
QLabel* plainLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// An empty value stands for the mixed state and goes together with tristate, as in the third
// checkbox of the section.
CheckboxWithLabel* checkbox(MessageId label, std::optional<bool> value, bool tristate) {
    CheckboxWithLabel::Options options;
    options.labelText = appText(label);
    options.labelPadding = QMargins(4, 0, 0, 0);
    options.value = value;
    options.tristate = tristate;
    options.expand = false;
    options.showSplash = true;
    return new CheckboxWithLabel(options);
}

}  // namespace

// The section comes back without a parent, so the caller has to take it over. A container given in
// the options must outlive it, because the highlight button and its timer keep a reference.
QWidget* buildControlSection(const GalleryOptions& options) {
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setSpacing(8);

    column->addWidget(row({checkbox("controls.checkboxChecked"_msg, true, false),
                           checkbox("controls.checkboxUnchecked"_msg, false, false),
                           checkbox("controls.checkboxMixed"_msg, std::nullopt, true)}));

    auto* disabledButton = new QPushButton(appText("controls.disabledButton"_msg));
    column->addWidget(row({new Disable(disabledButton, /*isEnabled=*/false),
                           new TextLinkButton(appText("controls.linkButton"_msg)),
                           new Code(appText("controls.codeSample"_msg))}));

    column->addWidget(plainLabel(appText("controls.dashedShapes"_msg)));
    column->addWidget(new DashedShapes);

    auto* card = plainLabel(appText("controls.gradientBorder"_msg));
    card->setMargin(10);
    column->addWidget(row({new AnimatedGradientBorder(card, 6)}));

    auto* radios = new QWidget;
    auto* radioRow = new QHBoxLayout(radios);
    radioRow->setContentsMargins(0, 0, 0, 0);
    // The tiles need their callback when they are made, before there is a list of them. So the
    // callback holds a shared list that is still empty and is filled once both exist. The shared
    // pointer keeps the list alive after this function returns; the tiles in it belong to their
    // parent widget.
    auto tiles = std::make_shared<QList<HalyxRadioTile<int>*>>();
    auto choose = [tiles](const int& value) {
        // All the tiles are told the chosen value, the one clicked included: choosing 1 marks the
        // light tile and clears the dark one.
        for (HalyxRadioTile<int>* tile : *tiles) tile->setGroupValue(value);
    };
    // Both tiles start with the group value 0, which is this tile's own value, so it is the one
    // selected at first.
    auto* dark = new HalyxRadioTile<int>(0, 0, choose, appText("controls.radioDark"_msg));
    auto* light = new HalyxRadioTile<int>(1, 0, choose, appText("controls.radioLight"_msg));
    *tiles = {dark, light};
    radioRow->addWidget(dark);
    radioRow->addWidget(light);
    radioRow->addStretch(1);
    column->addWidget(radios);

    enum class GalleryView { list, grid };
    // Of the two circles at the end, one gets no value and the other stands at 0.7, to show both
    // forms.
    column->addWidget(row({new ModeSwitcher<GalleryView>(GalleryView::list,
                                                         {{GalleryView::list, appText("controls.modeList"_msg)},
                                                          {GalleryView::grid, appText("controls.modeGrid"_msg)}},
                                                         {}),
                           new HalyxDropdownMenu<int>({{appText("controls.dropdownNewest"_msg), 0, {}, {}},
                                                       {appText("controls.dropdownOldest"_msg), 1, {}, {}}},
                                                      0, {}),
                           new ThemedCircularProgressIndicator, new ThemedCircularProgressIndicator(0.7)}));
    auto* bar = new ThemedLinearProgressIndicator(0.6);
    column->addWidget(bar);

    column->addWidget(new SettingsGroup(appText("controls.groupTitle"_msg),
                                        {new SimpleDataRow(appText("controls.dataLabel"_msg), QStringLiteral("/games/starsector/mods")),
                                         new DisplayChip(nullptr, appText("controls.chipLabel"_msg)),
                                         new StrokeText(QStringLiteral("S"), 3, Qt::black,
                                                        QFont(QStringLiteral("Orbitron"), 20, QFont::Bold))}));

    HalyxExpansionTile::Options tile;
    tile.title = appText("controls.expansionTitle"_msg);
    tile.subtitle = appText("controls.expansionSubtitle"_msg);
    tile.children = {plainLabel(appText("controls.noticePlain"_msg))};
    column->addWidget(new HalyxExpansionTile(tile));

    if (options.container) {
        ProviderContainer& container = *options.container;
        // The key is what ties the row to the state: the button and the timer below set the same
        // text, and a change to one of them alone would leave the row dark.
        auto* highlighted = new Highlightable(container, QStringLiteral("gallery.row"),
                                              plainLabel(appText("controls.highlightedRow"_msg)), 4);
        auto* again = new QPushButton(appText("controls.highlightAgain"_msg));
        // The section is the context of the connection, so the click handler is gone with it.
        QObject::connect(again, &QPushButton::clicked, section, [&container] {
            container.notifier(AppState::activeHighlightKey).set(QStringLiteral("gallery.row"));
        });
        column->addWidget(row({highlighted, again}));
        // Late enough to be pulsing when the screenshots are taken.
        QTimer::singleShot(2800, section, [&container] {
            container.notifier(AppState::activeHighlightKey).set(QStringLiteral("gallery.row"));
        });
    }

    auto* notices = new QWidget;
    auto* noticeGrid = new QGridLayout(notices);
    noticeGrid->setContentsMargins(0, 0, 0, 0);
    // One button and the notice it brings up. Without a type the notice is shown in its plain
    // form.
    struct NoticeButton {
        MessageId button;
        MessageId text;
        std::optional<SnackBarType> type;
        bool withAction;
    };
    const NoticeButton buttons[] = {
        {"controls.showInfo"_msg, "controls.noticeInfo"_msg, SnackBarType::info, false},
        {"controls.showWarn"_msg, "controls.noticeWarn"_msg, SnackBarType::warn, false},
        {"controls.showError"_msg, "controls.noticeError"_msg, SnackBarType::error, false},
        {"controls.showPlain"_msg, "controls.noticePlain"_msg, std::nullopt, false},
        {"controls.showWithAction"_msg, "controls.noticeWithAction"_msg, std::nullopt, true},
    };
    int index = 0;
    for (const NoticeButton& entry : buttons) {
        auto* button = new QPushButton(appText(entry.button));
        // The entry is captured by copy, since the array is local and gone by the time of a click.
        // The button is both the context and the widget from which the notice finds its place.
        QObject::connect(button, &QPushButton::clicked, button, [button, entry] {
            std::optional<SnackBarAction> action;
            // The action has a label but an empty handler, so it is there to be looked at.
            if (entry.withAction) action = SnackBarAction{appText("controls.undo"_msg), {}};
            showSnackBar(button, appText(entry.text), entry.type, action);
        });
        // Three buttons to a row: the fifth, with index 4, goes to row 1, column 1.
        noticeGrid->addWidget(button, index / 3, index % 3);
        ++index;
    }
    column->addWidget(notices);
    // For the screenshots: one notice is up from the start.
    QTimer::singleShot(300, section, [section] {
        // By now the section should be in its window, where the host is looked up. The duration is
        // set on the host and before the notice is shown, so that this notice already stays for
        // the full minute.
        SnackBarHost::of(section)->setDisplayDuration(std::chrono::minutes(1));
        showSnackBar(section, appText("controls.noticeError"_msg), SnackBarType::error);
    });
    // Takes up the height left over, so the rows keep their own height at the top.
    column->addStretch(1);
    return section;
}
