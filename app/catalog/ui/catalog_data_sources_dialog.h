#pragma once

// Which catalog the page browses, and the three documents behind it: per document whether it
// is loaded, how many records it holds, how old and how large its cache is, with buttons to
// fetch it again past the cache, delete the cache, copy its address and open its cache file,
// its web page or the cache folder.

#include "catalog/data/catalog_data_sources.h"
#include "halyx/settings/settings.h"

#include <QDialog>
#include <QFrame>
#include <QMap>
#include <QSet>

class ProviderContainer;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
template <class Mode>
class ModeSwitcher;

// One document's card.
class CatalogDataSourceCard final : public QFrame {
    Q_OBJECT

public:
    CatalogDataSourceCard(ProviderContainer& container, std::function<void()> onRefresh, std::function<void()> onClear,
                          QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(CatalogDataSourceCard)

    void setInfo(const DataSourceInfo& info);
    const DataSourceInfo& info() const { return info_; }

    QLabel* titleLabel() const { return title_; }
    QWidget* statusDot() const { return dot_; }
    QLabel* summaryLine() const { return summary_; }
    QPlainTextEdit* addressText() const { return address_; }
    QPlainTextEdit* pathText() const { return path_; }
    QToolButton* copyButton() const { return copy_; }
    QToolButton* openFileButton() const { return openFile_; }
    QToolButton* websiteButton() const { return website_; }
    QToolButton* refreshButton() const { return refresh_; }
    QToolButton* clearButton() const { return clear_; }

private:
    ProviderContainer& container_;
    DataSourceInfo info_;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QWidget* dot_ = nullptr;
    QLabel* summary_ = nullptr;
    QPlainTextEdit* address_ = nullptr;
    QPlainTextEdit* path_ = nullptr;
    QToolButton* copy_ = nullptr;
    QToolButton* openFile_ = nullptr;
    QToolButton* website_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QToolButton* clear_ = nullptr;
};

class CatalogDataSourcesDialog final : public QDialog {
    Q_OBJECT

public:
    CatalogDataSourcesDialog(QWidget* context, ProviderContainer& container);
    Q_DISABLE_COPY_MOVE(CatalogDataSourcesDialog)

    ModeSwitcher<CatalogDataSourceSetting>* sourceSwitch() const { return switch_; }
    CatalogDataSourceCard* card(CatalogDataSourceKind kind) const { return cards_.value(kind); }
    QPushButton* openCacheFolderButton() const { return openFolder_; }
    QPushButton* closeButton() const { return close_; }
    // A refresh started from a card is still running.
    bool isRefreshing(CatalogDataSourceKind kind) const { return refreshing_.contains(kind); }

private:
    // The cache times and sizes, read on opening and after each refresh or clear only.
    void readSnapshots();
    void showCard(CatalogDataSourceKind kind);
    QCoro::Task<> refresh(CatalogDataSourceKind kind);
    void clear(CatalogDataSourceKind kind);

    ProviderContainer& container_;
    ModeSwitcher<CatalogDataSourceSetting>* switch_ = nullptr;
    QMap<CatalogDataSourceKind, CatalogDataSourceCard*> cards_;
    QMap<CatalogDataSourceKind, DataSourceSnapshot> snapshots_;
    QSet<CatalogDataSourceKind> refreshing_;
    QPushButton* openFolder_ = nullptr;
    QPushButton* close_ = nullptr;
};

// Shows the dialog over the window of `context`; it deletes itself when closed.
CatalogDataSourcesDialog* showCatalogDataSourcesDialog(QWidget* context, ProviderContainer& container);
