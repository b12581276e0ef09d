/*
 * Wraps a two-segment ModeSwitcher and keeps the chosen graph type beside it in selected_. A
 * choice reported by the switcher and one made through choose both store the type first and then
 * call the callback.
 */
#include "widgets/controls/graph_type_selector.h"

#include "l10n/app_localizations.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/mode_switcher.h"
#include "widgets/icons/halyx_icons.h"

#include <QHBoxLayout>

QString graphTypeText(GraphType type) {
    return type == GraphType::pie ? QStringLiteral("GraphType.pie") : QStringLiteral("GraphType.bar");
}

GraphTypeSelector::GraphTypeSelector(std::function<void(GraphType)> onChanged, QWidget* parent)
    : QWidget(parent), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("graphTypeSelector"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    const QColor icon = controlThemeData(this).iconColor;
    switcher_ = new ModeSwitcher<GraphType>(
        GraphType::bar,
        {{GraphType::bar, appText("graphType.bar"_msg)}, {GraphType::pie, appText("graphType.pie"_msg)}},
        [this](const GraphType& type) {
            // Stored before the callback runs, so a handler that calls selected() gets the new
            // type.
            selected_ = type;
            if (onChanged_) onChanged_(type);
        },
        {{GraphType::bar, halyxIcon(QStringLiteral("bar-chart"), icon, 20)},
         {GraphType::pie, halyxIcon(QStringLiteral("pie-chart"), icon, 20)}});
    row->addWidget(switcher_);
}

// Reports each call, even when the type is already the chosen one; an empty callback is skipped.
void GraphTypeSelector::choose(GraphType type) {
    switcher_->setSelected(type);
    selected_ = type;
    if (onChanged_) onChanged_(type);
}
