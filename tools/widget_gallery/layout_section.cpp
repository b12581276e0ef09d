/*
 * Builds the gallery's section of layout widgets: a toolbar with a search box, a middle row with a
 * fading list, edit texts, a pager, a page stack and a split pane, and a card grid below. The
 * helpers each return a widget without a parent, and the layouts they are added to hand them over
 * to the section. The ship names come from one constant list read at fixed positions, so
 * shortening it can break the helpers.
 */
#include "gallery_sections.h"

#include "l10n/app_localizations.h"
#include "widgets/layout/adaptive_grid_view.h"
#include "widgets/layout/dialog_pager.h"
#include "widgets/layout/faded_scrollable.h"
#include "widgets/layout/inline_edit_text.h"
#include "widgets/layout/lazy_indexed_stack.h"
#include "widgets/layout/viewer_split_pane.h"
#include "widgets/layout/viewer_toolbar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The sample items: names of the game's ships, which no language translates.
const QStringList layoutShipNames = {
    QStringLiteral("Onslaught"), QStringLiteral("Paragon"), QStringLiteral("Conquest"), QStringLiteral("Hammerhead"),
    QStringLiteral("Wolf"),      QStringLiteral("Lasher"),  QStringLiteral("Eagle"),    QStringLiteral("Falcon"),
    QStringLiteral("Dominator"), QStringLiteral("Medusa"),  QStringLiteral("Aurora"),   QStringLiteral("Tempest"),
};

QLabel* galleryPlain(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QWidget* galleryCard(const QString& text, int height) {
    auto* card = new QFrame;
    card->setProperty("halyxCard", true);
    card->setFixedHeight(height);
    auto* layout = new QVBoxLayout(card);
    layout->addWidget(galleryPlain(text));
    return card;
}

// The zero timer delays the scroll until the event loop runs, because the bar's range is not known
// while the list is still being built. With a maximum of 500 the list would then stand at 100. The
// list is the timer's context, so nothing runs if it is destroyed first.
QWidget* galleryFadedList() {
    auto* list = new FadedScrollable;
    list->setFixedSize(180, 160);
    list->setWidgetResizable(true);
    list->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    for (const QString& ship : layoutShipNames) layout->addWidget(galleryPlain(ship));
    // The content already has its layout and labels here, as QScrollArea needs in order to size
    // and show it properly.
    list->setWidget(content);
    // Scrolled a little, so both ends fade.
    QTimer::singleShot(0, list, [list] { list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 5); });
    return list;
}

QWidget* galleryStack() {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    QList<LazyIndexedStack::PageBuilder> pages;
    // The builder copies i, because it can run after the loop has ended. It makes its card only
    // when called.
    for (int i = 0; i < 4; ++i) pages << [i](QWidget*) { return galleryCard(layoutShipNames.at(i), 60); };
    auto* stack = new LazyIndexedStack(pages, 0);
    for (int i = 0; i < 4; ++i) {
        auto* button = new QPushButton(QString::number(i + 1));
        // Captions count from 1 and pages from 0: the button "3" selects page 2, the card of the
        // Conquest.
        QObject::connect(button, &QPushButton::clicked, stack, [stack, i] { stack->setCurrentIndex(i); });
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    layout->addWidget(stack);
    return box;
}

// Pages through the first three ships. The builder is handed the controls and must place them in
// its page itself; the stretch of 1 gives the name the spare width and keeps them at the right.
QWidget* galleryPager() {
    return DialogPager::over(layoutShipNames.mid(0, 3), 1, [](const QString& ship, QWidget* controls) {
        auto* page = new QWidget;
        auto* row = new QHBoxLayout(page);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(galleryPlain(ship), 1);
        row->addWidget(controls);
        return page;
    });
}

}  // namespace

QWidget* buildLayoutSection(const GalleryOptions& options) {
    auto* section = new QWidget;
    auto* layout = new QVBoxLayout(section);

    // Made before the toolbar, whose options take the pointer to it.
    auto* search = new ViewerSearchBox(appText("navigation.ships.label"_msg), options.container);
    auto* toolbar = new ViewerToolbar({.title = appText("navigation.ships.label"_msg),
                                       .onRefresh = [] {},
                                       .onToggleCompareMode = [] {},
                                       .compareMode = true,
                                       .searchBox = search,
                                       .container = options.container});
    toolbar->setCounts(1204, 56);
    layout->addWidget(toolbar);

    auto* middle = new QHBoxLayout;
    middle->addWidget(galleryFadedList());
    auto* column = new QVBoxLayout;
    column->addWidget(new InlineEditText(appText("modRecords.field.downloadedFrom"_msg),
                                         QStringLiteral("https://fractalsoftworks.com/forum")));
    // The same field again without a text, to show how it looks when empty.
    column->addWidget(new InlineEditText(appText("modRecords.field.downloadedFrom"_msg), QString()));
    column->addWidget(galleryPager());
    column->addWidget(galleryStack());
    column->addStretch(1);
    middle->addLayout(column, 1);
    auto* split = new ViewerSplitPane({galleryCard(layoutShipNames.at(4), 40), galleryCard(layoutShipNames.at(5), 40)});
    split->setFixedHeight(160);
    // The column and the split pane both have a stretch of 1 and share the spare width, while the
    // list keeps its fixed 180 pixels.
    middle->addWidget(split, 1);
    layout->addLayout(middle);

    AdaptiveGridView::Options gridOptions;
    gridOptions.spacing = {160, 8, 8};
    gridOptions.shrinkWrap = true;
    layout->addWidget(AdaptiveGridView::over(
        layoutShipNames.mid(0, 7), [](const QString& ship, int) { return galleryCard(ship, 44); }, gridOptions));
    layout->addStretch(1);
    return section;
}
