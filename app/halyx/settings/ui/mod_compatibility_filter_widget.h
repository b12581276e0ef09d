#pragma once

// The content of the "Mod Compatibility" dialog: a search field over the installed variants'
// ids (its suggestions the ids that contain the text), the compatibility of the variant whose
// id was chosen, and every variant's compatibility. It follows the installed variants and the
// compatibility map while it is open.

#include <QWidget>

class ProviderContainer;
class QCompleter;
class QLabel;
class QLineEdit;
class QStringListModel;

class ModCompatibilityFilterWidget final : public QWidget {
    Q_OBJECT

public:
    explicit ModCompatibilityFilterWidget(ProviderContainer& container, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ModCompatibilityFilterWidget)

    QLineEdit* searchField() const { return search_; }
    // The ids offered for the search text as it is now.
    QStringList suggestions() const;
    // Puts an offered id into the field and shows its compatibility, as choosing it does.
    void chooseSuggestion(const QString& id);
    QString lookupText() const;
    QString allModsText() const;

private:
    void rebuild();
    void updateSuggestions();

    ProviderContainer& container_;
    QLineEdit* search_ = nullptr;
    QCompleter* completer_ = nullptr;
    QStringListModel* suggestionModel_ = nullptr;
    QLabel* lookup_ = nullptr;
    QLabel* allMods_ = nullptr;
};
