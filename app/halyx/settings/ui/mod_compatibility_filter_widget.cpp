/*
 * Shows mod compatibility as two text labels, one for the id in the search field and one for the
 * loaded variants as a whole. Both are derived afresh in rebuild from two providers, the variants
 * and the compatibility map, so no copy of either is kept between calls. A change of either
 * provider, or a chosen suggestion, leads to rebuild. Typing by itself only drives the completer
 * popup; the lookup label keeps its text until the next rebuild.
 */
#include "halyx/settings/ui/mod_compatibility_filter_widget.h"

#include "halyx/settings/debug/diagnostics.h"
#include "halyx/settings/ui/debug_controls.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/theme_applier.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QStringListModel>
#include <QVBoxLayout>

namespace {

// While the variants are still loading or failed to load there is no value, and the callers get an
// empty list instead of a null to check.
QList<ModVariant> loadedVariants(ProviderContainer& container) {
    const auto& variants = container.read(ModState::modVariants);
    return variants.valueOrNull() ? *variants.valueOrNull() : QList<ModVariant>();
}

}  // namespace

ModCompatibilityFilterWidget::ModCompatibilityFilterWidget(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("modCompatibilityFilter"));
    auto* column = new QVBoxLayout(this);
    column->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(new QLabel(appText("debug.compatibilityTitle"_msg), this));

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("variantSearch"));
    search_->setPlaceholderText(appText("debug.filterByVariantId"_msg));
    search_->setClearButtonEnabled(true);
    QAction* searchIcon = search_->addAction(QIcon(), QLineEdit::LeadingPosition);
    // The action is created with an empty icon, so this callback is what draws it, in the theme's
    // text colour.
    followThemeColors(container_, search_, [this, searchIcon] {
        const QColor text = controlThemeData(search_).colorScheme.onSurface;
        searchIcon->setIcon(debugIcon(QStringLiteral("search"), text, 18));
        QPalette palette = search_->palette();
        palette.setColor(QPalette::Base, controlThemeData(search_).colorScheme.surfaceContainer);
        search_->setPalette(palette);
    });
    suggestionModel_ = new QStringListModel(this);
    completer_ = new QCompleter(suggestionModel_, this);
    completer_->setCaseSensitivity(Qt::CaseSensitive);
    // The completer matches anywhere in an id, so typing "lib" also offers "graphicslib".
    completer_->setFilterMode(Qt::MatchContains);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    search_->setCompleter(completer_);
    connect(completer_, QOverload<const QString&>::of(&QCompleter::activated), this,
            [this](const QString& id) { chooseSuggestion(id); });
    column->addWidget(search_);

    lookup_ = new QLabel(this);
    lookup_->setObjectName(QStringLiteral("compatibilityLookup"));
    lookup_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lookup_->setWordWrap(true);
    column->addWidget(lookup_);
    column->addSpacing(24);

    auto* heading = new QLabel(appText("debug.allMods"_msg), this);
    QFont headingFont = heading->font();
    headingFont.setPointSize(16);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    column->addWidget(heading);
    allMods_ = new QLabel(this);
    allMods_->setObjectName(QStringLiteral("allModsCompatibility"));
    allMods_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    allMods_->setWordWrap(true);
    column->addWidget(allMods_);

    // The listeners and the first rebuild come last because rebuild writes to the model and both
    // labels, which must exist by then.
    container_.listen(ModState::modVariants, this, [this](const auto&) { rebuild(); });
    container_.listen(ModState::modCompatibility, this, [this](const auto&) { rebuild(); });
    rebuild();
}

QStringList ModCompatibilityFilterWidget::suggestions() const {
    return compatibilitySuggestions(loadedVariants(container_), search_->text());
}

// The text has to be in the field before rebuild, which takes the id to look up from there. The
// popup is hidden here as well, for callers that come in without the completer.
void ModCompatibilityFilterWidget::chooseSuggestion(const QString& id) {
    completer_->popup()->hide();
    search_->setText(id);
    rebuild();
}

QString ModCompatibilityFilterWidget::lookupText() const { return lookup_->text(); }

QString ModCompatibilityFilterWidget::allModsText() const { return allMods_->text(); }

// The model gets the ids without the search text applied, since the completer narrows them itself;
// suggestions() does pass the text.
void ModCompatibilityFilterWidget::updateSuggestions() {
    suggestionModel_->setStringList(compatibilitySuggestions(loadedVariants(container_), QString()));
}

// The lookup uses whatever the field holds at this moment, even a half-typed id when a provider
// change triggers the call.
void ModCompatibilityFilterWidget::rebuild() {
    updateSuggestions();
    const QHash<QString, DependencyCheck>& compatibility = container_.read(ModState::modCompatibility);
    lookup_->setText(compatibilityLookupText(search_->text(), compatibility));
    allMods_->setText(allModsCompatibilityText(loadedVariants(container_), compatibility));
}

#include "moc_mod_compatibility_filter_widget.cpp"
