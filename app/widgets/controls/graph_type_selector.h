#pragma once

// The choice between a bar chart and a pie chart: two segments, "Bar Chart" first, exactly one
// chosen, starting on the bar chart.

#include <QWidget>

#include <functional>

enum class GraphType { pie, bar };

// "GraphType.pie" / "GraphType.bar".
QString graphTypeText(GraphType type);

template <class Mode>
class ModeSwitcher;

class GraphTypeSelector final : public QWidget {
public:
    explicit GraphTypeSelector(std::function<void(GraphType)> onChanged, QWidget* parent = nullptr);

    GraphType selected() const { return selected_; }
    // Chooses a kind as a click would (reporting it).
    void choose(GraphType type);
    ModeSwitcher<GraphType>* switcher() const { return switcher_; }

private:
    std::function<void(GraphType)> onChanged_;
    GraphType selected_ = GraphType::bar;
    ModeSwitcher<GraphType>* switcher_ = nullptr;
};
