#pragma once

// Which widget each page of the shell is. The pages' labels, icons and order are navigation's
// (halyx/shell/navigation.h, halyx/shell/shell_pages.h); a row here adds only what builds the
// page. A new page is one row here and its own folder; a page without a row shows its name
// until its row comes.

#include "halyx/halyx_tools.h"

#include <span>

class ProviderContainer;
class QWidget;

struct ShellPageRow {
    HalyxTools tool;
    QWidget* (*create)(ProviderContainer& container);
};

// The pages built so far, one row each.
std::span<const ShellPageRow> shellPageTable();

// The widget of `tool`'s page: its row's, else a placeholder with the page's name.
QWidget* createShellPage(ProviderContainer& container, HalyxTools tool);
