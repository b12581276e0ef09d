#pragma once

// Which widget each page of the shell is. The pages' labels, icons and order are navigation's
// (halyx/shell/navigation.h, halyx/shell/shell_pages.h); a row here adds only what builds the
// page. A page is one row here and its own folder; until it is built, its row builds nothing
// and the shell shows the page's name.

#include "halyx/halyx_tools.h"

#include <span>

class ProviderContainer;
class QWidget;

struct ShellPageRow {
    HalyxTools tool;
    // Null for a page still to come. Builds the page inside `parent` where the page can be.
    QWidget* (*create)(ProviderContainer& container, QWidget* parent);
};

// Every page, one row each.
std::span<const ShellPageRow> shellPageTable();

// The widget of `tool`'s page: its row's, else a placeholder with the page's name; built inside
// `parent` where the page takes one.
QWidget* createShellPage(ProviderContainer& container, HalyxTools tool, QWidget* parent = nullptr);
