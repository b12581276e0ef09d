#pragma once

// Everything the catalog knows of one mod in a compact column: a header with its picture,
// name, author, category, dates and forum statistics, then the summary, save compatibility,
// recent updates, source code, license and donation links. The card's hover preview shows it
// read-only; the forum post reader shows it with live links and buttons. (The mods page has a
// different summary of its own.)

#include "catalog/catalog_mod.h"
#include "catalog/catalog_summary_text.h"

#include <QWidget>

class ProviderContainer;
class QVBoxLayout;

class CatalogModSummary final : public QWidget {
    Q_OBJECT

public:
    CatalogModSummary(ProviderContainer& container, CatalogMod mod, ModSummaryConfig config,
                      QWidget* trailing = nullptr, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(CatalogModSummary)

    // The titles of the sections shown, in order.
    QStringList sectionTitles() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    QWidget* header();
    QWidget* section(const QString& icon, const QString& title, QWidget* body, bool indented = true);

    ProviderContainer& container_;
    CatalogMod mod_;
    ModSummaryConfig config_;
    QWidget* trailing_;
    QVBoxLayout* layout_;
    QStringList sections_;
};

// The mod's whole license in the common alert dialog, titled "License: <name>".
void showLicenseDialog(QWidget* context, const QString& license, const QString& modName);
