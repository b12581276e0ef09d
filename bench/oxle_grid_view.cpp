// The data grid widget on the user-interface thread, offscreen, with 800 and 5,000 rows grouped
// at two levels with a frozen column: new inputs (the page filtered or the state changed: the
// engine's rebuild, the entry list, the rows in view made again), a Ctrl-click that checks a row,
// and scrolling a page down. Each has to stay well under 50 ms: rows exist only in view. The
// second argument adds a column of push buttons, a cell with a widget of its own as a page's
// favourite or version controls are.
#include "mod_manager/homebrew_grid/ui/oxle_grid_view_impl.h"
#include "oxle_grid_bench_items.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QLabel* viewBenchText(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

OxleGridProps<BenchItem> viewBenchProps(int count, bool widgetCells) {
    OxleGridProps<BenchItem> props;
    for (const BenchItem& item : benchItems(count, 40)) props.items.append(item);
    const auto column = [](const char* key, qint64 position, std::function<QString(const BenchItem&)> text) {
        OxleGridColumn<BenchItem> made;
        made.key = QString::fromLatin1(key);
        made.name = made.key;
        made.isSortable = true;
        made.getSortValue = [text](const BenchItem& item) { return SortValue(text(item)); };
        made.itemCellBuilder = [text](const BenchItem& item, const CellBuilderModifiers&) {
            return viewBenchText(text(item));
        };
        made.defaultState = OxleGridColumnState{position, 140, true, position == 0};
        return made;
    };
    props.columns = {column("name", 0, [](const BenchItem& item) { return item.name; }),
                     column("author", 1, [](const BenchItem& item) { return item.author; }),
                     column("id", 2, [](const BenchItem& item) { return item.id; }),
                     column("size", 3, [](const BenchItem& item) { return QString::number(item.size); }),
                     column("group", 4, [](const BenchItem& item) { return item.groups.front().toString(); }),
                     column("more", 5, [](const BenchItem& item) { return item.name + item.author; })};
    if (widgetCells) {
        OxleGridColumn<BenchItem> button = column("button", 6, [](const BenchItem& item) { return item.id; });
        button.itemCellBuilder = [](const BenchItem& item, const CellBuilderModifiers& modifiers) -> QWidget* {
            auto* made = new QPushButton(modifiers.isRowChecked ? QStringLiteral("Disable") : QStringLiteral("Enable"));
            made->setToolTip(item.name);
            return made;
        };
        props.columns.append(button);
    }
    props.groups = {std::make_shared<BenchGrouping>("group", true),
                    std::make_shared<BenchGrouping>("author", false)};
    props.gridState.groupingSetting =
        GroupingSetting{QStringLiteral("group"), QStringLiteral("author"), false, GroupHeaderStyle::medium};
    props.rowHeight = 40;
    return props;
}

// What the event loop would do before the next frame: posted layouts, deferred deletes.
void viewBenchSettle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::unique_ptr<OxleGrid<BenchItem>> viewBenchGrid(int count, bool widgetCells) {
    auto grid = std::make_unique<OxleGrid<BenchItem>>(viewBenchProps(count, widgetCells));
    grid->resize(1000, 700);
    grid->show();
    viewBenchSettle();
    return grid;
}

void BM_GridNewInputs(benchmark::State& state) {
    const auto grid = viewBenchGrid(int(state.range(0)), state.range(1) != 0);
    OxleGridProps<BenchItem> props = viewBenchProps(int(state.range(0)), state.range(1) != 0);
    bool descending = false;
    for (auto _ : state) {
        descending = !descending;
        props.gridState.isSortDescending = descending;
        grid->setProps(props);
        viewBenchSettle();
    }
}
BENCHMARK(BM_GridNewInputs)->ArgsProduct({{800, 5000}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_GridCtrlClick(benchmark::State& state) {
    const auto grid = viewBenchGrid(int(state.range(0)), state.range(1) != 0);
    QString key;
    for (const auto& entry : grid->model().entries()) {
        if (!entry.isGroupHeader()) {
            key = entry.rowKey;
            break;
        }
    }
    for (auto _ : state) {
        auto* row = qobject_cast<OxleGridRowParts*>(grid->rowWidget(key));
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent click(type, QPointF(20, 20), row->mapToGlobal(QPointF(20, 20)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::ControlModifier);
            QApplication::sendEvent(row->hoverBox(), &click);
        }
        viewBenchSettle();
    }
}
BENCHMARK(BM_GridCtrlClick)->ArgsProduct({{800, 5000}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_GridScrollAPage(benchmark::State& state) {
    const auto grid = viewBenchGrid(int(state.range(0)), state.range(1) != 0);
    OxleGridScrollController* vertical = grid->scrollView()->vertical();
    for (auto _ : state) {
        vertical->setOffset(vertical->offset() + 660 >= vertical->maximum() ? 0 : vertical->offset() + 660);
        viewBenchSettle();
    }
}
BENCHMARK(BM_GridScrollAPage)->ArgsProduct({{800, 5000}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

#include "offscreen_benchmark_main.h"
