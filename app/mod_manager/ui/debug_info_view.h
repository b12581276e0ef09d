#pragma once

#include "mod_manager/debug_info.h"
#include "models/mod.h"
#include "utils/state/provider_container.h"

#include <QList>
#include <QWidget>

class QDialog;
class QTextBrowser;

// The debug information of one mod: a card per installed version, the highest first, all in
// one selectable text so that a selection can run across cards.
class DebugInfo final : public QWidget {
    Q_OBJECT

public:
    DebugInfo(ProviderContainer& container, Mod mod, QWidget* parent = nullptr);
    // Without the application's state: the cards as given.
    explicit DebugInfo(QList<DebugInfoCard> cards, QWidget* parent = nullptr);

    const QList<DebugInfoCard>& cards() const { return cards_; }
    QTextBrowser* textView() const { return text_; }

    // The cards as rich text; every value escaped.
    static QString cardsHtml(const QList<DebugInfoCard>& cards);

private:
    void show();

    QList<DebugInfoCard> cards_;
    QTextBrowser* text_ = nullptr;
};

// The debug information in a dialog over `context`'s window, titled with the name of the mod's
// highest version, closed with "Close". Returns at once with the open dialog.
QDialog* showDebugViewDialog(ProviderContainer& container, QWidget* context, const Mod& mod);
