// The data grid widget on the user-interface thread, offscreen, with 800 and 5,000 rows grouped
// at two levels with a frozen column: new inputs (the page filtered or the state changed: the
// engine's rebuild, the entry list, the rows in view made again), a Ctrl-click that checks a row,
// and scrolling a page down. Each has to stay well under 50 ms: rows exist only in view.
#include "mod_manager/homebrew_grid/ui/oxle_grid_view.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct ViewBenchItem {
    QString id;
    QString name;
    QString author;
    double size = 0;
    QList<SortValue> groups;
};

QString gridKey(const ViewBenchItem& item) { return item.id; }

class ViewBenchGrouping final : public OxleGridGroup<ViewBenchItem> {
public:
    ViewBenchGrouping(const char* key, bool byGroups)
        : OxleGridGroup<ViewBenchItem>(QString::fromLatin1(key), QString::fromLatin1(key)), byGroups_(byGroups) {}

    QString getGroupName(const ViewBenchItem& item, const std::optional<SortValue>& value) const override {
        return value ? value->toString() : getGroupSortValue(item).toString();
    }
    SortValue getGroupSortValue(const ViewBenchItem& item) const override {
        return byGroups_ ? item.groups.front() : SortValue(item.author);
    }
    QList<SortValue> getAllGroupSortValues(const ViewBenchItem& item) const override {
        return byGroups_ ? item.groups : QList<SortValue>{SortValue(item.author)};
    }

private:
    bool byGroups_;
};

QLabel* viewBenchText(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

OxleGridProps<ViewBenchItem> viewBenchProps(int count) {
    OxleGridProps<ViewBenchItem> props;
    const int groups = 40;
    for (int i = 0; i < count; ++i) {
        const int scrambled = (i * 7919) % count;
        ViewBenchItem item;
        item.id = QStringLiteral("item_%1").arg(i);
        item.name = QStringLiteral("Item %1").arg(scrambled % (count / 2));
        item.author = QStringLiteral("Author %1").arg(scrambled % 12);
        item.size = (scrambled * 31) % 97;
        const auto groupName = [](int group) {
            return SortValue(QStringLiteral("Group %1").arg(group, 2, 10, QLatin1Char('0')));
        };
        item.groups = {groupName(scrambled % groups)};
        if (i % 5 == 0) item.groups.append(groupName((scrambled + 7) % groups));
        props.items.append(item);
    }
    const auto column = [](const char* key, qint64 position, std::function<QString(const ViewBenchItem&)> text) {
        OxleGridColumn<ViewBenchItem> made;
        made.key = QString::fromLatin1(key);
        made.name = made.key;
        made.isSortable = true;
        made.getSortValue = [text](const ViewBenchItem& item) { return SortValue(text(item)); };
        made.itemCellBuilder = [text](const ViewBenchItem& item, const CellBuilderModifiers&) {
            return viewBenchText(text(item));
        };
        made.defaultState = OxleGridColumnState{position, 140, true, position == 0};
        return made;
    };
    props.columns = {column("name", 0, [](const ViewBenchItem& item) { return item.name; }),
                     column("author", 1, [](const ViewBenchItem& item) { return item.author; }),
                     column("id", 2, [](const ViewBenchItem& item) { return item.id; }),
                     column("size", 3, [](const ViewBenchItem& item) { return QString::number(item.size); }),
                     column("group", 4, [](const ViewBenchItem& item) { return item.groups.front().toString(); }),
                     column("more", 5, [](const ViewBenchItem& item) { return item.name + item.author; })};
    props.groups = {std::make_shared<ViewBenchGrouping>("group", true),
                    std::make_shared<ViewBenchGrouping>("author", false)};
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

std::unique_ptr<OxleGrid<ViewBenchItem>> viewBenchGrid(int count) {
    auto grid = std::make_unique<OxleGrid<ViewBenchItem>>(viewBenchProps(count));
    grid->resize(1000, 700);
    grid->show();
    viewBenchSettle();
    return grid;
}

void BM_GridNewInputs(benchmark::State& state) {
    const auto grid = viewBenchGrid(int(state.range(0)));
    OxleGridProps<ViewBenchItem> props = viewBenchProps(int(state.range(0)));
    bool descending = false;
    for (auto _ : state) {
        descending = !descending;
        props.gridState.isSortDescending = descending;
        grid->setProps(props);
        viewBenchSettle();
    }
}
BENCHMARK(BM_GridNewInputs)->Arg(800)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_GridCtrlClick(benchmark::State& state) {
    const auto grid = viewBenchGrid(int(state.range(0)));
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
BENCHMARK(BM_GridCtrlClick)->Arg(800)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_GridScrollAPage(benchmark::State& state) {
    const auto grid = viewBenchGrid(int(state.range(0)));
    OxleGridScrollController* vertical = grid->scrollView()->vertical();
    for (auto _ : state) {
        vertical->setOffset(vertical->offset() + 660 >= vertical->maximum() ? 0 : vertical->offset() + 660);
        viewBenchSettle();
    }
}
BENCHMARK(BM_GridScrollAPage)->Arg(800)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
