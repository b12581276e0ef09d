/*
 * Makes the menu entry, the button and the column of source lines from the texts worked out in
 * mod_sources_text. Clicks on the entry, its submenu entries and the button end in
 * openModDataFile, which hands the file to the installed opener or else shows it in the file
 * manager. The opener is one shared function, looked up at the click, so changing it also affects
 * menus and buttons made earlier.
 */
#include "widgets/mod_sources/ui/mod_data_file_menu.h"

#include "utils/platform/desktop_actions.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/context_menu/overflow_menu.h"
#include "widgets/controls/control_theme.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Returned by reference so that setModDataFileOpener can assign to the same object openModDataFile
// reads. It starts empty, which means the file manager is used.
std::function<void(const QString&)>& modDataFileOpener() {
    static std::function<void(const QString&)> opener;
    return opener;
}

QIcon editNoteIcon(const QWidget* widget) {
    // The menu entry is built with no widget at hand to take a theme from, so it gets gray.
    const QColor color = widget ? controlThemeData(widget).iconColor : QColor(Qt::gray);
    return halyxIcon(QStringLiteral("assets/images/icon-text-box-edit.svg"), color, 24);
}

ContextMenuEntries fileEntries(const QList<ModDataFile>& files, const ModDataFileNotes& notes) {
    ContextMenuEntries entries;
    for (const auto& entry : modDataFileEntries(files, notes)) {
        // Copied into the click handler, because the entry list is gone by the time someone
        // clicks.
        const QString file = entry.file;
        entries.append(
            std::make_shared<CheckableMenuItem>(entry.checked, entry.label, [file] { openModDataFile(file); }));
    }
    return entries;
}

}  // namespace

void setModDataFileOpener(std::function<void(const QString& file)> opener) { modDataFileOpener() = std::move(opener); }

void openModDataFile(const QString& file) {
    if (modDataFileOpener()) {
        modDataFileOpener()(file);
        return;
    }
    showInExplorer(QFileInfo(file).absoluteFilePath());
}

std::shared_ptr<ContextMenuItem> buildOpenModDataFileMenuItem(const QList<ModDataFile>& files, const QString& label,
                                                              const ModDataFileNotes& notes) {
    const ModDataFileMenu menu = modDataFileMenu(files, label, notes);
    const QString first = menu.file;
    auto item = std::make_shared<MenuItem>(
        menu.label, [first] { openModDataFile(first); }, editNoteIcon(nullptr));
    // The submenu in `menu` holds only texts and paths, so it just tells whether there is one;
    // fileEntries builds the clickable items from the same files and notes.
    if (!menu.submenu.isEmpty()) item->items = fileEntries(files, notes);
    return item;
}

QWidget* buildOpenModDataFileButton(const QList<ModDataFile>& files, const QString& label,
                                    const ModDataFileNotes& notes, QWidget* parent) {
    if (files.isEmpty()) return nullptr;
    // A single file needs no choice, so the click opens it directly; two or more get a button with
    // a menu of the files.
    if (files.size() == 1) {
        auto* button = new QToolButton(parent);
        button->setAutoRaise(true);
        button->setIcon(editNoteIcon(parent));
        const QString file = files.first().file;
        QObject::connect(button, &QToolButton::clicked, button, [file] { openModDataFile(file); });
        MovingTooltip::text(button, label);
        return button;
    }
    auto* button = new OverflowMenuButton(fileEntries(files, notes), nullptr, parent);
    button->setIcon(editNoteIcon(parent));
    MovingTooltip::text(button, modDataFileButtonTooltip(files, label));
    return button;
}

QWidget* mergeModSourcesView(const ItemModSources* sources, const QString& itemSource, const QString& fileLabel,
                             QWidget* parent) {
    auto* view = new QWidget(parent);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QString primary = controlThemeData(view).colorScheme.primary.name();
    for (const auto& line : mergeModSourcesLines(sources, itemSource, fileLabel)) {
        // The suffix is a label of its own so that only it carries the tooltip.
        MergedSourcesLine main = line;
        // Without this mergedSourcesLineHtml would write the suffix into the main text as well,
        // and it would appear twice.
        main.suffix.reset();
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 2, 0, 2);
        row->setSpacing(0);
        auto* text = new QLabel(mergedSourcesLineHtml(main, primary), view);
        text->setTextFormat(Qt::RichText);
        row->addWidget(text);
        if (line.suffix) {
            auto* suffix = new QLabel(QStringLiteral("&nbsp;") + mergedSourcesSuffixHtml(*line.suffix, primary), view);
            suffix->setTextFormat(Qt::RichText);
            if (line.suffixTooltip) MovingTooltip::text(suffix, *line.suffixTooltip, {.maxWidth = 320});
            row->addWidget(suffix);
        }
        // Takes up the spare width, so the suffix stays right behind the value.
        row->addStretch();
        column->addLayout(row);
    }
    return view;
}
